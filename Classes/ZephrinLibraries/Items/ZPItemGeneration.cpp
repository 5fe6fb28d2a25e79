// Turning an item into live nodes in a node controller, and reading an item back from them.

#include <algorithm>
#include <atomic>

#include "Foundation/ZPMessages.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Skinning/ItemSkinValue.h"

using nlohmann::json;

namespace item_generation_detail {

// Developer reports of item generation: the alert channel, and the log, where they show.
void reportGeneration(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

std::vector<std::shared_ptr<NodeBase>> preOrderNodes(NodeBase& start)
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    start.runBlockOnTree([&nodes](NodeBase& node) { nodes.push_back(node.shared_from_this()); });
    return nodes;
}

// Empty for a node without a resource specification, which keeps such a node from matching an item
// that has an ID.
std::string nodeBaseResourceID(const NodeBase& node)
{
    auto info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

}  // namespace item_generation_detail

using namespace item_generation_detail;

// Works in a fixed order: the item's default nodes are made, stamped with the item path, changed
// by the internal modifications, and only then given external attachments, which call back into
// this method for their own subtrees.
void ZPItem::generateInNodeController(std::shared_ptr<ZPNodeController> controller, std::shared_ptr<NodeBase> parent,
                                      bool withSkin, const std::string& path)
{
    // Stored before anything is generated, because skinning reads the member and the attachments
    // are generated with the same value.
    applySkin = withSkin;
    if (!controller || !controller->getRootNode()) {
        reportGeneration("Attempted to generate nodes in a null controller or controller lacking a root node");
        return;
    }
    std::vector<std::shared_ptr<NodeBase>> nodes = generateDefaultNodeTreeWithParent(parent, controller);
    // The stamp has to be in place before attachments are added, since their mounts are looked up
    // by item path. It goes on each node returned, which for a main item includes the root itself.
    const std::string stamped = path.empty() ? NodeBaseConstants::DefaultItemPath : path;
    for (const auto& node : nodes)
        if (node)
            node->setItemPath(stamped);
    // An empty list means the default tree could not be built, for example because the package did
    // not load. The modifications and the whole attachment subtree are then skipped too.
    if (!nodes.empty()) {
        applyInternalModificationsToNodes(nodes);
        addExternalAttachmentsWithItemPathComponents(path, controller);
    }
    // The walk starts at the parent, not at the new nodes. An attachment's nodes are therefore
    // visited by its own call and again by the call of each item enclosing it, so onClusterLoaded
    // can run several times on one node.
    std::shared_ptr<NodeBase> start = parent ? parent : std::static_pointer_cast<NodeBase>(controller->getRootNode());
    if (!start)
        return;
    // Collected first: a node's handler may change the tree it is walked in.
    for (const auto& node : preOrderNodes(*start))
        node->onClusterLoaded();
}

// Has two routes. A main item ignores parent, puts its default cluster into the controller and
// returns the nodes from the root down. An attachment hangs one new cluster under parent and
// returns only that cluster's nodes, so the caller does not stamp or modify its neighbours.
std::vector<std::shared_ptr<NodeBase>> ZPItem::generateDefaultNodeTreeWithParent(std::shared_ptr<NodeBase> parent,
                                                                                 std::shared_ptr<ZPNodeController> controller)
{
    if (!controller)
        return {};
    std::shared_ptr<NodeRoot> root = controller->getRootNode();
    const int resourceType = getBaseResourceType();
    if (resourceType == 1) {
        float widthInMM = 0.0f;
        float heightInMM = 0.0f;
        readSizeInMillimetres(widthInMM, heightInMM);
        // A missing side fits as 0; with no size at all the fit would divide by zero and give
        // the camera an infinite density, so the view is left as it is.
        auto camera = controller->getTransform();
        if (camera && (widthInMM > 0.0f || heightInMM > 0.0f))
            camera->transitionToRect(zcore::Rect(0.0f, 0.0f, widthInMM, heightInMM), 0.05f, 0.0f);
        else if (camera)
            reportGeneration("ZPItem generateDefaultNodeTreeWithParent: " + getBaseResourceID() +
                             " has no size in millimetres; the view is left as it was.");
        controller->addDefaultClusterForBaseResourceID(getBaseResourceID(), true);
        skinResourceInNodeController(controller);
        // Read again after the cluster was added, so the returned nodes come from the root the
        // controller holds now.
        root = controller->getRootNode();
        return root ? preOrderNodes(*root) : std::vector<std::shared_ptr<NodeBase>>{};
    }
    if (resourceType != 2) {
        reportGeneration("ZPItem generateDefaultNodeTreeWithParent: Unknown ZPItemBaseResourceType.");
        return {};
    }
    // An attachment's place on its rail is kept in its first modification. The fallback of 0.5 is
    // the same one used for sorting when items are read back, so both directions treat an
    // attachment without a modification alike.
    const float position = !internalModifications.empty() && internalModifications.front()
                               ? internalModifications.front()->positionPercent
                               : 0.5f;
    auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(getBaseResourceID());
    if (!package)
        return {};
    // The package's own display orientation holds only when the attachment is generated directly
    // under the root. Under any other parent the mount's orientation replaces it.
    std::string orientation = package->getDisplayOrientationForNodeNamed("Attach");
    std::shared_ptr<NodeMount> mount;
    if (!parent || parent != root) {
        if (!parent) {
            reportGeneration("ZPItem generateDefaultNodeTreeWithParent: Supplied parent mount for external attachment is null.");
            orientation.clear();
        } else {
            // A parent that is not a NodeMount leaves mount null and the orientation empty. That
            // is reported, but the cluster is still created and added; it just gets no rail
            // position.
            mount = std::dynamic_pointer_cast<NodeMount>(parent);
            orientation = mount ? NodeMount::getMountOrientationNameFromMountOrientation(mount->getMountOrientation())
                                : std::string();
            if (orientation.empty())
                reportGeneration("ZPItem generateDefaultNodeTreeWithParent: Parent mount " + nodeBaseResourceID(*parent) +
                                 "+" + parent->getName() + " has no valid orientation.");
        }
    }
    std::shared_ptr<NodeBase> cluster = package->createAttachmentClusterWithName("Attach", orientation);
    if (!cluster || !parent)
        return {};
    // The cluster joins the tree first, then is skinned and placed on the rail. Passing the
    // cluster to the skinning step limits it to these nodes instead of the whole tree.
    controller->addNodeAndInitializeTree(cluster, *parent);
    skinResourceInNodeController(controller, cluster);
    if (mount) {
        if (auto attach = std::dynamic_pointer_cast<NodeAttach>(cluster))
            attach->updateRailMount(mount, position);
    }
    return preOrderNodes(*cluster);
}

// Applied in list order to one shared node list. A modification that fails is reported and does
// not stop those after it.
void ZPItem::applyInternalModificationsToNodes(std::vector<std::shared_ptr<NodeBase>>& nodes)
{
    for (const auto& modification : internalModifications) {
        if (modification && !modification->handleWithNodes(nodes))
            reportGeneration("ZPItem: applyInternalModifications failed!");
    }
}

void ZPItem::addExternalAttachmentsWithItemPathComponents(const std::string& path,
                                                          std::shared_ptr<ZPNodeController> controller)
{
    // Two forms of the path are needed. Matching uses the stamped form, "/" for the top item,
    // while child paths are built from the raw one. With an empty path, mount "Rail" gives
    // "/Rail/0" for its first attachment, and mount "Top" on that attachment gives
    // "/Rail/0/Top/0". Building from "/" would give "//Rail/0" instead.
    const std::string matchPath = path.empty() ? NodeBaseConstants::DefaultItemPath : path;
    if (!controller) {
        reportGeneration("ZPItem addExternalAttachmentsWithItemPathComponents: Invalid node controller.");
        return;
    }
    std::shared_ptr<NodeRoot> root = controller->getRootNode();
    if (!root) {
        reportGeneration("ZPItem addExternalAttachmentsWithItemPathComponents: Invalid root node for node controller.");
        return;
    }
    const std::string ownID = getBaseResourceID();
    for (const std::string& mountKey : sortedMountNames()) {
        const auto& list = externalAttachments.at(mountKey);
        const std::string mountPath = path + "/" + mountKey + "/";
        // The item path is part of the search because the same attachment may occur twice in a
        // tree, each with a mount of this name and the same resource ID. Only the path tells them
        // apart.
        const auto found = root->getAllDescendantsMatching("NodeMount", ownID, "", mountKey, "", matchPath);
        if (found.empty()) {
            // Only this mount's attachments are skipped: the others are still generated, so a
            // design read back from the tree loses no more than it must.
            reportGeneration("Failed to find a mount where there should have been one");
            continue;
        }
        const std::shared_ptr<NodeBase>& mount = found.front();
        // Held by copy: generating an attachment must not invalidate the list being walked.
        const std::vector<std::shared_ptr<ZPItem>> attachments = list;
        // The number in the path is the position in the list, and an empty entry still uses one
        // up: in a list of A, null, B, the last gets the path ending in 2.
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            if (attachments[i])
                attachments[i]->generateInNodeController(controller, mount, applySkin, mountPath + std::to_string(i));
        }
    }
}

