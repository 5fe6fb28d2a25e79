#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/ZPSpecifierMemo.h"

class NodeBase;
class NodeDelegate;
class NodeMount;
class NodeRoot;
class ZPOpenGLTransformation;
class ZPResourcePackage;
class ZPActionController;
class ZPTouchController;
class ZPScreen;

namespace ZPNodeControllerConstants {
// The specifier that names the node an action or touch area belongs to.
inline const std::string IdentifierSelf = "Self";
}

// Owns one node tree: its root, its camera, its action and touch controllers, the indices of
// its nodes by node ID, name and tag, and the order the tree is drawn in. Nodes hold a weak
// reference to it and reach these services through it. One thread at a time uses a controller
// and its tree; nothing here locks.
class ZPNodeController : public std::enable_shared_from_this<ZPNodeController> {
public:
    using NodeList = std::vector<std::weak_ptr<NodeBase>>;

    // The nodes listed under one index key, in the order they were added. Most keys (every node
    // ID, most names) list one node: that one is held in place, without a list of its own.
    class IndexedNodes {
    public:
        const std::weak_ptr<NodeBase>* begin() const { return many.empty() ? &one : many.data(); }
        const std::weak_ptr<NodeBase>* end() const { return begin() + size(); }
        std::size_t size() const { return many.empty() ? (hasOne ? 1 : 0) : many.size(); }
        bool empty() const { return size() == 0; }
        void add(std::weak_ptr<NodeBase> node);
        // Takes out every entry of node and every dead entry; the others keep their order.
        void removeNodeAndDead(const NodeBase& node);
        NodeList toList() const { return NodeList(begin(), end()); }

    private:
        std::weak_ptr<NodeBase> one;
        bool hasOne = false;
        // Every entry once there are two or more; then one is unused.
        NodeList many;
    };
    using NodeIndex = std::unordered_map<std::string, IndexedNodes>;

    // A new controller with a fresh root that refers back to it, its own action controller and
    // a touch controller of its own (an owner may install another one).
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
    // Back to an empty tree: touch nodes forgotten, preloaded sounds released, fresh root, tag
    // index cleared (node ID and name indices kept), actions reset, package caches emptied.
    // Camera, screen, touch controller and switches survive.
    void reset();
    // updatePosition on every node, root first, parents before children.
    void updateNodePositions();
    // updatePosition on node and each of its ancestors, root first.
    static void updatePositionsDownTo(NodeBase& node);

    // The only way a new subtree enters the tree, in this order: each node is attached to
    // parent; the controller is set on every node of each subtree; positions are computed down
    // parent's line of ancestors and through each new subtree (the rest of the tree is brought
    // up to date by the next advance); the render order is left to rebuild once, when it is
    // next read (resolveRenderOrder), and marked stale so the next render also re-prioritises
    // touch nodes; finally, unless skipClusterLoaded, every node of each subtree gets
    // onClusterLoaded (where touch nodes register). Empty entries are skipped throughout.
    void addNodesAndInitializeTree(const std::vector<std::shared_ptr<NodeBase>>& nodes, NodeBase& parent,
                                   bool skipClusterLoaded = false);
    void addNodeAndInitializeTree(std::shared_ptr<NodeBase> node, NodeBase& parent);
    // Shuts down the node and each of its direct children and detaches them all; grandchildren
    // stay under their parents. The render list keeps its entries until the next rebuild.
    void removeNode(std::shared_ptr<NodeBase> node);
    // Moves every touch node of the tree from the installed touch controller to the given one
    // (which may be empty) and hands pending default touch object names over to it.
    void setTouchController(std::shared_ptr<ZPTouchController> touchController);

