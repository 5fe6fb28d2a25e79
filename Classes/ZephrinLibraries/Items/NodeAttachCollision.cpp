// How an attachment makes room for the one being dragged: it floats up and outwards and
// fades to half, and settles back when the dragged one has left.

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace node_attach_collision_detail {

// The move and the fade are both given this duration, so the two halves of one float are asked to
// take equally long.
constexpr float kCollisionDuration = 0.4f;
constexpr float kFloatLayerRaise = 20000.0f;

// The attachment's unique name is part of each action and group name. That is how completedAction
// and canceledAction tell their own actions from those of other attachments.
std::string collisionName(const char* stem, const std::string& unique) { return std::string(stem) + "_" + unique; }

// Gives null once the node's controller is gone, so callers test the result before using it.
std::shared_ptr<ZPActionController> collisionActionsOf(const NodeBase& node)
{
    auto live = node.getController().lock();
    return live ? live->getActionController() : nullptr;
}

}  // namespace node_attach_collision_detail

using namespace node_attach_collision_detail;

void NodeAttach::calculateAttachmentSegments()
{
    // getValidMounts returns the set by value, so the loop walks a copy that keeps each mount
    // alive even if the valid mounts change meanwhile.
    for (const auto& mount : getValidMounts())
        if (mount)
            mount->calculateAttachmentSegments();
}

void NodeAttach::updateAttachmentSegments()
{
    // The node must already be owned by a shared_ptr here, because shared_from_this throws
    // otherwise.
    auto self = std::static_pointer_cast<NodeAttach>(shared_from_this());
    for (const auto& mount : getValidMounts()) {
        if (!mount)
            continue;
        // The mount's segments are brought up to date first, so the collision check does not run
        // against old ones.
        mount->updateAttachmentSegments();
        mount->checkForAttachmentSegmentCollisionsWithAttachment(self);
    }
}

void NodeAttach::beginDragging() { collisionState = Dragging; }

void NodeAttach::endDragging() { collisionState = Idle; }

// Starts a float up only from rest or from a float down, which it interrupts. A dragged attachment
// is in Dragging and is ignored, as is one already on its way up or there, so repeated calls
// during one drag do not restart the animation.
void NodeAttach::collide()
{
    if (collisionState != Idle && collisionState != FloatingDown)
        return;
    collisionState = StartingFloatUp;
    handleAttachmentCollisionStateStartingFloatUp();
}

// Without force, only an attachment that is floating up or has floated up turns back. With force,
// the float down runs from whatever state it is in, even Idle; layerRaised then protects the layer
// of one that never floated.
void NodeAttach::uncollide(bool force)
{
    if (!force && collisionState != FloatingUp && collisionState != FloatedUp)
        return;
    collisionState = StartingFloatDown;
    handleAttachmentCollisionStateStartingFloatDown();
}

void NodeAttach::cancelAllActions()
{
    if (auto actions = collisionActionsOf(*this)) {
        const std::string unique = getUniqueName();
        actions->cancelActionGroup(collisionName("CANCEL_MOVE_GROUP", unique));
        actions->cancelActionGroup(collisionName("CANCEL_FADE_GROUP", unique));
    }
    // Set after the cancel calls, so any decrement canceledAction makes during them is overwritten
    // and the count restarts from zero.
    pendingActions = 0;
}

void NodeAttach::handleAttachmentCollisionStateStartingFloatUp()
{
    cancelAllActions();
    // A second float-up before the settle keeps the first saved layer.
    if (!layerRaised) {
        savedLayerField = getLayerField();
        layerRaised = true;
    }
    // The raise is added to the saved layer, not the current one, so a repeated float up does not
    // stack: a saved layer of 5 gives 20005 each time.
    setLayerField(savedLayerField + kFloatLayerRaise);
    if (auto live = controller.lock())
        live->invalidateOrderAndPosition();
    // cancelAllActions has just cleared the count, so the state normally passes through
    // StartingFloatUp to FloatingUp within the same call.
    if (pendingActions == 0) {
        collisionState = FloatingUp;
        handleAttachmentCollisionStateFloatingUp();
    }
}

