/*
 * Tracks whether a hammer is down, moving or cocked by following its own Rotate action, and tells
 * the trigger, slide and charging handle about it. Loading finds those parts in the frame and
 * hands them weak links to this node. Start, completion and cancel callbacks then move the state
 * and the cocked flags together, and a completed cocking also resets the parts' sequences and
 * readies the frame.
 */
#include "Guns/NodeHammer.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "GunParts/GunPartState.h"
#include "GunParts/NodeChargingHandle.h"
#include "GunParts/NodeSlide.h"
#include "Guns/NodeFrame.h"
#include "Guns/NodeTrigger.h"
#include "SceneGraph/NodeTouch.h"

bool NodeHammer::amIOfType(const std::string& type) const
{
    return type == "NodeHammer" || NodeBase::amIOfType(type);
}

bool NodeHammer::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // The key counts as handled even when its value is bad; the type then stays as it was.
    if (key != "HammerType")
        return NodeBase::setNodeValue(value, key);
    if (value.is_string())
        setHammerType(value.get<std::string>());
    else
        report("NodeHammer setNodeValue: Invalid value for key " + key + ".");
    return true;
}

void NodeHammer::setHammerType(const std::string& text)
{
    if (text.empty() || text == "DoubleActionOnly")
        hammerType = HammerType::DoubleActionOnly;
    else if (text == "SingleAction")
        hammerType = HammerType::SingleAction;
    else if (text == "DoubleAction")
        hammerType = HammerType::DoubleAction;
    else
        report("NodeHammer setHammerType: Unrecognized hammer type.");
}

void NodeHammer::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frame = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    if (std::shared_ptr<NodeFrame> live = frame.lock()) {
        trigger = std::dynamic_pointer_cast<NodeTrigger>(live->getFirstDescendantMatching("NodeTrigger", "", "", "", "", ""));
        slide = std::dynamic_pointer_cast<NodeSlide>(live->getFirstDescendantMatching("NodeSlide", "", "", "", "", ""));
        chargingHandle = std::dynamic_pointer_cast<NodeChargingHandle>(
            live->getFirstDescendantMatching("NodeChargingHandle", "", "", "", "", ""));
    }
    // The parts' references share the hammer's control block: they expire with it.
    const auto self = std::static_pointer_cast<NodeHammer>(shared_from_this());
    if (slide)
        slide->slideMoveDelegate = std::static_pointer_cast<SlideMoveDelegate>(self);
    if (chargingHandle)
        chargingHandle->chargingHandleMoveDelegate = std::static_pointer_cast<ChargingHandleMoveDelegate>(self);
    // A single-action hammer is not linked to the trigger. NodeTrigger::hammerDown then finds no
    // hammer and answers false, so pulling never picks the "2" sequence that would cock it.
    if (hammerType == HammerType::SingleAction)
        return;
    if (trigger)
        trigger->triggerMoveDelegate = std::static_pointer_cast<TriggerMoveDelegate>(self);
    if (hammerType == HammerType::DoubleActionOnly && touch) {
        // For good: only the trigger cocks this hammer. A touch area is not drawn anyway, so
        // it is also switched off, or the thumb could still cock the hammer.
        touch->setRenderEnabled(false);
        touch->setTouchEnabled(false);
    }
}

bool NodeHammer::isRotate(const std::shared_ptr<const ZPAction>& action) const
{
    return action && action->getActionName() == getName() + "Rotate";
}

// Each delegate base holds its own hammerCocked, and isHammerCocked reads just the trigger's.
// Write them only through here, or the parts would disagree.
void NodeHammer::setCockedFlags(bool cocked)
{
    TriggerMoveDelegate::hammerCocked = cocked;
    SlideMoveDelegate::hammerCocked = cocked;
    ChargingHandleMoveDelegate::hammerCocked = cocked;
}

void NodeHammer::startedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!isRotate(action))
        return;
    // A second start during a move must not record Moving as the place to return to. From Down,
    // two starts still leave Down here, so a cancel ends at Down.
    if (hammerState != HammerState::Moving)
        stateBeforeMove = hammerState;
    hammerState = HammerState::Moving;
    // A part touched while the hammer cocks by itself already takes its plain sequence.
    if (!action->getManuallyControlled())
        setCockedFlags(true);
}

void NodeHammer::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!isRotate(action))
        return;
    // A reversed Rotate is the hammer falling. Its touch area opens again so that a thumb can cock
    // it, except on a DoubleActionOnly hammer, where it stays off.
    if (action->getReverse()) {
        hammerState = HammerState::Down;
        setCockedFlags(false);
        if (touch && hammerType != HammerType::DoubleActionOnly)
            touch->setTouchEnabled(true);
        return;
    }
    hammerState = HammerState::Cocked;
    setCockedFlags(true);
    if (action->getManuallyControlled()) {
        // Cocked by a dragged "2" sequence or by hand: the parts go back to their plain ones.
        if (slide)
            slide->resetDragSequence(true);
        if (chargingHandle)
            chargingHandle->resetDragSequence(true);
        if (trigger)
            trigger->resetPullSequence(true);
    }
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (touch) {
        const std::shared_ptr<NodeBase> caller = action->getCallingNode().lock();
        // The action's calling node tells who cocked the hammer. When it was the frame itself, the
        // sound and the dry-fire flag are skipped, but the touch area is still switched off
        // because the hammer is already back.
        if (live && caller != std::static_pointer_cast<NodeBase>(live)) {
            GunPartState::runStoredAction(*this, "Play" + getName() + "Sound");
            live->dryFireReady = true;
            live->updateDefaultTouch();
        }
        touch->setTouchEnabled(false);
    }
    // Only a revolver gets the third-stage pull, and not while its firing sequence is running.
    if (live && trigger && live->amIOfType("NodeFrameRevolver") && !live->firingSequenceRunning)
        trigger->armThirdStagePull();
}

void NodeHammer::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    // A cancel that arrives after completion finds the state no longer Moving and changes nothing.
    if (!isRotate(action) || hammerState != HammerState::Moving)
        return;
    hammerState = stateBeforeMove;
    setCockedFlags(stateBeforeMove == HammerState::Cocked);
}
