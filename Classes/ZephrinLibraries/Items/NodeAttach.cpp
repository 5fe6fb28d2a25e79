/*
 * Places an attachment on a mount, keeps it within the mount's ends and moves it to other mounts
 * on request. A location is a fraction of the mount's width, and updateRailMount is the step that
 * clamps it and turns it into a position. handleZPModification either slides the part along its
 * present mount or has moveToOtherMount build a replacement for the new one. The mounts it could
 * go to are worked out on demand and cached until clearValidMounts is called, so callers must
 * clear them when the tree changes.
 */
#include "Items/NodeAttach.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/ZPMessages.h"
#include "Items/ItemNodeValues.h"
#include "Items/NodeMount.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace node_attach_detail {

void reportBadAttachValue(const std::string& nodeName, const std::string& key)
{
    item_node_values::reportBadValue("NodeAttach", nodeName, key);
}

bool readAttachNumber(const NodeBase& node, const json& value, const std::string& key, float& out)
{
    return item_node_values::readNumber("NodeAttach", node, value, key, out);
}

void readAttachText(const NodeBase& node, const json& value, const std::string& key, std::string& out)
{
    if (value.is_string())
        out = value.get<std::string>();
    else
        reportBadAttachValue(node.getName(), key);
}

using item_node_values::baseResourceIDOf;

// Null, a node of another type and a failed cast give the same null, so callers can pass in a
// locked parent directly.
std::shared_ptr<NodeMount> asMount(const std::shared_ptr<NodeBase>& node)
{
    if (!node || !node->amIOfType("NodeMount"))
        return nullptr;
    return std::dynamic_pointer_cast<NodeMount>(node);
}

// Searches depth first and stops at the first match. The search covers the nodes given and those
// below them, so the owner of the list is not itself tested.
bool hasDescendantOfType(const std::vector<std::shared_ptr<NodeBase>>& below, const char* type)
{
    for (const auto& child : below) {
        if (child && (child->amIOfType(type) || hasDescendantOfType(child->getChildren(), type)))
            return true;
    }
    return false;
}

}  // namespace node_attach_detail

using namespace node_attach_detail;

NodeAttach::NodeAttach(const json& description, std::string nodeName, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                       std::string spriteMapID, std::string cluster)
    : NodeBase(description, std::move(nodeName), baseResource, std::move(spriteMapID), std::move(cluster))
{
}

