#include "ObjectStore/ZPPackageData.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include <sys/stat.h>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPYAMLBuilder.h"
#include "Foundation/Core/FileUtils.h"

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
// What tells a file's content changed without reading it. The change time moves on every
// write, even one that puts the modification time back.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

struct ParsedFile {
    std::string path;
    std::size_t maxFileBytes, maxNodes, maxTextBytes;
    int maxDepth;
    std::string text;
    std::shared_ptr<const json> parsed;
    // The file as it was when its text was last read, and when that was: a file unchanged
    // since is not read again. A stamp taken too soon after the file's last write may not
    // tell a quick same-size rewrite apart, so it is trusted only once the write lies well
    // before the read.
    bool stamped = false;
    FileStamp stamp;
    std::int64_t readSeconds = 0;
    unsigned long long lookupGeneration = 0;
};

// Seconds between a file's last write and a read of it before its stamp alone is trusted.
constexpr std::int64_t kSettledSeconds = 2;

std::uint64_t forgetGeneration = 0;  // under parsedFilesMutex
std::atomic<std::size_t> fileReads{0};

bool settled(const ParsedFile& file)
{
    const std::int64_t lastWrite = std::max<std::int64_t>(file.stamp.modified.tv_sec, file.stamp.changed.tv_sec);
    return file.readSeconds - lastWrite >= kSettledSeconds;
}

constexpr std::size_t kParsedFilesKept = 8;
constexpr std::size_t kLargestFileKept = 2u << 20;

// Never destroyed: a loader thread still running while the process exits may touch them.
std::mutex& parsedFilesMutex = *new std::mutex;
std::deque<ParsedFile>& parsedFiles = *new std::deque<ParsedFile>;  // most recent first

bool sameLimits(const ParsedFile& file, const ZPPackageDataLimits& limits)
{
    return file.maxFileBytes == limits.maxFileBytes && file.maxNodes == limits.maxNodes &&
           file.maxTextBytes == limits.maxTextBytes && file.maxDepth == limits.maxDepth;
}

// What a read of the file is checked against.
struct FileLook {
    bool stamped = false;
    FileStamp stamp;
    std::int64_t seconds = 0;
    unsigned long long lookupGeneration = 0;
};

// followLinks false: a link is no regular file, whatever it leads to.
FileLook lookAt(const std::string& path, bool followLinks = true)
{
    FileLook look;
    // Taken before any read: a file changed while it is read is read again next time.
    look.lookupGeneration = zcore::FileUtils::lookupGeneration();
    struct stat info {};
    look.stamped = zpfile::statusOf(path, followLinks, info) && S_ISREG(info.st_mode);
    if (look.stamped) {
        look.stamp.device = info.st_dev;
        look.stamp.inode = info.st_ino;
        look.stamp.size = info.st_size;
        look.stamp.modified = info.st_mtim;
        look.stamp.changed = info.st_ctim;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    look.seconds = static_cast<std::int64_t>(now.tv_sec);
    return look;
}

// The parse of a file unchanged since it was read, without reading it.
bool findUnchanged(const std::string& path, const FileLook& look, const ZPPackageDataLimits& limits,
                   std::shared_ptr<const json>& out)
{
    if (!look.stamped)
        return false;
    const std::lock_guard<std::mutex> lock(parsedFilesMutex);
    for (const ParsedFile& file : parsedFiles) {
        if (file.path == path && sameLimits(file, limits) && file.stamped && file.stamp == look.stamp &&
            file.lookupGeneration == look.lookupGeneration && settled(file)) {
            out = file.parsed;
            return true;
        }
    }
    return false;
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
                std::shared_ptr<const json> parsed, const FileLook& look, std::uint64_t generationAtRead)
{
    if (text.size() > kLargestFileKept)
        return;
    const std::lock_guard<std::mutex> lock(parsedFilesMutex);
    std::erase_if(parsedFiles, [&](const ParsedFile& file) { return file.path == path; });
    // Forgotten while it was read: the text is still a fair key, the stamp is not.
    const bool stamped = look.stamped && generationAtRead == forgetGeneration;
    ParsedFile kept{path,          limits.maxFileBytes, limits.maxNodes, limits.maxTextBytes,
                    limits.maxDepth, std::move(text),   std::move(parsed), stamped,
                    look.stamp,    look.seconds,        look.lookupGeneration};
    parsedFiles.push_front(std::move(kept));
    if (parsedFiles.size() > kParsedFilesKept)
        parsedFiles.pop_back();
}

std::uint64_t currentForgetGeneration()
{
    const std::lock_guard<std::mutex> lock(parsedFilesMutex);
    return forgetGeneration;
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
    const std::uint64_t generation = zppackagedata_detail::currentForgetGeneration();
    const zppackagedata_detail::FileLook look = zppackagedata_detail::lookAt(path);
    if (zppackagedata_detail::findUnchanged(path, look, limits, out))
        return true;
    std::string text;
    zppackagedata_detail::fileReads.fetch_add(1, std::memory_order_relaxed);
    const zpfile::ReadResult read = zpfile::readRegularFile(path, limits.maxFileBytes, text);
    if (read != zpfile::ReadResult::Ok) {
        setError(error, zpfile::describe(read, limits.maxFileBytes) + ": " + path);
        return false;
    }
    std::shared_ptr<const json> parsed;
    if (!zppackagedata_detail::findParsed(path, text, limits, parsed)) {
        std::string reason;
        auto fresh = std::make_shared<json>();
        if (!parseText(text, *fresh, &reason, limits)) {
            setError(error, reason + ": " + path);
            return false;
        }
        parsed = std::move(fresh);
    }
    out = parsed;
    // Kept again with this read's stamp, so a settled file is found without reading it.
    zppackagedata_detail::keepParsed(path, std::move(text), limits, std::move(parsed), look, generation);
    return true;
}

bool ZPPackageData::findUnchangedRegularFile(const std::string& path, std::shared_ptr<const json>& out,
                                             const Limits& limits)
{
    // For a regular file the status of the name is the status of the file, so the stamp
    // compares with the one loadSharedFile took.
    const zppackagedata_detail::FileLook look = zppackagedata_detail::lookAt(path, false);
    return zppackagedata_detail::findUnchanged(path, look, limits, out);
}

void ZPPackageData::forgetReadFiles()
{
    const std::lock_guard<std::mutex> lock(zppackagedata_detail::parsedFilesMutex);
    zppackagedata_detail::parsedFiles.clear();
    ++zppackagedata_detail::forgetGeneration;
}

std::size_t ZPPackageData::readFileCount()
{
    return zppackagedata_detail::fileReads.load(std::memory_order_relaxed);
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