    // ---- queries ----
    // Whether every node of the tree, root included, is operational; true without a root.
    bool verifyNodeTreeIsLegal() const;
    // Cluster IDs and non-empty sprite map resource IDs of every node but the root.
    std::set<std::string> getAllClusterIDs() const;
    std::set<std::string> getAllSpriteResourceIDs() const;
    // Mount nodes belong to the item layer above, which installs these answers when the
    // library loads. Over every mount below the root: the union of their types without
    // orientation; the mounts listing type (once per list that holds it); the largest width,
    // at least 1. Without a root or installed answers: empty, empty, 1.
    std::set<std::string> getAllMountTypes() const;
    std::vector<std::shared_ptr<NodeMount>> getNodeMountsWithType(const std::string& type) const;
    float getMaxRailMountWidth() const;
    struct MountQueries {
        std::function<std::set<std::string>(NodeBase& root)> allMountTypes;
        std::function<std::vector<std::shared_ptr<NodeMount>>(NodeBase& root, const std::string& type)> mountsWithType;
        std::function<float(NodeBase& root)> maxRailMountWidth;
    };
    static void setMountQueries(MountQueries queries);
    // The union of the render bounding rectangles of every node of the subtree that renders and
    // counts towards the maximum rectangle; (0, 0, 0, 0) when none does. Positions are
    // brought up to date first when the order is stale.
    zcore::Rect getBoundingRectForRootTree();
    zcore::Rect getBoundingRectForNodeTreeWithRoot(NodeBase& node);
    // Splits Delegate('name', a, b) or Delegate.name(a, b) into the name and its arguments;
    // empty when the text is neither form.
    static std::vector<std::string> parseDelegateCall(const std::string& call);

    // ---- render order, advance and render (ZPNodeControllerRender.cpp) ----
    // Rebuilds the drawing order: every node but the root, by renderLayer, lowest first.
    void updateRenderOrder();
    // Rebuilds the order now when an addition left it pending. Everything that reads the order
    // or a node's layer or depth calls this first, so a screen that adds many clusters sorts once.
    void resolveRenderOrder()
    {
        if (renderOrderPending)
            updateRenderOrder();
    }
    // Actions advance by the real time, nodes by the time scaled by the actions' multiplier;
    // then every position is brought up to date.
    void advanceByTime(float seconds);
    // Rebuilds the order (and touch priorities) when stale, draws the bounding outline when
    // enabled, then each node in order between the pre and post blocks.
    void render();
    void renderMaxBoundingRect();
    // The current drawing order. While render walks it, the list is held aside and this is
    // empty; a rebuild during the walk takes effect afterwards, and the walk finishes safely.
    const std::vector<std::shared_ptr<NodeBase>>& getRenderOrderedNodes()
    {
        resolveRenderOrder();
        return renderOrderedNodes;
    }

    // NodeBase::setParent calls this before it changes a child list: every walk running on
    // this thread takes a reference to each node it still has to visit, since the change may
    // free one. Cheap when no walk runs.
    static void holdNodesOfRunningWalks();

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
    // The receiver of the whole tree's activities (its screen), which nodes and actions send
    // to when a node has no delegate of its own. The screen layer installs the lookup; unset,
    // there is none and the first ask logs that.
    using DelegateLookup = std::function<std::shared_ptr<NodeDelegate>(const ZPNodeController& controller)>;
    static void setDelegateLookup(DelegateLookup lookup);
    std::shared_ptr<NodeDelegate> getDelegate() const;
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
    // Whether any live controller, on any thread, has solo render mode on. Nodes ask before
    // they reach their controller for the switch, which costs a reference count per node.
    static bool anySoloRenderModeEnabled();
    bool getRenderingForHitTest() const;
    void setRenderingForHitTest(bool rendering);

    // ---- random seed and clock ----
    // The seed nodes copy when their cluster loads, so every device that loads a level with the
    // same seed places and schedules the same things. A screen sets it (the range from its level).
    static constexpr std::uint32_t kDefaultRandomSeed = 1392825729u;
    std::uint32_t getRandomSeed() const { return randomSeed; }
    void setRandomSeed(std::uint32_t seed) { randomSeed = seed; }
    // The tree's clock in seconds: the time base a screen last set plus the time its timer has
    // run since then.
    float getGameTime() const;
    // Sets the time base and restarts the timer.
    void setGameTime(float seconds);

