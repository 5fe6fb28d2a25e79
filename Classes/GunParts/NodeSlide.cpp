/*
 * Turns the finger's horizontal travel into a position from 0 to 1 and moves a manually controlled
 * action with it. Touch down creates the action, each move goes through setDragPercent, and touch
 * up reverses the action and lets it run home by itself, after which completedAction drops it. At
 * full travel the frame chambers a round; the slide then either carries on with the pull or locks
 * back through the catch. Moves can report the same position again and again, so flags keep
 * chambering and sounds from repeating.
 */
#include "GunParts/NodeSlide.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "GunParts/GunPartState.h"
#include "GunParts/NodeSlideCatch.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace node_slide_detail {
const std::string kUsesSlideShell = "UsesSlideShell";
const std::string kShellChamberStart = "ShellChamberStart";
const std::string kShellChamberEnd = "ShellChamberEnd";

// A number, or a boolean as 1 or 0; false for any other JSON type.
bool slidePosition(const nlohmann::json& value, float& out)
{
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (!value.is_number())
        return false;
    out = value.get<float>();
    return true;
}
} // namespace node_slide_detail

nlohmann::json NodeSlide::getJSONValueForKey(const std::string& key) const
{
    if (key == node_slide_detail::kUsesSlideShell)
        return usesSlideShell;
    if (key == node_slide_detail::kShellChamberStart)
        return shellChamberStart;
    if (key == node_slide_detail::kShellChamberEnd)
        return shellChamberEnd;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeSlide::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    bool read = true;
    if (key == node_slide_detail::kUsesSlideShell) {
        read = value.is_boolean();
        if (read)
            usesSlideShell = value.get<bool>();
    } else if (key == node_slide_detail::kShellChamberStart) {
        read = node_slide_detail::slidePosition(value, shellChamberStart);
    } else if (key == node_slide_detail::kShellChamberEnd) {
        read = node_slide_detail::slidePosition(value, shellChamberEnd);
    } else {
        return NodeBase::setNodeValue(value, key);
    }
    // The field keeps its old value, and the key still counts as handled.
    if (!read)
        report("NodeSlide setNodeValue: Invalid value for key " + key + ".");
    return true;
}

void NodeSlide::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frame = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    // The catch is looked up from the frame rather than from this slide; without a frame there is
    // no catch and isLocked stays false.
    if (std::shared_ptr<NodeFrame> live = frame.lock()) {
        std::shared_ptr<NodeSlideCatch> found = std::dynamic_pointer_cast<NodeSlideCatch>(
            live->getFirstDescendantMatching("NodeSlideCatch", "", "", "", "", ""));
        slideCatch = found;
        if (found)
            slideCatchTouch = std::dynamic_pointer_cast<NodeTouch>(
                found->getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    }
    std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this);
    // Checked once here, so an action stored under that name later goes unnoticed. A slide named
    // "Slide" looks for "SlideDragSequence2".
    hasDragSequence2 = actions && actions->doesStoredActionExistWithName(getName() + "DragSequence2",
                                                                          GunPartState::ownResourceID(*this));
}

// ---- helpers ----

bool NodeSlide::isLocked() const
{
    std::shared_ptr<NodeSlideCatch> holder = slideCatch.lock();
    // Engaging does not count as locked; lockBack switches the touch off to cover the time the
    // catch is still rotating.
    return holder && holder->getSlideCatchState() == NodeSlideCatch::Engaged;
}

void NodeSlide::takeDragSequence(const std::string& suffix)
{
    dragAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json(getName() + suffix), weak_from_this(), GunPartState::ownResourceID(*this));
}

float NodeSlide::positionOf(float travel) const
{
    return touch ? NodeTouch::getFingerMovedDeltaPercent(travel, touch->getMaxFingerTravel().x) : 0.0f;
}

