#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class NodeBase;
class NodeRoot;
class ZPOpenGLTransformation;
class ZPResourcePackage;
class ZPActionController;
class ZPTouchController;
class ZPScreen;

// Owns one node tree: its root, its camera and the indices of its nodes by node ID, name and
// tag. Nodes hold a weak reference to it and reach these services through it.
//
// This is the tree-and-index side of the controller. The package cache, the render order,
// advancing, drawing, the touch controller and the action controller arrive with their own
// subsystems; until then the calls nodes make on them answer "nothing there" (see each one).
class ZPNodeController : public std::enable_shared_from_this<ZPNodeController> {
public:
    using NodeList = std::vector<std::weak_ptr<NodeBase>>;
    using NodeIndex = std::unordered_map<std::string, NodeList>;

    // A new controller with a fresh root that refers back to it.
    static std::shared_ptr<ZPNodeController> createNodeController();

    ZPNodeController(const ZPNodeController&) = delete;
    ZPNodeController& operator=(const ZPNodeController&) = delete;
    ~ZPNodeController();

    // ---- tree ----
    std::shared_ptr<NodeRoot> getRootNode() const;
    // Replaces the root with a new NodeRoot that refers to this controller; the old root is
    // simply released.
    void resetRoot();
    // resetRoot, then forget the render order.
    void removeAllNodes();
    // updatePosition on every node, root first, parents before children.
    void updateNodePositions();

    // ---- order and position flag ----
    // Called by nodes whenever the tree's shape or a layer changes.
    void invalidateOrderAndPosition();
    bool isOrderAndPositionValid() const;
    // Set by the render-order rebuild (and by tests that need a known state).
    void setOrderAndPositionValid(bool valid);

    // ---- indices ----
    // Adding does not check for duplicates: adding a node twice lists it twice.
    // Removing erases the node's own entries under the key and prunes entries whose node has
    // died, so a renamed, untagged or shut-down node is never found under the old key. A key
    // stays in the index even when its list becomes empty.
    void addNodeIDToNode(NodeBase& node, const std::string& nodeID);
    void removeNodeIDFromNode(NodeBase& node, const std::string& nodeID);
    void addNameToNode(NodeBase& node, const std::string& name);
    void removeNameFromNode(NodeBase& node, const std::string& name);
    void addTagToNode(NodeBase& node, const std::string& tag);
    void removeTagFromNode(NodeBase& node, const std::string& tag);
    // A copy of the list under the key (possibly holding dead entries); empty when absent.
    NodeList getNodesWithNodeID(const std::string& nodeID) const;
    NodeList getNodesWithName(const std::string& name) const;
    NodeList getNodesWithTag(const std::string& tag) const;

    // ---- camera, screen and switches ----
    std::shared_ptr<ZPOpenGLTransformation> getTransform() const;
    void setTransform(std::shared_ptr<ZPOpenGLTransformation> transform);
    std::weak_ptr<ZPScreen> getScreen() const;
    void setScreen(std::weak_ptr<ZPScreen> screen);
    bool getUsedForPreviews() const;
    void setUsedForPreviews(bool used);
    std::function<bool(NodeBase&)> getPreNodeDrawBlock() const;
    void setPreNodeDrawBlock(std::function<bool(NodeBase&)> block);
    std::function<void(NodeBase&)> getPostNodeDrawBlock() const;
    void setPostNodeDrawBlock(std::function<void(NodeBase&)> block);
    bool getBoundingRectRenderEnabled() const;
    void setBoundingRectRenderEnabled(bool enabled);
    bool getSoloRenderModeEnabled() const;
    void setSoloRenderModeEnabled(bool enabled);
    bool getRenderingForHitTest() const;
    void setRenderingForHitTest(bool rendering);

    // ---- services of later subsystems ----
    // No action controller or touch controller is installed yet: both are empty.
    std::shared_ptr<ZPActionController> getActionController() const;
    std::shared_ptr<ZPTouchController> getTouchController() const;
    // The package cache is not built yet: no package is ever loaded, so this is empty and
    // nodes keep their inherited sprite map.
    std::shared_ptr<ZPResourcePackage> loadOrGetResourcePackageInCacheForBaseResourceID(
        const std::string& baseResourceID);
    std::shared_ptr<ZPResourcePackage> loadOrGetResourcePackageInCacheForBaseResourceID(
        const std::string& baseResourceID, float scale);

    // ---- package cache (ZPNodeControllerPackages.cpp) ----
    // ---- end package cache ----

    // ---- specifiers (ZPNodeControllerSpecifiers.cpp) ----
    // ---- end specifiers ----

private:
    ZPNodeController() = default;

    static void addToIndex(NodeIndex& index, NodeBase& node, const std::string& key);
    static void removeFromIndex(NodeIndex& index, NodeBase& node, const std::string& key);
    static NodeList listInIndex(const NodeIndex& index, const std::string& key);

    std::shared_ptr<ZPOpenGLTransformation> transform;
    bool usedForPreviews = false;
    std::function<bool(NodeBase&)> preNodeDrawBlock;
    std::function<void(NodeBase&)> postNodeDrawBlock;
    std::shared_ptr<NodeRoot> rootNode;
    NodeIndex nodesByNodeID;
    NodeIndex nodesByName;
    NodeIndex nodesByTag;
    std::vector<std::shared_ptr<NodeBase>> renderOrderedNodes;
    std::weak_ptr<ZPScreen> screen;
    bool boundingRectRenderEnabled = false;
    bool soloRenderModeEnabled = false;
    bool renderingForHitTest = false;
    bool orderAndPositionValid = false;

    // ---- package cache, private ----
    // ---- end package cache, private ----

    // ---- specifiers, private ----
    // ---- end specifiers, private ----
};
