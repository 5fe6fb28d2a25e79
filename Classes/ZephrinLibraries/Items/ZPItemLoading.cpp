// Items and their packages, views and skins: reading item files, the example items, the
// density an item fills a view at, the packages it needs, loading it into a controller, the
// unified skin of a whole item tree and the clean-up of zones a package does not define.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Skinning/ItemSkinValue.h"

using nlohmann::json;

namespace item_loading_detail {

// Both example builders start from this bundled file and change a single zone of it.
const char* const kExampleItemFile = "GunSkinnedExample.json";

// Raises the alert and writes the log line together, so a failed load is visible on screen and can
// be traced later.
void reportLoading(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

// A decimal column as a finite float; false for anything else.
bool parseMillimetres(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    // strtof reports a range error through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Each test stops a different case: "1e50" sets errno, "abc" leaves end at the start, "12mm"
    // leaves text after the number, and "inf" or "nan" parse but are not finite. out is written
    // only after all of them pass.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// The example item file parsed; null (after the report) when it is missing or unreadable.
json readExampleItemFile(const std::string& missingReport)
{
    const std::string path = ZPFileManager::getBundlePathForFile(kExampleItemFile);
    if (path.empty()) {
        reportLoading(missingReport);
        return nullptr;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value. That is not an object
    // either, so the single test below catches both broken text and a valid array or number.
    json parsed = json::parse(ZPString::readFromFile(path), nullptr, false);
    if (!parsed.is_object()) {
        reportLoading(std::string("ZPItem: the example item file ") + kExampleItemFile + " is not an item.");
        return nullptr;
    }
    return parsed;
}

// "S" -> "Z" -> "17" of the example, made where missing; null when the file's "S" or "Z"
// is not an object.
json* exampleZone(json& example)
{
    // operator[] adds a null entry for a missing key, so the null test covers an absent part and
    // an explicit null alike. It needs example to be an object already, which readExampleItemFile
    // makes sure of.
    json& skinPart = example["S"];
    if (skinPart.is_null())
        skinPart = json::object();
    if (!skinPart.is_object())
        return nullptr;
    json& zonesPart = skinPart["Z"];
    if (zonesPart.is_null())
        zonesPart = json::object();
    if (!zonesPart.is_object())
        return nullptr;
    // The pointer leads into the caller's example and is valid only while that document lives and
    // this entry stays in it. A zone "17" that was missing is created here as null, so callers
    // must be ready for a value that is not an object.
    return &zonesPart["17"];
}

// Stored rows carry every configured column; an empty or null one holds nothing.
bool columnHoldsValue(const ZPRow& row, const char* column)
{
    if (!row.has(column))
        return false;
    // The words "NULL" and "null" count as no value, so such a column is later treated as missing
    // and not as a malformed number.
    const std::string& value = row[column];
    return !value.empty() && value != "NULL" && value != "null";
}

std::vector<std::string> splitZoneName(const std::string& text)
{
    // Starting with one empty part means the result is never empty: "" gives one part, "2-17"
    // gives "2" and "17", "2-" gives "2" and "", and "2-a-b" gives three.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '-')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace item_loading_detail

using namespace item_loading_detail;

// ---- files and example items ----

std::shared_ptr<ZPItem> ZPItem::loadZPItemFromFile(const std::string& fileName)
{
    // Each failure is reported and ends in a null pointer, so callers have to test the result.
    const std::string path = ZPFileManager::getBundlePathForFile(fileName);
    if (path.empty()) {
        reportLoading("ZPItem: Unable to find file: " + fileName);
        return nullptr;
    }
    const std::string text = ZPString::readFromFile(path);
    if (text.empty()) {
        reportLoading("ZPItem: WARNING - Unable to load file: " + fileName);
        return nullptr;
    }
    // Only a syntax error is caught here. Any well-formed document, object or not, is passed on to
    // the item's constructor.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        reportLoading("Failed to load gun data");
        return nullptr;
    }
    return std::make_shared<ZPItem>(parsed, nullptr);
}

// Builds an item that shows one pattern in its package's own default colours. The ID must read
// type+key; the type is checked against the product's pattern type and the package must exist
// before the example file is read.
std::shared_ptr<ZPItem> ZPItem::createExamplePatternItem(const std::string& patternID)
{
    const std::vector<std::string> parts = ZPString::splitString(patternID, '+');
    // Too few parts end the call, since parts[1] would not exist. Too many are only reported, and
    // the work goes on with the first two.
    if (parts.size() != 2) {
        reportLoading("ERROR: baseResourceID is not properly formed! " + patternID);
        if (parts.size() < 2)
            return nullptr;
    }
    const std::string& patternType = ZPProductManager::sharedManager()->patternPackageType;
    if (parts[0] != patternType) {
        reportLoading("ERROR: baseResourceID is not an " + patternType + "! " + patternID);
        return nullptr;
    }
    // The ID is put together again from the first two parts, so "A+B+C" is looked up as "A+B".
    ZPBaseResourceInfo info(parts[0] + "+" + parts[1]);
    if (!info.doesExist()) {
        reportLoading("ERROR: Attempted to load non existing pattern : ZPItem! " + patternID);
        return nullptr;
    }
    const json packageData = info.getRawPackageData();
    // This will point into packageData, which therefore has to stay alive and unchanged until the
    // colour loop is done.
    const json* defaultColors = nullptr;
    if (packageData.is_object()) {
        auto data = packageData.find("PackageData");
        if (data != packageData.end() && data->is_object()) {
            auto colors = data->find("DefaultColors");
            if (colors != data->end())
                defaultColors = &*colors;
        }
    }
    // Covers every way the search above can fail: package data that is no object, no
    // "PackageData", no "DefaultColors", or colours that are not an object.
    if (!defaultColors || !defaultColors->is_object()) {
        reportLoading("ERROR: Pattern missing default colors! " + patternID);
        return nullptr;
    }
    json example = readExampleItemFile("ERROR: data_path is missing " + patternID);
    if (example.is_null())
        return nullptr;
    json* zone = exampleZone(example);
    if (!zone)
        return nullptr;
    // A zone that is already an object keeps its other keys; only "P" and "Z" are overwritten.
    // Anything else is replaced, because writing a key into a number or string would throw.
    if (!zone->is_object())
        *zone = json::object();
    (*zone)["P"] = parts[1];
    // The sub-zones are collected apart and moved in at the end, so none from the example file
    // remain beside the pattern's own.
    json subZones = json::object();
    for (const auto& [name, colour] : defaultColors->items()) {
        // Colours come from package data: anything but three numbers is reported and skipped.
        if (!colour.is_array() || colour.size() < 3 || !colour[0].is_number() || !colour[1].is_number() ||
            !colour[2].is_number()) {
            reportLoading("ERROR: Pattern default colour " + name + " is not a colour! " + patternID);
            // One bad colour costs only its own sub-zone; the item is still made from the others.
            continue;
        }
        // Every inner pair begins with a string, which is what makes the JSON library read this
        // list as an object and not as an array of arrays. Elements after the third of a colour
        // are ignored.
        subZones[name] = {{"R", colour[0]}, {"G", colour[1]}, {"B", colour[2]}, {"T", 0}, {"C", json::object()}};
    }
    (*zone)["Z"] = std::move(subZones);
    return std::make_shared<ZPItem>(example, nullptr);
}

// Builds the example item with one material on its zone. Unlike the pattern version it replaces
// the whole zone, so nothing the file held there survives, and it does not look up whether the
// material exists.
std::shared_ptr<ZPItem> ZPItem::createExampleMaterial(const std::string& materialKey)
{
    json example = readExampleItemFile("ERROR: data_path is missing");
    if (example.is_null())
        return nullptr;
    json* zone = exampleZone(example);
    if (!zone)
        return nullptr;
    *zone = json{{"M", materialKey}};
    return std::make_shared<ZPItem>(example, nullptr);
}

// ---- view density and dependencies ----

ZPItem::SizeRead ZPItem::readSizeInMillimetres(float& widthInMM, float& heightInMM) const
{
    // The results are meaningful only when Usable is returned. A missing height beside a width of
    // "120" leaves 120 and 0 in the outputs and returns Missing.
    widthInMM = 0.0f;
    heightInMM = 0.0f;
    // Holding the shared pointer in a local keeps the row alive for as long as the reference below
    // is used.
    const std::shared_ptr<const ZPRow> package = getBaseResourceInfo()->getSharedPackage();
    const ZPRow& row = *package;
    bool missing = false;
    bool notNumbers = false;
    // Both columns are read before anything is decided, so the outcome does not depend on which of
    // them is at fault.
    for (auto [column, out] : {std::pair{"widthInMM", &widthInMM}, std::pair{"heightInMM", &heightInMM}}) {
        if (!columnHoldsValue(row, column))
            missing = true;
        else if (!parseMillimetres(row[column], *out))
            notNumbers = true;
    }
    // A malformed number outranks a missing one: width "abc" with an empty height gives Unusable,
    // not Missing.
    if (notNumbers) {
        widthInMM = 0.0f;
        heightInMM = 0.0f;
        reportLoading("ZPItem: the size in millimetres of " + getBaseResourceID() + " is not a number.");
        return SizeRead::Unusable;
    }
    // Nothing is reported for this case here; getPPMWithViewportSize gives its own message for it.
    if (missing)
        return SizeRead::Missing;
    // Both values parsed, but zero or a negative length cannot be fitted to a view.
    if (widthInMM <= 0.0f || heightInMM <= 0.0f) {
        reportLoading("ZPItem: the size in millimetres of " + getBaseResourceID() + " is not above 0.");
        return SizeRead::Unusable;
    }
    return SizeRead::Usable;
}

// Returns the density at which the item's size in millimetres fits the given view. 0 stands for
// "no density" and is returned for a missing or unusable size and for a view under one unit wide
// or high.
float ZPItem::getPPMWithViewportSize(zcore::Size size) const
{
    float widthInMM = 0.0f;
    float heightInMM = 0.0f;
    const SizeRead read = readSizeInMillimetres(widthInMM, heightInMM);
    if (read == SizeRead::Missing) {
        reportLoading("Passed inbad ZPItem without widtha nd height in MM to get Viewport size");
        return 0.0f;
    }
    // A size of 0 (or no number) would divide by zero below; it was reported.
    if (read == SizeRead::Unusable)
        return 0.0f;
    // The fit is worked out on a local transformation, so no controller's camera moves because of
    // the question.
    ZPOpenGLTransformation fit;
    fit.setViewportSize(size);
    const zcore::Size viewport = fit.getViewportSize();
    // This has to come before the fit, which needs a real area to fit into. It is also where a
    // controller without a camera ends up, since loadIntoNodeController passes a size of 0 by 0
    // for it.
    if (viewport.width < 1.0f || viewport.height < 1.0f)
        return 0.0f;
    fit.transitionToRect(zcore::Rect(0.0f, 0.0f, widthInMM, heightInMM), 0.05f, 0.0f);
    return fit.getCurrentPPM();
}

// Collects the packages of the whole tree by recursion: first the item's own, then its skin's,
// then those of each attachment. Entries are simply appended, so a package used twice can be
// listed twice.
std::vector<ZPPackageDependency> ZPItem::getDependenciesAtPPM(float ppm) const
{
    std::vector<ZPPackageDependency> result;
    auto info = getBaseResourceInfo();
    if (info && info->doesExist()) {
        auto own = ZPPackageDependency::dependenciesWithBaseResourceID(info, ppm, 1.0f, false);
        result.insert(result.end(), own.begin(), own.end());
    } else {
        // A missing package is reported but does not stop the collection; the skin and the
        // attachments still add theirs.
        reportLoading("ZPItem: ERROR - Failed to find resource " + getBaseResourceID());
    }
    if (skin) {
        auto more = skin->getDependenciesAtPPM(ppm);
        result.insert(result.end(), more.begin(), more.end());
    }
    // Going through the sorted names gives the same tree the same order of dependencies each time.
    for (const std::string& mount : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(mount)) {
            if (!attachment)
                continue;
            auto more = attachment->getDependenciesAtPPM(ppm);
            result.insert(result.end(), more.begin(), more.end());
        }
    }
    return result;
}

void ZPItem::loadIntoNodeController(std::shared_ptr<ZPNodeController> controller, LoadSuccess onSuccess,
                                    LoadFailure onFailure)
{
    // Neither callback is called in this case, so a caller waiting for one must not pass a null
    // controller.
    if (!controller)
        return;
    auto camera = controller->getTransform();
    const float ppm = getPPMWithViewportSize(camera ? camera->getViewportSize() : zcore::Size(0.0f, 0.0f));
    std::vector<ZPPackageDependency> dependencies = getDependenciesAtPPM(ppm);
    // The callbacks may run after the caller let go of the item: they hold it weakly and do
    // nothing once it is gone.
    const std::weak_ptr<ZPItem> weakItem = weak_from_this();
    // This happens for an item on the stack, for example. The packages are still verified or
    // installed, but both callbacks find the item gone and do nothing.
    if (weakItem.expired())
        reportLoading("ZPItem loadIntoNodeController: the item is not held by a shared pointer; nothing is generated.");
    // Unlike the item, the controller is captured by a shared pointer, so it stays alive as long
    // as the success callback does.
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, false,
        [weakItem, controller, onSuccess = std::move(onSuccess)](const json& result) {
            auto item = weakItem.lock();
            if (!item)
                return;
            // The nodes are generated before the caller's callback runs, so onSuccess can already
            // work with them.
            item->generateInNodeController(controller, nullptr, true, "");
            if (onSuccess)
                onSuccess(result);
        },
        [weakItem, onFailure = std::move(onFailure)](const json& result, const std::string& error) {
            if (weakItem.expired())
                return;
            ZPShowMessage("Failed to download needed resources", error);
            if (onFailure)
                onFailure(result, error);
        });
}

// ---- unified skin ----

std::shared_ptr<ItemSkinValue> ZPItem::getUnifiedSkinFromTree()
{
    // Gathers the skins of all items into one by putting the item's number before each zone name:
    // zone "17" of item "2" becomes "2-17". setUnifiedSkinIntoTree takes these names apart again,
    // so both must keep the same format and numbering.
    auto unified = std::make_shared<ItemSkinValue>();
    for (const auto& [path, number] : getItemPathToIndexMap()) {
        auto item = itemAtItemPath(path);
        // A path that leads to no item makes the whole result null, so a partly gathered skin is
        // never handed out.
        if (!item)
            return nullptr;
        if (!item->skin)
            continue;
        for (const auto& [zoneName, zone] : item->skin->zones)
            unified->zones[number + "-" + zoneName] = zone;
        long long index = 0;
        try {
            index = std::stoll(number);
        } catch (const std::exception&) {
            // Sticker keys are integers, so an item whose number does not parse adds its zones but
            // no stickers.
            continue;
        }
        // Every sticker list of an item goes under the item's number; the first one met stays.
        for (const auto& [group, list] : item->skin->stickers) {
            (void)group;
            unified->stickers.try_emplace(static_cast<int32_t>(index), list);
        }
    }
    return unified;
}

// Spreads a unified skin over the tree in three steps: resolve every number to its item, check
// every key, then clear and refill. A null skin just clears the zones and stickers of all items.
bool ZPItem::setUnifiedSkinIntoTree(std::shared_ptr<ItemSkinValue> unified)
{
    std::unordered_map<std::string, std::shared_ptr<ZPItem>> byNumber;
    for (const auto& [path, number] : getItemPathToIndexMap()) {
        auto item = itemAtItemPath(path);
        if (!item)
            return false;
        byNumber[number] = std::move(item);
    }
    // Every zone name and sticker key is checked before any skin changes, so a split that
    // fails leaves every skin as it was.
    if (unified) {
        for (const auto& [zoneName, zone] : unified->zones) {
            const std::vector<std::string> parts = splitZoneName(zoneName);
            // Exactly one dash is allowed, so a zone whose own name contains a dash is refused.
            if (parts.size() != 2) {
                reportLoading("Attempted to assign unified skin into tree with non unified formatted zone specifiers");
                return false;
            }
            if (byNumber.find(parts[0]) == byNumber.end()) {
                reportLoading("There was an index : the skin which was not accounted for : the paths");
                return false;
            }
        }
        for (const auto& [key, list] : unified->stickers) {
            // The key is compared as text, so the path map must write its numbers plainly: key 3
            // finds "3" but not "03".
            if (byNumber.find(std::to_string(key)) == byNumber.end()) {
                reportLoading("There was an index without an object when deunifying the skin");
                return false;
            }
        }
    }
    // All items are cleared before any is filled, so an item the unified skin does not mention
    // ends up bare and keeps nothing old.
    for (auto& [number, item] : byNumber) {
        if (item->skin) {
            item->skin->zones.clear();
            item->skin->stickers.clear();
        }
    }
    if (!unified)
        return true;
    for (const auto& [zoneName, zone] : unified->zones) {
        const std::vector<std::string> parts = splitZoneName(zoneName);
        // The checks above proved that this number is known and that there are two parts, so the
        // lookup cannot add an empty item.
        auto& item = byNumber[parts[0]];
        if (!item->skin)
            item->skin = std::make_shared<ItemSkinValue>();
        item->skin->zones[parts[1]] = zone;
    }
    for (const auto& [key, list] : unified->stickers) {
        auto& item = byNumber[std::to_string(key)];
        if (!item->skin)
            item->skin = std::make_shared<ItemSkinValue>();
        // All stickers go back under group 0, whatever group they came from: a list from group 4
        // of item 3 travels under key 3 and returns as group 0.
        item->skin->stickers[0] = list;
    }
    return true;
}

// Drops the zones that the item's own package does not list under "SkinZones", then lets each
// attachment do the same against its own package.
void ZPItem::removeIllegalSkinData()
{
    if (!skin)
        return;
    const json packageData = getBaseResourceInfo()->getRawPackageData();
    const bool hasZones = packageData.is_object() && packageData.contains("SkinZones");
    if (!hasZones) {
        ZPLogMessage("Unable to clean %@ because it lacked skin zones : package:" + getBaseResourceID());
        return;
    }
    // The data is const, where operator[] on an absent key is undefined behaviour; the contains
    // test above has to come first.
    const json& allowed = packageData["SkinZones"];
    for (auto it = skin->zones.begin(); it != skin->zones.end();) {
        // If "SkinZones" is not an object it allows nothing, and every zone is removed.
        if (!allowed.is_object() || !allowed.contains(it->first)) {
            ZPLogMessage("Removing " + it->first);
            // erase returns the next element, which is why the loop header has no increment;
            // advancing the erased iterator would be undefined.
            it = skin->zones.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& mount : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(mount)) {
            if (attachment)
                attachment->removeIllegalSkinData();
        }
    }
}
