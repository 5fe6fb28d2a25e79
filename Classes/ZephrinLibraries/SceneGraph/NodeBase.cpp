#include "SceneGraph/NodeBase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/ZPNodeController.h"

std::atomic<int> NodeBase::NodesCreated{0};

namespace {

const std::string kDefaultPackageSuffix = "+Default";
const std::string kDescriptionTypeKey = "Type";
const std::string kUntexturedSprite = "1x1";
// Pixel density of the untextured square of every "+Default" package.
constexpr float kUntexturedSpritePPM = 0.096f;

NodeBase::SpriteSizeLookup& spriteSizeLookup()
{
    static NodeBase::SpriteSizeLookup lookup;
    return lookup;
}

// What a node reads of a resource package for its sprite map: the package's density, its
// loaded sheet and the resolution that sheet was loaded at. Nothing without a package.
struct SpriteMapPackage {
    float pixelsPerMillimeter = 0.0f;
    std::string spriteResourceID;
    int resolutionLoaded = 1;
};

std::optional<SpriteMapPackage> readSpriteMapPackage(const std::shared_ptr<ZPResourcePackage>& package)
{
    if (!package)
        return std::nullopt;
    SpriteMapPackage read;
    if (const std::shared_ptr<ZPBaseResourceInfo> info = package->getBaseResourceSpecification())
        read.pixelsPerMillimeter = info->getPixelsPerMillimeter();
    read.spriteResourceID = package->getLoadedSpriteResourceID();
    read.resolutionLoaded = package->getResolutionLoaded();
    return read;
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The untextured square names its package ("<type>+Default") as the sprite map of its subtree; no
// sheet is ever loaded under a package's name, so no other sprite is looked up there.
bool spriteMapNamesAPackage(const std::string& mapID)
{
    return mapID.ends_with(kDefaultPackageSuffix);
}

std::string packageTypeOf(const std::shared_ptr<ZPBaseResourceInfo>& info)
{
    return info ? info->getPackageType() : std::string();
}

} // namespace

// ---- counters and seams ----

int NodeBase::countNodeCreated()
{
    return NodesCreated.fetch_add(1, std::memory_order_relaxed) + 1;
}

void NodeBase::setSpriteSizeLookup(SpriteSizeLookup lookup)
{
    spriteSizeLookup() = std::move(lookup);
}

zcore::Size NodeBase::lookUpSpriteSize(const std::string& spriteName, const std::string& mapID)
{
    const SpriteSizeLookup& lookup = spriteSizeLookup();
    return lookup ? lookup(spriteName, mapID) : zcore::Size::ZERO;
}

void NodeBase::report(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

// ---- construction ----

NodeBase::NodeBase(nlohmann::json description, std::string name,
                   const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                   std::string clusterID)
    : nodeData(description.is_null() ? nullptr : std::make_shared<const nlohmann::json>(std::move(description)))
{
    initializeFromDescription(std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID));
}

NodeBase::NodeBase(std::shared_ptr<const nlohmann::json> description, std::string name,
                   const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                   std::string clusterID)
    : nodeData(std::move(description))
{
    initializeFromDescription(std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID));
}

void NodeBase::initializeFromDescription(std::string nodeName, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                         std::string mapID, std::string cluster)
{
    // "<Type>_<n>" written once, without the text of the type copied or a temporary per part.
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, countNodeCreated());
    const std::string* type = nullptr;
    const nlohmann::json& description = getNodeData();
    if (description.is_object()) {
        const auto found = description.find(kDescriptionTypeKey);
        if (found != description.end()) {
            if (found->is_string())
                type = &found->get_ref<const std::string&>();
            else
                report("NodeBase NodeBase: \"Type\" is not text in the description of node named " + nodeName + ".");
        }
    }
    const std::size_t digits = static_cast<std::size_t>(written.ptr - number);
    nodeID.reserve((type ? type->size() : 0) + 1 + digits);
    if (type)
        nodeID.append(*type);
    nodeID.push_back('_');
    nodeID.append(number, digits);

    // An identity without an ID is the invalid one: no "type+name" text built to find that out.
    if (baseResource && baseResource->isValid())
        baseResourceSpecification = baseResource;
    else
        baseResourceSpecification = std::make_shared<ZPBaseResourceInfo>(
            ZPProductManager::sharedManager()->menuPackageType + kDefaultPackageSuffix);

    NodeBase::setName(std::move(nodeName));
    setSpriteMapResourceID(std::move(mapID));
    clusterID = std::move(cluster);
}

