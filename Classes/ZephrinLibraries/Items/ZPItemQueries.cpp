/*
 * Answers questions about an item and its attachments and makes a few edits to them. Most methods
 * hand forEachInTree a small function that gathers into a local result, while some go through
 * externalAttachments themselves because they stop early or look only part of the way down. They
 * all draw on the same state: the item's internal modifications, its attachments by mount name and
 * its optional skin, which must be tested for null before use. Comparisons do not look at fields
 * one by one but flatten both items to JSON and compare that.
 */
#include "Items/ZPItem.h"

#include "Foundation/ZPMessages.h"
#include "Items/NodeAttach.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/ItemSkinValue.h"

using nlohmann::json;

namespace item_query_detail {

void reportBadPackageNodes(const std::string& baseResourceID, const std::string& what)
{
    ZPLogMessage("Item orientations: ignored " + what + " in the package data of " + baseResourceID);
}

// Builds the result as it goes: the object and the list appear with the first orientation of a
// kind. The linear search keeps the order of first appearance, which a set would lose.
void appendOnce(json& accumulator, const char* kind, const std::string& orientation)
{
    if (accumulator.is_null())
        accumulator = json::object();
    json& list = accumulator[kind];
    if (!list.is_array())
        list = json::array();
    for (const auto& existing : list) {
        if (existing == orientation)
            return;
    }
    list.push_back(orientation);
}

// The mounts among one package's "Nodes", visited in ascending name order (the object's own).
void collectOrientations(const json& packageData, const std::string& baseResourceID, json& accumulator)
{
    // find on a JSON value that is not an object returns end() and does not throw, so it can come
    // before the type test.
    auto nodes = packageData.find("Nodes");
    if (!packageData.is_object() || nodes == packageData.end())
        return;
    if (!nodes->is_object()) {
        reportBadPackageNodes(baseResourceID, "\"Nodes\" that is not an object");
        return;
    }
    for (const auto& node : nodes->items()) {
        const json& description = node.value();
        if (!description.is_object()) {
            reportBadPackageNodes(baseResourceID, "node \"" + node.key() + "\" that is not an object");
            continue;
        }
        auto type = description.find("Type");
        if (type == description.end() || !type->is_string()) {
            reportBadPackageNodes(baseResourceID, "node \"" + node.key() + "\" without a text \"Type\"");
            continue;
        }
        if (type->get<std::string>() != "Mount")
            continue;
        auto orientation = description.find("Orientation");
        auto width = description.find("Width");
        if (orientation == description.end() || !orientation->is_string() || width == description.end()
            || !width->is_number()) {
            reportBadPackageNodes(baseResourceID, "mount \"" + node.key() + "\" without a text \"Orientation\" and a numeric \"Width\"");
            continue;
        }
        // The width alone decides the kind: a "Top" mount of width 20 goes under "Rails", one of
        // width 0 or less under "Points". The same orientation may stand in both lists.
        appendOnce(accumulator, width->get<double>() > 0.0 ? "Rails" : "Points", orientation->get<std::string>());
    }
}

}  // namespace item_query_detail

// The result holds the same shared modifications as the tree, not copies, so changing one through
// it changes the item.
std::vector<std::shared_ptr<ZPModification>> ZPItem::getAllModifications() const
{
    std::vector<std::shared_ptr<ZPModification>> result;
    forEachInTree([&result](const ZPItem& item) {
        result.insert(result.end(), item.internalModifications.begin(), item.internalModifications.end());
    });
    return result;
}

// Null entries do not match and stay in their lists.
void ZPItem::removeModsOfType(ZPItemModificationType type)
{
    forEachInTree([type](const ZPItem& item) {
        // The walk hands out const items; the tree is ours to change.
        std::erase_if(const_cast<ZPItem&>(item).internalModifications,
                      [type](const std::shared_ptr<ZPModification>& modification) {
                          return modification && modification->modType == type;
                      });
    });
}

// Looks at this item alone; removals inside its attachments do not count.
bool ZPItem::hasInternalRemoveModifications() const
{
    for (const auto& modification : internalModifications) {
        if (modification && modification->modType == ZPItemModificationType::Remove)
            return true;
    }
    return false;
}

// The ID is split into type and key once, then the item itself is tested before its attachments.
// It therefore also returns true when the ID is that of the item asked, which is what makes the
// recursion work.
bool ZPItem::hasExternalAttachmentWithBaseResourceID(const std::string& baseResourceID) const
{
    std::string type;
    std::string key;
    ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(baseResourceID, type, key);
    if (itemType == type && itemKey == key)
        return true;
    for (const auto& name : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(name)) {
            if (attachment && attachment->hasExternalAttachmentWithBaseResourceID(baseResourceID))
                return true;
        }
    }
    return false;
}

// Counts entries at every depth: two attachments, one of which carries one of its own, give 3. A
// null entry counts in its list's size but is not entered.
uint32_t ZPItem::numExternalAttachments() const
{
    uint32_t count = 0;
    for (const auto& [name, list] : externalAttachments) {
        count += static_cast<uint32_t>(list.size());
        for (const auto& attachment : list) {
            if (attachment)
                count += attachment->numExternalAttachments();
        }
    }
    return count;
}

