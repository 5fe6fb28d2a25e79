/*
 * Keeps favourite colours and patterns as two lists in one JSON store, which is loaded when the
 * manager is first used and written back whole after each accepted add or remove. An entry holds
 * its value under "E" and the time it was added under "T". Callers address entries by position, so
 * a removal shifts the later ones down. A pattern's time also tags its preview images, which ties
 * making a preview to deleting it. Unreadable entries keep their position and read as white or
 * null.
 */
#include "Customisation/KaloFavoriteMaterialManager.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPString.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPPreviewManager.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace favorite_material_detail {

// These names are part of the saved data: changing one would leave existing favourites unread.
constexpr const char* kStoreKey = "FAV_MATERIALS";
constexpr const char* kColors = "Color";
constexpr const char* kPatterns = "Patterns";
constexpr const char* kValue = "E";
constexpr const char* kTime = "T";
constexpr const char* kOrbType = "KaloMenu";
constexpr const char* kOrbKey = "MagicOrbControl";
constexpr const char* kOrbZone = "16";
constexpr const char* kPreviewType = "FavoriteOrb";

json freshStore()
{
    return json{{kColors, json::array()}, {kPatterns, json::array()}};
}

void logLine(const std::string& text)
{
    ZPLogMessage("KaloFavoriteMaterialManager " + text);
}

std::string serverTimeText()
{
    char text[64];
    // The six decimals guarantee a fraction, which addFavoritePattern cuts off: 1700000000.25
    // gives "1700000000.250000".
    std::snprintf(text, sizeof(text), "%.6f", ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds());
    return text;
}

std::shared_ptr<ZPItem> orbItem()
{
    // A new item on each call, because the preview code puts a skin into it.
    return std::make_shared<ZPItem>(kOrbType, kOrbKey);
}

std::string timeOf(const json& entry)
{
    const auto found = entry.find(kTime);
    // A missing time or one that is not text reads as an empty string.
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace favorite_material_detail

KaloFavoriteMaterialManager* KaloFavoriteMaterialManager::sharedManager()
{
    // Never destroyed: the store is read and written until the process ends.
    static KaloFavoriteMaterialManager* const instance = new KaloFavoriteMaterialManager();
    return instance;
}

KaloFavoriteMaterialManager::KaloFavoriteMaterialManager()
{
    loadFromFile();
}

void KaloFavoriteMaterialManager::loadFromFile()
{
    using namespace favorite_material_detail;
    json loaded = ZPSecureDictionary::LoadSecureDictionaryWithKey(kStoreKey);
    if (loaded.is_null() || ((loaded.is_object() || loaded.is_array()) && loaded.empty())) {
        store = freshStore();
        return;
    }
    // Never written by this manager: read as no favourites, replaced at the next change.
    if (!loaded.is_object()) {
        logLine("load: the stored favourites are " + std::string(loaded.type_name()) + ", not an object; none are read");
        store = freshStore();
        return;
    }
    // The loaded object is kept whole, so keys this class does not know survive the next save.
    store = std::move(loaded);
    for (const char* list : {kColors, kPatterns}) {
        const auto found = store.find(list);
        // A missing or null list is left alone: count() reads it as 0, and the first push_back
        // turns null into an array.
        if (found != store.end() && !found->is_null() && !found->is_array()) {
            logLine("load: the stored \"" + std::string(list) + "\" is " + found->type_name() +
                    ", not an array; read as empty");
            *found = json::array();
        }
    }
}

// A failed write is logged and not passed on, so an add still returns its index and the entry
// stays usable in memory.
void KaloFavoriteMaterialManager::save() const
{
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(favorite_material_detail::kStoreKey, store);
    } catch (const std::exception& error) {
        // The store in memory stays the truth; the next change tries again.
        favorite_material_detail::logLine("save: the favourites could not be written (" + std::string(error.what()) +
                                          ")");
    }
}

int KaloFavoriteMaterialManager::count(const char* list) const
{
    const auto found = store.find(list);
    return found != store.end() && found->is_array() ? static_cast<int>(found->size()) : 0;
}

// The pointer leads into the store and holds only until the next add or remove. It is null for an
// index out of range and for an entry that is not an object.
const json* KaloFavoriteMaterialManager::entry(const char* list, int index) const
{
    if (index < 0 || index >= count(list))
        return nullptr;
    const json& item = store.at(list).at(static_cast<size_t>(index));
    return item.is_object() ? &item : nullptr;
}

int KaloFavoriteMaterialManager::getFavoriteColorCount() const
{
    return count(favorite_material_detail::kColors);
}

