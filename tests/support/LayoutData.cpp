/*
 * Lists a folder's layout files by the ending of their names, sorts them and parses each into a
 * pair with its package ID.
 */
#include "LayoutData.h"

#include <algorithm>
#include <filesystem>

#include "Foundation/ZPYAML.h"

namespace zptest {

std::vector<std::pair<std::string, nlohmann::json>> layoutDataIn(const std::string& packagesDir)
{
    constexpr std::string_view kSuffix = "+Data.yaml";
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(packagesDir)) {
        const std::string name = file.path().filename().string();
        // The strict size test skips a file named just "+Data.yaml", whose package ID would be
        // empty.
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
            names.push_back(name);
    }
    // A directory walk has no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, nlohmann::json>> layouts;
    for (const std::string& name : names)
        layouts.emplace_back(name.substr(0, name.size() - kSuffix.size()),
                             ZPYAML::readYAMLFileAtPath(packagesDir + "/" + name));
    return layouts;
}

}  // namespace zptest
