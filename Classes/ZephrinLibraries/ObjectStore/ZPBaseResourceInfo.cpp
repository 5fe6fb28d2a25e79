#include "ObjectStore/ZPBaseResourceInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageData.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace {

// A third part that reads as a number as a whole ("12.5", "8", "1e1"); words such as "inf"
// or "nan" are cluster names.
bool isNumericPart(const std::string& part)
{
    const char first = part.front();
    if (!((first >= '0' && first <= '9') || first == '.' || first == '-'))
        return false;
    double ignored = 0.0;
    const char* end = part.data() + part.size();
    const auto result = std::from_chars(part.data(), end, ignored);
    return result.ptr == end && (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
}

// Appends the ID to the text, cut to 200 bytes: IDs come from outside.
void appendShortened(std::string& text, const std::string& id)
{
    text.append(id, 0, 200);
    if (id.size() > 200)
        text.append("...");
}

}  // namespace

namespace zpbaseresourceinfo_detail {

// Where each package's data file was found, while neither the store (its file table) nor the
// file lookups changed: a screen shown again finds its packages' data without asking the
// store, with the one status call that tells the file is still the one read.
struct KeptDataPath {
    std::uint64_t storeStamp = 0;
    unsigned long long lookupGeneration = 0;
    std::string path;
};

constexpr std::size_t kKeptDataPaths = 512;

std::mutex keptDataPathsMutex;
std::unordered_map<std::string, KeptDataPath> keptDataPaths;  // by base resource ID

std::string keptDataPath(const std::string& baseResourceID, std::uint64_t storeStamp)
{
    const std::lock_guard<std::mutex> lock(keptDataPathsMutex);
    const auto found = keptDataPaths.find(baseResourceID);
    if (found == keptDataPaths.end() || found->second.storeStamp != storeStamp ||
        found->second.lookupGeneration != zcore::FileUtils::lookupGeneration())
        return std::string();
    return found->second.path;
}

void keepDataPath(const std::string& baseResourceID, std::uint64_t storeStamp, unsigned long long lookupGeneration,
                  const std::string& path)
{
    const std::lock_guard<std::mutex> lock(keptDataPathsMutex);
    if (keptDataPaths.size() >= kKeptDataPaths && keptDataPaths.count(baseResourceID) == 0)
        keptDataPaths.clear();
    keptDataPaths[baseResourceID] = KeptDataPath{storeStamp, lookupGeneration, path};
}

}  // namespace zpbaseresourceinfo_detail

ZPBaseResourceInfo::ZPBaseResourceInfo() = default;

