#include "Foundation/ZPYAML.h"

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/ZPYAMLBuilder.h"
#include "Foundation/ZPServiceHooks.h"

using nlohmann::json;

namespace zpyaml_reader_detail {

// Device files read here are small configuration files; far above any of them.
constexpr std::size_t kMaxYAMLFileBytes = 16u << 20;

void placeValue(json value, json& parent, const std::string& key, bool inArray)
{
    if (inArray)
        parent.push_back(std::move(value));
    else
        parent[key] = std::move(value);
}

// A document without any content reads as an empty one: the text "null".
json documentOrNullText(json document)
{
    return document.is_null() ? json("null") : std::move(document);
}

// The crash reporter is not part of the engine yet; until it is, the record goes to the log
// in the form the reporter writes.
void recordBadYAML(const std::string& path, const std::string& description)
{
    try {
        const json record = {{"YAML_file_path", path}, {"exception", description}};
        if (const std::shared_ptr<ZPCrashRecordHook> crashes = ZPCrashRecordHook::registeredHook())
            crashes->logCrashReportData("BadYAML", record);
        else
            ZPLogMessage("ZPYAML: no crash record is registered; BadYAML " + record.dump());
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

}  // namespace zpyaml_reader_detail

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
    if (zpyaml_reader_detail::isForcedString(scalar, &forced))
        return forced;

    bool numberLike = !scalar.empty();
    for (char c : scalar) {
        if (!zpyaml_reader_detail::isNumberCharacter(c)) {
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
    zpyaml_reader_detail::placeValue(scalarToJSON(std::move(scalar)), parent, key, inArray);
}

json convertNodeToJSON(YAML::Node& node)
{
    return zpyaml::convertNode(node);
}

void convertNodeToJSONRecursive(YAML::Node& node, json& parent, std::string key, bool inArray)
{
    if (!node.IsDefined())
        return;
    zpyaml_reader_detail::placeValue(zpyaml::convertNode(node), parent, key, inArray);
}

json ZPYAML::readYAMLFile(std::string name)
{
    std::string path;
    if (const std::shared_ptr<ZPFilePathsHook> paths = ZPFilePathsHook::registeredHook())
        path = paths->bundlePathForFile(name);
    else
        ZPLogMessage("ZPYAML: no file paths are registered; " + name + " is not read");
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    const std::string text = utils ? utils->getStringFromFile(path) : std::string();
    return zpyaml_reader_detail::documentOrNullText(zpyaml::readFirstDocument(text));
}

json ZPYAML::readYAMLFileAtPath(std::string path)
{
    try {
        std::string text;
        const zpfile::ReadResult read = zpfile::readRegularFile(path, zpyaml_reader_detail::kMaxYAMLFileBytes, text);
        if (read != zpfile::ReadResult::Ok)
            throw std::runtime_error(zpfile::describe(read, zpyaml_reader_detail::kMaxYAMLFileBytes) + ": " + path);
        return zpyaml_reader_detail::documentOrNullText(zpyaml::readFirstDocument(text));
    } catch (const std::exception& error) {
        zpyaml_reader_detail::recordBadYAML(path, error.what());
        throw std::exception();
    }
}

json ZPYAML::readYAMLString(std::string text)
{
    return zpyaml_reader_detail::documentOrNullText(zpyaml::readFirstDocument(text));
}
