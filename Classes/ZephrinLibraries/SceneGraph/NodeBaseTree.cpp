// The tree side of NodeBase: linking to parents, children and the controller, moving,
// cloning, walking, queries, text forms and destruction.

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPUnitExpression.h"

namespace {

// Keeps the links of the node tree and the work that walks it. A parent owns its children through
// shared pointers, while a child refers back through a weak pointer and a plain one that change
// together. Moves go through setParent, which edits the child lists, takes over the new parent's
// controller and invalidates the render order. Cloning fills fresh nodes field by field and links
// them with setParent; copyBuiltTree links its copies directly and registers them once the whole
// tree stands. Searches treat an empty criterion as matching.
const std::string kTreeTypeRoot = "NodeRoot";
const std::string kTreeTypeAttach = "NodeAttach";

// Does nothing once the controller is gone. The lock keeps it alive for the length of the call.
void invalidateOrderOf(const std::weak_ptr<ZPNodeController>& controller) {
    if (auto live = controller.lock()) {
        live->invalidateOrderAndPosition();
    }
}

// Compares by address and removes every match. The caller must hold the node by another shared
// pointer if it is still needed, since an erased entry may be its last owner. A null node would
// match the empty entries.
void eraseChildEntries(std::vector<std::shared_ptr<NodeBase>>& children, const NodeBase* node) {
    std::erase_if(children, [node](const std::shared_ptr<NodeBase>& entry) { return entry.get() == node; });
}

} // namespace

// An exception that left a destructor would end the program, so it is shown here instead. Parts of
// a derived class are already destroyed at this point, which is why the shutdown of NodeBase is
// named outright.
NodeBase::~NodeBase() {
    try {
        NodeBase::shutdown();
    } catch (const std::exception& exception) {
        ZPShowMessage(exception.what(), "-- NodeBase Exception --");
    }
}

// ---- accessors ----

void NodeBase::resolveControllerRenderOrder() const {
    if (auto live = controller.lock()) {
        live->resolveRenderOrder();
    }
}

std::weak_ptr<ZPNodeController> NodeBase::getController() const { return controller; }
void NodeBase::setController(std::weak_ptr<ZPNodeController> newController) { controller = std::move(newController); }
std::shared_ptr<ZPBaseResourceInfo> NodeBase::getBaseResourceSpecification() const { return baseResourceSpecification; }
std::string NodeBase::getSpriteMapResourceID() const { return spriteMapResourceID; }
std::string NodeBase::getInstanceID() const { return instanceID; }
void NodeBase::setInstanceID(std::string newInstanceID) { instanceID = std::move(newInstanceID); }
std::string NodeBase::getClusterID() const { return clusterID; }
std::string NodeBase::getName() const { return name; }

void NodeBase::setName(std::string newName) {
    if (auto live = controller.lock()) {
        // The controller knows the node by its old name, so that entry is removed while the old
        // name is still at hand. The new name is registered before the move below empties it.
        // Without a live controller only the member changes.
        live->removeNameFromNode(*this, name);
        live->addNameToNode(*this, newName);
    }
    name = std::move(newName);
}

std::string NodeBase::getNodeID() const { return nodeID; }
std::vector<std::string> NodeBase::getTags() const { return tags; }
std::string NodeBase::getType() const { return NodeBaseConstants::TypeNodeBase; }
std::weak_ptr<NodeBase> NodeBase::getParent() const { return parent; }
// Hands out the list itself, not a copy. Editing it directly leaves the parent links and the
// controller as they were, and a setParent call can change it under a running loop.
std::vector<std::shared_ptr<NodeBase>>& NodeBase::getChildren() { return children; }
std::string NodeBase::getItemPath() const { return itemPath; }
void NodeBase::setItemPath(std::string newItemPath) { itemPath = std::move(newItemPath); }
bool NodeBase::getIsShuttingDown() const { return isShuttingDown; }
bool NodeBase::getRecordModificationState() const { return recordModificationState; }
void NodeBase::setRecordModificationState(bool value) { recordModificationState = value; }
bool NodeBase::getUserModified() const { return userModified; }
void NodeBase::setUserModified(bool value) { userModified = value; }
bool NodeBase::isOperational() const { return true; }
std::vector<std::shared_ptr<ZPModification>> NodeBase::getZPModifications(bool /*all*/) { return {}; }