json NodeAttach::getJSONValueForKey(const std::string& key) const
{
    if (key == "BaseWidth")
        return baseWidth;
    if (key == "ParentPPM")
        return parentPPM;
    if (key == "BaseOffset")
        return baseOffset;
    if (key == "LeftOverhang")
        return leftOverhang;
    if (key == "RightOverhang")
        return rightOverhang;
    if (key == "RailMountLocationPercentage")
        return railMountLocationPercentage;
    if (key == "AttachType")
        return attachType;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeAttach::setNodeValue(const json& value, const std::string& key)
{
    // A key recognised here counts as handled even if its value was of the wrong type; the member
    // then keeps its old value and the base class is not consulted.
    if (key == "BaseWidth")
        return readAttachNumber(*this, value, key, baseWidth), true;
    if (key == "BaseOffset")
        return readAttachNumber(*this, value, key, baseOffset), true;
    if (key == "LeftOverhang")
        return readAttachNumber(*this, value, key, leftOverhang), true;
    if (key == "RightOverhang")
        return readAttachNumber(*this, value, key, rightOverhang), true;
    if (key == "RailMountLocationPercentage")
        return readAttachNumber(*this, value, key, railMountLocationPercentage), true;
    if (key == "ParentPPM") {
        // Unlike the measurements above, this has to be a plain number: a unit expression is
        // reported and ignored.
        if (value.is_number())
            parentPPM = value.get<float>();
        else
            reportBadAttachValue(name, key);
        return true;
    }
    if (key == "AttachType")
        return readAttachText(*this, value, key, attachType), true;
    if (key == "DisplayName")
        return readAttachText(*this, value, key, displayName), true;
    if (key == "DisplayOrientation")
        return readAttachText(*this, value, key, displayOrientation), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeAttach::overrideDefaults()
{
    setColor(zcore::Vec4(0.0f, 0.0f, 1.0f, 0.5f));
    setSprite(ZPSpriteManager::BlankSpriteKey);
    setRenderEnabled(false);
}

void NodeAttach::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // The location read from the layout may lie beyond the mount's ends, so it is clamped before
    // the node is placed. A node whose parent is not a mount keeps its layout position.
    if (auto mount = asMount(parent.lock())) {
        validateRailMountLocationPercentage();
        updateRailMount(mount, railMountLocationPercentage);
    }
}

// The normal pass draws nothing for an attachment; renderAttach draws its marker when called.
void NodeAttach::render() {}

std::vector<std::shared_ptr<ZPModification>> NodeAttach::getZPModifications(bool force)
{
    // An attachment the user has not touched yields no modification unless the caller forces one.
    if (!force && !getUserModified())
        return {};
    auto move = std::make_shared<ZPModification>();
    move->modType = ZPItemModificationType::Move;
    move->nodeName = name;
    move->positionPercent = railMountLocationPercentage;
    move->baseResourceID = ownBaseResourceID();
    if (auto liveParent = parent.lock())
        move->mountNodeName = liveParent->getName();
    return {move};
}

std::shared_ptr<ZPModification> NodeAttach::getRemoveZPModification() const
{
    auto remove = std::make_shared<ZPModification>();
    remove->modType = ZPItemModificationType::Remove;
    remove->nodeName = name;
    remove->positionPercent = railMountLocationPercentage;
    remove->baseResourceID = ownBaseResourceID();
    if (auto liveParent = parent.lock())
        remove->mountNodeName = liveParent->getName();
    return remove;
}

bool NodeAttach::handleZPModification(ZPModification& modification)
{
    // Removal needs just a live controller. It is handled before the internal check below, so it
    // applies to parts from other resources as well.
    if (modification.modType == ZPItemModificationType::Remove) {
        auto live = controller.lock();
        if (!live)
            return false;
        live->removeNode(shared_from_this());
        return true;
    }
    if (modification.modType != ZPItemModificationType::Move) {
        ZPLogMessage("NodeAttach handleZPModification: Unsupported ZPModification ModType kItemModificationType_AlterState.");
        return false;
    }
    // A move addressed to an attachment that does not belong to the item's own resource changes
    // nothing, yet counts as handled.
    if (!isInternal())
        return true;
    setUserModified(true);
    auto live = controller.lock();
    if (!live)
        return false;
    auto root = live->getRootNode();
    auto liveParent = parent.lock();
    if (!root || !liveParent)
        return false;
    // The mount is sought by the resource of the present parent together with the requested mount
    // name, so a part moves among mounts of the same resource.
    auto target = root->getFirstDescendantMatching("", baseResourceIDOf(*liveParent), "",
                                                   modification.mountNodeName, "", "");
    if (!target)
        return false;
    // Staying on the same mount needs no new node: changing the fraction is enough.
    if (target == liveParent) {
        updateRailMount(asMount(target), modification.positionPercent);
        return true;
    }
    return moveToOtherMount(modification, asMount(target));
}

bool NodeAttach::moveToOtherMount(ZPModification& modification, const std::shared_ptr<NodeMount>& target)
{
    auto live = controller.lock();
    auto liveParent = parent.lock();
    // A null target gives no orientation name and so ends in the report below. Past that check
    // target is known to be set, which the dereference further down relies on.
    const std::string orientation =
        target ? NodeMount::getMountOrientationNameFromMountOrientation(target->getMountOrientation()) : std::string();
    if (orientation.empty()) {
        report("NodeAttach handleZPModification: Parent mount " + (liveParent ? baseResourceIDOf(*liveParent) : "") +
               "+" + modification.mountNodeName + " has no valid orientation.");
        return false;
    }
    auto package = live->loadOrGetResourcePackageInCacheForBaseResourceID(ownBaseResourceID());
    if (!package)
        return false;
    // The cluster is created for a particular orientation, which is why a change of mount builds a
    // new node under the same name and does not just reparent this one.
    auto replacement = std::dynamic_pointer_cast<NodeAttach>(package->createAttachmentClusterWithName(name, orientation));
    if (!replacement)
        return false;
    // Everything the replacement needs exists: only now does this node leave its mount, so a
    // failed move never loses the part.
    setParent(std::weak_ptr<NodeBase>());
    // Attachments nested in the fresh cluster are detached first, so the move brings in the part
    // alone and not a second set of whatever the cluster carries by default.
    for (const auto& nested : replacement->getAllDescendantsMatching("NodeAttach", "", "", "", "", ""))
        nested->setParent(std::weak_ptr<NodeBase>());
    live->addNodeAndInitializeTree(replacement, *target);
    replacement->setUserModified(true);
    // Placement comes after the node has joined the tree, since updateRailMount sets a position
    // only when the parent is a mount.
    replacement->updateRailMount(target, modification.positionPercent);
    return true;
}

bool NodeAttach::isInternalAttachment() const { return isInternal(); }

std::unordered_set<std::shared_ptr<NodeMount>> NodeAttach::getValidMounts()
{
    // An empty set doubles as the mark for "not worked out yet", so a part with no valid mounts
    // repeats the search at each call. The cached set holds strong references and keeps its mounts
    // alive until it is cleared.
    if (validMounts.empty())
        determineValidMounts();
    return validMounts;
}

void NodeAttach::determineValidMounts()
{
    validMounts.clear();
    // The present mount goes in without being tested, so it remains a choice even when a check
    // below would refuse it or the method returns early.
    if (auto mount = asMount(parent.lock()))
        validMounts.insert(mount);
    // An attachment that carries others can only stay where it is.
    if (hasAttachmentDescendant())
        return;
    auto live = controller.lock();
    if (!live)
        return;
    auto root = live->getRootNode();
    if (!root)
        return;
    const auto candidates = root->getAllDescendantsMatching("NodeMount", "", "", "", "", "");
    const auto below = getAllDescendantsMatching("NodeMount", "", "", "", "", "");
    auto package = live->loadOrGetResourcePackageInCacheForBaseResourceID(ownBaseResourceID());
    if (!package)
        return;
    const std::vector<std::string> orientations = package->getSupportedOrientationsForAttachmentNamed(name);
    const bool internal = isInternal();
    for (const auto& candidate : candidates) {
        auto mount = asMount(candidate);
        if (!mount)
            continue;
        if (internal && !mount->isInternal())
            continue;
        // A mount that hangs below this attachment is refused, because moving there would make the
        // part its own ancestor.
        if (std::find(below.begin(), below.end(), candidate) != below.end())
            continue;
        if (mount->getMountType() != getMountType())
            continue;
        const std::string orientation = NodeMount::getMountOrientationNameFromMountOrientation(mount->getMountOrientation());
        if (std::find(orientations.begin(), orientations.end(), orientation) == orientations.end())
            continue;
        if (!mount->supportsAttachmentType(attachType))
            continue;
        // The width matters for rails alone: a base 40 wide is refused by a rail of 30 and
        // accepted by one of exactly 40.
        if (baseWidth > 1.0f && mount->getWidth() < baseWidth)
            continue;
        validMounts.insert(mount);
    }
}

void NodeAttach::clearValidMounts() { validMounts.clear(); }

std::shared_ptr<NodeMount> NodeAttach::getValidMountClosestToPoint(zcore::Vec2 point)
{
    if (validMounts.empty())
        determineValidMounts();
    std::shared_ptr<NodeMount> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& mount : validMounts) {
        const double distance = distanceToPoint(point, mount->getLeftEndpoint(), mount->getRightEndpoint());
        // The comparison is strict, so of two equally near mounts the first one met wins, and the
        // set's order is unspecified. With no valid mounts the result is null.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = mount;
        }
    }
    return best;
}

