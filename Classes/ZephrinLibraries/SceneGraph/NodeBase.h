#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTransformation.h"

class NodeBase;
class NodePoint;
class NodeRenderProxy;
class ZPNodeController;
class ZPScreen;
class ZPBaseResourceInfo;
class ZPAction;
class ZPModification;
class TouchInformation;

// Receiver of activities sent to a node; data tells which kind of payload came along. True
// when the receiver consumed the activity.
class NodeDelegate {
public:
    virtual bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                    const NodeActivityData& data) = 0;

protected:
    ~NodeDelegate() = default;
};

// Text constants of node descriptions.
namespace NodeBaseConstants {
inline const std::string TypeNodeBase = "NodeBase";
inline const std::string PropertySprite = "Sprite";
inline const std::string PropertySpriteMapBaseResourceID = "SpriteMapBaseResourceID";
inline const std::string PropertyLayerField = "LayerField";
inline const std::string PropertyTransformation = "Transformation";
inline const std::string PropertyPosition = "Position";
inline const std::string SpriteFullMap = "FullMap";
inline const std::string PropertyScale = "Scale";
inline const std::string DefaultItemPath = "/";
} // namespace NodeBaseConstants

// Base of every scene node. Always owned through shared_ptr: a parent owns its children, the
// controller owns the root; back references are weak. A tree is used by one thread at a time.
class NodeBase : public NodeDelegate, public std::enable_shared_from_this<NodeBase> {
public:
    // Failure reports of nodes: the alert channel, also logged, because alerts print nothing
    // in release builds.
    static void report(const std::string& text);

    // How a property is stored, for animations that write it directly.
    enum ValueTypes : int {
        ValueTypeNone = 0,
        ValueTypeFloat = 1,
        ValueTypeDouble = 2,
        ValueTypeInt = 3,
        ValueTypeNumber = 4,
        ValueTypeSize = 5,
        ValueTypeVec3 = 6,
        ValueTypeVec4 = 7,
        ValueTypeTransformation = 8,
    };

    enum AnimationTypes : int {
        AnimationSingular = 0,
        AnimationLoop = 1,
        AnimationMirror = 2,
        AnimationRandom = 3,
    };

    // Counted by every description-constructed node (and clone); atomic because the preview
    // thread builds nodes of its own while the main thread builds screens.
    static std::atomic<int> NodesCreated;
    // Adds one to NodesCreated and returns the new value.
    static int countNodeCreated();

    // The sprite manager's size of (sprite, sprite map ID); (0, 0) when the sprite is not in
    // that map. The sprite manager installs it; unset means no sprite is known anywhere.
    using SpriteSizeLookup = std::function<zcore::Size(const std::string& sprite, const std::string& spriteMapResourceID)>;
    static void setSpriteSizeLookup(SpriteSizeLookup lookup);
    static zcore::Size lookUpSpriteSize(const std::string& sprite, const std::string& spriteMapResourceID);

    // ---- construction (NodeBase.cpp) ----
    // The description constructor; every derived class's description constructor calls it.
    // The description becomes nodeData: hand it over by move when the caller is done with it.
    NodeBase(nlohmann::json description, std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
             std::string spriteMapResourceID, std::string clusterID);
    // The same with a description other nodes may share: it is never changed in place.
    NodeBase(std::shared_ptr<const nlohmann::json> description, std::string name,
             const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
             std::string clusterID);
    // An empty node: defaults, null nodeData, empty texts, no base resource, not counted.
    NodeBase();
    // A snapshot: every field's current value, no shared-self reference, registered nowhere.
    NodeBase(const NodeBase& other);
    NodeBase& operator=(const NodeBase&) = delete;
    // Runs NodeBase's own shutdown first (NodeBaseTree.cpp). Virtual so that a node owned
    // through a base pointer is always destroyed as its own class.
    virtual ~NodeBase();

