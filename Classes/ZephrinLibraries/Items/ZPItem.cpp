/*
 * Holds an item with its modifications, skin and a tree of attachments grouped by mount name, and
 * converts it to and from JSON. Reading goes down the tree with one shared budget for depth and
 * item count, and bad parts are logged and skipped. A compressed write starts one palette at the
 * top item and hands it down, so the whole tree shares it. Paths of the form "/mount/index"
 * repeated per level find, number and remove attachments. Mount names are sorted wherever order
 * shows, which keeps output and numbering stable.
 */
#include "Items/ZPItem.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace item_model_detail {

void reportBadItemData(const std::string& what)
{
    ZPLogMessage("Item data: ignored " + what);
}

// A whole decimal integer; nothing else.
bool parseItemIndex(const std::string& text, long long& index)
{
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, index, 10);
    // The parse must reach the end of the text: "12" passes, while "12a", "+3", " 3", an empty
    // text and a number too large for long long fail. "-3" passes, so callers check for negatives
    // themselves. On false the index must not be used, as "12a" has already stored 12.
    return !text.empty() && error == std::errc() && ptr == end;
}

// A missing key keeps the field's present value without a message; a value that is not a text is
// logged and also keeps it.
void readItemText(const json& object, const char* key, std::string& field)
{
    auto found = object.find(key);
    if (found == object.end())
        return;
    if (found->is_string())
        field = found->get<std::string>();
    else
        reportBadItemData(std::string("\"") + key + "\" that is not a text");
}

}  // namespace item_model_detail

ZPItem::ZPItem(std::string packageType, std::string packageKey)
{
    // Comes first, because it sets the type and key that the next lines replace.
    resetToInitialValues();
    itemType = std::move(packageType);
    itemKey = std::move(packageKey);
}

// The palette here is the caller's and is used only for reading; the member of the same name is
// reset to an empty array.
ZPItem::ZPItem(const json& value, json* palette)
{
    parseZPItemDictionary_Version_1(value, palette);
}

void ZPItem::resetToInitialValues()
{
    applySkin = false;
    structureVersion = 1;
    textU.clear();
    textI.clear();
    // Attachment is the default type, which is why the writer leaves out "T" for it and the reader
    // may find it missing.
    itemType = ZPProductManager::sharedManager()->attachmentPackageType;
    itemKey.clear();
    ownsPalette = false;
    palette = json::array();
    internalModifications.clear();
    externalAttachments.clear();
    skin.reset();
    itemName.clear();
}

void ZPItem::parseZPItemDictionary_Version_1(const json& value, json* givenPalette)
{
    // A fresh budget for each tree; the nested reads below all draw on this one.
    ReadBudget budget;
    try {
        // An exception in any nested attachment ends the whole read. Attachments already added
        // stay, but the one being read is lost, because it joins its mount only after its own read
        // returns.
        readFrom(value, givenPalette, budget);
    } catch (const json::exception& error) {
        // Keep what was read; one bad item must not take the program down.
        item_model_detail::reportBadItemData(std::string("the rest of an item: ") + error.what());
    }
}

