// The orb's moves between its rest place and its active place, the growing and hiding of
// its rings over time, and what taps and drags do.

#include <cmath>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodeOrbControl.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZoneSkinValue.h"

using nlohmann::json;

namespace node_orb_motion_detail {

// One orb is worked at a time: the touch and ring bookkeeping is shared by all of them.
struct OrbSharedTouch {
    // 999 stands for "no ring is shrinking". Otherwise this is the index of the ring whose shrink
    // hideOuterRing started last.
    int32_t lastRingIndex = 999;
    // Held in the coordinates that transformTouchPoints gives, not raw touch coordinates, so
    // differences can go straight into a drag.
    zcore::Vec2 lastTouch{0.0f, 0.0f};
    // Sum of |dx| + |dy| since the touch went down, so a finger that wanders and comes back still
    // counts as having travelled. A step of (3, 4) adds 7.
    float totalMove = 0.0f;
    bool firstMove = false;
};

OrbSharedTouch& orbShared()
{
    static OrbSharedTouch shared;
    return shared;
}

// A touch that ends with less travel than this is a tap, while dragging a selected pattern needs
// more than this. Steps that add up to 9 still end as a tap.
constexpr float kTapTravel = 10.0f;
constexpr double kDegreesPerRadian = 57.29577951308232;

json orbVector(const zcore::Vec3& at) { return json{{"X", at.x}, {"Y", at.y}, {"Z", at.z}}; }

}  // namespace node_orb_motion_detail

using namespace node_orb_motion_detail;

// Without a live controller or an action controller the action is dropped silently, so no
// completion follows from it to move orbState on.
void NodeOrbControl::runOrbAction(const json& action)
{
    auto live = controller.lock();
    if (!live)
        return;
    if (auto actions = live->getActionController())
        actions->runAction(action, weak_from_this(), std::string(), 0.0f, false);
}

// The action name matters beyond this call, because completedAction compares it to decide the next
// orbState. Only the two move names are matched there, so a scale transition ends without changing
// any state.
void NodeOrbControl::runOrbTransition(const char* actionName, const char* property, json end)
{
    json action = json::object();
    action["ActionName"] = actionName;
    action["ActionType"] = "AnimateProperty";
    action["Property"] = property;
    action["Duration"] = activePositionTransitionTime;
    action["Nodes"] = "@" + name;
    action["Interpolator"] = "IN_SSUp";
    action["End"] = std::move(end);
    runOrbAction(action);
}

void NodeOrbControl::scaleToActive()
{
    // Must come first: the transition below copies controlScale into its end value, so a later
    // change would not reach the running action.
    determineControlScale();
    runOrbTransition("SkinOrbScaleToActive", "Transformation.Scale", {{"X", controlScale}, {"Y", controlScale}});
}

void NodeOrbControl::scaleToInActive()
{
    runOrbTransition("SkinOrbScaleToInActive", "Transformation.Scale", {{"X", inactiveScale}, {"Y", inactiveScale}});
}

void NodeOrbControl::moveToActive()
{
    runOrbTransition("SkinOrbMoveToActive", "Transformation.Position", orbVector(activePosition));
}

void NodeOrbControl::moveToInActive()
{
    runOrbTransition("SkinOrbMoveToInActive", "Transformation.Position", orbVector(inactivePosition));
}

void NodeOrbControl::goActive()
{
    if (orbState == Active)
        return;
    runOrbAction(json{{"ActionType", "PlaySound"}, {"Sound", "OrbTouch.wav"}});
    // Set before the transitions start, so a move that completes at once can still leave the orb
    // Active rather than have that overwritten with Moving.
    orbState = Moving;
    scaleToActive();
    moveToActive();
}

// Only asks for the closing. The rings must be gone first: manageOrbArcControlStates hides them
// and sets arcState to Idle, and then manageOrbControlState sees GoingInactive with Idle and
// starts the move back.
void NodeOrbControl::goInactive()
{
    if (orbState != Active)
        return;
    selectedArc.reset();
    orbState = GoingInactive;
    arcState = Hiding;
}