void ZPItem::skinResourceInNodeController(std::shared_ptr<ZPNodeController> controller,
                                          const std::shared_ptr<NodeBase>& cluster)
{
    if (!applySkin || !skin || !controller)
        return;
    auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(getBaseResourceID());
    if (!package)
        return;
    // In active skin mode the skin is set on the package without an instance ID and no node is
    // tagged.
    if (package->getActiveSkinMode()) {
        package->setCurrentlyDisplayedSkin(skin->flatten());
        return;
    }
    // Only a preview's tree for now: painted on the main thread into a live screen's tree, the
    // tagged sheet is not drawn at all on the firing screen (cause not found yet), which is
    // worse than the factory colours it showed before.
    if (!controller->getUsedForPreviews())
        return;
    std::shared_ptr<NodeBase> start = cluster ? cluster : std::static_pointer_cast<NodeBase>(controller->getRootNode());
    if (!start)
        return;
    // Skin tags are digits only; one per generated instance, so two designs of one gun in a
    // controller keep their own paint. Nodes that already carry an ID belong to another instance.
    static std::atomic<unsigned long long> instances{0};
    const std::string instanceID = std::to_string(++instances);
    const std::string ownID = getBaseResourceID();
    bool tagged = false;
    start->runBlockOnTree([&](NodeBase& node) {
        // Checking the resource ID as well keeps the tag off nodes of other packages under the
        // same start.
        if (node.getInstanceID().empty() && nodeBaseResourceID(node) == ownID) {
            node.setInstanceID(instanceID);
            tagged = true;
        }
    });
    // If no node took the new ID, nothing could show the skin under it, so the package is not
    // asked to paint.
    if (tagged)
        package->setCurrentlyDisplayedSkin(skin->flatten(), instanceID);
}