void ZPItem::readFrom(const json& value, json* givenPalette, ReadBudget& budget)
{
    using item_model_detail::reportBadItemData;
    resetToInitialValues();
    // Counted before the type check, so an entry that is not an object also uses up budget.
    --budget.itemsLeft;
    if (!value.is_object())
        return;
    json ownTable;
    // The palette in force for this item's skin and for its attachments. The item's own "P"
    // replaces the given one if it is an array. It then points to a local copy, so the pointer is
    // good only during this call.
    json* inForce = givenPalette;
    if (auto found = value.find("P"); found != value.end()) {
        ownTable = *found;
        if (ownTable.is_array())
            inForce = &ownTable;
        else
            ZPAlertMessage("Bad pallet lookup table. Its not an array");
    }
    item_model_detail::readItemText(value, "T", itemType);
    item_model_detail::readItemText(value, "U", textU);
    item_model_detail::readItemText(value, "I", textI);
    item_model_detail::readItemText(value, "K", itemKey);
    item_model_detail::readItemText(value, "N", itemName);

    if (auto found = value.find("M"); found != value.end()) {
        if (found->is_array()) {
            for (const auto& entry : *found)
                internalModifications.push_back(std::make_shared<ZPModification>(entry));
        } else {
            reportBadItemData("\"M\" that is not an array");
        }
    }
    // Must come after "P" has been looked at, since the skin is read with the palette in force.
    if (auto found = value.find("S"); found != value.end())
        skin = std::make_shared<ItemSkinValue>(*found, inForce);
    auto found = value.find("A");
    if (found == value.end())
        return;
    if (!found->is_object()) {
        reportBadItemData("\"A\" that is not an object");
        return;
    }
    for (const auto& mount : found->items()) {
        if (!mount.value().is_array()) {
            reportBadItemData("attachments on \"" + mount.key() + "\" that are not an array");
            continue;
        }
        for (const auto& entry : mount.value()) {
            // The top item has depth 0, so attachments up to kMaxAttachmentDepth levels below it
            // are read. Going deeper ends this item's whole attachment list, not only the present
            // mount.
            if (budget.depth + 1 > kMaxAttachmentDepth) {
                reportBadItemData("attachments nested deeper than " + std::to_string(kMaxAttachmentDepth) + " levels");
                return;
            }
            // The count is shared by the whole tree, so once it is used up the outer levels stop
            // at their next entry too.
            if (budget.itemsLeft <= 0) {
                reportBadItemData("items past " + std::to_string(kMaxItemsInTree) + " in one tree");
                return;
            }
            // Such an entry is still added, as an item with default values, so the entries after
            // it keep their index in paths.
            if (!entry.is_object())
                reportBadItemData("an attachment on \"" + mount.key() + "\" that is not an object");
            auto attachment = std::make_shared<ZPItem>(std::string(), std::string());
            ++budget.depth;
            // Read through readFrom and not through the JSON constructor, which would start a new
            // budget and so lift the limits for each nested item.
            attachment->readFrom(entry, inForce, budget);
            // An exception skips this line, which does no harm: the budget belongs to
            // parseZPItemDictionary_Version_1 and ends with that call.
            --budget.depth;
            externalAttachments[mount.key()].push_back(std::move(attachment));
        }
    }
}