    // ---- action and touch controllers ----
    std::shared_ptr<ZPActionController> getActionController() const;
    std::shared_ptr<ZPTouchController> getTouchController() const;

    // ---- package cache (ZPNodeControllerPackages.cpp) ----
    // Dependencies nested deeper than this below a loaded package are not followed (logged),
    // so no chain in outside package data can exhaust the stack.
    static constexpr int kMaxDependencyDepth = 64;
    // The package of a base resource ID, loaded on first use and shared by the whole tree. A
    // first load also stores the package's actions, loads its dependencies (each once, so a
    // cycle ends), passes on its default touch objects and preloads its sounds (not for a
    // preview tree). Empty, with an alert, when the package does not exist; nothing cached.
    std::shared_ptr<ZPResourcePackage> loadOrGetResourcePackageInCacheForBaseResourceID(
        const std::string& baseResourceID);
    // The package loaded for the camera's density x scale (fonts, maps matched to a scale),
    // kept in the resolution cache only. Empty without a camera, or, with an alert, when the
    // package does not exist. A second call for the same ID and density finds the first one.
    std::shared_ptr<ZPResourcePackage> loadOrGetResourcePackageInCacheForBaseResourceID(
        const std::string& baseResourceID, float scale);
    // A package a cluster build asked for. A copy of the cluster asks for the same, so its
    // controller holds what the build's held (sprite sheets, stored actions, sounds).
    struct PackageAsk {
        std::string baseResourceID;
        float scale = 1.0f;
        bool scaled = false;
        bool operator==(const PackageAsk&) const = default;
    };
    // From now on each ask of either load form that finds a package is noted in record, once
    // each (null: none is noted). Gives the record noted into before.
    std::vector<PackageAsk>* recordPackageAsks(std::vector<PackageAsk>* record);
    // Each package asked for again, in order; nothing is noted of a failure.
    void askForPackages(const std::vector<PackageAsk>& asks);
    // The resolution cache key: the ID directly followed by the multiplier ("Gun+Pistol2").
    static std::string getResolutionedBaseResourceString(const std::string& baseResourceID, int resolution);
    // Erases the entry under exactly this text from both caches.
    void removeResourcePackageWithBaseResourceID(const std::string& key);
    // Adds the package's startup cluster under the root and runs its auto-run action (also
    // when skipClusterLoaded). No cluster or no root: an alert, nothing added, nothing run.
    void addDefaultClusterForBaseResourceID(const std::string& baseResourceID, bool skipClusterLoaded = false);
    // One initialised copy of the attachment per supported orientation, each taken out of the
    // tree again for the caller to mount; empty when the package does not load.
    std::unordered_map<std::string, std::shared_ptr<NodeBase>> loadOrientedAttachments(
        const std::string& baseResourceID, const std::string& attachmentName);
    // Unloads / reloads the sprites of every cached package (hidden screens). A second unload,
    // or a reload without an unload, alerts and changes nothing.
    void unloadHeavyResources();
    void reloadHeavyResources();
    bool getHeavyResourcesUnloaded() const { return heavyResourcesUnloaded; }
    // Drops the skin textures of every package of the base-resource cache from the GL manager.
    void removeSkinsForLoadedPackages();
    // Releases the sounds this controller preloaded, under the names they were loaded by;
    // nothing without an action controller or when it ignores "ActionPlaySound".
    void removePreLoadedAudio();
    // Cache look-ups without loading; empty when absent.
    std::shared_ptr<ZPResourcePackage> getCachedPackage(const std::string& baseResourceID) const;
    std::shared_ptr<ZPResourcePackage> getCachedResolutionPackage(const std::string& resolutionKey) const;
    std::size_t getResolutionPackageCacheSize() const { return resolutionPackageCache.size(); }
    // Default touch object names that arrived before a touch controller was installed.
    const std::vector<std::string>& getDefaultTouchObjectNames() const { return defaultTouchObjectNames; }
    // ---- end package cache ----