const nlohmann::json& NodeBase::nullNodeData()
{
    static const nlohmann::json none;
    return none;
}

void NodeBase::setNodeDataValue(const std::string& key, nlohmann::json value)
{
    auto own = std::make_shared<nlohmann::json>(nodeData && nodeData->is_object() ? *nodeData : nlohmann::json::object());
    (*own)[key] = std::move(value);
    nodeData = std::move(own);
}

void NodeBase::setNodeValuesFromDescription(const std::string_view* keys, std::size_t count)
{
    // Held for the loop: a value set may give this node a description of its own.
    const std::shared_ptr<const nlohmann::json> description = nodeData;
    if (!description || !description->is_object())
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = description->find(keys[i]);
        if (found != description->end())
            setNodeValue(*found, std::string(keys[i]));
    }
}

NodeBase::NodeBase() = default;

NodeBase::NodeBase(const NodeBase& other) = default;

// ---- slots of this class ----

bool NodeBase::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    (void)activity;
    (void)node;
    (void)data;
    report("NodeBase handleNodeActivity: Unrecognized touch activity ID sent to node named " + name + ".");
    return false;
}

std::vector<std::string> NodeBase::getPriorityKeys() const
{
    // Room for the keys a derived class appends, so that its list is not moved to grow.
    constexpr std::size_t kRoomForDerivedKeys = 6;
    std::vector<std::string> keys;
    keys.reserve(2 + kRoomForDerivedKeys);
    keys.push_back(NodeBaseConstants::PropertySpriteMapBaseResourceID);
    keys.push_back(NodeBaseConstants::PropertySprite);
    return keys;
}

void NodeBase::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    overrideDefaults();
    setParent(parentNode);

    // A "Sprite" that is not text is reported when the description's keys are applied.
    std::string spriteName;
    const bool isObject = description.is_object();
    if (isObject) {
        const auto found = description.find(NodeBaseConstants::PropertySprite);
        if (found != description.end() && found->is_string()) {
            sprite = found->get<std::string>();
            resetCachedSpriteSize();
            spriteName = sprite;
        }
    }

    spriteResourcePPM = baseResourceSpecification ? baseResourceSpecification->getPixelsPerMillimeter() : 0.0f;

    if (spriteName.empty() && isObject) {
        const auto nine = description.find("NineSprites");
        if (nine != description.end() && nine->is_array() && !nine->empty() && nine->front().is_string())
            spriteName = nine->front().get<std::string>();
    }

    if (const std::shared_ptr<ZPNodeController> live = controller.lock()) {
        live->addNodeIDToNode(*this, nodeID);
        live->addNameToNode(*this, name);
        if (const std::shared_ptr<ZPScreen> liveScreen = live->getScreen().lock())
            screen = liveScreen;
        chooseSpriteMap(description, spriteName, live);
    }

    if (scaleForPPM) {
        bool wanted = true;
        if (isObject) {
            const auto found = description.find("ScaleForPPM");
            if (found != description.end()) {
                if (found->is_boolean())
                    wanted = found->get<bool>();
                else
                    report("NodeBase setupWithParent: \"ScaleForPPM\" is not a boolean for node named " + name + ".");
            }
        }
        if (wanted)
            transformation.ppmScale = ppmScaleForResource();
        else
            scaleForPPM = false;
    }

    const bool emptyContainer = (description.is_object() || description.is_array()) && description.empty();
    if (!description.is_null() && !emptyContainer) {
        if (isObject)
            assignData(description);
        else
            report("NodeBase setupWithParent: The description of node named " + name + " is not an object.");
    }

    if (!sprite.empty() && !animationSprites.empty())
        animateNode();
    adjustMapToScaleOnTree();
    updatePosition();
}