// Unlike goActive, this plays no sound and does not look at the present state, so it also replays
// the move for an orb that is already Active.
void NodeOrbControl::runMoveToActiveAction()
{
    orbState = Moving;
    scaleToActive();
    moveToActive();
}

void NodeOrbControl::runMoveToInactiveAction()
{
    orbState = Moving;
    scaleToInActive();
    moveToInActive();
}

void NodeOrbControl::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // The arcs are handled before the orb, so when the last ring has gone, a closing orb starts
    // its move back in this same step instead of the next one.
    manageOrbArcControlStates();
    manageOrbControlState();
}

void NodeOrbControl::manageOrbArcControlStates()
{
    if (arcState != Hiding)
        return;
    // True means rings are still left, so the state stays Hiding and this is asked again on the
    // next step.
    if (hideOuterRing())
        return;
    // Hiding the rings while the orb stays Active means a rebuild. The orb goes through Moving,
    // and its completion makes it Active again with arcState Idle, which is what
    // manageOrbControlState needs to build rings.
    if (orbState == Active) {
        orbState = Moving;
        scaleToActive();
        // Already in place: the move only brings the completion that rebuilds the rings.
        json action = json::object();
        action["ActionName"] = "SkinOrbMoveToActive";
        action["ActionType"] = "AnimateProperty";
        action["Property"] = "Transformation.Position";
        action["Duration"] = activePositionTransitionTime;
        action["Nodes"] = "@" + name;
        action["Interpolator"] = "IN_SSUp";
        action["End"] = orbVector(activePosition);
        // This field is the one difference from the action that runOrbTransition would build for
        // the same move.
        action["BaseResourceID"] = ZPProductManager::sharedManager()->menuPackageType + "+MagicOrbControl";
        runOrbAction(action);
    } else if (orbState == Initial) {
        orbState = Inactive;
    }
    arcState = Idle;
}

void NodeOrbControl::manageOrbControlState()
{
    // Idle lets the build start once: arcState turns to Building here and later to Built, and
    // returns to Idle only after a hide. While the root skin is missing or is no pattern it stays
    // Idle, so the check repeats on the next step.
    if (orbState == Active && arcState == Idle) {
        if (!rootSkinValue || rootSkinValue->type != ZoneSkinType::Pattern)
            return;
        if (rootSkinValue->subZones.size() < 2) {
            ZPLogMessage("Error TopLevelSkinValue must have 2 or more zones!");
            return;
        }
        // The counter and the state are set before the first ring is added, because
        // arcActionComplete counts down only while the state is Building.
        pendingArcCount = 0;
        arcState = Building;
        addArcsAtRing(0, rootSkinValue, 0.0f, 360.0f, nullptr);
    } else if (orbState == GoingInactive && arcState == Idle) {
        orbState = Moving;
        scaleToInActive();
        moveToInActive();
    }
}

// Shrinks one ring at a time from the outside in, and returns true while any ring exists. With
// three rings the first call starts ring 2, and repeated calls do nothing until only two rings
// remain; then 1 differs from the stored 2 and ring 1 starts.
bool NodeOrbControl::hideOuterRing()
{
    OrbSharedTouch& shared = orbShared();
    const int32_t n = static_cast<int32_t>(rings.size());
    if (n < 1) {
        // Without this reset, a later hide of a single ring would compare index 0 with the 0 left
        // by the previous hide and never start.
        shared.lastRingIndex = 999;
        return false;
    }
    if (n - 1 != shared.lastRingIndex) {
        shared.lastRingIndex = n - 1;
        // A copy: an arc whose shrink ends at once is removed from the ring during the walk.
        const auto outer = rings[static_cast<std::size_t>(n - 1)];
        // Arcs end one after another because each gets a longer duration. With a transition time
        // of 0.3 and an offset of 0.05, the third arc takes 0.4.
        for (std::size_t k = 0; k < outer.size(); ++k)
            outer[k]->runScaleToInActiveActionWithDuration(arcShowHideTransitionTime +
                                                           static_cast<float>(k) * arcShowHideTimeOffset);
    }
    return true;
}