bool NodeBase::getScaleForPPM() const { return scaleForPPM; }
void NodeBase::setScaleForPPM(bool value) { scaleForPPM = value; }
float NodeBase::getSpriteResourcePPM() const { return spriteResourcePPM; }
void NodeBase::setSpriteResourcePPM(float value) { spriteResourcePPM = value; }
zcore::Size NodeBase::getOverrideDimensions() const { return overrideDimensions; }
void NodeBase::setOverrideDimensions(zcore::Size value) { overrideDimensions = value; }
float NodeBase::getLayerField() const { return layerField; }

void NodeBase::setLayerField(float value) {
    layerField = value;
    // The field takes part in the controller's ordering, so a new value makes the present order
    // stale.
    invalidateOrderOf(controller);
}

bool NodeBase::getSoloRenderSwitch() const { return soloRenderSwitch; }
void NodeBase::setSoloRenderSwitch(bool value) { soloRenderSwitch = value; }
float NodeBase::getGlowPercent() const { return glowPercent; }
void NodeBase::setGlowPercent(float value) { glowPercent = value; }
zcore::Vec4 NodeBase::getColorHighlight() const { return colorHighlight; }
void NodeBase::setColorHighlight(zcore::Vec4 value) { colorHighlight = value; }
bool NodeBase::getTile() const { return tile; }
void NodeBase::setTile(bool value) { tile = value; }
float NodeBase::getTileScale() const { return tileScale; }
void NodeBase::setTileScale(float value) { tileScale = value; }
std::string NodeBase::getSprite() const { return sprite; }

void NodeBase::setSprite(std::string newSprite) {
    sprite = std::move(newSprite);
    // The cached size belongs to the former sprite.
    resetCachedSpriteSize();
}

zcore::Vec4 NodeBase::getColor() const { return color; }
void NodeBase::setColor(zcore::Vec4 value) { color = value; }
zcore::Vec4 NodeBase::getBackgroundColor() const { return backgroundColor; }
void NodeBase::setBackgroundColor(zcore::Vec4 value) { backgroundColor = value; }
float NodeBase::getHidePercent() const { return hidePercent; }
void NodeBase::setHidePercent(float value) { hidePercent = value; }
int NodeBase::getBlendMode() const { return blendMode; }
void NodeBase::setBlendMode(std::string blendModeName) { blendMode = getBlendTypeFromBlendString(blendModeName); }

// Names must match exactly. Empty text counts as "Normal", and an unrecognized name gives 0 after
// an alert, so setBlendMode changes the mode in that case as well.
int NodeBase::getBlendTypeFromBlendString(const std::string& blendModeName) {
    if (blendModeName.empty() || blendModeName == "Normal") {
        return 0;
    }
    if (blendModeName == "Add") {
        return 1;
    }
    if (blendModeName == "Emboss") {
        return 2;
    }
    ZPAlertMessage("NodeBase setBlendMode: Unrecognized blend mode.");
    return 0;
}

float NodeBase::getCameraDepthOverride() const { return cameraDepthOverride; }
void NodeBase::setCameraDepthOverride(float value) { cameraDepthOverride = value; }
bool NodeBase::getRenderEnabled() const { return renderEnabled; }
void NodeBase::setRenderEnabled(bool value) { renderEnabled = value; }
bool NodeBase::getRenderBackgroundBoxEnabled() const { return renderBackgroundBoxEnabled; }
void NodeBase::setRenderBackgroundBoxEnabled(bool value) { renderBackgroundBoxEnabled = value; }
bool NodeBase::getRenderAnchorEnabled() const { return renderAnchorEnabled; }
void NodeBase::setRenderAnchorEnabled(bool value) { renderAnchorEnabled = value; }
bool NodeBase::getStopOutOfBoundsRendering() const { return stopOutOfBoundsRendering; }
void NodeBase::setStopOutOfBoundsRendering(bool value) { stopOutOfBoundsRendering = value; }
zcore::Rect NodeBase::getClippingPlane() const { return clippingPlane; }
void NodeBase::setClippingPlane(zcore::Rect value) { clippingPlane = value; }
bool NodeBase::getIncludeInMaxBoundingRect() const { return includeInMaxBoundingRect; }
void NodeBase::setIncludeInMaxBoundingRect(bool value) { includeInMaxBoundingRect = value; }
std::vector<std::string> NodeBase::getAnimationSprites() const { return animationSprites; }
void NodeBase::setAnimationSprites(std::vector<std::string> value) { animationSprites = std::move(value); }
float NodeBase::getCurrentFrame() const { return currentFrame; }
void NodeBase::setCurrentFrame(float value) { currentFrame = value; }
NodeBase::AnimationTypes NodeBase::getAnimationType() const { return animationType; }
void NodeBase::setAnimationType(AnimationTypes value) { animationType = value; }
bool NodeBase::getAnimationInterpolates() const { return animationInterpolates; }
void NodeBase::setAnimationInterpolates(bool value) { animationInterpolates = value; }
std::unordered_map<std::string, std::string> NodeBase::getPokeReactors() const { return pokeReactors; }