void NodeBase::chooseSpriteMap(const nlohmann::json& description, const std::string& spriteName,
                               const std::shared_ptr<ZPNodeController>& live)
{
    const auto applyPackage = [this](const SpriteMapPackage& package) {
        spriteResourcePPM = package.pixelsPerMillimeter;
        spriteMapResourceID = package.spriteResourceID;
        resetCachedSpriteSize();
    };

    const auto mapKey = description.is_object() ? description.find(NodeBaseConstants::PropertySpriteMapBaseResourceID)
                                                : description.end();
    if (description.is_object() && mapKey != description.end()) {
        if (!mapKey->is_string()) {
            report("NodeBase setupWithParent: Failed to load package for SpriteMapBaseResourceID" + mapKey->dump() + ".");
            return;
        }
        const std::string& resourceID = mapKey->get_ref<const std::string&>();
        if (const auto package = readSpriteMapPackage(live->loadOrGetResourcePackageInCacheForBaseResourceID(resourceID)))
            applyPackage(*package);
        else
            report("NodeBase setupWithParent: Failed to load package for SpriteMapBaseResourceID" + resourceID + ".");
        return;
    }
    if (spriteName.empty())
        return;

    // The node's own "+Default" package: named only when the node turns to it.
    const auto defaultPackage = [this] { return packageTypeOf(baseResourceSpecification) + kDefaultPackageSuffix; };
    if (spriteName == kUntexturedSprite) {
        spriteMapResourceID = defaultPackage();
        resetCachedSpriteSize();
        spriteResourcePPM = kUntexturedSpritePPM;
        return;
    }
    // Below an untextured square, or with no map inherited, nothing can be found in the inherited
    // map: straight to the package.
    if (!spriteMapResourceID.empty() && !spriteMapNamesAPackage(spriteMapResourceID)) {
        const zcore::Size found = lookUpSpriteSize(spriteName, spriteMapResourceID);
        if (found.width != 0.0f || found.height != 0.0f)
            return;
    }
    // Not in the inherited map: the node's own "+Default" package; silently kept when missing.
    if (const auto package = readSpriteMapPackage(live->loadOrGetResourcePackageInCacheForBaseResourceID(defaultPackage())))
        applyPackage(*package);
}

float NodeBase::ppmScaleForResource() const
{
    // A package without a pixel density would make every matrix infinite; draw unscaled.
    if (!(spriteResourcePPM > 0.0f) || !std::isfinite(spriteResourcePPM))
        return 1.0f;
    const float scaleFactor = 1.0f / spriteResourcePPM;
    return std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
}

void NodeBase::overrideDefaults() {}

void NodeBase::reassignTransformationData()
{
    transformation = ZPTransformation();
    if (scaleForPPM)
        transformation.ppmScale = ppmScaleForResource();
    if (const nlohmann::json& description = getNodeData(); description.is_object()) {
        const auto found = description.find(NodeBaseConstants::PropertyTransformation);
        if (found != description.end())
            setNodeValueReporting(*found, NodeBaseConstants::PropertyTransformation);
    }
    adjustMapToScale();
    updatePosition();
}

void NodeBase::onClusterLoaded()
{
    if (const std::shared_ptr<NodeBase> liveParent = parent.lock()) {
        liveParent->onChildLoaded(*this);
        liveParent->onDescendantLoaded(*this);
    }
    if (anchorPointChild.expired() && renderAnchorEnabled)
        createAnchorPointChild();
}

void NodeBase::onChildLoaded(NodeBase& child)
{
    child.updatePosition();
}

namespace node_base_load_detail {
// A load being handed up the ancestors on this thread: the node, already placed, and the
// ancestor it is handed to next. Good for that one call only.
struct LoadOnItsWayUp {
    const NodeBase* node = nullptr;
    const NodeBase* nextAncestor = nullptr;
};
thread_local LoadOnItsWayUp loadOnItsWayUp;
} // namespace node_base_load_detail