// Gives one fixed order for writing, numbering and printing, whatever order the map itself keeps.
std::vector<std::string> ZPItem::sortedMountNames() const
{
    std::vector<std::string> names;
    names.reserve(externalAttachments.size());
    for (const auto& entry : externalAttachments)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

json ZPItem::flattenTo_Version_1(bool compress, bool includeSkins, json* givenPalette) const
{
    json result = flattenWithoutPalette(compress, includeSkins, givenPalette);
    // The palette is added only when one was passed in and this item is marked as its owner, so
    // attachments that merely borrow it do not repeat it.
    if (givenPalette != nullptr && ownsPalette)
        result["P"] = *givenPalette;
    return result;
}

json ZPItem::flattenWithoutPalette(bool compress, bool includeSkins, json* givenPalette) const
{
    json result = json::object();
    if (itemType != ZPProductManager::sharedManager()->attachmentPackageType)
        result["T"] = itemType;
    // "K" and "M" are written even when empty, while the name and the two texts are left out and
    // read back as empty.
    result["K"] = itemKey;
    if (!itemName.empty())
        result["N"] = itemName;
    if (!textU.empty())
        result["U"] = textU;
    if (!textI.empty())
        result["I"] = textI;
    json modifications = json::array();
    for (const auto& modification : internalModifications)
        modifications.push_back(modification ? modification->flattenTo_Version_1() : ZPModification().flattenTo_Version_1());
    result["M"] = std::move(modifications);
    if (includeSkins && skin)
        result["S"] = compress ? skin->flattenAndCompress(givenPalette) : skin->flatten();
    json attachments = json::object();
    for (const auto& name : sortedMountNames()) {
        json list = json::array();
        for (const auto& attachment : externalAttachments.at(name)) {
            if (!attachment)
                continue;
            // The same palette pointer goes down to each attachment, so their skins add to the
            // palette of the top item.
            list.push_back(compress ? attachment->flattenAndCompress(includeSkins, givenPalette)
                                    : attachment->flattenTo_Version_1(false, includeSkins, nullptr));
        }
        // A mount whose list is empty is still written, as an empty array; "A" is left out only
        // when there are no mounts at all.
        attachments[name] = std::move(list);
    }
    if (!attachments.empty())
        result["A"] = std::move(attachments);
    return result;
}

json ZPItem::flattenAndCompress(bool includeSkins, json* givenPalette)
{
    // No palette means this item is the top of the write: it starts an empty one and marks itself
    // as the owner. With a palette given, it writes as part of a larger tree.
    if (givenPalette == nullptr) {
        palette = json::array();
        ownsPalette = true;
        json result;
        {
            // The block ends the index scope, which was given the palette's address, before the
            // palette is moved out below.
            ZoneDefinitionIndexScope index(&palette);
            result = flattenWithoutPalette(true, includeSkins, &palette);
        }
        // Written once, so the palette moves into the result; the next write starts a fresh one.
        result["P"] = std::move(palette);
        // A moved-from json value is no longer an array, so the member is made one again.
        palette = json::array();
        return result;
    }
    return flattenTo_Version_1(true, includeSkins, givenPalette);
}

json ZPItem::flatten(bool includeSkins) const { return flattenTo_Version_1(false, includeSkins, nullptr); }

std::string ZPItem::getBaseResourceID() const { return itemType + "+" + itemKey; }

std::shared_ptr<ZPBaseResourceInfo> ZPItem::getBaseResourceInfo() const
{
    return std::make_shared<ZPBaseResourceInfo>(getBaseResourceID());
}

// The package names are asked of the product manager on each call. A type that matches none of the
// three gives 0.
int ZPItem::getBaseResourceType() const
{
    const auto* product = ZPProductManager::sharedManager();
    if (itemType == product->mainItemPackageType || itemType == product->menuPackageType)
        return 1;
    if (itemType == product->attachmentPackageType)
        return 2;
    return 0;
}

// Numbers the tree from 1, parents before their attachments and mounts by name. With one item on
// mount "a" and two on "b", "/" is 1, "/a/0" is 2, "/b/0" is 3 and "/b/1" is 4.
std::unordered_map<std::string, std::string> ZPItem::getItemPathToIndexMap()
{
    std::unordered_map<std::string, std::string> map;
    int counter = 1;
    recursiveGetItemPathToIndexMap(map, "", counter);
    return map;
}

void ZPItem::recursiveGetItemPathToIndexMap(std::unordered_map<std::string, std::string>& map,
                                            const std::string& itemPath, int& counter)
{
    // The top item travels as an empty path so that its attachments start with one slash and not
    // two; only its map key is written "/".
    map[itemPath.empty() ? "/" : itemPath] = std::to_string(counter);
    ++counter;
    for (const auto& name : sortedMountNames()) {
        const auto& list = externalAttachments.at(name);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // An empty slot gets no number, but the index still counts it, so the paths match what
            // itemAtItemPath looks up.
            if (list[i])
                list[i]->recursiveGetItemPathToIndexMap(map, itemPath + "/" + name + "/" + std::to_string(i), counter);
        }
    }
}

std::shared_ptr<ZPItem> ZPItem::itemAtItemPath(const std::string& itemPath)
{
    // The result is null when this item is not held by a shared_ptr, since only a weak pointer to
    // itself is available.
    if (itemPath == "/")
        return weak_from_this().lock();
    auto components = ZPString::splitString(itemPath, '/');
    return itemAtArrayPath(components);
}

