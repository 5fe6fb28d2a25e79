#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Items/ZPModification.h"

#include "Foundation/Core/Geometry.h"

class ItemSkinValue;
class NodeAttach;
class NodeBase;
class ZPBaseResourceInfo;
class ZPNodeController;
class ZPPackageDependency;

// The model of one item (a gun, an attachment, an example item): its resource package by
// type and key, the changes made to nodes of that package, the items placed on its mounts
// (to any depth) and its skin. Stored and exchanged as compact JSON, version 1.
//
// Item JSON comes from other players and the server: reading never throws. Members of the
// wrong type are reported and skipped, and attachment nesting and the number of items in
// one tree are bounded.
class ZPItem : public std::enable_shared_from_this<ZPItem> {
public:
    using AttachmentMap = std::unordered_map<std::string, std::vector<std::shared_ptr<ZPItem>>>;
    using StickerCountMap = std::unordered_map<std::string, int32_t>;

    // Deeper attachments and items past the cap are left out of a read, with a report.
    static constexpr int kMaxAttachmentDepth = 16;
    static constexpr int kMaxItemsInTree = 512;

    ZPItem(std::string packageType, std::string packageKey);
    ZPItem(const nlohmann::json& value, nlohmann::json* palette);
    // Read back from a live node tree: start is the item's top node, or a root whose first
    // child is. External attachments come out furthest along the rail first.
    ZPItem(std::shared_ptr<ZPNodeController> controller, std::shared_ptr<NodeBase> start);

    void parseZPItemDictionary_Version_1(const nlohmann::json& value, nlohmann::json* palette);
    nlohmann::json flattenTo_Version_1(bool compress, bool includeSkins, nlohmann::json* palette) const;
    nlohmann::json flattenAndCompress(bool includeSkins, nlohmann::json* palette);
    nlohmann::json flatten(bool includeSkins) const;

    std::string getBaseResourceID() const;
    std::shared_ptr<ZPBaseResourceInfo> getBaseResourceInfo() const;
    // 1: a main item or menu; 2: an attachment; 0: anything else.
    int getBaseResourceType() const;

    // "/" → "1", then depth-first pre-order with mounts in ascending name order.
    std::unordered_map<std::string, std::string> getItemPathToIndexMap();
    void recursiveGetItemPathToIndexMap(std::unordered_map<std::string, std::string>& map,
                                        const std::string& itemPath, int& counter);
    std::shared_ptr<ZPItem> itemAtItemPath(const std::string& itemPath);
    std::shared_ptr<ZPItem> itemAtArrayPath(std::vector<std::string>& components);

    std::string toString() const;
    std::string getStructureString(int indent) const;
    static std::string getTabString(int count);
    std::string getInternalModificationsString(int indent) const;
    std::string getExternalAttachmentsString(int indent) const;
    void getDebugItemList(std::set<std::string>& items) const;
    std::string getDebugDescription() const;

    // Node trees. Callers generate the top item with an empty path ("" stamps "/").
    void generateInNodeController(std::shared_ptr<ZPNodeController> controller, std::shared_ptr<NodeBase> parent,
                                  bool applySkin, const std::string& path);
    std::vector<std::shared_ptr<NodeBase>> generateDefaultNodeTreeWithParent(std::shared_ptr<NodeBase> parent,
                                                                             std::shared_ptr<ZPNodeController> controller);
    void applyInternalModificationsToNodes(std::vector<std::shared_ptr<NodeBase>>& nodes);
    void addExternalAttachmentsWithItemPathComponents(const std::string& path,
                                                      std::shared_ptr<ZPNodeController> controller);
    // Outside live skinning, in a preview's controller, the item's fresh nodes under cluster (the
    // root when empty) get an instance ID of their own, under which the package paints their
    // skin texture.
    void skinResourceInNodeController(std::shared_ptr<ZPNodeController> controller,
                                      const std::shared_ptr<NodeBase>& cluster = nullptr);

    // Files, views and packages.
    static std::shared_ptr<ZPItem> loadZPItemFromFile(const std::string& fileName);
    // The example gun of "GunSkinnedExample.json" showing a pattern ("type+key") or a
    // material in its zone "17".
    static std::shared_ptr<ZPItem> createExamplePatternItem(const std::string& patternID);
    static std::shared_ptr<ZPItem> createExampleMaterial(const std::string& materialKey);
    // Pixels per millimetre at which the item fills the viewport with a 5 % margin; 0 when
    // the package gives no usable size.
    float getPPMWithViewportSize(zcore::Size size) const;
    std::vector<ZPPackageDependency> getDependenciesAtPPM(float ppm) const;
    using LoadSuccess = std::function<void(const nlohmann::json&)>;
    using LoadFailure = std::function<void(const nlohmann::json&, const std::string&)>;
    // Installs what is missing, then generates the tree; the success callback runs before
    // this returns when nothing is missing. Callbacks do nothing once the item is gone.
    void loadIntoNodeController(std::shared_ptr<ZPNodeController> controller, LoadSuccess onSuccess,
                                LoadFailure onFailure);

