/*
 * Converts an item's skin between its JSON form and objects, works out what must be drawn to
 * change one skin into another, and collects what a skin uses. The flattened JSON is the common
 * ground: copying, assignment and differenceFrom all go through flatten and build their result
 * with read. Deduplication works on JSON already written, and read expands the resulting copies
 * again. Null zones and stickers are tolerated: writing puts an empty zone or a default sticker in
 * their place, and the collecting methods pass over them.
 */
#include "Skinning/ItemSkinValue.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "Skinning/SkinJSONRead.h"

using nlohmann::json;

ItemSkinValue::ItemSkinValue(const json& value, const json* table)
{
    read(value, table);
}

ItemSkinValue::ItemSkinValue(const ItemSkinValue& other)
{
    // The maps hold shared pointers, so copying them member by member would leave both skins
    // changing the same zones and stickers. Going through JSON gives the copy objects of its own.
    read(other.flatten(), nullptr);
}

ItemSkinValue& ItemSkinValue::operator=(const ItemSkinValue& other)
{
    // The new skin is complete before it is moved in, so a failure while building it leaves this
    // one unchanged. The temporary selects the defaulted move assignment, so this operator does
    // not call itself.
    if (this != &other)
        *this = ItemSkinValue(other.flatten(), nullptr);
    return *this;
}

void ItemSkinValue::read(const json& value, const json* table)
{
    if (!value.is_object())
        return;
    if (auto v = SkinJSONRead::integer(value, "V"))
        version = *v;
    const json* rawZones = SkinJSONRead::object(value, "Z");
    if (rawZones != nullptr) {
        for (auto item = rawZones->begin(); item != rawZones->end(); ++item)
            zones[item.key()] = std::make_shared<ZoneSkinValue>(item.value(), table);
    }
    // Each member of "C" maps a new zone name to the zone it repeats: with "Z" holding a, the
    // entry "b": "a" creates b with the content of a. Sources are looked up only in the raw "Z",
    // so a further entry "c": "b" is refused, as b exists only as a copy. Each copy becomes a
    // separate object, and editing b later leaves a alone.
    if (const json* copies = SkinJSONRead::object(value, "C")) {
        for (auto item = copies->begin(); item != copies->end(); ++item) {
            if (rawZones == nullptr || !item->is_string() || !rawZones->contains(item->get<std::string>())) {
                ZPAlertMessage("Attempted to copy zone which was not present");
                continue;
            }
            zones[item.key()] = std::make_shared<ZoneSkinValue>((*rawZones)[item->get<std::string>()], nullptr);
        }
    }
    if (const json* groups = SkinJSONRead::object(value, "S")) {
        for (auto item = groups->begin(); item != groups->end(); ++item) {
            // Group indexes are numbers in memory but strings as JSON keys. A bad key or list
            // drops only its own group, and reading goes on with the next.
            const auto group = SkinJSONRead::decimal(item.key());
            if (!group) {
                SkinJSONRead::reportBadValue("sticker group \"" + item.key() + "\" that is not a decimal number");
                continue;
            }
            if (!item->is_array()) {
                SkinJSONRead::reportBadValue("sticker group \"" + item.key() + "\" that is not a list");
                continue;
            }
            std::vector<std::shared_ptr<StickerValue>> list;
            for (const json& sticker : *item)
                list.push_back(std::make_shared<StickerValue>(sticker));
            stickers[*group] = std::move(list);
        }
    }
}

json ItemSkinValue::flatten() const { return flattenItemWithCompress(false, nullptr); }

json ItemSkinValue::flattenAndCompress(json* table) const { return flattenItemWithCompress(true, table); }