void NodeBase::onDescendantLoaded(NodeBase& node)
{
    // Nothing moves the node between one ancestor's call and the next (overrides add their work
    // after this returns), so the nearest ancestor places it and the farther ones would only
    // compute the same matrix again. The mark is taken at once: whatever this call starts (an
    // override's work, another load) sees no walk in progress and places its node itself.
    node_base_load_detail::LoadOnItsWayUp& onItsWayUp = node_base_load_detail::loadOnItsWayUp;
    const bool placed = onItsWayUp.node == &node && onItsWayUp.nextAncestor == this;
    onItsWayUp = {};
    if (!placed)
        node.updatePosition();
    const std::shared_ptr<NodeBase> liveParent = parent.lock();
    if (!liveParent)
        return;
    struct Handed {
        node_base_load_detail::LoadOnItsWayUp& mark;
        ~Handed() { mark = {}; }
    } handed{onItsWayUp};
    onItsWayUp = {&node, liveParent.get()};
    liveParent->onDescendantLoaded(node);
}

void NodeBase::shutdown()
{
    if (isShuttingDown)
        return;
    isShuttingDown = true;

    if (const std::shared_ptr<ZPNodeController> live = controller.lock()) {
        live->removeNodeIDFromNode(*this, nodeID);
        live->removeNameFromNode(*this, name);
    }
    const std::vector<std::string> tagsCopy = tags;
    for (const std::string& tag : tagsCopy)
        removeTag(tag);

    // Told over a snapshot, as a child may change the list; most nodes have a few children,
    // and a tree closing would otherwise allocate one list per node.
    constexpr std::size_t kSnapshotOnStack = 8;
    if (children.size() <= kSnapshotOnStack) {
        std::array<std::shared_ptr<NodeBase>, kSnapshotOnStack> snapshot;
        const std::size_t count = children.size();
        std::copy(children.begin(), children.end(), snapshot.begin());
        for (std::size_t i = 0; i < count; ++i)
            if (snapshot[i])
                snapshot[i]->onParentShutdown();
    } else {
        const std::vector<std::shared_ptr<NodeBase>> childrenCopy = children;
        for (const std::shared_ptr<NodeBase>& child : childrenCopy)
            if (child)
                child->onParentShutdown();
    }

    if (const std::shared_ptr<NodeBase> liveParent = parent.lock()) {
        liveParent->onChildShutdown(*this);
        liveParent->onDescendantShutdown(*this);
    }
}

void NodeBase::onParentShutdown() {}

void NodeBase::onChildShutdown(NodeBase& child)
{
    (void)child;
}

void NodeBase::onDescendantShutdown(NodeBase& node)
{
    if (const std::shared_ptr<NodeBase> liveParent = parent.lock())
        liveParent->onDescendantShutdown(node);
}

void NodeBase::updatePosition()
{
    updateTransformationMatrix();
}

void NodeBase::renderProxy(float alpha, std::shared_ptr<NodeRenderProxy> proxy)
{
    (void)alpha;
    (void)proxy;
}

bool NodeBase::verifyTouchBegin(const TouchInformation& touch) const
{
    (void)touch;
    return true;
}

bool NodeBase::verifyTouchMove(const TouchInformation& touch) const
{
    (void)touch;
    return true;
}

bool NodeBase::verifyTouchEnd(const TouchInformation& touch) const
{
    (void)touch;
    return true;
}

bool NodeBase::handleZPModification(ZPModification& modification)
{
    (void)modification;
    return false;
}

// ---- description ----

void NodeBase::setBaseResourceSpecification(std::shared_ptr<ZPBaseResourceInfo> info)
{
    baseResourceSpecification = std::move(info);
}

void NodeBase::setSpriteMapResourceID(std::string mapID)
{
    spriteMapResourceID = std::move(mapID);
    resetCachedSpriteSize();
}

void NodeBase::setClusterID(std::string value)
{
    clusterID = std::move(value);
}