// ---- reading back ----

ZPItem::ZPItem(std::shared_ptr<ZPNodeController> controller, std::shared_ptr<NodeBase> start)
{
    // Every early return below relies on this reset to leave a well-defined item.
    resetToInitialValues();
    if (!start)
        return;
    std::shared_ptr<NodeBase> itemNode = start;
    if (start->amIOfType("NodeRoot")) {
        if (start->getChildren().empty()) {
            reportGeneration("initWithNodeController: missing valid starting Node (root has no children)!");
            return;
        }
        itemNode = start->getChildren().front();
    }
    if (!itemNode) {
        reportGeneration("initWithNodeController: missing valid starting Node!");
        return;
    }
    // The path of the item's top node later limits the mount search to this item. Mounts on its
    // attachments carry longer paths and are found when those attachments are read.
    const std::string itemPath = itemNode->getItemPath();
    const std::string baseResourceID = nodeBaseResourceID(*itemNode);
    std::string type;
    std::string key;
    if (ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(baseResourceID, type, key)) {
        itemType = type;
        itemKey = key;
    } else {
        itemType.clear();
        itemKey.clear();
    }
    if (itemType.empty() || itemKey.empty()) {
        reportGeneration("initWithNodeController: itemType " + itemType + " and/or itemKey " + itemKey + " are nil!");
        return;
    }
    if (controller) {
        if (auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID)) {
            // Looks the skin up under the node's instance ID, the key a preview's skin was set
            // with. The item builds its own ItemSkinValue from the record. Without a controller or
            // a record the skin stays as the reset left it.
            if (auto recorded = package->getCurrentSkinForInstanceID(itemNode->getInstanceID()))
                skin = std::make_shared<ItemSkinValue>(*recorded, nullptr);
        }
    }
    // Derived from the type and key, so it can only be computed once both are set.
    const std::string ownID = getBaseResourceID();
    internalModifications.clear();
    for (const auto& node : preOrderNodes(*start)) {
        if (nodeBaseResourceID(*node) != ownID)
            continue;
        for (auto& modification : node->getZPModifications(true))
            internalModifications.push_back(std::move(modification));
    }
    externalAttachments.clear();
    for (const auto& mount : start->getAllDescendantsMatching("NodeMount", ownID, "", "", "", itemPath)) {
        // Loops over a copy of the child list, so the list cannot change underneath while children
        // are read.
        for (const auto& child : std::vector<std::shared_ptr<NodeBase>>(mount->getChildren())) {
            // Internal attachments are not items of their own, so they get no entry in
            // externalAttachments.
            if (!child || !child->amIOfType("NodeAttach") || child->isInternalAttachment())
                continue;
            // Recursion: the child becomes the start node of a new item, which reads its own
            // modifications, skin and mounts in the same way.
            externalAttachments[mount->getName()].push_back(std::make_shared<ZPItem>(controller, child));
        }
    }
    // Lists are kept furthest along the rail first, as edits and item paths number them; the
    // mounts' child order would tie a dragged attachment to its neighbour's path.
    for (auto& [mountName, list] : externalAttachments) {
        // Positions 0.2, none and 0.8 come out as 0.8, none (counted as 0.5), 0.2. The sort is
        // stable, so attachments at equal positions keep the mount's child order and with it their
        // item paths.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            const float pa = a->internalModifications.empty() || !a->internalModifications.front()
                                  ? 0.5f
                                  : a->internalModifications.front()->positionPercent;
            const float pb = b->internalModifications.empty() || !b->internalModifications.front()
                                  ? 0.5f
                                  : b->internalModifications.front()->positionPercent;
            return pa > pb;
        });
    }
}