void NodeBase::setPokeReactors(const std::unordered_map<std::string, std::string>& value) {
    pokeReactors = value;
    pokeReactors.max_load_factor(value.max_load_factor());
}

// ---- tree editing ----

std::weak_ptr<NodeBase> NodeBase::overrideParentForNewChild(std::shared_ptr<NodeBase>& /*child*/) {
    // A plain node takes the child itself. setParent compares this answer with the old parent, and
    // so returns early when the child is already here.
    return weak_from_this();
}

// Moves the node under a new parent, or detaches it when newParent is empty or expired. The node
// must be owned by a shared pointer, as shared_from_this throws otherwise.
void NodeBase::setParent(std::weak_ptr<NodeBase> newParent) {
    // Before any child list changes: a walk of the controller may have this node, or nodes
    // below it, still to visit.
    ZPNodeController::holdNodesOfRunningWalks();
    // Erasing the old parent's entries may drop the last other owner, so this reference keeps the
    // node alive until the new parent has taken it.
    std::shared_ptr<NodeBase> self = shared_from_this();
    std::shared_ptr<NodeBase> oldParent = parent.lock();
    if (auto liveNewParent = newParent.lock()) {
        std::shared_ptr<NodeBase> target = liveNewParent->overrideParentForNewChild(self).lock();
        // Nothing is touched in this case: the node keeps its place among its siblings and no
        // order is invalidated.
        if (target == oldParent) {
            return;
        }
        // Every entry goes, should the node be listed more than once.
        if (oldParent) {
            eraseChildEntries(oldParent->children, this);
        }
        // The weak parent and the plain pointer must change together. The plain one doesn't keep
        // the parent alive.
        parent = std::move(newParent);
        parentNode = liveNewParent.get();
        if (auto adopted = parent.lock()) {
            // The node becomes the last child, even if it stood earlier in the list of its old
            // parent.
            adopted->children.push_back(self);
            controller = adopted->controller;
        }
    } else {
        if (oldParent) {
            eraseChildEntries(oldParent->children, this);
        }
        // The controller is kept on detaching, so the call at the end still reaches the controller
        // the node has just left.
        parent.reset();
        parentNode = nullptr;
    }
    invalidateOrderOf(controller);
}

void NodeBase::attachNodeAsChild(NodeBase& child) {
    // This node must itself be owned by a shared pointer. If it were not, the weak pointer would
    // be empty and the child would be detached instead.
    child.setParent(weak_from_this());
    // Needed besides the call in setParent, which returns before invalidating when the child is
    // already here.
    invalidateOrderOf(controller);
}

void NodeBase::detachChild(NodeBase& child) {
    child.setParent(std::weak_ptr<NodeBase>());
    invalidateOrderOf(controller);
}

// Puts the node directly under the controller's root while keeping its place in the world. A node
// without a parent, or one whose parent has none, is left alone because it already stands at the
// top.
void NodeBase::moveToRoot(bool keepRenderLayer) {
    auto liveParent = parent.lock();
    if (!liveParent || !liveParent->parent.lock()) {
        return;
    }
    // The layer the node has where it stands now.
    const float layerBefore = getRenderLayer();
    auto liveController = controller.lock();
    if (liveController) {
        // Brings the positions up to date before the world matrix is read below.
        liveController->updateNodePositions();
    }
    // Only the origin's world position is carried over; the ancestors' rotations are dropped.
    zcore::Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    // The origin is transformed in place. A result of (6, 2, 0) with w 1 becomes the new position
    // as it is, while (6, 2, 0) with w 2 gives (3, 1, 0).
    transformation.worldMatrix.transformVector(&origin);
    // With w at zero there is no point to divide out, and the node keeps its local position.
    if (origin.w != 0.0f) {
        transformation.position = zcore::Vec3(origin.x / origin.w, origin.y / origin.w, origin.z / origin.w);
    }
    if (liveController) {
        std::shared_ptr<NodeBase> root = liveController->getRootNode();
        setParent(root);
    }
    if (keepRenderLayer) {
        // The render layer measured before the move becomes the node's own field. Without
        // keepRenderLayer the field keeps the value it had under its old parent.
        layerField = layerBefore;
    }
    // Comes last, when the new parent and the new local position are both in place.
    updatePosition();
}