    // ---- virtual operations, in slot order ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    virtual void setName(std::string name);                                           // NodeBaseTree.cpp
    virtual std::string getType() const;                                              // NodeBaseTree.cpp
    // "SpriteMapBaseResourceID" and "Sprite"; an override returns these followed by its own.
    virtual std::vector<std::string> getPriorityKeys() const;
    virtual void setParent(std::weak_ptr<NodeBase> parent);                           // NodeBaseTree.cpp
    virtual void setSoloRenderSwitch(bool value);                                     // NodeBaseTree.cpp
    virtual void setColor(zcore::Vec4 value);                                         // NodeBaseTree.cpp
    virtual void setRenderEnabled(bool value);                                        // NodeBaseTree.cpp
    virtual void setStopOutOfBoundsRendering(bool value);                             // NodeBaseTree.cpp
    virtual bool isOperational() const;                                               // NodeBaseTree.cpp
    virtual bool amIOfType(const std::string& type) const;                            // NodeBaseTree.cpp
    virtual bool doNotRender() const;
    virtual ValueTypes getValueTypeForKey(const std::string& key) const;               // NodeBaseProperties.cpp
    virtual nlohmann::json getJSONValueForKey(const std::string& key) const;          // NodeBaseProperties.cpp
    virtual bool setNodeValue(const nlohmann::json& value, const std::string& key);   // NodeBaseProperties.cpp
    virtual bool getPointerForKey(const std::string& key, void** out, ValueTypes* type) const; // NodeBaseProperties.cpp
    virtual void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent);
    virtual void overrideDefaults();
    virtual void reassignTransformationData();
    virtual void onClusterLoaded();
    virtual void onChildLoaded(NodeBase& child);
    virtual void onDescendantLoaded(NodeBase& node);
    virtual void shutdown();
    virtual void onParentShutdown();
    virtual void onChildShutdown(NodeBase& child);
    virtual void onDescendantShutdown(NodeBase& node);
    virtual std::shared_ptr<NodeBase> cloneTreeWithNewParent(std::weak_ptr<NodeBase> parent); // NodeBaseTree.cpp
    virtual std::shared_ptr<NodeBase> cloneNode();                                   // NodeBaseTree.cpp
    virtual void cloneDataToNode(NodeBase& other);                                    // NodeBaseTree.cpp
    // An exact copy of this node as its description built it, without parent, children or
    // index entries, under a new node ID; empty for a class that cannot be copied whole (it
    // holds links to nodes of its own), so its cluster is built from the description instead.
    virtual std::shared_ptr<NodeBase> copyBuiltNode() const;                           // NodeBaseTree.cpp
    // This node and its subtree copied by copyBuiltNode under newParent (not asked to redirect
    // them), in the controller's index when registered; empty when a node cannot be copied.
    std::shared_ptr<NodeBase> copyBuiltTree(const std::shared_ptr<NodeBase>& newParent, bool registered) const; // NodeBaseTree.cpp
    // Called on a copy by copyBuiltTree once it has its new controller (or none): whatever
    // else of the copy points into a controller's world (its screen, a font's package) is
    // taken from that controller, so a copy keeps nothing of the tree it came from.
    virtual void adoptCopiedController();                                              // NodeBaseTree.cpp
    // A new sibling set up as this node was, from its description with only "Sprite" and the
    // name changed, without reading the description again (the parts of a nine-slice). Call it
    // on a node that is set up but not yet loaded; neither node is sent onClusterLoaded. Null
    // where the copy could differ from a full set-up (another class, children, tags, an
    // animation, an expression for a sprite, a sprite map that depends on the sprite).
    std::shared_ptr<NodeBase> makeSpriteSibling(std::string siblingName, const std::string& siblingSprite); // NodeBaseTree.cpp
    virtual void attachNodeAsChild(NodeBase& child);                                  // NodeBaseTree.cpp
    virtual void detachChild(NodeBase& child);                                        // NodeBaseTree.cpp
    virtual void advanceByTime(float seconds);
    virtual void updatePosition();
    virtual zcore::Size getSpriteSize() const;
    // True while the node's sprite size is still to come (a picture not loaded yet): the
    // expressions that measure it are read again once it has come.
    virtual bool isSpriteSizePending() const { return false; }
    virtual zcore::Rect getRenderBoundingRect() const;
    virtual void render();
    virtual void renderSprite();
    virtual void renderBackgroundBox();
    virtual void handleOutOfBoundsRenderingWithBoundingBox(const zcore::Rect& box);
    virtual void renderProxy(float alpha, std::shared_ptr<NodeRenderProxy> proxy);
    virtual void startedAction(const std::shared_ptr<const ZPAction>& action);
    virtual void completedAction(const std::shared_ptr<const ZPAction>& action);
    virtual void canceledAction(const std::shared_ptr<const ZPAction>& action);
    virtual void notify(const std::string& message, NodeBase& sender);
    virtual bool verifyTouchBegin(const TouchInformation& touch) const;
    virtual bool verifyTouchMove(const TouchInformation& touch) const;
    virtual bool verifyTouchEnd(const TouchInformation& touch) const;
    virtual std::vector<std::shared_ptr<ZPModification>> getZPModifications(bool all); // NodeBaseTree.cpp
    virtual bool handleZPModification(ZPModification& modification);
    virtual std::string toString() const;                                             // NodeBaseTree.cpp

    // ---- description, events, tags (NodeBase.cpp) ----
    void setBaseResourceSpecification(std::shared_ptr<ZPBaseResourceInfo> info);
    void setSpriteMapResourceID(std::string spriteMapResourceID);
    void setClusterID(std::string clusterID);

    // Applies the description's properties, priority keys first.
    void assignData(const nlohmann::json& description);
    void separatePriorityAndStandardData(const nlohmann::json& description, nlohmann::json& priority,
                                         nlohmann::json& standard) const;
    // Every key of an object through setNodeValue; an unknown key is reported and the rest go on.
    void iterativeSetNodeDataFrom(const nlohmann::json& object);
    void animateNode();
    // One animation step each (NodeBaseDraw.cpp); animateNode chooses one by animationType.
    void animateAnimationSingular();
    void animateAnimationLoop();
    void animateAnimationMirror();
    void animateAnimationRandom();
    // Places and shows the anchor marker (NodeBaseDraw.cpp).
    void renderAnchorPointNode();
    // Draws the next animation frame over the sprite at the interpolation fraction.
    void renderInterpolatedSprite();
    // Runs the action named by the poke reactor that matches message (NodeBaseDraw.cpp).
    void poke(const std::string& message, NodeBase& sender);
    // The reactor text poke runs for message ("ByName" first when the stripped message is
    // this node's name, then the stripped message, then the message); null when none.
    const std::string* pokeReactionFor(const std::string& message) const;
    void adjustMapToScale();
    void adjustMapToScaleOnTree();
    void createAnchorPointChild();
    void addTag(std::string tag);
    void removeTag(std::string tag);
    // A name, tag or ID without its node-specifier marker (".@", "^#", "#", "@", "." ...).
    static std::string stripNodeSpecifier(std::string text);
    static zcore::Rect generateBoundingRectForSize(const zcore::Size& size, const ZPTransformation& transformation);
    // cachedSpriteSize <- the sprite manager's size of (sprite, spriteMapResourceID), or (0, 0).
    void resetCachedSpriteSize();

    // ---- transformation (NodeBase.cpp) ----
    ZPTransformation& getTransformation() { return transformation; }
    const ZPTransformation& getTransformation() const { return transformation; }
    // Copies the whole record, matrices included; recomputes nothing.
    void setTransformation(ZPTransformation& other) { transformation = other; }
    void updateTransformationMatrix();
    void updatePositionForSubTree();

    // ---- simple accessors of the data model ----
    // Null for a node made without a description.
    const nlohmann::json& getNodeData() const { return nodeData ? *nodeData : nullNodeData(); }
    // The null description, for as long as the process runs.
    static const nlohmann::json& nullNodeData();
    // The description itself, shared with the nodes built from the same entry and with copies.
    const std::shared_ptr<const nlohmann::json>& getSharedNodeData() const { return nodeData; }
    std::weak_ptr<ZPScreen> getScreen() const { return screen; }
    std::weak_ptr<NodePoint> getAnchorPointChild() const { return anchorPointChild; }
    float getRenderDepth() const
    {
        resolvePendingRenderOrder();
        return renderDepth;
    }
    void setRenderDepth(float value) { renderDepth = value; }
    float getRenderLayer() const
    {
        resolvePendingRenderOrder();
        return renderLayer;
    }
    void setRenderLayer(float value) { renderLayer = value; }
    zcore::Size getCachedSpriteSize() const { return cachedSpriteSize; }
    zcore::Vec3 getTileOffset() const { return tileOffset; }
    void setTileOffset(zcore::Vec3 value) { tileOffset = value; }
    bool getUseParentAlpha() const { return useParentAlpha; }
    void setUseParentAlpha(bool value) { useParentAlpha = value; }
    bool getIgnoredForScrollBounds() const { return ignoredForScrollBounds; }
    void setIgnoredForScrollBounds(bool value) { ignoredForScrollBounds = value; }
    std::string getInterpolationSprite() const { return interpolationSprite; }
    float getInterpolationFraction() const { return interpolationFraction; }

    // ---- properties by key (NodeBaseProperties.cpp) ----