// The percentage grows as the slide comes forward and p falls: with start 0.8 and end 0.2, p =
// 0.65 gives 0.15 / 0.6 = 0.25. The first test can pass only when start lies above end, so the
// divisor is never zero. With both at their default of -1, a p from 0 to 1 gives 0.
float NodeSlide::shellPercentFor(float p, bool started) const
{
    if (shellChamberEnd < p && p < shellChamberStart)
        return (shellChamberStart - p) / (shellChamberStart - shellChamberEnd);
    return started && p < shellChamberEnd ? 1.0f : 0.0f;
}

// Needs a held shellRotateAction, which both callers check. At 1 the action finishes by itself and
// the handle is dropped, so that notify can create one for the next round.
void NodeSlide::applyShellPercent(float q)
{
    shellRotateAction->manuallySetToPercent(q);
    if (q == 1.0f) {
        shellRotateAction->endManualControlAndAutomate();
        shellRotateAction.reset();
    }
}

void NodeSlide::runOwn(const std::string& suffix)
{
    GunPartState::runStoredAction(*this, getName() + suffix);
}

// ---- touches ----

bool NodeSlide::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                   const NodeActivityData& data)
{
    if (activity != "SlideTouch")
        return false;
    return GunPartState::dispatchDragTouch(
        activity, "NodeSlide", data, [this] { handleTouchDown(); },
        [this](const TouchInformation& info) { handleTouchMove(info); }, [this] { handleTouchUp(); });
}

void NodeSlide::handleTouchDown()
{
    if (isLocked())
        return;
    // Counts as played, so a touch that never pulls the slide stays silent; leaving the rest
    // position arms the sound.
    forwardSoundPlayed = true;
    cycledThisPull = false;
    fingerTravel = 0.0f;
    // The handle is still held while a released slide runs home. Caught at 0.25 with a maximum
    // travel of 200, fingerTravel resumes at 50. The old action is cancelled so that it does not
    // move the slide alongside the new one.
    if (dragAction && touch) {
        // A drag that grabs a moving slide goes on from where the slide is.
        fingerTravel = dragAction->getCompletionPercent() * touch->getMaxFingerTravel().x;
        if (std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this))
            actions->cancelAction(dragAction);
    }
    takeDragSequence("DragSequence");
}

void NodeSlide::handleTouchMove(const TouchInformation& info)
{
    if (isLocked())
        return;
    std::shared_ptr<SlideMoveDelegate> hammer = slideMoveDelegate.lock();
    // The sequence is switched only before any travel has been counted, while the hammer is not
    // cocked.
    if (hammer && !hammer->hammerCocked && fingerTravel == 0.0f && hasDragSequence2)
        takeDragSequence("DragSequence2");
    const std::optional<float> moved = GunPartState::scaledMoveX(*this, info);
    if (!moved)
        return;
    fingerTravel += *moved;
    setDragPercent(positionOf(fingerTravel));
}

void NodeSlide::handleTouchUp()
{
    std::shared_ptr<NodeFrame> live = frame.lock();
    if (!isLocked()) {
        if (live && live->chamberState == 1 && shellRotateAction) {
            // The shell finishes riding in by itself.
            shellRotateAction->endManualControlAndAutomate();
            shellRotateAction.reset();
        }
        if (dragAction) {
            // The direction is turned before the action is let go, so that it runs home. The
            // handle is kept for a touch down that grabs the slide on its way.
            dragAction->reverseAction();
            dragAction->endManualControlAndAutomate();
        }
    }
    if (live)
        live->updateDefaultTouch();
}

// ---- the drag ----