// ---- cloning ----

std::shared_ptr<NodeBase> NodeBase::cloneTreeWithNewParent(std::weak_ptr<NodeBase> newParent) {
    // The list as it was before: cloning a subtree under one of its own nodes adds to it.
    const std::vector<std::shared_ptr<NodeBase>> originals = children;
    // With no copy nothing has been linked yet, so returning null leaves the new parent as it was.
    std::shared_ptr<NodeBase> copy = cloneNode();
    if (!copy) {
        return nullptr;
    }
    // Linked before the children are cloned, so each of their copies takes its controller from a
    // node that already has one.
    copy->setParent(std::move(newParent));
    for (const auto& child : originals) {
        if (child) {
            // The result is not checked: a child that yields no copy is left out with all below
            // it, and its siblings are still cloned. copyBuiltTree differs here, as one failure
            // there gives up the whole copy.
            child->cloneTreeWithNewParent(copy);
        }
    }
    return copy;
}

// Starts from a default-built node with no parent and no children; cloneTreeWithNewParent adds the
// links afterwards.
std::shared_ptr<NodeBase> NodeBase::cloneNode() {
    auto copy = std::make_shared<NodeBase>();
    cloneDataToNode(*copy);
    return copy;
}

// Copies the properties field by field into an existing node. The parent and the children stay
// those of the target, and the target gets a node ID of its own.
void NodeBase::cloneDataToNode(NodeBase& other) {
    other.renderEnabled = renderEnabled;
    other.color = color;
    // A fresh copy has no controller until further down, so setName and setLayerField just store
    // their values here and neither registers nor invalidates anything.
    other.setName(name);
    other.backgroundColor = backgroundColor;
    other.includeInMaxBoundingRect = includeInMaxBoundingRect;
    other.setLayerField(layerField);
    other.screen = screen;

    ZPTransformation& target = other.transformation;
    target.anchor = transformation.anchor;
    // The copy starts with the original's world matrix and has it until its position is next
    // updated.
    target.worldMatrix = transformation.worldMatrix;
    target.offset = transformation.offset;
    target.position = transformation.position;
    target.ppmScale = transformation.ppmScale;
    target.rotation = transformation.rotation;
    target.scale = transformation.scale;

    other.controller = controller;
    // Guards against a node copied onto itself, where its containers would be assigned to
    // themselves.
    if (&other != this) {
        other.animationSprites = animationSprites;
        other.animationType = animationType;
        other.setPokeReactors(pokeReactors);
    } else {
        other.animationType = animationType;
    }

    other.clippingPlane = clippingPlane;
    other.scaleForPPM = scaleForPPM;
    other.tile = tile;
    other.colorHighlight = colorHighlight;
    other.recordModificationState = recordModificationState;
    // The counter gives each clone a new number, as in clone_57. The ID is stored in the node and
    // not registered with the controller here.
    other.nodeID = "clone_" + std::to_string(countNodeCreated());
    other.baseResourceSpecification = baseResourceSpecification;
    other.spriteResourcePPM = spriteResourcePPM;
    other.setSpriteMapResourceID(spriteMapResourceID);
    // The setter also drops a cached sprite size, so none from an earlier sprite of the target
    // remains.
    other.setSprite(sprite);
    other.clusterID = clusterID;
}

std::shared_ptr<NodeBase> NodeBase::copyBuiltNode() const {
    return copyBuiltNodeAs<NodeBase>();
}

// Called by copyBuiltTreeUnder with the original once all children of the copy are in place, which
// is what copiedNodeFor needs in order to look them up. The base version has nothing to link.
void NodeBase::linkCopiedChildren(const NodeBase&) {}