double NodeAttach::distanceToPoint(zcore::Vec2 p, zcore::Vec2 a, zcore::Vec2 b)
{
    const zcore::Vec2 d = b - a;
    // Projects the point onto the line through both ends, with t = 0 at a and 1 at b. For a = (0,
    // 0), b = (10, 0) and p = (13, 4), t is 1.3, so b is nearest and the distance is 5; p = (5, 4)
    // gives 0.5 and 4.
    const float t = zcore::Vec2::dot(p - a, d) / zcore::Vec2::dot(d, d);
    zcore::Vec2 nearest;
    // For a mount of no length t is 0 / 0, which is not a number and fails both range tests, so
    // equal ends are checked for explicitly.
    if (t < 0.0f || (a.x == b.x && a.y == b.y))
        nearest = a;
    else if (t > 1.0f)
        nearest = b;
    else
        nearest = zcore::Vec2(a.x + t * d.x, a.y + t * d.y);
    return static_cast<double>(p.distance(nearest));
}

int32_t NodeAttach::getMountType() const
{
    // The base width doubles as the type: above 1 means a rail, exactly 1 a point and anything
    // less no mount type.
    if (baseWidth > 1.0f)
        return NodeMount::MountTypeRail;
    if (baseWidth == 1.0f)
        return NodeMount::MountTypePoint;
    return NodeMount::MountTypeNone;
}