// Uses up the vector it is given, two parts per level. For a, 0, b, 1 it enters slot 0 of "a",
// removes that pair, enters slot 1 of "b" and returns it.
std::shared_ptr<ZPItem> ZPItem::itemAtArrayPath(std::vector<std::string>& components)
{
    // A loop rather than recursion: the path's length is not ours to choose.
    std::shared_ptr<ZPItem> current = weak_from_this().lock();
    // Follows the walk beside the shared pointer, because the lock above can be empty while this
    // item is still usable.
    ZPItem* item = this;
    while (true) {
        if (components.empty()) {
            ZPAlertMessage("ZPItem itemArrayPath: Bad ZPItem path.");
            return current;
        }
        // Drops the empty part in front of a leading slash, as in "/a/0". It runs on each pass, so
        // a doubled slash between levels is passed over too.
        if (components.front().empty())
            components.erase(components.begin());
        // A lone mount name has no index to follow, so the item reached so far is the answer.
        // removeItemAtItemPath relies on this to get the parent of a first-level attachment.
        if (components.size() < 2)
            return current;
        long long index = 0;
        if (!item_model_detail::parseItemIndex(components[1], index)) {
            ZPAlertMessage("ZPItem itemArrayPath: Bad ZPItem path.");
            return nullptr;
        }
        auto mount = item->externalAttachments.find(components[0]);
        // The negative check comes before the cast, which would turn -1 into a huge number. An
        // empty slot counts as a bad path.
        if (mount == item->externalAttachments.end() || index < 0
            || static_cast<unsigned long long>(index) >= mount->second.size() || !mount->second[index]) {
            ZPAlertMessage("ZPItem itemArrayPath: Bad ZPItem path.");
            return nullptr;
        }
        current = mount->second[index];
        item = current.get();
        // Three parts or fewer means no full pair follows this one. A leftover mount name, as in
        // a, 0, b, therefore gives the item that carries that mount.
        if (components.size() <= 3)
            return current;
        components.erase(components.begin(), components.begin() + 2);
    }
}

std::string ZPItem::toString() const { return getStructureString(0); }

// The check matters because a negative count would convert to a huge string length.
std::string ZPItem::getTabString(int count) { return count > 0 ? std::string(count, '\t') : std::string(); }

std::string ZPItem::getStructureString(int indent) const
{
    std::string text = getTabString(indent) + "{ StructureVersion: " + std::to_string(structureVersion)
                       + ", BaseResourceID: " + getBaseResourceID() + ", ItemType: " + itemType
                       + ", ItemKey: " + itemKey + " }";
    if (!internalModifications.empty())
        text += "\n" + getInternalModificationsString(indent);
    if (!externalAttachments.empty())
        text += "\n" + getExternalAttachmentsString(indent);
    return text + "\n";
}

std::string ZPItem::getInternalModificationsString(int indent) const
{
    std::string text = getTabString(indent) + "{ InternalModifications:\n" + getTabString(indent + 1) + "[\n";
    for (const auto& modification : internalModifications) {
        if (modification)
            text += getTabString(indent + 2) + modification->toString() + ",\n";
    }
    return text + getTabString(indent + 1) + "]\n" + getTabString(indent) + "}";
}

std::string ZPItem::getExternalAttachmentsString(int indent) const
{
    std::string text = getTabString(indent) + "{ ExternalAttachments:\n" + getTabString(indent + 1) + "[\n";
    for (const auto& name : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(name)) {
            // Nested items end with their own newline, so none is added here.
            if (attachment)
                text += attachment->getStructureString(indent + 2);
        }
    }
    return text + getTabString(indent + 1) + "]\n" + getTabString(indent) + "}";
}

void ZPItem::getDebugItemList(std::set<std::string>& items) const
{
    forEachInTree([&items](const ZPItem& item) {
        items.insert(item.itemKey);
        if (!item.skin)
            return;
        // The zones of one item are gathered here first and then merged into the caller's ordered
        // set, which drops keys already seen.
        std::unordered_set<std::string> zoneItems;
        for (const auto& [name, zone] : item.skin->zones) {
            if (zone)
                zone->getDebugItemList(zoneItems);
        }
        items.insert(zoneItems.begin(), zoneItems.end());
    });
}

// Keys come out sorted, each once and each followed by a comma, so "b" and "a" give "a,b,".
std::string ZPItem::getDebugDescription() const
{
    std::set<std::string> items;
    getDebugItemList(items);
    std::string text;
    for (const auto& item : items)
        text += item + ",";
    return text;
}