void NodeAttach::handleAttachmentCollisionStateStartingFloatDown()
{
    cancelAllActions();
    // Only a layer a float-up raised goes back; one that never floated keeps its own.
    if (layerRaised) {
        setLayerField(savedLayerField);
        layerRaised = false;
    }
    if (auto live = controller.lock())
        live->invalidateOrderAndPosition();
    if (pendingActions == 0) {
        collisionState = FloatingDown;
        handleAttachmentCollisionStateFloatingDown();
    }
}

void NodeAttach::handleAttachmentCollisionStateFloatingUp() { runCollisionActions(true); }

void NodeAttach::handleAttachmentCollisionStateFloatingDown() { runCollisionActions(false); }

void NodeAttach::runCollisionActions(bool up)
{
    // Two runs must not overlap, since both would share one counter and the end of the first could
    // be taken for the end of the second.
    if (pendingActions != 0)
        return;
    const std::string unique = getUniqueName();
    const zcore::Vec3 target = up ? floatPosition : restPosition;
    json move = json::object();
    move["ActionName"] = collisionName(up ? "COLLIDE_MOVE_OUT" : "COLLIDE_MOVE_IN", unique);
    move["Group"] = collisionName("CANCEL_MOVE_GROUP", unique);
    move["ActionType"] = "AnimateProperty";
    move["Property"] = "Transformation.Position";
    move["Duration"] = kCollisionDuration;
    move["Nodes"] = json::array({getNodeID()});
    move["Interpolator"] = "IN_SSUp";
    // Only X and Y are given as targets; the depth in floatPosition or restPosition is not passed
    // on.
    move["End"] = {{"X", target.x}, {"Y", target.y}};
    json fade = json::object();
    fade["ActionName"] = collisionName(up ? "COLLIDE_FADE_OUT" : "COLLIDE_FADE_IN", unique);
    fade["Group"] = collisionName("CANCEL_FADE_GROUP", unique);
    fade["ActionType"] = "AnimateProperty";
    fade["Property"] = "Color";
    fade["Duration"] = kCollisionDuration;
    fade["Nodes"] = json::array({"Self-Tree"});
    fade["Interpolator"] = "IN_SSUp";
    fade["End"] = {{"A", up ? 0.5f : 1.0f}};
    auto actions = collisionActionsOf(*this);
    if (!actions)
        return;
    // Counted before running: a zero-length run may report its end within runAction.
    pendingActions += 2;
    actions->runAction(move, weak_from_this(), std::string(), 0.0f, false);
    actions->runAction(fade, weak_from_this(), std::string(), 0.0f, false);
}

void NodeAttach::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action || !action->amIOfType("ActionAnimateProperty"))
        return;
    const std::string actionName = action->getActionName();
    const std::string unique = getUniqueName();
    const bool out = actionName == collisionName("COLLIDE_MOVE_OUT", unique) ||
                     actionName == collisionName("COLLIDE_FADE_OUT", unique);
    const bool in = actionName == collisionName("COLLIDE_MOVE_IN", unique) ||
                    actionName == collisionName("COLLIDE_FADE_IN", unique);
    if (!out && !in)
        return;
    // The move and the fade may end in either order, and only the second one settles the state.
    // After a float up the count goes 2, 1, 0, and the action that finds it at 1 sets FloatedUp;
    // on the way down it sets Idle.
    const bool last = pendingActions == 1;
    --pendingActions;
    if (last)
        collisionState = out ? FloatedUp : Idle;
}

// A cancelled action only lowers the count and leaves collisionState alone, because the state
// belongs to whoever cancelled it: the StartingFloat handlers set the next one themselves.
void NodeAttach::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action)
        return;
    const std::string derived = action->getDerivedName();
    const std::string unique = getUniqueName();
    for (const char* stem : {"COLLIDE_MOVE_OUT", "COLLIDE_FADE_OUT", "COLLIDE_MOVE_IN", "COLLIDE_FADE_IN"}) {
        if (derived == collisionName(stem, unique)) {
            --pendingActions;
            return;
        }
    }
}