// Finds the node that holds the same place below this copy as the given node holds below original.
// It notes child positions on the way up and follows them in reverse on the way down. If the node
// is the third child of the second child, the path is [2, 1], and the descent takes children[1]
// and then children[2]. The result is null when the node is null, is original itself or does not
// lie below it.
std::shared_ptr<NodeBase> NodeBase::copiedNodeFor(const NodeBase& original, const NodeBase* node) const {
    // Its place under original, one position per level; the copy left out empty entries.
    std::vector<std::size_t> path;
    const NodeBase* at = node;
    while (at && at != &original) {
        // A missing parent means the climb has passed the top without meeting original.
        const std::shared_ptr<NodeBase> up = at->parent.lock();
        if (!up) {
            return nullptr;
        }
        std::size_t position = 0;
        bool found = false;
        for (const auto& child : up->children) {
            if (child.get() == at) {
                found = true;
                break;
            }
            // Empty entries don't count, because copyBuiltTreeUnder skips them: in a list of
            // first, empty, second, the second node is at position 1 in the copy.
            if (child) {
                ++position;
            }
        }
        if (!found) {
            return nullptr;
        }
        path.push_back(position);
        at = up.get();
    }
    // The path is empty when the node is original itself.
    if (!at || path.empty()) {
        return nullptr;
    }
    std::shared_ptr<NodeBase> copied;
    const NodeBase* level = this;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        // The copy may have fewer children than the original has now, so each position is checked
        // before it is used.
        if (*step >= level->children.size()) {
            return nullptr;
        }
        copied = level->children[*step];
        level = copied.get();
    }
    return copied;
}

// Cuts a copied node loose from its original. The copied child list shares the original's children
// and the copied parent links point into the original's tree, so all of them are cleared.
void NodeBase::detachCopy() {
    // The copied ID's type part, as the description gave it, and a number of its own.
    const std::size_t cut = nodeID.rfind('_');
    nodeID = (cut == std::string::npos ? std::string() : nodeID.substr(0, cut + 1)) +
             std::to_string(countNodeCreated());
    children.clear();
    parent.reset();
    parentNode = nullptr;
    isShuttingDown = false;
}

// Takes the screen from the controller the node has now, so the controller must be set first.
// Without a live one the screen is empty.
void NodeBase::adoptCopiedController() {
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    screen = live ? live->getScreen() : std::weak_ptr<ZPScreen>();
}

// Copies this node and then its children, adding each copy to made with a parent before its
// children. On a failure it returns at once and leaves the part already linked; removing that is
// up to copyBuiltTree.
std::shared_ptr<NodeBase> NodeBase::copyBuiltTreeUnder(const std::shared_ptr<NodeBase>& newParent,
                                                       std::vector<NodeBase*>& made) const {
    std::shared_ptr<NodeBase> copy = copyBuiltNode();
    if (!copy) {
        return nullptr;
    }
    // Plain pointers are enough here, since the copies are owned by the child lists above them and
    // the top one by its new parent or the caller.
    made.push_back(copy.get());
    if (newParent) {
        // Linked by hand and not through setParent, as a fresh copy has no old parent to leave.
        // The order is invalidated once, at the end of copyBuiltTree.
        copy->parent = newParent;
        copy->parentNode = newParent.get();
        copy->controller = newParent->controller;
        newParent->children.push_back(copy);
    }
    copy->adoptCopiedController();
    for (const auto& child : children) {
        // Empty entries are skipped, which the position count in copiedNodeFor relies on.
        if (child && !child->copyBuiltTreeUnder(copy, made)) {
            return nullptr;
        }
    }
    // Follows the loop because links to nodes further down can be found only after those nodes are
    // copied.
    copy->linkCopiedChildren(*this);
    return copy;
}

// Copies the whole subtree, or gives null if any node of it cannot be copied. With registered set,
// the copies are also made known to the controller by ID, name and tags.
std::shared_ptr<NodeBase> NodeBase::copyBuiltTree(const std::shared_ptr<NodeBase>& newParent, bool registered) const {
    std::vector<NodeBase*> made;
    std::shared_ptr<NodeBase> copy = copyBuiltTreeUnder(newParent, made);
    if (!copy) {
        if (newParent) {
            // The first entry of made is the top of the partial copy. Taking it off the parent's
            // list releases everything built below it.
            eraseChildEntries(newParent->children, made.empty() ? nullptr : made.front());
        }
        return nullptr;
    }
    // Registration waits until the whole tree is copied, so the controller does not learn of nodes
    // from a copy that failed.
    const std::shared_ptr<ZPNodeController> live = copy->controller.lock();
    if (registered && live) {
        // In the order a build registers them: the first of a name is found first.
        for (NodeBase* node : made) {
            live->addNodeIDToNode(*node, node->nodeID);
            live->addNameToNode(*node, node->name);
            for (const std::string& tag : node->tags) {
                live->addTagToNode(*node, tag);
            }
        }
    }
    invalidateOrderOf(copy->controller);
    return copy;
}