// "Z" is written even when there are no zones, which lets differenceFrom index it directly. "S"
// appears only when a sticker group exists, so readers of the result must allow for its absence.
json ItemSkinValue::flattenItemWithCompress(bool compress, json* table) const
{
    json result = json::object();
    json written = json::object();
    // Sorted, so that equal skins fill a lookup table in the same order.
    std::vector<const decltype(zones)::value_type*> sorted;
    sorted.reserve(zones.size());
    for (const auto& entry : zones)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted) {
        const auto& zone = entry->second;
        ZPJSON::appendMember(written, entry->first) = zone ? zone->flattenStructure(compress, table) : json::object();
    }
    result["Z"] = std::move(written);
    if (!stickers.empty()) {
        json groups = json::object();
        for (const auto& [group, list] : stickers) {
            json entries = json::array();
            entries.get_ref<json::array_t&>().reserve(list.size());
            for (const auto& sticker : list)
                entries.push_back(sticker ? sticker->flatten() : StickerValue().flatten());
            groups[std::to_string(group)] = std::move(entries);
        }
        result["S"] = std::move(groups);
    }
    return result;
}

// Null turns into a skin with an empty "Z", while any other non-object is left untouched.
void ItemSkinValue::deduplicateFlattenedStructure(json& skin)
{
    if (skin.is_null())
        skin = json::object();
    if (!skin.is_object())
        return;
    if (!skin.contains("Z"))
        skin["Z"] = json::object();
    // Same walk as for a zone's sub-zones.
    json zone = json::object();
    // Only the zones go into the temporary zone, so the skin's stickers take no part in the walk.
    zone["Z"] = skin["Z"];
    ZoneSkinValue::deduplicateFlattenedStructure(zone);
    skin["Z"] = zone["Z"];
    if (zone.contains("C"))
        skin["C"] = zone["C"];
}

ItemSkinValue ItemSkinValue::deepCopy() const { return ItemSkinValue(flatten(), nullptr); }

std::shared_ptr<ItemSkinValue> ItemSkinValue::deepSharedCopy() const
{
    return std::make_shared<ItemSkinValue>(flatten(), nullptr);
}

// The result holds only what has to be drawn, not a complete skin. It cannot express the removal
// of a sticker; needsClearedToDraw detects that case.
ItemSkinValue ItemSkinValue::differenceFrom(const ItemSkinValue& other) const
{
    json mine = flatten();
    json theirs = other.flatten();
    const json difference = ZoneSkinValue::zoneDifference(mine["Z"], theirs["Z"]);
    mine["Z"] = difference;
    // A skin without stickers has no "S", so the value is null here, and getNewStickerDataToDraw
    // accepts null on either side.
    json oldStickers = mine.value("S", json());
    json newStickers = theirs.value("S", json());
    // Stickers lie on top of the zones. With no zone to repaint, the ones already drawn stay
    // visible and only additions are needed; once a zone is repainted, the full sticker set of
    // other goes on again.
    if (difference.empty())
        mine["S"] = getNewStickerDataToDraw(oldStickers, newStickers);
    else if (theirs.contains("S"))
        mine["S"] = newStickers;
    else
        mine.erase("S");
    return ItemSkinValue(mine, nullptr);
}

// Lists are compared by position: old [A, B] and new [A, C, D] give [C, D]. Inserting at the front
// shifts everything, so old [A, B] and new [X, A, B] give all three. A list that only lost its
// tail gives an empty list, and a group found only in oldGroups does not appear in the result.
json getNewStickerDataToDraw(json& oldGroups, json& newGroups)
{
    json result = json::object();
    if (oldGroups == newGroups || !newGroups.is_object())
        return result;
    for (auto item = newGroups.begin(); item != newGroups.end(); ++item) {
        const bool oldHas = oldGroups.is_object() && oldGroups.contains(item.key());
        if (!oldHas) {
            result[item.key()] = item.value();
            continue;
        }
        const json& oldList = oldGroups[item.key()];
        if (oldList == item.value())
            continue;
        json added = json::array();
        if (item->is_array()) {
            for (std::size_t i = 0; i < item->size(); ++i) {
                if (!oldList.is_array() || i >= oldList.size() || oldList[i] != (*item)[i])
                    added.push_back((*item)[i]);
            }
        }
        result[item.key()] = std::move(added);
    }
    return result;
}

