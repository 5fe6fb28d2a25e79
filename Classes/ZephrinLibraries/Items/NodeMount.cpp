/*
 * Implements the mount that attachments sit on: it takes its settings from node values, keeps its
 * type and drawn height in step with its width, and draws itself as a plain coloured bar when
 * rendering is on. Values come in through setNodeValue, and setupWithParent then derives the type
 * from the width once more. Whenever a child is attached or detached, the external attachments get
 * new item paths and the collision segments are rebuilt, so both follow the current children.
 * Marking the mount inoperable raises its layer and makes it visible, and clearing the mark undoes
 * both.
 */
#include "Items/NodeMount.h"

#include <algorithm>
#include <array>

#include "Foundation/Core/Mat4.h"
#include "Items/ItemNodeValues.h"
#include "Items/NodeAttach.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace node_mount_detail {

// The position in this table is the orientation's numeric value, so the order must match
// MountOrientations. The bounds check in getMountOrientationNameFromMountOrientation has to change
// along with its length.
const std::array<const char*, 7> kOrientationNames = {"", "Up", "Down", "Left", "Right", "Front", "Back"};

void reportBadMountValue(const std::string& nodeName, const std::string& key)
{
    item_node_values::reportBadValue("NodeMount", nodeName, key);
}

bool readMountNumber(const NodeBase& node, const json& value, const std::string& key, float& out)
{
    return item_node_values::readNumber("NodeMount", node, value, key, out);
}

// Builds the new list aside and swaps it in at the end. A value that is not an array is reported
// and leaves the old list standing, while a bad entry is reported and dropped alone: ["Rail_Left",
// 3] yields one type. An empty array empties the list.
void readMountTypeList(const NodeBase& node, const json& value, const std::string& key, std::vector<std::string>& out)
{
    if (!value.is_array()) {
        reportBadMountValue(node.getName(), key);
        return;
    }
    std::vector<std::string> list;
    for (const json& entry : value) {
        if (entry.is_string())
            list.push_back(entry.get<std::string>());
        else
            reportBadMountValue(node.getName(), key);
    }
    out = std::move(list);
}

// Cuts each type after its last underscore, which stays in the result, and lists each resulting
// stem once. "Rail_Left" and "Rail_Right" together give a single "Rail_", and "Top_Rail_Left"
// gives "Top_Rail_". A type without an underscore is passed on whole.
std::vector<std::string> typesWithoutOrientation(const std::vector<std::string>& types)
{
    std::vector<std::string> result;
    for (const std::string& type : types) {
        const std::size_t cut = type.rfind('_');
        if (cut == std::string::npos) {
            result.push_back(type);
            continue;
        }
        std::string stem = type.substr(0, cut + 1);
        if (std::find(result.begin(), result.end(), stem) == result.end())
            result.push_back(std::move(stem));
    }
    return result;
}

}  // namespace node_mount_detail

using namespace node_mount_detail;

NodeMount::NodeMount(const json& description, std::string nodeName, const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                     std::string spriteMapID, std::string cluster)
    : NodeBase(description, std::move(nodeName), baseResource, std::move(spriteMapID), std::move(cluster))
{
}

// A "MountTap" is reported as handled without reaching the base class; every other activity goes
// there.
bool NodeMount::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (activity == "MountTap")
        return true;
    return NodeBase::handleNodeActivity(std::move(activity), std::move(node), data);
}

// False only when an attachment is required and none is present. The inoperable flag is not
// consulted here.
bool NodeMount::isOperational() const
{
    return !(attachmentRequiredToOperate && !hasAttachmentChild());
}