// Makes a plain sprite node beside this one by copying it instead of building it from a
// description. It gives null, with no node made, when the node carries something that a simple
// copy would not carry over correctly.
std::shared_ptr<NodeBase> NodeBase::makeSpriteSibling(std::string siblingName, const std::string& siblingSprite) {
    const std::shared_ptr<NodeBase> liveParent = parent.lock();
    const std::shared_ptr<ZPNodeController> liveController = controller.lock();
    // The exact type is required because copying a derived node as NodeBase would cut off its own
    // part. The other tests rule out children, tags, frames, reactors and links to further nodes.
    if (typeid(*this) != typeid(NodeBase) || !liveParent || !liveController || isShuttingDown || !children.empty() ||
        !tags.empty() || !animationSprites.empty() || !anchorPointChild.expired() || !pokeReactors.empty() ||
        !delegate.expired() || !getNodeData().is_object())
        return nullptr;
    // The sheet must come from the description, not from a look-up of the sprite.
    const nlohmann::json& description = getNodeData();
    // Both entries must be text, and the described sprite must equal the present one. A sprite
    // changed since the set-up, or one given as an expression with a different result, is thus
    // turned down.
    const auto map = description.find(NodeBaseConstants::PropertySpriteMapBaseResourceID);
    const auto own = description.find(NodeBaseConstants::PropertySprite);
    if (map == description.end() || !map->is_string() || own == description.end() || !own->is_string() ||
        own->get_ref<const std::string&>() != sprite)
        return nullptr;
    // A sheet that does not load is reported by each node's own set-up.
    if (!liveController->loadOrGetResourcePackageInCacheForBaseResourceID(map->get_ref<const std::string&>()))
        return nullptr;
    const nlohmann::json spriteValue = siblingSprite;
    // The new sprite is stored below without being evaluated, so text that would evaluate to
    // something else cannot be used here.
    if (!ZPUnitExpression(*this).keepsItsValue(spriteValue))
        return nullptr;

    auto copy = std::make_shared<NodeBase>(*this);
    // The links are cleared before setParent runs. With the copied parent still set, setParent
    // would take the copy for a child already in place and return without adding it to the list.
    copy->parent.reset();
    copy->parentNode = nullptr;
    copy->controller.reset();
    std::string type;
    if (const auto found = description.find("Type"); found != description.end() && found->is_string())
        type = found->get<std::string>();
    // Built from the described type and a new number. A description without a text type gives just
    // an underscore and the number.
    copy->nodeID = type + "_" + std::to_string(countNodeCreated());
    copy->name = std::move(siblingName);
    // The description is changed along with the member, so the two name the same sprite.
    copy->setNodeDataValue(NodeBaseConstants::PropertySprite, spriteValue);
    copy->sprite = siblingSprite;
    copy->resetCachedSpriteSize();
    std::weak_ptr<NodeBase> newParent = liveParent;
    copy->setParent(newParent);
    // The controller was cleared above and comes back through setParent, so registration has to
    // follow that call. Tags need no registering, as a node with tags was turned down earlier.
    if (const std::shared_ptr<ZPNodeController> live = copy->controller.lock()) {
        live->addNodeIDToNode(*copy, copy->nodeID);
        live->addNameToNode(*copy, copy->name);
    }
    copy->adjustMapToScaleOnTree();
    // Runs last, after the parent, the sprite and the scale are settled.
    copy->updatePosition();
    return copy;
}

// ---- traversal ----

void NodeBase::runBlockOnTree(const std::function<void(NodeBase&)>& block) {
    // The copy lets the block restructure the tree: children it adds are not visited now,
    // children it removes are still visited and kept alive until then.
    const std::vector<std::shared_ptr<NodeBase>> visiting = children;
    // Keeps this node alive if the block detaches it. Locking the weak pointer gives null for a
    // node not owned by a shared pointer, where shared_from_this would throw.
    const std::shared_ptr<NodeBase> self = weak_from_this().lock();
    block(*this);
    for (const auto& child : visiting) {
        if (child) {
            // Each level copies its list when the walk reaches it, so nodes the block adds further
            // down are still visited.
            child->runBlockOnTree(block);
        }
    }
}