float NodeAttach::calculateMinLegalRailPercentForMountWidth(float mountWidth) const
{
    if (mountWidth == 0.0f)
        return 0.0f;
    // The lowest location at which the base's left end still lies on the mount. With base width
    // 40, base offset 10 and mount width 100 it is 30 / 200 = 0.15, and the matching upper limit
    // is 1 - 50 / 200 = 0.75. Overhangs are left out, so they may reach past the ends.
    return (baseWidth - baseOffset) / (2.0f * mountWidth);
}

float NodeAttach::calculateMaxLegalRailPercentForMountWidth(float mountWidth) const
{
    if (mountWidth == 0.0f)
        return 0.0f;
    return 1.0f - (baseWidth + baseOffset) / (2.0f * mountWidth);
}

// With limits of 0.15 and 0.75, a location of 0.05 becomes 0.15 and 0.9 becomes 0.75. A mount of
// zero width has both limits at 0, so the result is 0.
float NodeAttach::clampedRailPercent(float percent, float mountWidth) const
{
    const float lower = calculateMinLegalRailPercentForMountWidth(mountWidth);
    const float upper = calculateMaxLegalRailPercentForMountWidth(mountWidth);
    if (percent < lower)
        return lower;
    if (percent > upper)
        return upper;
    return percent;
}

void NodeAttach::validateRailMountLocationPercentage()
{
    if (auto mount = asMount(parent.lock()))
        railMountLocationPercentage = clampedRailPercent(railMountLocationPercentage, mount->getWidth());
}

void NodeAttach::updateRailMount(const std::shared_ptr<NodeMount>& mount, float percent)
{
    // Stored before the null check, so without a mount the requested value is kept as it came,
    // unclamped.
    railMountLocationPercentage = percent;
    if (!mount)
        return;
    railMountLocationPercentage = clampedRailPercent(railMountLocationPercentage, mount->getWidth());
    auto liveParent = parent.lock();
    if (!liveParent || !liveParent->amIOfType("NodeMount"))
        return;
    const float x = mount->getMountLocationOffsetWithRailMountLocationPercentage(railMountLocationPercentage);
    transformation.position.x = x;
    // The rest position is copied after x has been set, and the float position is derived from it:
    // 25 units up and 25 towards the nearer end. A location of 0.3 shifts left, while exactly 0.5
    // shifts right.
    restPosition = transformation.position;
    const float side = railMountLocationPercentage < 0.5f ? -1.0f : 1.0f;
    floatPosition = zcore::Vec3(x + side * 25.0f, restPosition.y + 25.0f, restPosition.z);
    if (auto live = controller.lock())
        live->invalidateOrderAndPosition();
}

void NodeAttach::updateItemPath(const std::string& path)
{
    runBlockOnTree([&path](NodeBase& node) { node.setItemPath(path); });
}

// The item path is part of the name, so a name obtained before updateItemPath no longer matches
// afterwards.
std::string NodeAttach::getUniqueName() const { return ownBaseResourceID() + "_" + name + "_" + getItemPath(); }

bool NodeAttach::isInternal() const
{
    // A part is internal when it comes from the same base resource as the item at the top of the
    // tree. Without a controller or top item it counts as external.
    const std::shared_ptr<NodeBase> top = item_node_values::topItemNode(controller);
    return top && baseResourceIDOf(*top) == ownBaseResourceID();
}

bool NodeAttach::hasMountDescendant() const
{
    return hasDescendantOfType(children, "NodeMount");
}

bool NodeAttach::hasAttachmentDescendant() const
{
    return hasDescendantOfType(children, "NodeAttach");
}

void NodeAttach::renderAttach()
{
    ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f,
                                                      transformation.worldMatrix, zcore::Vec4(0.75f, 0.3f, 0.75f, 1.0f),
                                                      nullptr, zcore::Rect::ZERO);
}

std::string NodeAttach::ownBaseResourceID() const { return baseResourceIDOf(*this); }