void NodeSlide::setDragPercent(float p)
{
    bool locksBack = false;
    if (p == 0.0f) {
        cycledThisPull = slideShellActive = backSoundPlayed = false;
        if (!forwardSoundPlayed && GunPartState::actionControllerOf(*this)) {
            runOwn("SlideForwardSound");
            forwardSoundPlayed = true;
        }
    } else if (p == 1.0f) {
        std::shared_ptr<NodeFrame> live = frame.lock();
        // Going from 1 to 0.9 and back to 1 repeats the back sound but chambers no second round;
        // reaching 0 or a new touch down allows the next one.
        if (!cycledThisPull && live) {
            live->chamberRound();
            if (live->chamberState == 1 && usesSlideShell) {
                // The second action sends the message that makes notify create the shell rotation.
                const nlohmann::json emit = nlohmann::json::parse(
                    R"([{"SlideEmitNotSpentShell": {"SpecifiedActions": []}},
                        {"ActionType": "Notify", "Message": "ReadyToRotateShell", "Nodes": ["Self"]}])");
                GunPartState::runActionData(*this, emit);
                slideShellActive = true;
            }
            // Read after chamberRound, which may change it; any state but 1 locks the slide back.
            locksBack = live->chamberState != 1;
            cycledThisPull = true;
            forwardSoundPlayed = false;
        }
        if (!backSoundPlayed) {
            runOwn("SlideBackSound");
            backSoundPlayed = true;
        }
    } else {
        // Between the ends both sounds are armed again.
        backSoundPlayed = forwardSoundPlayed = false;
    }
    if (dragAction)
        dragAction->manuallySetToPercent(p);
    if (shellRotateAction && slideShellActive)
        applyShellPercent(shellPercentFor(p, true));
    // Comes last because lockBack gives up dragAction, which has to be moved to p first.
    if (locksBack)
        lockBack();
}

void NodeSlide::lockBack()
{
    std::shared_ptr<NodeSlideCatch> holder = slideCatch.lock();
    std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this);
    if (holder && !slideCatchTouch.expired() && actions)
        actions->runAction(nlohmann::json(holder->getName() + "Rotate"), weak_from_this(), std::string(), 0.0f, false);
    // Stays off until completedAction sees the slide come forward again.
    if (touch)
        touch->setTouchEnabled(false);
    // With the handle gone, the touch up that ends this pull cannot reverse the slide, even if the
    // catch is not Engaged yet.
    if (dragAction) {
        // Runs to full travel by itself and stays there until the catch lets go.
        dragAction->endManualControlAndAutomate();
        dragAction.reset();
    }
}

void NodeSlide::resetDragSequence(bool hammerCocked)
{
    if (!hammerCocked || !dragAction)
        return;
    dragAction->endManualControl();
    takeDragSequence("DragSequence");
}

// ---- the shell and the drag's end ----

void NodeSlide::notify(const std::string& message, NodeBase& /*sender*/)
{
    // A message that arrives while a rotation is held is ignored, so that rotation is not replaced
    // midway.
    if (message != "ReadyToRotateShell" || shellRotateAction)
        return;
    shellRotateAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json::parse(R"({"RotateSlideShell": {"Nodes": ["#SlideShell"]}})"), weak_from_this(),
        GunPartState::ownResourceID(*this));
    // Passing false gives 0 for a slide that is already past the end position, so a fresh rotation
    // is not finished on the spot.
    if (shellRotateAction)
        applyShellPercent(shellPercentFor(positionOf(fingerTravel), false));
}

void NodeSlide::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    // The partial match takes in "DragSequence2" as well. An action still under manual control is
    // skipped, as the finger may yet move it.
    if (!action || action->getManuallyControlled() ||
        action->getActionName().find(getName() + "DragSequence") == std::string::npos)
        return;
    dragAction.reset();
    cycledThisPull = slideShellActive = false;
    // A run to full travel ends here and leaves the touch as it is, off after lockBack.
    if (!action->getReverse())
        return;
    // The slide came forward: by the player's release or by the catch letting go.
    if (touch)
        touch->setTouchEnabled(true);
    std::shared_ptr<NodeBase> caller = action->getCallingNode().lock();
    // Testing caller first keeps two null pointers from passing as a match.
    const bool byCatch = caller && caller == std::static_pointer_cast<NodeBase>(slideCatch.lock());
    // A release by the catch plays the sound regardless of the flag; the slide's own return plays
    // it only if setDragPercent has not done so at 0.
    if (byCatch || (!forwardSoundPlayed && caller.get() == this)) {
        runOwn("SlideForwardSound");
        forwardSoundPlayed = true;
    }
    if (std::shared_ptr<NodeFrame> live = frame.lock())
        live->updateDefaultTouch();
}
