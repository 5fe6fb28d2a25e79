/*
 * Moves a charging handle or pump fore-end by hand, lets it spring back, and keeps the frame's
 * bolt state in step. A touch-down takes a fresh drag sequence, moves add to fingerTravel and go
 * through setDragPercent, and the release may reverse the sequence and let it run by itself. The
 * return to rest can therefore end in two places: setDragPercent at 0 when the finger brings the
 * handle home, completedAction when the released sequence does. Both chamber a pending round and
 * clear chamberPending, so one return does not chamber twice.
 */
#include "GunParts/NodeChargingHandle.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "GunParts/GunPartState.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

namespace node_charging_handle_detail {
const std::string kChargingHandleType = "ChargingHandleType";
} // namespace node_charging_handle_detail

nlohmann::json NodeChargingHandle::getJSONValueForKey(const std::string& key) const
{
    if (key == node_charging_handle_detail::kChargingHandleType)
        return chargingHandleType == Pump ? "Pump" : "Standard";
    return NodeBase::getJSONValueForKey(key);
}

bool NodeChargingHandle::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key != node_charging_handle_detail::kChargingHandleType)
        return NodeBase::setNodeValue(value, key);
    if (value.is_string())
        setChargingHandleType(value.get<std::string>());
    else
        report("NodeChargingHandle setNodeValue: Invalid value for key " + key + ".");
    return true;
}

void NodeChargingHandle::setChargingHandleType(const std::string& text)
{
    if (text.empty() || text == "Standard")
        chargingHandleType = Standard;
    else if (text == "Pump")
        chargingHandleType = Pump;
    else
        report("NodeChargingHandle setChargingHandleType: Unrecognized charging handle type.");
}

void NodeChargingHandle::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frame = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    if (std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this)) {
        const std::string resourceID = GunPartState::ownResourceID(*this);
        // Stored actions are found by node name plus suffix, so a node named Handle needs
        // HandleUnlock. Both answers are kept from load time and stay false without an action
        // controller.
        hasUnlock = actions->doesStoredActionExistWithName(getName() + "Unlock", resourceID);
        hasDragSequence2 = actions->doesStoredActionExistWithName(getName() + "DragSequence2", resourceID);
    }
}

// ---- helpers ----

void NodeChargingHandle::takeDragSequence(const std::string& suffix)
{
    // The new sequence replaces the one in dragAction but is not given a position here; the next
    // setDragPercent does that.
    dragAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json(getName() + suffix), weak_from_this(), GunPartState::ownResourceID(*this));
}

float NodeChargingHandle::positionOf(float travel) const
{
    return touch ? NodeTouch::getFingerMovedDeltaPercent(travel, touch->getMaxFingerTravel().x) : 0.0f;
}

void NodeChargingHandle::runOwn(const std::string& suffix)
{
    GunPartState::runStoredAction(*this, getName() + suffix);
}

// ---- touches ----

bool NodeChargingHandle::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                            const NodeActivityData& data)
{
    if (activity != "ChargingHandleTouch")
        return false;
    return GunPartState::dispatchDragTouch(
        activity, "NodeChargingHandle", data, [this] { handleTouchDown(); },
        [this](const TouchInformation& info) { handleTouchMove(info); }, [this] { handleTouchUp(); });
}

void NodeChargingHandle::handleTouchDown()
{
    forwardSoundPlayed = true;
    // Has to come before the unlock branch, which sets it again for a handle that was held open.
    chamberPending = false;
    fingerTravel = 0.0f;
    std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this);
    if (!actions)
        return;
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (live && hasUnlock && pulledBack && live->amIOfType("NodeFrameClosedBolt")) {
        // Held open on an empty magazine: the touch lets the bolt go.
        runOwn("Unlock");
        // With this set, coming to rest chambers a round, and reaching full travel again during
        // this touch does not eject a second time.
        chamberPending = true;
    }
    // Reads how far the running sequence has got before cancelling it. At 0.4 with a maximum
    // travel of 200 the finger starts from 80, which positionOf turns back into 0.4, so the handle
    // does not jump.
    if (dragAction) {
        // A drag that grabs a moving handle goes on from where the handle is.
        if (touch)
            fingerTravel = dragAction->getCompletionPercent() * touch->getMaxFingerTravel().x;
        actions->cancelAction(dragAction);
    }
    takeDragSequence("DragSequence");
    // A pump handle may have been left part-way, so the new sequence is put at its position at
    // once; a Standard handle waits for the first move.
    if (chargingHandleType == Pump)
        setDragPercent(positionOf(fingerTravel));
}

void NodeChargingHandle::handleTouchMove(const TouchInformation& info)
{
    // While the hammer is not cocked, each move takes the second sequence anew, and setDragPercent
    // below then puts it at the current position. resetDragSequence goes back to the first one
    // once the hammer is cocked.
    std::shared_ptr<ChargingHandleMoveDelegate> hammer = chargingHandleMoveDelegate.lock();
    if (hammer && !hammer->hammerCocked && hasDragSequence2)
        takeDragSequence("DragSequence2");
    const std::optional<float> moved = GunPartState::scaledMoveX(*this, info);
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (!moved || !live)
        return;
    // The handle of a frame that is not closed-bolt stays back once it got there.
    if (!live->amIOfType("NodeFrameClosedBolt") && pulledBack)
        return;
    fingerTravel += *moved;
    setDragPercent(positionOf(fingerTravel));
}