    // One skin for the whole tree: zones "<number>-<zone>" by the path-to-index map, sticker
    // lists under the number. The zones are shared with the items, not copied.
    std::shared_ptr<ItemSkinValue> getUnifiedSkinFromTree();
    // Splits it back; false (every skin unchanged) when a zone name or sticker key is bad.
    bool setUnifiedSkinIntoTree(std::shared_ptr<ItemSkinValue> unified);
    // Drops zones the package's "SkinZones" does not define, here and in the attachments.
    void removeIllegalSkinData();

    // Editing.
    // Appends mod to every item of the tree whose base resource ID is mod's.
    void addMod(const std::shared_ptr<ZPModification>& mod);
    void addInternalModIfNeeded(const std::shared_ptr<ZPModification>& mod);
    void removeModsOfType(ZPItemModificationType type, const std::string& nodeName);
    void removeAllInternalModsForInternalAttachment(const std::string& nodeName);
    void removeItemAtItemPath(const std::string& itemPath);
    // On the mount its first modification names, lists kept furthest along the rail first.
    void addExternalAttachment(const std::shared_ptr<ZPItem>& attachment);
    // The part behind an attach node leaves the item: an internal one as a Remove, an
    // external one by its item path. The nodes stay as they are.
    void removeNodeAttach(NodeAttach& node);

    // Queries over the tree (the item first, then mounts and their lists in order).
    std::vector<std::shared_ptr<ZPModification>> getAllModifications() const;
    void removeModsOfType(ZPItemModificationType type);
    bool hasInternalRemoveModifications() const;
    bool hasExternalAttachmentWithBaseResourceID(const std::string& baseResourceID) const;
    uint32_t numExternalAttachments() const;
    std::vector<std::string> getAttachmentKeys() const;
    std::set<std::string> getPatternKeys() const;
    std::set<std::string> getMaterialKeys() const;
    std::vector<std::string> getStickerKeys() const;
    bool hasNestedPatterns() const;
    // null without mounts; else {"Rails": [...], "Points": [...]} from the packages' "Nodes".
    nlohmann::json getLegalAttachmentOrientations() const;
    bool isFactoryLoadout() const;
    void stripStickers();
    // The item's own stickers and those of its direct attachments only.
    StickerCountMap getStickerCount() const;
    static void copyIntoStickerList(StickerCountMap& target, const StickerCountMap& source);
    static StickerCountMap subtractStickerCount(const StickerCountMap& a, const StickerCountMap& b);
    // Compares the plain JSON without skins; false when other is empty.
    bool AreAttachmentsAndPositionsChangedFrom(const std::shared_ptr<ZPItem>& other) const;

    bool applySkin = false;
    uint32_t structureVersion = 1;
    std::string textU;
    std::string textI;
    std::string itemType;
    std::string itemKey;
    bool ownsPalette = false;
    nlohmann::json palette = nlohmann::json::array();
    std::vector<std::shared_ptr<ZPModification>> internalModifications;
    AttachmentMap externalAttachments;
    std::shared_ptr<ItemSkinValue> skin;
    std::string itemName;

private:
    struct ReadBudget {
        int depth = 0;
        int itemsLeft = kMaxItemsInTree;
    };
    enum class SizeRead { Missing, Unusable, Usable };
    // "widthInMM" and "heightInMM" of the package row (0 when missing or unusable).
    SizeRead readSizeInMillimetres(float& widthInMM, float& heightInMM) const;
    void resetToInitialValues();
    // Everything but the shared palette "P".
    nlohmann::json flattenWithoutPalette(bool compress, bool includeSkins, nlohmann::json* palette) const;
    void readFrom(const nlohmann::json& value, nlohmann::json* palette, ReadBudget& budget);
    // Mount names in ascending order, so walks that fill a palette or number items are stable.
    std::vector<std::string> sortedMountNames() const;
    template <typename Visit>
    void forEachInTree(Visit&& visit) const;
};

// In the header: ZPItem.cpp and ZPItemQueries.cpp both walk the tree.
template <typename Visit>
void ZPItem::forEachInTree(Visit&& visit) const
{
    visit(*this);
    for (const auto& name : sortedMountNames()) {
        for (const auto& attachment : externalAttachments.at(name)) {
            if (attachment)
                attachment->forEachInTree(visit);
        }
    }
}

bool operator==(const ZPItem& a, const ZPItem& b);
bool operator!=(const ZPItem& a, const ZPItem& b);