// Starts the outermost ring only. The inner ones follow through further calls of hideOuterRing,
// which manageOrbArcControlStates makes while arcState is Hiding; that state is not set here.
void NodeOrbControl::hideAllArcs()
{
    if (!rings.empty())
        hideOuterRing();
}

void NodeOrbControl::arcActionComplete(std::shared_ptr<NodeArc> arc, std::shared_ptr<const ZPAction> action)
{
    if (!arc || !action)
        return;
    const std::string actionName = action->getActionName();
    if (actionName == "ArcScaleToInActive") {
        removeArc(arc);
        return;
    }
    if (actionName != "ArcScaleToActive")
        return;
    createOrUpdateTouchNode();
    // Rings grow outward: a finished arc gives up its own count and then asks for the ring of its
    // child zones within its own angles. The zero test comes last, so arcs that addArcsAtRing adds
    // to the count keep the state at Building.
    if (arcState == Building) {
        --pendingArcCount;
        addArcsAtRing(arc->ring + 1, arc->zoneSkin, arc->getMinAngle(), arc->getMaxAngle(), arc);
        if (pendingArcCount == 0)
            arcState = Built;
    }
    if (!selectedArc) {
        for (auto& ring : rings)
            for (auto& each : ring)
                if (!each->parentArc)
                    each->highlightMode = 1;
    }
}

void NodeOrbControl::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action)
        return;
    const std::string actionName = action->getActionName();
    if (actionName == "SkinOrbMoveToInActive") {
        // The state changes before the delegate is told, so a delegate that acts on the orb from
        // its callback already meets the final state.
        orbState = Inactive;
        if (auto receiver = delegate.lock())
            receiver->orbBecameInactive();
        createOrUpdateTouchNode();
        ZPTutorialManager::sharedManager()->reachedTrigger("SkinOrbInActive");
    } else if (actionName == "SkinOrbMoveToActive") {
        // With arcState Idle, this is what lets the next manageOrbControlState build the rings.
        orbState = Active;
        if (auto receiver = delegate.lock())
            receiver->orbBecameActive();
        createOrUpdateTouchNode();
        ZPTutorialManager::sharedManager()->reachedTrigger("SkinOrbActive");
    }
}

bool NodeOrbControl::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    (void)node;
    if (activity != "touchEvent")
        return false;
    auto live = controller.lock();
    if (!live)
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeOrbControl");
    // A touch event without usable touch data still counts as handled, so true is returned.
    if (!touch)
        return true;
    zcore::Vec2 p = touch->location;
    if (auto camera = live->getTransform())
        camera->transformTouchPoints(p.x, p.y);
    // Offset from the orb's position, so distance and angle in handleTap are measured from its
    // centre.
    const zcore::Vec2 d(p.x - transformation.position.x, p.y - transformation.position.y);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    const float drawnWidth = getRenderBoundingRect().size.width;
    OrbSharedTouch& shared = orbShared();
    switch (touch->touchState) {
    case TouchInformation::TouchDown:
        shared.totalMove = 0.0f;
        shared.firstMove = true;
        shared.lastTouch = p;
        break;
    case TouchInformation::TouchMove: {
        shared.totalMove += std::fabs(p.x - shared.lastTouch.x) + std::fabs(p.y - shared.lastTouch.y);
        // The first move after a touch down counts towards the travel but moves nothing; it only
        // sets the point from which the next drag step is measured.
        if (shared.firstMove) {
            shared.firstMove = false;
            shared.lastTouch = p;
            break;
        }
        const zcore::Vec2 delta(p.x - shared.lastTouch.x, p.y - shared.lastTouch.y);
        shared.lastTouch = p;
        handleDrag(delta);
        break;
    }
    case TouchInformation::TouchUp:
        if (shared.totalMove < kTapTravel)
            handleTap(d, distance, drawnWidth);
        break;
    default:
        break;
    }
    return true;
}