public:
    // Evaluates a value: numbers unchanged, unit expressions against camera and sizes, other
    // text unchanged; a zero size stands for this node's (or the parent's) sprite size.
    nlohmann::json getValueFromInput(const nlohmann::json& input, zcore::Size nodeSize, zcore::Size parentSize) const;
    static void getPointerValue(zcore::Vec4& out, void* storage, ValueTypes type);
    static void setPointerValue(zcore::Vec4& value, void* storage, ValueTypes type);
    void vectorXYZFromJSON(const nlohmann::json& json, zcore::Vec3& out) const;
    void vectorRGBAFromJSON(const nlohmann::json& json, zcore::Vec4& out) const;
    void sizeFromJSON(const nlohmann::json& json, zcore::Size& out) const;
    static nlohmann::json vectorXYZToJSON(const zcore::Vec3& value);
    static nlohmann::json vectorRGBAToJSON(const zcore::Vec4& value);
    static nlohmann::json sizeToJSON(const zcore::Size& value);

private:
    // ---- end properties by key ----

    // ---- tree operations (NodeBaseTree.cpp) ----
public:
    std::weak_ptr<ZPNodeController> getController() const;
    void setController(std::weak_ptr<ZPNodeController> controller);
    std::shared_ptr<ZPBaseResourceInfo> getBaseResourceSpecification() const;
    std::string getSpriteMapResourceID() const;
    std::string getInstanceID() const;
    void setInstanceID(std::string instanceID);
    std::string getClusterID() const;
    std::string getName() const;
    std::string getNodeID() const;
    std::vector<std::string> getTags() const;
    std::weak_ptr<NodeBase> getParent() const;
    // Change the list only through setParent: the controller's walks rely on hearing of it.
    std::vector<std::shared_ptr<NodeBase>>& getChildren();
    std::string getItemPath() const;
    void setItemPath(std::string itemPath);
    bool getIsShuttingDown() const;
    bool getRecordModificationState() const;
    void setRecordModificationState(bool value);
    bool getUserModified() const;
    void setUserModified(bool value);

    bool getScaleForPPM() const;
    void setScaleForPPM(bool value);
    float getSpriteResourcePPM() const;
    void setSpriteResourcePPM(float value);
    zcore::Size getOverrideDimensions() const;
    void setOverrideDimensions(zcore::Size value);
    float getLayerField() const;
    void setLayerField(float value);
    bool getSoloRenderSwitch() const;
    float getGlowPercent() const;
    void setGlowPercent(float value);
    zcore::Vec4 getColorHighlight() const;
    void setColorHighlight(zcore::Vec4 value);
    bool getTile() const;
    void setTile(bool value);
    float getTileScale() const;
    void setTileScale(float value);
    std::string getSprite() const;
    void setSprite(std::string sprite);
    zcore::Vec4 getColor() const;
    zcore::Vec4 getBackgroundColor() const;
    void setBackgroundColor(zcore::Vec4 value);
    float getHidePercent() const;
    void setHidePercent(float value);
    int getBlendMode() const;
    // blendMode <- getBlendTypeFromBlendString(name).
    void setBlendMode(std::string blendModeName);
    // "Normal" 0, "Add" 1, "Emboss" 2, matched exactly; "" gives 0 silently, any other name
    // is reported and gives 0.
    static int getBlendTypeFromBlendString(const std::string& blendModeName);
    float getCameraDepthOverride() const;
    void setCameraDepthOverride(float value);
    bool getRenderEnabled() const;
    bool getRenderBackgroundBoxEnabled() const;
    void setRenderBackgroundBoxEnabled(bool value);
    bool getRenderAnchorEnabled() const;
    void setRenderAnchorEnabled(bool value);
    bool getStopOutOfBoundsRendering() const;
    zcore::Rect getClippingPlane() const;
    void setClippingPlane(zcore::Rect value);
    bool getIncludeInMaxBoundingRect() const;
    void setIncludeInMaxBoundingRect(bool value);
    std::vector<std::string> getAnimationSprites() const;
    void setAnimationSprites(std::vector<std::string> value);
    float getCurrentFrame() const;
    void setCurrentFrame(float value);
    AnimationTypes getAnimationType() const;
    void setAnimationType(AnimationTypes value);
    bool getAnimationInterpolates() const;
    void setAnimationInterpolates(bool value);
    std::unordered_map<std::string, std::string> getPokeReactors() const;
    // The node's own receiver of activities; when it is gone, senders use the controller's.
    std::weak_ptr<NodeDelegate> getDelegate() const { return delegate; }
    void setDelegate(std::weak_ptr<NodeDelegate> value) { delegate = std::move(value); }
    void setPokeReactors(const std::unordered_map<std::string, std::string>& value);

    std::weak_ptr<NodeBase> overrideParentForNewChild(std::shared_ptr<NodeBase>& child);
    void moveToRoot(bool keepRenderLayer);

    void runBlockOnTree(const std::function<void(NodeBase&)>& block);
    void runBlockOnInternalTree(const std::function<void(NodeBase&)>& block);

    std::shared_ptr<NodeBase> getFirstAncestorMatching(const std::string& type, const std::string& baseResourceID,
                                                       const std::string& clusterID, const std::string& name,
                                                       const std::string& tag, const std::string& nodeID) const;
    std::shared_ptr<NodeBase> getFirstDescendantMatching(const std::string& type, const std::string& baseResourceID,
                                                         const std::string& clusterID, const std::string& name,
                                                         const std::string& tag, const std::string& nodeID) const;
    std::shared_ptr<NodeBase> getFirstDescendantMatchingBlock(const std::function<bool(std::shared_ptr<NodeBase>&)>& test);
    std::vector<std::shared_ptr<NodeBase>> getAllDescendantsMatching(const std::string& type,
                                                                     const std::string& baseResourceID,
                                                                     const std::string& clusterID,
                                                                     const std::string& name, const std::string& tag,
                                                                     const std::string& itemPath) const;
    bool isAncestorOf(const NodeBase& other) const;
    bool isDescendantOf(const NodeBase& other) const;
    bool hasTag(std::string tag) const;
    bool isAttachedToController();
    void printTree();

    // Whether runBlockOnInternalTree descends into this node when it is an attachment
    // ("NodeAttach"). Attachments of the item subsystem answer for themselves; a node that
    // only claims the type is not descended into.
    virtual bool isInternalAttachment() const;

    // How many controllers have a render order waiting to be rebuilt. While none has, the
    // layer and depth getters cost nothing extra.
    static inline std::atomic<int> controllersWithPendingOrder{0};