// Walks the tree but stops at attached nodes that are not internal: those are skipped with
// everything below them. The node it starts from gets the block whatever its type.
void NodeBase::runBlockOnInternalTree(const std::function<void(NodeBase&)>& block) {
    block(*this);
    // Taken after the block has run, so children that the block adds to this node are visited,
    // unlike in runBlockOnTree.
    const std::vector<std::shared_ptr<NodeBase>> visiting = children;
    for (const auto& child : visiting) {
        if (!child) {
            continue;
        }
        if (child->amIOfType(kTreeTypeAttach) && !child->isInternalAttachment()) {
            continue;
        }
        child->runBlockOnInternalTree(block);
    }
}

// Asked in the walk above only about nodes that are of the attach type; the base answer makes the
// walk skip them.
bool NodeBase::isInternalAttachment() const { return false; }

// ---- queries ----

bool NodeBase::matchesCriteria(const std::string& type, const std::string& baseResourceID,
                               const std::string& wantedClusterID, const std::string& wantedName,
                               const std::string& tag, const std::string& sixth, bool sixthIsItemPath) const {
    // An empty criterion is no restriction, here and below, so a call with every text empty
    // matches any node. The given ones must all hold.
    if (!type.empty() && !amIOfType(type)) {
        return false;
    }
    // A node without a base resource fails as soon as a resource ID is asked for.
    if (!baseResourceID.empty() &&
        (!baseResourceSpecification || baseResourceSpecification->getBaseResourceID() != baseResourceID)) {
        return false;
    }
    if (!wantedClusterID.empty() && clusterID != wantedClusterID) {
        return false;
    }
    if (!wantedName.empty() && name != wantedName) {
        return false;
    }
    if (!tag.empty() && !hasTag(tag)) {
        return false;
    }
    // The last text is compared with the item path or the node ID, as sixthIsItemPath says.
    // getAllDescendantsMatching uses the former and the single-result searches the latter.
    if (!sixth.empty() && (sixthIsItemPath ? itemPath : nodeID) != sixth) {
        return false;
    }
    return true;
}

// Starts at the parent, so the node itself is not tested, and the nearest match wins.
std::shared_ptr<NodeBase> NodeBase::getFirstAncestorMatching(const std::string& type, const std::string& baseResourceID,
                                                             const std::string& wantedClusterID,
                                                             const std::string& wantedName, const std::string& tag,
                                                             const std::string& wantedNodeID) const {
    for (auto candidate = parent.lock(); candidate; candidate = candidate->parent.lock()) {
        if (candidate->matchesCriteria(type, baseResourceID, wantedClusterID, wantedName, tag, wantedNodeID, false)) {
            return candidate;
        }
    }
    return nullptr;
}

// Tests all direct children first and then searches below each in turn. This is not a full
// level-by-level search: a match deep under the first child is found before a shallower one under
// the second child, as long as no direct child matches.
std::shared_ptr<NodeBase> NodeBase::getFirstDescendantMatching(const std::string& type,
                                                               const std::string& baseResourceID,
                                                               const std::string& wantedClusterID,
                                                               const std::string& wantedName, const std::string& tag,
                                                               const std::string& wantedNodeID) const {
    // Screens look nodes up by name alone, many times over a whole tree.
    if (!wantedName.empty() && type.empty() && baseResourceID.empty() && wantedClusterID.empty() && tag.empty() &&
        wantedNodeID.empty()) {
        const std::shared_ptr<NodeBase>* found = firstDescendantNamed(wantedName);
        // The pointer refers to an entry in a child list, so it is copied into an owning one
        // before it leaves.
        return found ? *found : nullptr;
    }
    for (const auto& child : children) {
        if (child && child->matchesCriteria(type, baseResourceID, wantedClusterID, wantedName, tag, wantedNodeID, false)) {
            return child;
        }
    }
    for (const auto& child : children) {
        if (!child) {
            continue;
        }
        if (auto found = child->getFirstDescendantMatching(type, baseResourceID, wantedClusterID, wantedName, tag,
                                                           wantedNodeID)) {
            return found;
        }
    }
    return nullptr;
}