json NodeMount::getJSONValueForKey(const std::string& key) const
{
    if (key == "Width")
        return width;
    if (key == "LeftOverhang")
        return leftOverhang;
    if (key == "RightOverhang")
        return rightOverhang;
    if (key == "MountType")
        return mountType;
    if (key == "Inoperable")
        return inoperable;
    if (key == "AttachmentRequiredToOperate")
        return attachmentRequiredToOperate;
    // Read back under "MountOrientation", whereas setNodeValue takes it under "Orientation". With
    // no orientation set the result is an empty string.
    if (key == "MountOrientation")
        return getMountOrientationNameFromMountOrientation(mountOrientation);
    if (key == "RealType")
        return realTypes;
    if (key == "OtherType")
        return otherTypes;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeMount::setNodeValue(const json& value, const std::string& key)
{
    if (key == "Width") {
        float read = width;
        if (readMountNumber(*this, value, key, read)) {
            // The stored width never drops below 1, while type and height are chosen from the
            // value as read. A "Width" of 0.5 gives width 1, a point and height 10; a "Width" of
            // 40 gives width 40, a rail and height 5.
            width = std::max(read, 1.0f);
            mountType = read <= 1.0f ? MountTypePoint : MountTypeRail;
            mountRenderHeight = read <= 1.0f ? 10.0f : 5.0f;
        }
        return true;
    }
    if (key == "MountType") {
        if (value.is_number())
            setMountType(value.get<int32_t>());
        else
            reportBadMountValue(name, key);
        return true;
    }
    if (key == "Inoperable") {
        if (value.is_boolean())
            setInoperable(value.get<bool>());
        else
            reportBadMountValue(name, key);
        return true;
    }
    // The comma operator discards the reader's result, so the key counts as handled even when its
    // value could not be read, and it is not passed on to the base class.
    if (key == "LeftOverhang")
        return readMountNumber(*this, value, key, leftOverhang), true;
    if (key == "RightOverhang")
        return readMountNumber(*this, value, key, rightOverhang), true;
    if (key == "AttachmentRequiredToOperate") {
        if (value.is_boolean())
            attachmentRequiredToOperate = value.get<bool>();
        else
            reportBadMountValue(name, key);
        return true;
    }
    if (key == "Orientation") {
        if (value.is_string())
            setMountOrientation(value.get<std::string>());
        else
            reportBadMountValue(name, key);
        return true;
    }
    if (key == "RealType")
        return readMountTypeList(*this, value, key, realTypes), true;
    if (key == "OtherType")
        return readMountTypeList(*this, value, key, otherTypes), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeMount::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    // The type always follows the width; a "MountType" in the description does not survive.
    setWidth(width);
}

// Rendering starts switched off, so the mount stays unseen until something such as
// setInoperable(true) enables it. The colour set here is not the one renderMountWithHeight draws
// with; that picks its own.
void NodeMount::overrideDefaults()
{
    setColor(zcore::Vec4(1.0f, 0.0f, 0.0f, 0.5f));
    setSprite(ZPSpriteManager::BlankSpriteKey);
    setRenderEnabled(false);
    setScaleForPPM(false);
}

// The base class goes first because the path numbering reads the children, and the new child has
// to be counted.
void NodeMount::attachNodeAsChild(NodeBase& child)
{
    NodeBase::attachNodeAsChild(child);
    resetExternalAttachmentItemPaths();
    calculateAttachmentSegments();
}

void NodeMount::detachChild(NodeBase& child)
{
    NodeBase::detachChild(child);
    resetExternalAttachmentItemPaths();
    calculateAttachmentSegments();
    // Runs last, once the paths and segments no longer include the child that left.
    stopAllCollides();
}

void NodeMount::render()
{
    if (!getRenderEnabled())
        return;
    auto live = controller.lock();
    // The bar is left out of hit-test rendering.
    if (live && live->getRenderingForHitTest())
        return;
    renderMountWithHeight(mountRenderHeight);
}

// The match is exact and case-sensitive: "Left" is found at index 3, while "left" or an unknown
// name gives MountOrientationNone.
NodeMount::MountOrientations NodeMount::getMountOrientationFromOrientationName(const std::string& orientationName)
{
    for (std::size_t i = 1; i < kOrientationNames.size(); ++i) {
        if (orientationName == kOrientationNames[i])
            return static_cast<MountOrientations>(i);
    }
    return MountOrientationNone;
}

std::string NodeMount::getMountOrientationNameFromMountOrientation(int32_t orientation)
{
    // Checked before the cast to an unsigned index, which would turn a negative value into a huge
    // one.
    if (orientation < 1 || orientation > 6)
        return std::string();
    return kOrientationNames[static_cast<std::size_t>(orientation)];
}

void NodeMount::setMountOrientation(const std::string& orientationName)
{
    mountOrientation = getMountOrientationFromOrientationName(orientationName);
}

// Applies the same rule as the "Width" value: exactly 1 or less is a point, anything above is a
// rail. Calling it again with the stored width changes nothing about the width, which is what lets
// setupWithParent use it to put the type right.
void NodeMount::setWidth(float value)
{
    width = std::max(value, 1.0f);
    mountType = value > 1.0f ? MountTypeRail : MountTypePoint;
    mountRenderHeight = value > 1.0f ? 5.0f : 10.0f;
}

// Leaves the width alone, so type and width can disagree until the next setWidth. Any type other
// than rail gets the point height.
void NodeMount::setMountType(int32_t type)
{
    mountType = type;
    mountRenderHeight = type == MountTypeRail ? 5.0f : 10.0f;
}

void NodeMount::setInoperable(bool flag)
{
    inoperable = flag;
    if (flag) {
        // Marking twice keeps the first saved layer, so clearing still returns to it.
        if (!layerRaised) {
            savedLayerField = getLayerField();
            layerRaised = true;
        }
        // Counted from the saved layer, so marking twice does not raise twice: 7 becomes 107 and
        // stays 107, and clearing returns it to 7.
        setLayerField(savedLayerField + 100.0f);
    } else if (layerRaised) {
        // Only a layer this mount raised is put back; an unmarked mount keeps its own.
        setLayerField(savedLayerField);
        layerRaised = false;
    }
    // Visibility follows the flag in both directions, so clearing the mark also hides a mount that
    // was shown for another reason.
    setRenderEnabled(flag);
    if (auto live = controller.lock())
        live->invalidateOrderAndPosition();
}

// Looks at direct children only and tolerates empty child pointers.
bool NodeMount::hasAttachmentChild() const
{
    return std::any_of(children.begin(), children.end(),
                       [](const std::shared_ptr<NodeBase>& child) { return child && child->amIOfType("NodeAttach"); });
}

// Compares the full type name, orientation suffix included, and only against realTypes; otherTypes
// are not searched.
bool NodeMount::supportsAttachmentType(const std::string& type) const
{
    return std::find(realTypes.begin(), realTypes.end(), type) != realTypes.end();
}

// The mount is internal when its base resource ID equals that of the top item node. If there is no
// such node or no base resource, the answer is false.
bool NodeMount::isInternal() const
{
    const std::shared_ptr<NodeBase> top = item_node_values::topItemNode(controller);
    if (!top || !baseResourceSpecification)
        return false;
    return baseResourceSpecification->getBaseResourceID() == item_node_values::baseResourceIDOf(*top);
}

float NodeMount::getMountLocationOffsetWithRailMountLocationPercentage(double p) const
{
    if (mountType != MountTypeRail)
        return 0.0f;
    // Measured from the centre of the rail. With width 40, p of 0 gives -20, 0.5 gives 0 and 0.75
    // gives 10. p is not clamped, so a value outside 0 to 1 lands beyond the ends.
    return static_cast<float>((p - 0.5) * static_cast<double>(width));
}

// Half the width to the left of the raw position, at the same height; rotation plays no part. A
// mount at x 100 with width 40 runs from 80 to 120, the latter from getRightEndpoint.
zcore::Vec2 NodeMount::getLeftEndpoint() const
{
    const zcore::Vec3 at = transformation.getRawPosition();
    return zcore::Vec2(at.x - width / 2.0f, at.y);
}

zcore::Vec2 NodeMount::getRightEndpoint() const
{
    const zcore::Vec3 at = transformation.getRawPosition();
    return zcore::Vec2(at.x + width / 2.0f, at.y);
}

std::vector<std::string> NodeMount::getRealMountTypesWithoutOrientation() const
{
    return typesWithoutOrientation(realTypes);
}

std::vector<std::string> NodeMount::getOtherMountTypesWithoutOrientation() const
{
    return typesWithoutOrientation(otherTypes);
}

std::shared_ptr<NodeAttach> NodeMount::getChildAttachment(const std::string& nodeName, const std::string& baseResourceID,
                                                          float railPercent) const
{
    for (const auto& child : children) {
        if (!child || !child->amIOfType("NodeAttach"))
            continue;
        auto attach = std::dynamic_pointer_cast<NodeAttach>(child);
        // The rail position is compared for exact float equality, so pass the percentage as the
        // attachment reported it, not one rounded or worked out again.
        if (!attach || attach->getName() != nodeName || attach->getRailMountLocationPercentage() != railPercent)
            continue;
        auto info = attach->getBaseResourceSpecification();
        if (info && info->getBaseResourceID() == baseResourceID)
            return attach;
    }
    return nullptr;
}

// Numbers the external attachments without gaps, so one attachment's arrival or departure can
// change the paths of the others. Internal attachments keep the paths they have.
void NodeMount::resetExternalAttachmentItemPaths()
{
    std::vector<std::shared_ptr<NodeAttach>> external;
    for (const auto& child : children) {
        if (!child || !child->amIOfType("NodeAttach"))
            continue;
        auto attach = std::dynamic_pointer_cast<NodeAttach>(child);
        if (attach && !attach->isInternal())
            external.push_back(std::move(attach));
    }
    // The greatest rail position gets index 0: attachments at 0.2 and 0.8 become 1 and 0. The
    // stable sort keeps child order between equal positions, so their numbers do not swap from one
    // call to the next.
    std::stable_sort(external.begin(), external.end(), [](const auto& a, const auto& b) {
        return a->getRailMountLocationPercentage() > b->getRailMountLocationPercentage();
    });
    const std::string path = getItemPath();
    // Avoids a double slash when the path already ends in one. For a mount named "Top", the path
    // "/" gives "/Top/0" and "/A" gives "/A/Top/0".
    const std::string prefix = (!path.empty() && path.back() == '/') ? path + name : path + "/" + name;
    for (std::size_t i = 0; i < external.size(); ++i)
        external[i]->updateItemPath(prefix + "/" + std::to_string(i));
}

void NodeMount::renderMountWithHeight(float height)
{
    // A mount that is not a rail is drawn 10 long whatever its width, which with the point height
    // of 10 makes a square.
    const float length = mountType == MountTypeRail ? width : 10.0f;
    // Scaled as a copy, so the node's own world matrix stays as it was.
    zcore::Mat4 model = transformation.worldMatrix;
    model.scale(length, height, 1.0f);
    // Half-opaque red marks an inoperable mount; otherwise the bar is a fainter yellow.
    const zcore::Vec4 colour = inoperable ? zcore::Vec4(1.0f, 0.0f, 0.0f, 0.5f) : zcore::Vec4(1.0f, 1.0f, 0.0f, 0.3f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, model, colour,
                                                      nullptr, zcore::Rect::ZERO);
}