private:
    // Rebuilds this node's controller's order first when it is pending, so that a layer or
    // depth read right after an addition is the rebuilt one.
    void resolvePendingRenderOrder() const
    {
        if (controllersWithPendingOrder.load(std::memory_order_relaxed) > 0)
            resolveControllerRenderOrder();
    }
    void resolveControllerRenderOrder() const;
    // getFirstDescendantMatching by name alone: the entry in its parent's list, or null.
    const std::shared_ptr<NodeBase>* firstDescendantNamed(const std::string& wantedName) const;

    // Whether every non-empty criterion holds; the sixth is compared with the node ID or,
    // when sixthIsItemPath, with the item path.
    bool matchesCriteria(const std::string& type, const std::string& baseResourceID, const std::string& clusterID,
                         const std::string& name, const std::string& tag, const std::string& sixth,
                         bool sixthIsItemPath) const;
    // ---- end tree operations ----

protected:
    // Data model, in declaration order.
    float renderDepth = 0.0f;
    float renderLayer = 0.0f;
    zcore::Rect clippingPlane = zcore::Rect::ZERO;
    std::weak_ptr<ZPNodeController> controller;
    std::weak_ptr<ZPScreen> screen;
    std::shared_ptr<ZPBaseResourceInfo> baseResourceSpecification;
    std::string spriteMapResourceID;
    std::string instanceID;
    std::string clusterID;
    std::string name;
    std::string nodeID;
    std::vector<std::string> tags;
    // Shared, never changed in place: a change goes through setNodeDataValue.
    std::shared_ptr<const nlohmann::json> nodeData;
    std::weak_ptr<NodeBase> parent;