void ZPItem::addMod(const std::shared_ptr<ZPModification>& mod)
{
    if (!mod)
        return;
    // A match ends the search on this branch, so attachments below a matching item are not looked
    // at. If several branches match, each gets the same shared modification, and a later change to
    // it shows in all of them. With no match anywhere it is dropped silently.
    if (mod->baseResourceID == getBaseResourceID()) {
        internalModifications.push_back(mod);
        return;
    }
    for (const auto& name : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(name)) {
            if (attachment)
                attachment->addMod(mod);
        }
    }
}

void ZPItem::addInternalModIfNeeded(const std::shared_ptr<ZPModification>& mod)
{
    if (!mod)
        return;
    for (const auto& existing : internalModifications) {
        // The same node name and modification type make a duplicate, whatever the other fields
        // hold; the existing one stays unchanged.
        if (existing && existing->nodeName == mod->nodeName && existing->modType == mod->modType)
            return;
    }
    addMod(mod);
}

// Works on this item alone, not on its attachments, and removes each entry where both name and
// type match. Empty entries stay.
void ZPItem::removeModsOfType(ZPItemModificationType type, const std::string& nodeName)
{
    std::erase_if(internalModifications, [&](const std::shared_ptr<ZPModification>& modification) {
        return modification && modification->nodeName == nodeName && modification->modType == type;
    });
}

// As removeModsOfType, but the node name alone decides, so modifications of different types go
// together.
void ZPItem::removeAllInternalModsForInternalAttachment(const std::string& nodeName)
{
    std::erase_if(internalModifications, [&](const std::shared_ptr<ZPModification>& modification) {
        return modification && modification->nodeName == nodeName;
    });
}

void ZPItem::removeItemAtItemPath(const std::string& itemPath)
{
    if (itemPath.empty())
        return;
    auto components = ZPString::splitString(itemPath, '/');
    long long index = 0;
    // "/" and paths without a mount and a numeric index name no attachment.
    if (components.size() < 2 || components[components.size() - 2].empty()
        || !item_model_detail::parseItemIndex(components.back(), index)) {
        ZPAlertMessage("ZPItem removeItemAtItemPath: Bad ZPItem path.");
        ZPLogMessage("ZPItem removeItemAtItemPath: not an attachment path: " + itemPath);
        return;
    }
    // Copied before the index is taken off the end. What remains of "/a/0/b/1" is the path to
    // mount "b", which itemAtArrayPath resolves to the item at "/a/0", the parent.
    const std::string mountName = components[components.size() - 2];
    components.pop_back();
    auto parent = itemAtArrayPath(components);
    if (!parent)
        return;
    auto& list = parent->externalAttachments[mountName];
    if (index >= 0 && static_cast<unsigned long long>(index) < list.size())
        list.erase(list.begin() + index);
    else
        ZPAlertMessage("ZPItem removeItemAtItemPath: Index out of bounds.");
}

void ZPItem::addExternalAttachment(const std::shared_ptr<ZPItem>& attachment)
{
    if (!attachment)
        return;
    // The first modification says where the attachment sits, so it must be there before the call.
    // An empty mount name in it adds nothing and gives no alert.
    if (attachment->internalModifications.empty() || !attachment->internalModifications.front()) {
        ZPAlertMessage("Attachment passed did not have placement modification");
        return;
    }
    const std::string mountName = attachment->internalModifications.front()->mountNodeName;
    if (mountName.empty())
        return;
    auto list = externalAttachments[mountName];
    list.push_back(attachment);
    // Items without a placement count as position 0.
    auto position = [](const std::shared_ptr<ZPItem>& item) {
        if (!item || item->internalModifications.empty() || !item->internalModifications.front())
            return 0.0f;
        return item->internalModifications.front()->positionPercent;
    };
    // Highest position first, and equal positions keep their order with the new one last. Adding
    // 0.5 to 0.8 and 0.3 gives 0.8, 0.5, 0.3, so the index of an existing attachment can change.
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return position(a) > position(b); });
    externalAttachments[mountName] = std::move(list);
}