    // ---- specifiers (ZPNodeControllerSpecifiers.cpp) ----
    // One matched node and the whole specifier text that selected it.
    using SpecifiedNode = std::pair<std::shared_ptr<NodeBase>, std::string>;
    // Resolves node specifiers ("Self", "Root", "*", "Self-Tree", node IDs, "@" names, "#"
    // tags, "." clusters, the ".", "^" and "!" prefixes, an optional "type+name+" package
    // filter) against this tree, relative to contextNode (may be empty). Pairs come in
    // specifier order; a node is listed at most once per call. Unknown or malformed texts
    // select nothing; reads only.
    std::vector<SpecifiedNode> getNodesFromSpecifiers(const std::vector<std::string>& specifiers,
                                                      const std::shared_ptr<NodeBase>& contextNode) const;
    // The first node that getNodesFromSpecifiers({specifier}, contextNode) gives, or empty;
    // a plain "@" name or "#" tag is read from its index without building any list.
    std::shared_ptr<NodeBase> getFirstNodeFromSpecifier(const std::string& specifier,
                                                        const std::shared_ptr<NodeBase>& contextNode) const;
    // The same, answered from memo when it holds this controller's answer for the same text
    // given while the name and tag indices stayed unchanged; memo is refreshed otherwise. Only
    // the plain "@" and "#" forms are kept (the others depend on the tree and the context).
    std::shared_ptr<NodeBase> getFirstNodeFromSpecifier(const std::string& specifier,
                                                        const std::shared_ptr<NodeBase>& contextNode,
                                                        ZPSpecifierMemo& memo) const;
    // ---- end specifiers ----

private:
    ZPNodeController() = default;

    // Pre-order from start (included), each child list taken before its node's visit, as
    // NodeBase::runBlockOnTree walks, but with one stack instead of a list copy per node.
    // A template (ZPNodeControllerWalk.h), so the per-frame walks call their block directly.
    template <class Block>
    static void walkTree(NodeBase& start, const Block& block);
    // A running walk's nodes still to visit. Plain pointers while no child list changes, which
    // is nearly always; from the first change on (holdNodesOfRunningWalks) the walk holds a
    // reference to each, as it held them all before.
    struct TreeWalk {
        std::vector<NodeBase*> pending;
        // While holding: held[i] owns pending[i], and visiting owns the node being visited.
        std::vector<std::shared_ptr<NodeBase>> held;
        std::shared_ptr<NodeBase> visiting;
        NodeBase* visitingNode = nullptr;
        bool holding = false;
        TreeWalk* outer = nullptr;
        void hold();
    };
    // The innermost walk running on this thread, linked to the ones it runs within.
    static thread_local TreeWalk* runningWalks;

    void addToIndex(NodeIndex& index, NodeBase& node, const std::string& key);
    void removeFromIndex(NodeIndex& index, NodeBase& node, const std::string& key);
    // Whether specifier is a plain "@" name or "#" tag, answered from its index alone.
    static bool isIndexedSpecifier(const std::string& specifier);
    // A fresh stamp for the indices, unique in the process so that a memo of another
    // controller (even one at a reused address) never matches.
    void bumpIndexGeneration();
    static NodeList listInIndex(const NodeIndex& index, const std::string& key);