private:
    // The node parent refers to, set with it; followed only while parent has not expired. Every
    // world matrix reads its parent's, and locking parent for that cost two atomic counts. Kept
    // beside parent, so that reading both touches one cache line.
    NodeBase* parentNode = nullptr;

protected:
    std::vector<std::shared_ptr<NodeBase>> children;
    std::string itemPath;
    ZPTransformation transformation;
    bool scaleForPPM = true;
    float spriteResourcePPM = 0.0f;
    zcore::Size overrideDimensions{0.0f, 0.0f};
    zcore::Size cachedSpriteSize{0.0f, 0.0f};
    float layerField = 0.0f;
    bool soloRenderSwitch = false;
    float glowPercent = 0.0f;
    zcore::Vec4 colorHighlight{0.0f, 0.0f, 0.0f, 0.0f};
    bool tile = false;
    float tileScale = 0.0f;
    zcore::Vec3 tileOffset{0.0f, 0.0f, 0.0f};
    std::string sprite;
    zcore::Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    zcore::Vec4 backgroundColor{1.0f, 1.0f, 1.0f, 0.5f};
    float hidePercent = 0.0f;
    int blendMode = 0;
    float cameraDepthOverride = 0.0f;
    bool renderEnabled = true;
    bool renderBackgroundBoxEnabled = false;
    bool renderAnchorEnabled = false;
    bool stopOutOfBoundsRendering = false;
    bool useParentAlpha = false;
    bool includeInMaxBoundingRect = true;
    bool ignoredForScrollBounds = false;
    std::string interpolationSprite;
    float interpolationFraction = 0.0f;
    std::weak_ptr<NodePoint> anchorPointChild;
    std::vector<std::string> animationSprites;
    float currentFrame = 0.0f;
    AnimationTypes animationType = AnimationSingular;
    bool animationInterpolates = false;
    float randomFrameTime = 0.0f;
    float randomLastFrame = 0.0f;
    bool isShuttingDown = false;
    std::unordered_map<std::string, std::string> pokeReactors;
    bool recordModificationState = true;
    bool userModified = false;
    std::weak_ptr<NodeDelegate> delegate;