void NodeBase::assignData(const nlohmann::json& description)
{
    // The same order as splitting the description in two and applying each half, without
    // copying every value of every node that a layout loads.
    if (!description.is_object()) {
        iterativeSetNodeDataFrom(description);
        return;
    }
    // Each key is looked up in the priority list once; the first 64 standard keys are marked.
    const std::vector<std::string> priorityKeys = getPriorityKeys();
    const nlohmann::json::object_t& object = description.get_ref<const nlohmann::json::object_t&>();
    constexpr std::size_t kMarked = 64;
    std::uint64_t standardKeys = 0;
    std::size_t index = 0;
    for (const auto& [key, value] : object) {
        if (contains(priorityKeys, key))
            setNodeValueReporting(value, key);
        else if (index < kMarked)
            standardKeys |= std::uint64_t{1} << index;
        ++index;
    }
    index = 0;
    for (const auto& [key, value] : object) {
        const bool standard = index < kMarked ? ((standardKeys >> index) & 1) != 0 : !contains(priorityKeys, key);
        if (standard)
            setNodeValueReporting(value, key);
        ++index;
    }
}

void NodeBase::separatePriorityAndStandardData(const nlohmann::json& description, nlohmann::json& priority,
                                               nlohmann::json& standard) const
{
    if (!description.is_object())
        return;
    const std::vector<std::string> priorityKeys = getPriorityKeys();
    for (const auto& [key, value] : description.items())
        (contains(priorityKeys, key) ? priority : standard)[key] = value;
}

namespace nodebase_description_detail {

// "Transformation" applies a description inside a description. Package data is read at most
// 128 levels deep, but JSON handed straight to a node is not, and each level costs stack.
constexpr int kMaxDescriptionDepth = 128;
thread_local int descriptionDepth = 0;

struct DescriptionLevel {
    DescriptionLevel() { ++descriptionDepth; }
    ~DescriptionLevel() { --descriptionDepth; }
    DescriptionLevel(const DescriptionLevel&) = delete;
    DescriptionLevel& operator=(const DescriptionLevel&) = delete;
};

}  // namespace nodebase_description_detail

void NodeBase::iterativeSetNodeDataFrom(const nlohmann::json& object)
{
    using nodebase_description_detail::kMaxDescriptionDepth;
    if (object.is_null())
        return;
    if (!object.is_object()) {
        report("NodeBase iterativeSetNodeDataFrom: Node data is not an object for node named " + name + ".");
        return;
    }
    if (nodebase_description_detail::descriptionDepth >= kMaxDescriptionDepth) {
        report("NodeBase iterativeSetNodeDataFrom: Node data nested deeper than " +
               std::to_string(kMaxDescriptionDepth) + " levels for node named " + name + ". The rest is ignored.");
        return;
    }
    const nodebase_description_detail::DescriptionLevel level;
    for (const auto& [key, value] : object.items())
        setNodeValueReporting(value, key);
}

void NodeBase::setNodeValueReporting(const nlohmann::json& value, const std::string& key)
{
    // Descriptions come from downloaded packages: a value of the wrong type must not stop
    // the node or the keys after it.
    try {
        if (!setNodeValue(value, key))
            report("NodeBase iterativeSetNodeDataFrom: Failed to set node data for property key " + key + ".");
    } catch (const std::exception& e) {
        report("NodeBase iterativeSetNodeDataFrom: Wrong value for property key " + key + ": " + e.what());
    }
}

void NodeBase::animateNode()
{
    if (animationType < AnimationSingular || animationType > AnimationRandom) {
        report("NodeBase animateNode: Illegal animation type for node named " + name + ".");
        return;
    }
    switch (animationType) {
    case AnimationSingular: animateAnimationSingular(); break;
    case AnimationLoop: animateAnimationLoop(); break;
    case AnimationMirror: animateAnimationMirror(); break;
    case AnimationRandom: animateAnimationRandom(); break;
    }
}

void NodeBase::adjustMapToScale()
{
    if (sprite.empty() || spriteMapResourceID.empty() || sprite == kUntexturedSprite)
        return;
    const float scaleToMatch = tile ? std::max(transformation.scale.x, transformation.scale.y)
                                    : std::min(transformation.scale.x, transformation.scale.y);
    if (scaleToMatch == 1.0f)
        return;
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    const ZPBaseResourceInfo info(spriteMapResourceID);
    if (!info.doesExist())
        return;
    const auto package =
        readSpriteMapPackage(live->loadOrGetResourcePackageInCacheForBaseResourceID(info.getBaseResourceID(), scaleToMatch));
    if (!package)
        return;
    spriteMapResourceID = ZPFileManager::addOrChangeResolutionForResourceID(spriteMapResourceID, package->resolutionLoaded);
    resetCachedSpriteSize();
}