std::vector<std::string> ZPItem::getAttachmentKeys() const
{
    std::vector<std::string> keys;
    forEachInTree([&keys, this](const ZPItem& item) {
        // The walk includes the item it starts from, which is recognised by its address and left
        // out. Equal attachments each add their key, so duplicates are possible.
        if (&item != this)
            keys.push_back(item.itemKey);
    });
    return keys;
}

// A set is used, so a pattern on several items appears once.
std::set<std::string> ZPItem::getPatternKeys() const
{
    std::set<std::string> keys;
    forEachInTree([&keys](const ZPItem& item) {
        if (item.skin) {
            auto found = item.skin->getPatternKeys();
            keys.insert(found.begin(), found.end());
        }
    });
    return keys;
}

std::set<std::string> ZPItem::getMaterialKeys() const
{
    std::set<std::string> keys;
    forEachInTree([&keys](const ZPItem& item) {
        if (item.skin) {
            auto found = item.skin->getMaterialKeys();
            keys.insert(found.begin(), found.end());
        }
    });
    return keys;
}

// Unlike the pattern and material keys, these go into a vector, so repeated stickers are kept.
std::vector<std::string> ZPItem::getStickerKeys() const
{
    std::vector<std::string> keys;
    forEachInTree([&keys](const ZPItem& item) {
        if (item.skin) {
            auto found = item.skin->getStickerKeys();
            keys.insert(keys.end(), found.begin(), found.end());
        }
    });
    return keys;
}

bool ZPItem::hasNestedPatterns() const
{
    bool nested = false;
    forEachInTree([&nested](const ZPItem& item) {
        if (item.skin && item.skin->hasNestedPatterns())
            nested = true;
    });
    return nested;
}

// Returns null, not an empty object, when the tree has no valid mount.
json ZPItem::getLegalAttachmentOrientations() const
{
    json accumulator;
    forEachInTree([&accumulator](const ZPItem& item) {
        const std::string id = item.getBaseResourceID();
        // The exception is caught inside the walk, so bad data in one package is logged and the
        // remaining items are still read.
        try {
            item_query_detail::collectOrientations(item.getBaseResourceInfo()->getRawPackageData(), id, accumulator);
        } catch (const json::exception& error) {
            item_query_detail::reportBadPackageNodes(id, error.what());
        }
    });
    return accumulator;
}

// An existing skin with no zones and no stickers counts as no skin. The attachments are judged by
// the map itself, so a mount name left with an empty list already gives false.
bool ZPItem::isFactoryLoadout() const
{
    return internalModifications.empty() && externalAttachments.empty()
           && (!skin || (skin->zones.empty() && skin->stickers.empty()));
}

void ZPItem::stripStickers()
{
    forEachInTree([](const ZPItem& item) {
        if (item.skin)
            item.skin->stickers.clear();
    });
}

// Adds up the stickers of this item and its direct attachments; it does not go deeper.
ZPItem::StickerCountMap ZPItem::getStickerCount() const
{
    StickerCountMap counts;
    if (skin)
        counts = skin->getStickerCount();
    for (const auto& [name, list] : externalAttachments) {
        for (const auto& attachment : list) {
            if (attachment && attachment->skin)
                copyIntoStickerList(counts, attachment->skin->getStickerCount());
        }
    }
    return counts;
}

// Adds to the counts already in the target and does not replace them: 2 and 3 for the same key
// give 5.
void ZPItem::copyIntoStickerList(StickerCountMap& target, const StickerCountMap& source)
{
    for (const auto& [key, count] : source)
        target[key] += count;
}

// Keys whose count drops to 0 stay in the result, and a key found only in b is added before the
// subtraction, so the result can have more entries than a.
ZPItem::StickerCountMap ZPItem::subtractStickerCount(const StickerCountMap& a, const StickerCountMap& b)
{
    StickerCountMap result = a;
    for (const auto& [key, count] : b)
        result[key] -= count;
    return result;
}

bool ZPItem::AreAttachmentsAndPositionsChangedFrom(const std::shared_ptr<ZPItem>& other) const
{
    // With nothing to compare against, the answer is "not changed".
    if (!other)
        return false;
    return flattenTo_Version_1(false, false, nullptr) != other->flattenTo_Version_1(false, false, nullptr);
}

bool operator==(const ZPItem& a, const ZPItem& b)
{
    // Equality is by content: two separate items are equal when their flattened forms match. The
    // second flag is true here and false in AreAttachmentsAndPositionsChangedFrom, so the two
    // comparisons need not agree.
    return a.flattenTo_Version_1(false, true, nullptr) == b.flattenTo_Version_1(false, true, nullptr);
}

bool operator!=(const ZPItem& a, const ZPItem& b) { return !(a == b); }

void ZPItem::removeNodeAttach(NodeAttach& node)
{
    if (node.isInternal()) {
        // Earlier modifications of the node are dropped first and the removal is added after; the
        // other way round, the clean-up could take the new removal with it.
        removeAllInternalModsForInternalAttachment(node.getName());
        addInternalModIfNeeded(node.getRemoveZPModification());
        return;
    }
    const std::string path = node.getItemPath();
    // An external attachment is an item of its own and is taken out by its path. A node without a
    // path changes nothing.
    if (!path.empty())
        removeItemAtItemPath(path);
}