protected:
    // Sets again the keys whose values measured the sprite size before it had come, once it
    // has (cheap when there are none: the dynamic nodes call it on every draw).
    void readValuesAwaitingSpriteSize()
    {
        if (!valuesAwaitingSpriteSize.is_null())
            readValuesAwaitingSpriteSizeNow();
    }
    void readValuesAwaitingSpriteSizeNow();
    // Keeps the value of a placing key that measures a sprite size still to come.
    void awaitSpriteSizeFor(const std::string& key, const nlohmann::json& value);
    // Key -> the value as given, for the keys above; null when there are none.
    nlohmann::json valuesAwaitingSpriteSize;
    // Sets one key of this node's own description (an object from then on); the nodes and the
    // package data it was shared with keep theirs.
    void setNodeDataValue(const std::string& key, nlohmann::json value);
    // Each of keys that the description holds, set through setNodeValue in order.
    void setNodeValuesFromDescription(std::initializer_list<std::string_view> keys)
    {
        setNodeValuesFromDescription(keys.begin(), keys.size());
    }
    void setNodeValuesFromDescription(const std::string_view* keys, std::size_t count);

    // For copyBuiltNode: a copy of T when this node is exactly a T, else empty.
    template <class T>
    std::shared_ptr<T> copyBuiltNodeAs() const
    {
        if (typeid(*this) != typeid(T) || !anchorPointChild.expired())
            return nullptr;
        auto copy = std::make_shared<T>(static_cast<const T&>(*this));
        copy->detachCopy();
        return copy;
    }
    // Called on a copy once copyBuiltTree has copied original's children under it, in their
    // order: a class that keeps links to children of its own points them at the copied ones.
    virtual void linkCopiedChildren(const NodeBase& original);
    // In such a copy: the node copied from node, a descendant of original; null for any other.
    std::shared_ptr<NodeBase> copiedNodeFor(const NodeBase& original, const NodeBase* node) const;

