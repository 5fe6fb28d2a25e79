#include "ObjectStore/ZPPackageData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPYAMLBuilder.h"

using nlohmann::json;

namespace zppackagedata_detail {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

std::string trimmed(const std::string& text)
{
    return ZPString::trim(text, " \t\r\n");
}

// The last few files read, by their exact text: a screen reads its package data every time
// it is shown, and parsing costs far more than reading. Only the same bytes under the same
// limits reuse a result, so an edited or replaced file is always parsed again.
struct ParsedFile {
    std::string path;
    std::size_t maxFileBytes, maxNodes, maxTextBytes;
    int maxDepth;
    std::string text;
    std::shared_ptr<const json> parsed;
};

constexpr std::size_t kParsedFilesKept = 8;
constexpr std::size_t kLargestFileKept = 2u << 20;

std::mutex parsedFilesMutex;
std::deque<ParsedFile> parsedFiles;  // most recent first

bool sameLimits(const ParsedFile& file, const ZPPackageDataLimits& limits)
{
    return file.maxFileBytes == limits.maxFileBytes && file.maxNodes == limits.maxNodes &&
           file.maxTextBytes == limits.maxTextBytes && file.maxDepth == limits.maxDepth;
}

bool findParsed(const std::string& path, const std::string& text, const ZPPackageDataLimits& limits,
                std::shared_ptr<const json>& out)
{
    const std::lock_guard<std::mutex> lock(parsedFilesMutex);
    for (const ParsedFile& file : parsedFiles) {
        if (file.path == path && sameLimits(file, limits) && file.text == text) {
            out = file.parsed;
            return true;
        }
    }
    return false;
}

void keepParsed(const std::string& path, std::string text, const ZPPackageDataLimits& limits,
                std::shared_ptr<const json> parsed)
{
    if (text.size() > kLargestFileKept)
        return;
    const std::lock_guard<std::mutex> lock(parsedFilesMutex);
    std::erase_if(parsedFiles, [&](const ParsedFile& file) { return file.path == path; });
    parsedFiles.push_front(ParsedFile{path, limits.maxFileBytes, limits.maxNodes, limits.maxTextBytes, limits.maxDepth,
                                      std::move(text), std::move(parsed)});
    if (parsedFiles.size() > kParsedFilesKept)
        parsedFiles.pop_back();
}

}  // namespace zppackagedata_detail

bool ZPPackageData::parseText(const std::string& text, json& out, std::string* error, const Limits& limits)
{
    using zppackagedata_detail::setError;
    if (text.size() > limits.maxFileBytes) {
        setError(error, "larger than " + std::to_string(limits.maxFileBytes) + " bytes");
        return false;
    }
    ZPYAMLLimits bounds;
    bounds.maxDepth = limits.maxDepth;
    bounds.maxNodes = limits.maxNodes;
    bounds.maxTextBytes = limits.maxTextBytes;
    try {
        out = zpyaml::readFirstDocument(text, bounds);
        return true;
    } catch (const ZPYAMLRefused& refused) {
        setError(error, refused.msg);
    } catch (const YAML::Exception& bad) {
        setError(error, bad.what());
    } catch (const std::exception& bad) {
        // A number beyond the range of a double, or memory.
        setError(error, bad.what());
    }
    return false;
}

bool ZPPackageData::loadFile(const std::string& path, json& out, std::string* error, const Limits& limits)
{
    std::shared_ptr<const json> shared;
    if (!loadSharedFile(path, shared, error, limits))
        return false;
    out = *shared;
    return true;
}

bool ZPPackageData::loadSharedFile(const std::string& path, std::shared_ptr<const json>& out, std::string* error,
                                   const Limits& limits)
{
    using zppackagedata_detail::setError;
    std::string text;
    const zpfile::ReadResult read = zpfile::readRegularFile(path, limits.maxFileBytes, text);
    if (read != zpfile::ReadResult::Ok) {
        setError(error, zpfile::describe(read, limits.maxFileBytes) + ": " + path);
        return false;
    }
    if (zppackagedata_detail::findParsed(path, text, limits, out))
        return true;
    std::string reason;
    auto parsed = std::make_shared<json>();
    if (!parseText(text, *parsed, &reason, limits)) {
        setError(error, reason + ": " + path);
        return false;
    }
    out = parsed;
    zppackagedata_detail::keepParsed(path, std::move(text), limits, std::move(parsed));
    return true;
}

float ZPPackageData::sanitizePixelsPerMillimeter(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0.0f;
    if (value >= static_cast<double>(kMaxPixelsPerMillimeter))
        return kMaxPixelsPerMillimeter;
    return static_cast<float>(value);
}

float ZPPackageData::parsePixelsPerMillimeter(const std::string& text)
{
    const std::string number = zppackagedata_detail::trimmed(text);
    if (number.empty())
        return 0.0f;
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [stop, failure] = std::from_chars(number.data(), end, value);
    if (stop != end)
        return 0.0f;
    if (failure == std::errc::result_out_of_range) {
        // Either huge or vanishingly small; only a huge positive one is a density.
        const bool negativeExponent = number.find("e-") != std::string::npos || number.find("E-") != std::string::npos;
        return (number[0] == '-' || negativeExponent) ? 0.0f : kMaxPixelsPerMillimeter;
    }
    if (failure != std::errc())
        return 0.0f;
    return sanitizePixelsPerMillimeter(value);
}

std::vector<std::string> ZPPackageData::dependencyList(const json& value)
{
    if (value.is_string())
        return dependencyListFromText(value.get<std::string>());
    std::vector<std::string> list;
    if (!value.is_array())
        return list;
    for (const json& entry : value) {
        if (list.size() >= kMaxDependencies)
            break;
        if (!entry.is_string())
            continue;
        std::string id = zppackagedata_detail::trimmed(entry.get<std::string>());
        if (!id.empty())
            list.push_back(std::move(id));
    }
    return list;
}

std::vector<std::string> ZPPackageData::dependencyListFromText(const std::string& text)
{
    const std::string content = zppackagedata_detail::trimmed(text);
    if (content.empty() || content == "NULL" || content == "null")
        return {};
    if (content.front() == '[') {
        const json parsed = ZPJSON::parseOutside(content);
        return parsed.is_array() ? dependencyList(parsed) : std::vector<std::string>();
    }
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= content.size() && list.size() < kMaxDependencies) {
        std::size_t comma = content.find(',', start);
        if (comma == std::string::npos)
            comma = content.size();
        std::string id = zppackagedata_detail::trimmed(content.substr(start, comma - start));
        if (!id.empty())
            list.push_back(std::move(id));
        start = comma + 1;
    }
    return list;
}