// Drawing over the old picture can add stickers but not take any away. Going from [A, B] to [A]
// therefore needs clearing, as does a sticker that moved or turned at its position, while going
// from [A] to [A, B] does not.
bool ItemSkinValue::needsClearedToDraw(const ItemSkinValue& other) const
{
    for (const auto& [group, list] : stickers) {
        auto theirs = other.stickers.find(group);
        // The length check also keeps the index into the other list below within bounds.
        if (theirs == other.stickers.end() || theirs->second.size() < list.size())
            return true;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const StickerValue mine = list[i] ? *list[i] : StickerValue();
            const StickerValue next = theirs->second[i] ? *theirs->second[i] : StickerValue();
            if (mine.x != next.x || mine.y != next.y || mine.rotation != next.rotation)
                return true;
        }
    }
    return false;
}

// Dependencies are gathered zone by zone and sticker by sticker without removing repeats, and
// their order follows the unordered maps.
std::vector<ZPPackageDependency> ItemSkinValue::getDependenciesAtPPM(float pixelsPerMillimeter) const
{
    std::vector<ZPPackageDependency> result;
    for (const auto& [name, zone] : zones) {
        if (!zone)
            continue;
        auto more = zone->getDependenciesAtPPM(pixelsPerMillimeter);
        result.insert(result.end(), more.begin(), more.end());
    }
    for (const auto& [group, list] : stickers) {
        for (const auto& sticker : list) {
            if (!sticker)
                continue;
            auto more = sticker->getDependenciesAtPPM(pixelsPerMillimeter);
            result.insert(result.end(), more.begin(), more.end());
        }
    }
    return result;
}

std::unordered_set<std::string> ItemSkinValue::getPatternKeys() const
{
    std::unordered_set<std::string> keys;
    for (const auto& [name, zone] : zones) {
        if (zone)
            keys.merge(zone->getPatternKeys());
    }
    return keys;
}

std::unordered_set<std::string> ItemSkinValue::getMaterialKeys() const
{
    std::unordered_set<std::string> keys;
    for (const auto& [name, zone] : zones) {
        if (zone)
            keys.merge(zone->getMaterialKeys());
    }
    return keys;
}

// Gives one entry for each sticker and keeps repeats, which getStickerCount relies on: keys a, a,
// b are counted as a 2 and b 1.
std::vector<std::string> ItemSkinValue::getStickerKeys() const
{
    std::vector<std::string> keys;
    for (const auto& [group, list] : stickers) {
        for (const auto& sticker : list) {
            if (sticker)
                keys.push_back(sticker->key);
        }
    }
    return keys;
}

std::unordered_map<std::string, int> ItemSkinValue::getStickerCount() const
{
    std::unordered_map<std::string, int> counts;
    for (const std::string& key : getStickerKeys())
        ++counts[key];
    return counts;
}

bool ItemSkinValue::hasNestedPatterns() const
{
    return std::any_of(zones.begin(), zones.end(),
                       [](const auto& item) { return item.second && item.second->hasNestedPatterns(); });
}

// Colours are packed into one integer so the set keeps each only once. A pattern zone contributes
// the colours nested in it, and zones of other types add nothing.
std::unordered_set<uint64_t> ItemSkinValue::getActiveColors() const
{
    std::unordered_set<uint64_t> colors;
    for (const auto& [name, zone] : zones) {
        if (!zone)
            continue;
        if (zone->type == ZoneSkinType::Color)
            colors.insert(ZoneSkinValue::packColor(zone->red, zone->green, zone->blue));
        else if (zone->type == ZoneSkinType::Pattern)
            colors.merge(zone->getActiveColors());
    }
    return colors;
}

// The pointers refer to this skin's own zones, not copies, so a change made through them changes
// the skin even though the method is const. Two zones of equal colour both appear.
std::vector<std::shared_ptr<ZoneSkinValue>> ItemSkinValue::getAllColorZones() const
{
    std::vector<std::shared_ptr<ZoneSkinValue>> result;
    for (const auto& [name, zone] : zones) {
        if (!zone)
            continue;
        if (zone->type == ZoneSkinType::Pattern) {
            auto nested = zone->getAllColorZones();
            result.insert(result.end(), nested.begin(), nested.end());
        } else if (zone->type == ZoneSkinType::Color) {
            result.push_back(zone);
        }
    }
    return result;
}