private:
    // The part of the description constructors after nodeData is set.
    void initializeFromDescription(std::string name, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                   std::string spriteMapResourceID, std::string clusterID);
    // A copy's own identity: a new node ID, no parent or children, not shutting down.
    void detachCopy();
    std::shared_ptr<NodeBase> copyBuiltTreeUnder(const std::shared_ptr<NodeBase>& newParent,
                                                 std::vector<NodeBase*>& made) const;
    // setNodeValue with the failure report; a value of the wrong type is reported too.
    void setNodeValueReporting(const nlohmann::json& value, const std::string& key);
    // 1 / spriteResourcePPM, or 1 when the package gives no pixel density.
    float ppmScaleForResource() const;
    // The sprite map decisions of setupWithParent, once the controller is alive.
    void chooseSpriteMap(const nlohmann::json& description, const std::string& spriteName,
                         const std::shared_ptr<ZPNodeController>& liveController);
};

// A node class's type identity, written once in its class body in place of declaring getType()
// and amIOfType() and defining them: getType() answers the class's name, amIOfType() is true for
// that name and for every type Base answers to. With the inherited description constructor a
// node class starts:
//     class NodeFrame : public NodeBase {
//     public:
//         using NodeBase::NodeBase;
//         ZP_NODE_TYPE(NodeFrame, NodeBase)
// A class whose type name is not its class name writes the two overrides out instead.
#define ZP_NODE_TYPE(Class, Base)                                  \
    std::string getType() const override { return #Class; }        \
    bool amIOfType(const std::string& type) const override         \
    {                                                              \
        return type == #Class || Base::amIOfType(type);            \
    }