// Returns the address of the list entry so that no reference count changes during the search. It
// holds only until that child list is changed.
const std::shared_ptr<NodeBase>* NodeBase::firstDescendantNamed(const std::string& wantedName) const {
    // The same order as the general walk: the children first, then each child's descendants.
    for (const auto& child : children) {
        if (child && child->name == wantedName) {
            return &child;
        }
    }
    for (const auto& child : children) {
        // Nodes without children are passed over here, which saves a call for each leaf.
        if (child && !child->children.empty()) {
            if (const std::shared_ptr<NodeBase>* found = child->firstDescendantNamed(wantedName)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Searches in the same order as getFirstDescendantMatching, with a test in place of the criteria.
std::shared_ptr<NodeBase> NodeBase::getFirstDescendantMatchingBlock(
    const std::function<bool(std::shared_ptr<NodeBase>&)>& test) {
    // The test may change the tree, so it runs over copies of the lists.
    const std::vector<std::shared_ptr<NodeBase>> candidates = children;
    // Copied because the test takes the pointer by reference and may change it. The list used by
    // the second loop stays as it was, while the returned pointer is the one the test left.
    for (auto child : candidates) {
        if (child && test(child)) {
            return child;
        }
    }
    for (const auto& child : candidates) {
        if (!child) {
            continue;
        }
        // Runs over the same saved list, so a child that the test has removed from the tree is
        // still searched.
        if (auto found = child->getFirstDescendantMatchingBlock(test)) {
            return found;
        }
    }
    return nullptr;
}

// Collects each child followed by everything below it, before the next child. The first entry can
// therefore differ from the result of getFirstDescendantMatching, which tests all direct children
// first. The last criterion is an item path here, not a node ID.
std::vector<std::shared_ptr<NodeBase>> NodeBase::getAllDescendantsMatching(const std::string& type,
                                                                           const std::string& baseResourceID,
                                                                           const std::string& wantedClusterID,
                                                                           const std::string& wantedName,
                                                                           const std::string& tag,
                                                                           const std::string& wantedItemPath) const {
    std::vector<std::shared_ptr<NodeBase>> result;
    for (const auto& child : children) {
        if (!child) {
            continue;
        }
        if (child->matchesCriteria(type, baseResourceID, wantedClusterID, wantedName, tag, wantedItemPath, true)) {
            result.push_back(child);
        }
        auto deeper = child->getAllDescendantsMatching(type, baseResourceID, wantedClusterID, wantedName, tag,
                                                       wantedItemPath);
        result.insert(result.end(), deeper.begin(), deeper.end());
    }
    return result;
}

bool NodeBase::amIOfType(const std::string& type) const { return type == NodeBaseConstants::TypeNodeBase; }

// Compares addresses on the way up from the parent, so a node is not its own descendant.
bool NodeBase::isDescendantOf(const NodeBase& other) const {
    for (auto ancestor = parent.lock(); ancestor; ancestor = ancestor->parent.lock()) {
        if (ancestor.get() == &other) {
            return true;
        }
    }
    return false;
}

bool NodeBase::isAncestorOf(const NodeBase& other) const { return other.isDescendantOf(*this); }

bool NodeBase::hasTag(std::string tag) const {
    // Only the wanted tag is stripped. The stored tags are compared as they are, so a tag kept
    // with a specifier would not be found.
    const std::string stripped = stripNodeSpecifier(std::move(tag));
    return std::find(tags.begin(), tags.end(), stripped) != tags.end();
}

// Goes by the tree and not by the controller member: a detached node keeps its controller but has
// no root above it, and so gives false.
bool NodeBase::isAttachedToController() {
    if (getType() == kTreeTypeRoot) {
        return true;
    }
    for (auto ancestor = parent.lock(); ancestor; ancestor = ancestor->parent.lock()) {
        if (ancestor->getType() == kTreeTypeRoot) {
            return true;
        }
    }
    return false;
}

// ---- text ----

std::string NodeBase::toString() const {
    // Roots and clones of default-built nodes carry no base resource: their ID is empty.
    const std::string baseResourceID = baseResourceSpecification ? baseResourceSpecification->getBaseResourceID() : "";
    // With an empty ID the text starts with a space.
    return baseResourceID + " " + name + ": " + getType();
}

void NodeBase::printTree() {
    // Logs one line per node, parents before their children, without showing the depth.
    runBlockOnTree([](NodeBase& node) { ZPLogMessage(node.toString()); });
}
