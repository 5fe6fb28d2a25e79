#include "Foundation/ZPYAML.h"

#include "Platform/ZPPlatform.h"

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPCrashReportHelper.h"
#include "ObjectStore/ZPFileManager.h"

using nlohmann::json;

namespace {

// The parser refuses nesting deeper than about 500 levels, so only an alias that refers
// to its own enclosing node gets this deep; without the cap it would recurse forever.
constexpr int kMaxDepth = 1024;
// Aliases share nodes, so a small file can expand exponentially; far above any real data
// file, this stops such a file before it takes all memory.
constexpr long kMaxNodes = 1'000'000;

struct ConversionBudget {
    int depth = 0;
    long nodes = 0;
};

void place(json value, json& parent, const std::string& key, bool inArray)
{
    if (inArray)
        parent.push_back(std::move(value));
    else
        parent[key] = std::move(value);
}

void convertNode(const YAML::Node& node, json& parent, const std::string& key, bool inArray,
                 ConversionBudget& budget)
{
    if (++budget.nodes > kMaxNodes)
        throw YAML::Exception(node.Mark(), "document expands to too many nodes");
    if (budget.depth >= kMaxDepth)
        throw YAML::Exception(node.Mark(), "alias refers to its own enclosing node");

    switch (node.Type()) {
    case YAML::NodeType::Scalar:
        ZPYAML::convertToNumberIfNeeded(node.Scalar(), parent, key, inArray);
        break;
    case YAML::NodeType::Map: {
        json object = json::object();
        ++budget.depth;
        for (auto it = node.begin(); it != node.end(); ++it)
            convertNode(it->second, object, it->first.as<std::string>(), false, budget);
        --budget.depth;
        place(std::move(object), parent, key, inArray);
        break;
    }
    case YAML::NodeType::Sequence: {
        json array = json::array();
        ++budget.depth;
        for (auto it = node.begin(); it != node.end(); ++it)
            convertNode(*it, array, std::string(), true, budget);
        --budget.depth;
        place(std::move(array), parent, key, inArray);
        break;
    }
    case YAML::NodeType::Null:
        place("null", parent, key, inArray);
        break;
    default:
        break;
    }
}

json convertDocument(const YAML::Node& node)
{
    static const std::string kRootKey = "root";
    json scratch = json::object();
    ConversionBudget budget;
    convertNode(node, scratch, kRootKey, false, budget);
    auto found = scratch.find(kRootKey);
    return found == scratch.end() ? json() : std::move(*found);
}

// The crash reporter is not part of the engine yet; until it is, the record goes to the log
// in the form the reporter writes.
void recordBadYAML(const std::string& path, const std::string& description)
{
    try {
        ZPCrashReportHelper::logCrashReportDataToFile(
            "BadYAML", {{"YAML_file_path", path}, {"exception", description}});
    } catch (const std::exception&) {
        // A failed write of the record must not replace the loader's own failure.
    }
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e';
}

// "<digits, points, minus signs>%S" as a whole; the part before "%" is the forced text.
bool isForcedString(const std::string& text, std::string* forced)
{
    const std::size_t percent = text.find('%');
    if (percent == std::string::npos || std::string_view(text).substr(percent + 1) != "S")
        return false;
    for (std::size_t i = 0; i < percent; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    }
    *forced = text.substr(0, percent);
    return true;
}

}  // namespace

std::string str_toupper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

json ZPYAML::scalarToJSON(std::string scalar)
{
    const std::string upper = str_toupper(scalar);
    if (upper == "Y" || upper == "YES" || upper == "TRUE")
        return true;
    if (upper == "N" || upper == "NO" || upper == "FALSE")
        return false;

    std::string forced;
    if (isForcedString(scalar, &forced))
        return forced;

    bool numberLike = !scalar.empty();
    for (char c : scalar) {
        if (!isNumberCharacter(c)) {
            numberLike = false;
            break;
        }
    }
    if (numberLike) {
        // The longest leading number; the rest of the text is ignored. from_chars reads
        // the same numbers as strtod but never follows the process locale's decimal mark.
        double number = 0.0;
        const std::errc error = std::from_chars(scalar.data(), scalar.data() + scalar.size(), number).ec;
        if (error == std::errc::result_out_of_range)
            throw std::out_of_range("YAML number out of range: " + scalar);
        if (error == std::errc())
            return number;
    }
    return scalar;
}

void ZPYAML::convertToNumberIfNeeded(std::string scalar, json& parent, std::string key, bool inArray)
{
    place(scalarToJSON(std::move(scalar)), parent, key, inArray);
}

json convertNodeToJSON(YAML::Node& node)
{
    return convertDocument(node);
}

void convertNodeToJSONRecursive(YAML::Node& node, json& parent, std::string key, bool inArray)
{
    ConversionBudget budget;
    convertNode(node, parent, key, inArray, budget);
}

json ZPYAML::readYAMLFile(std::string name)
{
    const std::string path = ZPFileManager::getBundlePathForFile(name);
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    const std::string text = utils ? utils->getStringFromFile(path) : std::string();
    YAML::Node document = YAML::Load(text);
    return convertNodeToJSON(document);
}

json ZPYAML::readYAMLFileAtPath(std::string path)
{
    try {
        YAML::Node document = ZPPlatform::loadYAMLFile(path);
        return convertNodeToJSON(document);
    } catch (const std::exception& error) {
        recordBadYAML(path, error.what());
        throw std::exception();
    }
}

json ZPYAML::readYAMLString(std::string text)
{
    YAML::Node document = YAML::Load(text);
    return convertNodeToJSON(document);
}