void NodeBase::adjustMapToScaleOnTree()
{
    // A node being set up has mostly no children yet: the walk would visit it alone.
    if (children.empty() || weak_from_this().expired()) {
        adjustMapToScale();
        return;
    }
    runBlockOnTree([](NodeBase& node) { node.adjustMapToScale(); });
}

void NodeBase::createAnchorPointChild()
{
    // Built the way the node factory loads a node: constructed from its description with
    // this node's package, set up under this node, then told its cluster loaded.
    const nlohmann::json description = {{"Color", {1.0, 1.0, 0.0, 1.0}}};
    std::weak_ptr<NodeBase> self = weak_from_this();
    if (self.expired())
        return;
    auto point = std::make_shared<NodePoint>(description, name + "_AnchorPoint", baseResourceSpecification,
                                             spriteMapResourceID, clusterID);
    point->setupWithParent(description, self);
    point->onClusterLoaded();
    anchorPointChild = point;
    point->getTransformation().position = transformation.anchor;
}

// ---- tags ----

std::string NodeBase::stripNodeSpecifier(std::string text)
{
    static const char* const kTwoCharacterMarkers[] = {".@", ".#", "^@", "^#", "!@", "!#"};
    if (text.size() >= 2)
        for (const char* marker : kTwoCharacterMarkers)
            if (text.compare(0, 2, marker) == 0)
                return text.substr(2);
    if (!text.empty() && (text[0] == '#' || text[0] == '@' || text[0] == '.'))
        return text.substr(1);
    return text;
}

void NodeBase::addTag(std::string tag)
{
    const std::string stripped = stripNodeSpecifier(std::move(tag));
    if (contains(tags, stripped))
        return;
    tags.push_back(stripped);
    if (const std::shared_ptr<ZPNodeController> live = controller.lock())
        live->addTagToNode(*this, stripped);
}

void NodeBase::removeTag(std::string tag)
{
    const std::string stripped = stripNodeSpecifier(std::move(tag));
    const auto found = std::find(tags.begin(), tags.end(), stripped);
    if (found == tags.end())
        return;
    tags.erase(found);
    if (const std::shared_ptr<ZPNodeController> live = controller.lock())
        live->removeTagFromNode(*this, stripped);
}

// ---- geometry ----

zcore::Rect NodeBase::generateBoundingRectForSize(const zcore::Size& size, const ZPTransformation& transform)
{
    float minX = 10000000.0f, minY = 10000000.0f;
    float maxX = -10000000.0f, maxY = -10000000.0f;
    const float halfW = size.width * 0.5f, halfH = size.height * 0.5f;
    const float corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
    const float* m = transform.worldMatrix.m;
    for (const auto& c : corners) {
        const float x = m[0] * c[0] + m[4] * c[1] + m[12];
        const float y = m[1] * c[0] + m[5] * c[1] + m[13];
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return zcore::Rect(minX, minY, maxX - minX, maxY - minY);
}

void NodeBase::resetCachedSpriteSize()
{
    const bool nothingToFind = sprite.empty() || spriteMapResourceID.empty() ||
                               (sprite != kUntexturedSprite && spriteMapNamesAPackage(spriteMapResourceID));
    cachedSpriteSize = nothingToFind ? zcore::Size::ZERO : lookUpSpriteSize(sprite, spriteMapResourceID);
}

// ---- transformation ----

void NodeBase::updateTransformationMatrix()
{
    // One thread uses a tree, so a parent alive here stays alive for the computation.
    if (!parent.expired())
        transformation.calculateMatrixWithParentTransformation(parentNode->transformation);
}

void NodeBase::updatePositionForSubTree()
{
    runBlockOnTree([](NodeBase& node) { node.updatePosition(); });
}