    std::shared_ptr<ZPOpenGLTransformation> transform;
    std::uint32_t randomSeed = kDefaultRandomSeed;
    float gameTime = 0.0f;
    ZPSimpleTimer gameTimer;
    bool usedForPreviews = false;
    std::function<bool(NodeBase&)> preNodeDrawBlock;
    std::function<void(NodeBase&)> postNodeDrawBlock;
    std::shared_ptr<ZPTouchController> touchController;
    std::shared_ptr<ZPActionController> actionController;
    std::shared_ptr<NodeRoot> rootNode;
    NodeIndex nodesByNodeID;
    NodeIndex nodesByName;
    NodeIndex nodesByTag;
    // Changed by every change of the indices; memos of specifier answers compare it.
    std::uint64_t indexGeneration = 0;
    std::vector<std::shared_ptr<NodeBase>> renderOrderedNodes;
    std::weak_ptr<ZPScreen> screen;
    bool boundingRectRenderEnabled = false;
    bool soloRenderModeEnabled = false;
    bool renderingForHitTest = false;
    bool orderAndPositionValid = false;
    // An addition happened since the last rebuild of renderOrderedNodes (counted in
    // NodeBase::controllersWithPendingOrder while set).
    bool renderOrderPending = false;
    void setRenderOrderPending(bool pending);
    // Bumped whenever renderOrderedNodes is rebuilt or emptied, so that a render walk can tell
    // whether the list it took aside is still the current one.
    unsigned renderListGeneration = 0;
    // Reused by updateRenderOrder so a rebuild allocates nothing in steady state.
    std::vector<NodeBase*> orderWalkStack;
    // The walk renderOrderedNodes was last sorted from: each node but the root, pre-order, with
    // the bits of the layer it got. The pointers are only compared, never followed.
    struct OrderKey {
        const NodeBase* node;
        std::uint32_t layerBits;
    };
    std::vector<OrderKey> orderKeys;
    // Scratch of a rebuild: the tree's own references to the walked nodes, and the sort keys.
    struct SortedKey {
        float layer;
        std::uint32_t index;
    };
    std::vector<const std::shared_ptr<NodeBase>*> orderChildRefs;
    std::vector<SortedKey> orderSorted;

    // ---- package cache, private ----
    using PackageCache = std::unordered_map<std::string, std::shared_ptr<ZPResourcePackage>>;
    std::shared_ptr<ZPResourcePackage> loadPackageInCache(const std::string& baseResourceID, int depth);
    // The one name a package's sound is loaded and released under.
    static std::string soundResourceID(const std::string& baseResourceID, const std::string& soundID);
    // Empties both caches (reset); flags and preloaded sounds stay.
    void clearPackageCaches();
    // Gives pending default touch object names to the installed touch controller.
    void handOverDefaultTouchObjectNames();

    PackageCache packageCache;
    PackageCache resolutionPackageCache;
    // The last package the scale form found in the cache for an ID, with the scale and camera
    // density it was found for (every text label asks for its font this way). Emptied whenever
    // a cache changes.
    struct ScaledPackageFound {
        float scale = 0.0f;
        float cameraPPM = 0.0f;
        std::shared_ptr<ZPResourcePackage> package;
    };
    std::unordered_map<std::string, ScaledPackageFound> scaledPackagesFound;
    // Where a cluster build in progress notes the packages it asks for; null otherwise.
    std::vector<PackageAsk>* packageAskRecord = nullptr;
    void notePackageAsk(const std::string& baseResourceID, float scale, bool scaled);
    std::shared_ptr<ZPResourcePackage> loadScaledPackageInCache(const std::string& baseResourceID, float scale);
    // Packages the store was found not to hold (a layout asks for its missing "+Default" map
    // once per node), good while the store's change stamp stays missingPackagesStamp.
    std::unordered_set<std::string> missingPackages;
    std::uint64_t missingPackagesStamp = 0;
    bool heavyResourcesUnloaded = false;
    std::vector<std::string> defaultTouchObjectNames;
    // Effects preloaded by this controller, in load order, as removePreLoadedAudio releases them.
    std::vector<std::string> preloadedEffectIDs;
    // ---- end package cache, private ----

    // ---- specifiers, private ----
    class SpecifierResolver;
    // ---- end specifiers, private ----
};