// A drag shifts the selected pattern itself, or else the pattern that holds the selected arc. With
// neither, it does nothing.
void NodeOrbControl::handleDrag(zcore::Vec2 delta)
{
    const OrbSharedTouch& shared = orbShared();
    std::shared_ptr<ZoneSkinValue> target;
    float scale = 0.0f;
    const auto selected = getSelectedSkinValue();
    if (selected && selected->type == ZoneSkinType::Pattern && shared.totalMove > kTapTravel) {
        target = getNonCopiedSlectedSkinValue();
        scale = target->patternScaleX * (selectedArc && rootSkinValue ? rootSkinValue->patternScaleX : 1.0f);
    } else if (selectedArc) {
        target = getNonCopiedSlectedParentsSkinValue();
        if (!target)
            return;
        scale = target->patternScaleX * (selectedPath.size() >= 2 && rootSkinValue ? rootSkinValue->patternScaleX : 1.0f);
    } else {
        return;
    }
    // The step is first given a quarter turn to (dy, -dx), then turned back by the pattern's
    // rotation, so the offset follows the pattern's own axes. A step of (10, 0) gives (0, -10) at
    // rotation 0 and (-10, 0) at rotation 90.
    const double angle = -static_cast<double>(target->patternRotation) / kDegreesPerRadian;
    const double vx = delta.y;
    const double vy = -delta.x;
    const float rx = static_cast<float>(vx * std::cos(angle) - vy * std::sin(angle));
    const float ry = static_cast<float>(vx * std::sin(angle) + vy * std::cos(angle));
    // Scaled by the pattern scale, so the same finger travel changes the offset more on a pattern
    // with a larger scale. At scale 1 a turned step of 180 adds 0.01.
    target->patternOffsetX += rx * scale / 18000.0f;
    target->patternOffsetY += ry * scale / 18000.0f;
    refreshSelectedPositionRender();
}

// The old selection is dropped whatever was hit. An orb that is not Active opens, a tap in the
// middle selects the whole, a tap on an arc selects that arc, and a tap elsewhere closes the orb.
void NodeOrbControl::handleTap(zcore::Vec2 d, float distance, float drawnWidth)
{
    if (selectedArc) {
        selectedArc->setIsSelected(false);
        selectedArc.reset();
    }
    if (orbState != Active) {
        goActive();
        return;
    }
    // Half the drawn width is the radius of the middle. At a width of 100, a distance of 49 is a
    // middle tap and 50 goes on to the arcs.
    if (distance < drawnWidth * 0.5f) {
        if (!delegate.expired())
            updateDelegateWithInfo();
        for (auto& ring : rings)
            for (auto& arc : ring)
                if (!arc->parentArc) {
                    arc->selectPercent = 0.2f;
                    arc->highlightMode = 1;
                }
        return;
    }
    double angle = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) * kDegreesPerRadian;
    // atan2 gives -180 to 180 while the arcs span 0 to 360. A tap at (0, -5) gives -90, which
    // becomes 270.
    if (angle < 0.0)
        angle += 360.0;
    std::shared_ptr<NodeArc> hit;
    for (const auto& ring : rings) {
        for (const auto& arc : ring) {
            const float inner = arc->getMinRadius() * pixelsPerUnit;
            const float outer = arc->getMaxRadius() * pixelsPerUnit;
            // Both ends are inclusive, so a tap exactly on a shared edge goes to the first arc
            // found, and inner rings are searched first. The radii are multiplied by pixelsPerUnit
            // to be comparable with distance.
            if (inner <= distance && distance <= outer && arc->getMinAngle() <= angle && angle <= arc->getMaxAngle()) {
                hit = arc;
                break;
            }
        }
        if (hit)
            break;
    }
    if (!hit) {
        goInactive();
        return;
    }
    selectedArc = hit;
    hit->highlightMode = 3;
    hit->setIsSelected(true);
    for (auto& ring : rings)
        for (auto& arc : ring)
            if (arc != hit)
                arc->highlightMode = 0;
    // The selected arc and its path are both in place before the delegate is told.
    selectedPath = hit->zonePath;
    updateDelegateWithInfo();
    ZPTutorialManager::sharedManager()->reachedTrigger("ArcColorSelected");
}