zcore::Vec4 KaloFavoriteMaterialManager::getFavoriteColorForIndex(int index) const
{
    using namespace favorite_material_detail;
    // White stands for a bad index as well as a malformed entry, so a caller cannot tell either
    // from a stored white.
    const zcore::Vec4 none(1.0f, 1.0f, 1.0f, 1.0f);
    const json* item = entry(kColors, index);
    if (!item)
        return none;
    const auto value = item->find(kValue);
    // The test against end() must come first, before the iterator is dereferenced. Whole numbers
    // pass too: [1, 0, 0, 1] reads as 1.0, 0.0, 0.0, 1.0.
    if (value == item->end() || !value->is_array() || value->size() != 4) {
        logLine("getFavoriteColorForIndex: colour " + std::to_string(index) + " is not four numbers; white is used");
        return none;
    }
    float parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!(*value)[i].is_number()) {
            logLine("getFavoriteColorForIndex: colour " + std::to_string(index) + " is not four numbers; white is used");
            return none;
        }
        parts[i] = (*value)[i].get<float>();
    }
    return zcore::Vec4(parts[0], parts[1], parts[2], parts[3]);
}

// Does not look for duplicates: adding the same colour twice makes two entries.
int KaloFavoriteMaterialManager::addFavoriteColor(const zcore::Vec4& color)
{
    using namespace favorite_material_detail;
    json item = json::object();
    item[kValue] = json::array({static_cast<double>(color.x), static_cast<double>(color.y),
                                static_cast<double>(color.z), static_cast<double>(color.w)});
    item[kTime] = serverTimeText();
    store[kColors].push_back(std::move(item));
    save();
    // The new entry is at the end, so with three colours stored before, this returns 3.
    return getFavoriteColorCount() - 1;
}

void KaloFavoriteMaterialManager::removeFavoriteColorForIndex(int index)
{
    using namespace favorite_material_detail;
    // A bad index changes nothing and writes nothing. Otherwise, removing 1 from [a, b, c] leaves
    // c at index 1, so indexes that callers hold must be refreshed.
    if (index < 0 || index >= getFavoriteColorCount())
        return;
    store[kColors].erase(static_cast<size_t>(index));
    save();
}

int KaloFavoriteMaterialManager::getFavoritePatternCount() const
{
    return count(favorite_material_detail::kPatterns);
}

std::shared_ptr<ZoneSkinValue> KaloFavoriteMaterialManager::getFavoritePatternForIndex(int index) const
{
    using namespace favorite_material_detail;
    const json* item = entry(kPatterns, index);
    if (!item)
        return nullptr;
    const auto value = item->find(kValue);
    if (value == item->end() || !value->is_object()) {
        logLine("getFavoritePatternForIndex: pattern " + std::to_string(index) + " holds no zone skin; none is read");
        return nullptr;
    }
    // Each call builds a new object from the stored JSON, so changing the result does not change
    // the favourite.
    return std::make_shared<ZoneSkinValue>(*value, nullptr);
}

std::shared_ptr<NodePreview> KaloFavoriteMaterialManager::getFavoritePatternPreviewForIndex(
    int index, std::shared_ptr<NodeBase> parent) const
{
    using namespace favorite_material_detail;
    std::shared_ptr<ZoneSkinValue> zone = getFavoritePatternForIndex(index);
    if (!zone)
        return nullptr;
    std::shared_ptr<ZPItem> orb = orbItem();
    auto skin = std::make_shared<ItemSkinValue>();
    skin->version = 1;
    // The pattern is dressed onto a single zone of the orb, which is then previewed like an
    // ordinary item.
    skin->zones[kOrbZone] = std::move(zone);
    orb->skin = std::move(skin);
    return NodePreview::createPreviewWithName(
        "PatternPreview", parent, orb, timeOf(*entry(kPatterns, index)), kPreviewType, ZPPreviewDeliveryFile, json(),
        [] {},
        [](const std::string& error) {
            ZPLogMessage(error);
            ZPAlertMessage(error);
        });
}

int KaloFavoriteMaterialManager::addFavoritePattern(const std::shared_ptr<ZoneSkinValue>& pattern)
{
    using namespace favorite_material_detail;
    if (!pattern) {
        logLine("addFavoritePattern: no zone skin to add");
        return -1;
    }
    json item = json::object();
    // The pattern is stored flattened, so later changes to the caller's object do not reach the
    // favourite.
    item[kValue] = pattern->flattenAndCompress(nullptr);
    // Whole seconds: the text is also the tag of the pattern's orb images.
    const std::vector<std::string> pieces = ZPString::splitString(serverTimeText(), std::string("."));
    // "1700000000.250000" is stored as "1700000000".
    item[kTime] = pieces.empty() ? std::string() : pieces.front();
    store[kPatterns].push_back(std::move(item));
    save();
    return getFavoritePatternCount() - 1;
}

void KaloFavoriteMaterialManager::removeFavoritePatternForIndex(int index)
{
    using namespace favorite_material_detail;
    if (index < 0 || index >= getFavoritePatternCount())
        return;
    const json& item = store[kPatterns][static_cast<size_t>(index)];
    // The tag is copied out and the images are deleted before the erase, because the entry is the
    // only place here that holds the tag.
    const std::string tag = item.is_object() ? timeOf(item) : std::string();
    ZPPreviewManager::sharedManager()->deletePreviewsForItem(orbItem(), tag);
    store[kPatterns].erase(static_cast<size_t>(index));
    save();
}