ZPBaseResourceInfo::ZPBaseResourceInfo(std::string resourceID)
{
    if (resourceID.empty())
        return;
    std::string parts[3];
    std::size_t count = 0;
    std::size_t start = 0;
    bool wellFormed = true;
    while (wellFormed) {
        const std::size_t plus = resourceID.find('+', start);
        const std::size_t end = plus == std::string::npos ? resourceID.size() : plus;
        if (count == 3 || end == start) {
            wellFormed = false;  // a fourth part or an empty one
            break;
        }
        parts[count++] = resourceID.substr(start, end - start);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (!wellFormed || count < 2) {
        std::string message = "ZPBaseResourceInfo: poorly formatted resource ID: ";
        appendShortened(message, resourceID);
        ZPLogMessage(message);
        ZPAlertMessage(message);
        return;
    }
    type_ = std::move(parts[0]);
    name_ = std::move(parts[1]);
    if (count == 3) {
        if (isNumericPart(parts[2]))
            idPixelsPerMillimeter_ = ZPPackageData::parsePixelsPerMillimeter(parts[2]);
        else
            cluster_ = std::move(parts[2]);
    }
    valid_ = true;
}

std::string ZPBaseResourceInfo::getBaseResourceID() const
{
    return valid_ ? type_ + "+" + name_ : std::string();
}

std::string ZPBaseResourceInfo::getPackageType() const
{
    return type_;
}

std::string ZPBaseResourceInfo::getPackageName() const
{
    return name_;
}

std::string ZPBaseResourceInfo::getClusterName() const
{
    return cluster_;
}

bool ZPBaseResourceInfo::isValid() const
{
    return valid_;
}

const ZPRow& ZPBaseResourceInfo::row() const
{
    return *getSharedPackage();
}

std::shared_ptr<const ZPRow> ZPBaseResourceInfo::getSharedPackage() const
{
    if (!row_) {
        // The store is only asked about well-formed IDs.
        row_ = valid_ ? ZPZephrinObjectManager::sharedManager()->getSharedPackageForType(type_, name_)
                      : std::make_shared<const ZPRow>();
    }
    return row_;
}

bool ZPBaseResourceInfo::doesExist() const
{
    return row().exists;
}

ZPRow ZPBaseResourceInfo::getPackage() const
{
    return row();
}

void ZPBaseResourceInfo::reloadPackage()
{
    row_.reset();
    rowPixelsPerMillimeter_.reset();
}

json ZPBaseResourceInfo::getRawPackageData() const
{
    return *getSharedPackageData();
}

std::shared_ptr<const json> ZPBaseResourceInfo::getSharedPackageData() const
{
    const auto empty = [] { return std::make_shared<const json>(json::object()); };
    if (!valid_) {
        ZPLogMessage("ZPBaseResourceInfo: no package data for an empty resource ID");
        return empty();
    }
    const std::string baseResourceID = getBaseResourceID();
    // Stamped before the lookup: a change while it runs leaves nothing to trust next time.
    const std::uint64_t storeStamp = ZPZephrinObjectManager::sharedManager()->changeStamp();
    const unsigned long long lookupGeneration = zcore::FileUtils::lookupGeneration();
    const std::string kept = zpbaseresourceinfo_detail::keptDataPath(baseResourceID, storeStamp);
    std::shared_ptr<const json> data;
    // Only a map is ever kept; the file found, still a regular file and unchanged, is what
    // the file table would give again.
    if (!kept.empty() && ZPPackageData::findUnchangedRegularFile(kept, data))
        return data;

    const std::string path = ZPFileManager::getPathForFile(ZPPackageData::kDataFileName, type_, name_);
    if (path.empty()) {
        ZPLogMessage("ZPBaseResourceInfo: no " + std::string(ZPPackageData::kDataFileName) + " for " +
                     getBaseResourceID());
        return empty();
    }
    std::string error;
    if (!ZPPackageData::loadSharedFile(path, data, &error)) {
        ZPLogMessage("ZPBaseResourceInfo: refused the package data of " + getBaseResourceID() + ": " + error);
        return empty();
    }
    if (!data->is_object()) {
        if (!data->is_null())
            ZPLogMessage("ZPBaseResourceInfo: the package data of " + getBaseResourceID() + " is not a map");
        return empty();
    }
    // The package's own file only: one found in the type's "Default" package would stand in
    // for a file of the package's that might come back.
    const std::string ownFile =
        "/" + ZPFileManager::fileKeyFor(type_, name_, ZPPackageData::kDataFileName);
    if (path.size() > ownFile.size() && path.compare(path.size() - ownFile.size(), ownFile.size(), ownFile) == 0)
        zpbaseresourceinfo_detail::keepDataPath(baseResourceID, storeStamp, lookupGeneration, path);
    return data;
}

float ZPBaseResourceInfo::getPixelsPerMillimeter() const
{
    if (idPixelsPerMillimeter_ != 0.0f)
        return idPixelsPerMillimeter_;
    if (!rowPixelsPerMillimeter_)
        rowPixelsPerMillimeter_ = ZPPackageData::parsePixelsPerMillimeter(row()["pixelsPerMillimeter"]);
    return *rowPixelsPerMillimeter_;
}

std::string ZPBaseResourceInfo::getClusterIDStringForCluster(std::string clusterName) const
{
    return getBaseResourceID() + "+" + clusterName;
}

int ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(float screenPPM, float resourcePPM)
{
    // A negative or NaN density would otherwise pass the search (two negatives make a
    // positive ratio); package data is outside input.
    const auto usable = [](float ppm) { return std::isfinite(ppm) && ppm > 0.0f; };
    if (!usable(screenPPM) || !usable(resourcePPM))
        return 1;
    const unsigned multiplier = ZPSystem::getResourceResolutionMultiplierForScreenPPM(screenPPM, resourcePPM, true);
    return static_cast<int>(std::min<unsigned>(std::max(multiplier, 1u), kMaxResolutionMultiplier));
}

unsigned ZPBaseResourceInfo::resolutionMaskFromText(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    // The server path writes numbers as "%f" text ("5.000000").
    double value = 0.0;
    const char* begin = text.data() + first;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || !(value >= 0.0) || value > 4294967295.0)
        return 0;
    return static_cast<unsigned>(value);
}

unsigned ZPBaseResourceInfo::getInstalledResolutionMask() const
{
    return resolutionMaskFromText(row()["installedResolutions"]);
}

int ZPBaseResourceInfo::getBestDownloadedResolutionForScreenPPM(float screenPPM) const
{
    const int needed = getResourceResolutionMultiplierForScreenPPM(screenPPM, getPixelsPerMillimeter());
    const unsigned installed = getInstalledResolutionMask();
    const std::string id = getBaseResourceID();
    const auto passOver = [&id](int multiplier) {
        ZPLogMessage("Resolution " + std::to_string(multiplier) + "X of " + id + " is not downloaded");
    };

    for (int multiplier = needed; multiplier >= 1; multiplier /= 2) {
        if (installed & static_cast<unsigned>(multiplier))
            return multiplier;
        passOver(multiplier);
    }
    const int deviceMax = std::min<int>(static_cast<int>(ZPSystem::getMaximumResoltuionMultiplierForDevice()),
                                        kMaxResolutionMultiplier);
    for (int multiplier = deviceMax; multiplier > needed; multiplier /= 2) {
        if (installed & static_cast<unsigned>(multiplier))
            return multiplier;
        passOver(multiplier);
    }
    const std::string message = "No downloaded resolution of " + id + " for a screen of " +
                                std::to_string(screenPPM) + " pixels per millimetre";
    ZPLogMessage(message);
    ZPAlertMessage(message);
    return -1;
}