void NodeChargingHandle::handleTouchUp()
{
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (!live)
        return;
    const bool closedBolt = live->amIOfType("NodeFrameClosedBolt");
    std::shared_ptr<NodeMagazine> magazine = live->getMagazine();
    if ((closedBolt || !pulledBack) && chargingHandleType == Standard && magazine) {
        // All four conditions are needed to stay back: with an empty magazine, a handle released
        // at 0.9 still springs forward, and so does one at full travel with a round left.
        const bool heldOpen =
            hasUnlock && pulledBack && positionOf(fingerTravel) == 1.0f && magazine->getRoundCount() < 1;
        if (!heldOpen && dragAction) {
            // Reversed before it is let go, so that it runs back towards rest and completedAction
            // can tell the return from a pull.
            dragAction->reverseAction();
            dragAction->endManualControlAndAutomate();
        }
    }
    // A Standard handle on a closed-bolt frame gets this update later, in completedAction, when it
    // has come home.
    if (chargingHandleType == Pump || live->amIOfType("NodeFrameOpenBolt"))
        live->updateDefaultTouch();
}

// ---- the drag ----

void NodeChargingHandle::setDragPercent(float p)
{
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (p == 0.0f) {
        backSoundPlayed = false;
        if (!forwardSoundPlayed && GunPartState::actionControllerOf(*this)) {
            runOwn("SlideForwardSound");
            forwardSoundPlayed = true;
        }
        // The round is chambered before boltClosed is set, the same order as in completedAction.
        // pulledBack is not cleared here; completedAction does that.
        if (live) {
            if (chamberPending)
                live->chamberRound();
            chamberPending = false;
            live->boltClosed = true;
        }
    } else if (p == 1.0f) {
        if (live) {
            // chamberPending keeps further moves at full travel from ejecting again; it lasts
            // through mid-travel until the handle is at rest or touched anew.
            if (!chamberPending && live->amIOfType("NodeFrameClosedBolt")) {
                live->ejectChamberedShell();
                chamberPending = true;
                forwardSoundPlayed = false;
            }
            if (!backSoundPlayed && GunPartState::actionControllerOf(*this)) {
                runOwn("SlideBackSound");
                backSoundPlayed = true;
            }
            live->boltClosed = false;
            pulledBack = true;
            // An open-bolt handle stays back and handleTouchMove ignores further moves, so the
            // travel starts over and no forward sound is left waiting.
            if (live->amIOfType("NodeFrameOpenBolt")) {
                forwardSoundPlayed = true;
                fingerTravel = 0.0f;
            }
        }
    } else {
        // Leaving an end arms both sounds again, so positions 1, 0.7 and 1 play the slide-back
        // sound twice.
        backSoundPlayed = forwardSoundPlayed = false;
        if (live)
            live->boltClosed = false;
    }
    if (dragAction)
        dragAction->manuallySetToPercent(p);
}

void NodeChargingHandle::resetDragSequence(bool hammerCocked)
{
    // There is nothing to swap without a sequence in hand. The old one is released from manual
    // control before dragAction is replaced.
    if (!hammerCocked || !dragAction)
        return;
    dragAction->endManualControl();
    takeDragSequence("DragSequence");
}

void NodeChargingHandle::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action)
        return;
    const std::string name = action->getActionName();
    std::shared_ptr<NodeFrame> live = frame.lock();
    // A sequence still under the finger is skipped, since reaching an end by hand is handled in
    // setDragPercent.
    if (name == getName() + "DragSequence" && !action->getManuallyControlled()) {
        // With no sequence left, the next touch starts from travel 0 instead of resuming.
        dragAction.reset();
        if (!forwardSoundPlayed && GunPartState::actionControllerOf(*this)) {
            runOwn("SlideForwardSound");
            forwardSoundPlayed = true;
        }
        if (!live)
            return;
        // Not reversed means the sequence ran to the back end, so the action is open.
        if (!action->getReverse()) {
            live->boltClosed = false;
            pulledBack = true;
            return;
        }
        // The handle came home.
        if (chamberPending)
            live->chamberRound();
        live->boltClosed = true;
        pulledBack = chamberPending = false;
        if (chargingHandleType == Standard)
            live->updateDefaultTouch();
    } else if (name == getName() + "Unlock") {
        // Played without asking forwardSoundPlayed, which the touch-down that started the unlock
        // had already set. chamberPending is left for the handle's coming to rest.
        if (GunPartState::actionControllerOf(*this)) {
            runOwn("SlideForwardSound");
            forwardSoundPlayed = true;
        }
        pulledBack = false;
    }
}
