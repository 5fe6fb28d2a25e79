/*
 * Turns touches on a trigger into pull and release sequences and passes the shot on to the frame.
 * In FullAuto a touch down starts the pull; in other modes a drag moves it by hand and a tap plays
 * it on touch up. The sequence sends StartFire back to notify, which forwards it only while
 * readyToFire is set, then clears that flag. The flag returns once the trigger has come back far
 * enough, as fireAgainPercent sets. triggerAction holds the sequence in progress, and the
 * completion and cancel callbacks empty it.
 */
#include "Guns/NodeTrigger.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "GunParts/GunPartState.h"
#include "Guns/NodeFrame.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace node_trigger_detail {
// Null when the node has no controller, so callers test the result before running anything.
std::shared_ptr<ZPActionController> actionsOf(const NodeBase& node)
{
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    return controller ? controller->getActionController() : nullptr;
}

std::string ownResourceID(const NodeBase& node)
{
    std::shared_ptr<ZPBaseResourceInfo> info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}
} // namespace node_trigger_detail

nlohmann::json NodeTrigger::getJSONValueForKey(const std::string& key) const
{
    if (key == "FireAgainPercent")
        return fireAgainPercent;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeTrigger::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "TriggerNum") {
        // The limit of 1e9 keeps the cast inside the range of int. Fractions are cut off, so 2.7
        // becomes 2; a bad value is reported and the old number stays.
        if (value.is_number() && std::isfinite(value.get<double>()) && std::fabs(value.get<double>()) < 1e9)
            triggerNum = static_cast<int>(value.get<double>());
        else
            report("NodeTrigger setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    if (key == "FireAgainPercent") {
        // The input may be more than a plain number, so it is resolved first and the result is
        // what gets checked.
        const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
        if (resolved.is_number() && std::isfinite(resolved.get<double>()))
            fireAgainPercent = resolved.get<float>();
        else
            report("NodeTrigger setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeTrigger::overrideDefaults()
{
    setSprite("Trigger");
}

void NodeTrigger::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frame = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    if (frame.expired())
        report("NodeTrigger onClusterLoaded: Trigger is not a child node of a frame.");
    // Looked up once here, since chooseSequence and each drag step read it. The "3" sequence is
    // looked up when it is armed instead.
    if (std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this))
        hasPullSequence2 = actions->doesStoredActionExistWithName(getName() + "PullSequence2",
                                                                   node_trigger_detail::ownResourceID(*this));
}

// ---- helpers ----

float NodeTrigger::maxTravel() const
{
    return touch ? touch->getMaxFingerTravel().x : 0.0f;
}

float NodeTrigger::pct(float travel) const
{
    // Without a touch area the trigger counts as not pulled at all.
    if (!touch)
        return 0.0f;
    return NodeTouch::getFingerMovedDeltaPercent(travel, maxTravel());
}

bool NodeTrigger::isAction(const std::shared_ptr<const ZPAction>& action, const std::string& suffix) const
{
    return action && action->getActionName() == getName() + suffix;
}

bool NodeTrigger::isPull(const std::shared_ptr<const ZPAction>& action) const
{
    // Matches the numbered sequences too, since "PullSequence" is found inside "PullSequence2" and
    // "PullSequence3". isAction compares the whole name and tells them apart.
    return action && action->getActionName().find(getName() + "PullSequence") != std::string::npos;
}

bool NodeTrigger::hammerDown() const
{
    // No linked hammer, or one that is gone, counts as not down, so the plain sequence is used.
    std::shared_ptr<TriggerMoveDelegate> hammer = triggerMoveDelegate.lock();
    return hammer && !hammer->hammerCocked;
}

std::string NodeTrigger::chooseSequence() const
{
    // The armed third stage goes before the hammer test. Both special sequences need readyToFire,
    // so a trigger that has not come back far enough gets the plain one.
    if (readyToFire && thirdStagePullArmed)
        return "PullSequence3";
    if (hammerDown() && readyToFire && hasPullSequence2)
        return "PullSequence2";
    return "PullSequence";
}

void NodeTrigger::playSequence(const std::string& suffix, float percent)
{
    std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this);
    if (!actions)
        return;
    // The sequence starts at the given percent, which lets a new pull carry on from where the
    // trigger stands.
    triggerAction = actions->runAction(nlohmann::json(getName() + suffix), weak_from_this(), std::string(), percent,
                                       false);
}

void NodeTrigger::takeManualControl(const std::string& suffix)
{
    // Nothing plays by itself after this: the new action moves only when setPullPercent gives it a
    // position, until manual control ends.
    triggerAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json(getName() + suffix), weak_from_this(), node_trigger_detail::ownResourceID(*this));
}

std::shared_ptr<NodeFrame> NodeTrigger::frameForTouch(const char* handler, bool alert)
{
    if (!node_trigger_detail::actionsOf(*this))
        return nullptr;
    std::shared_ptr<NodeFrame> live = frame.lock();
    // Touch up passes false here, so a missing frame is reported on touch down and on moves but
    // not again when the finger lifts.
    if (!live && alert)
        report(std::string("NodeTrigger ") + handler +
               ": Trigger cannot accept touches without a parent frame node.");
    return live;
}

// ---- touches ----

bool NodeTrigger::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                     const NodeActivityData& data)
{
    if (activity != "TriggerTouch")
        return false;
    return GunPartState::dispatchDragTouch(
        activity, "NodeTrigger", data, [this] { handleTouchDown(); },
        [this](const TouchInformation& info) { handleTouchMove(info.delta.x); }, [this] { handleTouchUp(); });
}

void NodeTrigger::handleTouchDown()
{
    std::shared_ptr<NodeFrame> live = frameForTouch("handleTouchDown", true);
    if (!live)
        return;
    const std::string mode = live->getCurrentFiringMode();
    dragging = false;
    fingerTravel = 0.0f;
    // Picks up the finger's travel from a trigger still in motion. With 40 units of travel, a pull
    // at 0.25 gives 10, and a release at 0.25 gives 30, because a release runs from fully pulled
    // to rest.
    if (triggerAction && touch) {
        if (isAction(triggerAction, "PullSequence"))
            fingerTravel = triggerAction->getCompletionPercent() * maxTravel();
        else if (isAction(triggerAction, "ReleaseSequence"))
            fingerTravel = (1.0f - triggerAction->getCompletionPercent()) * maxTravel();
    }
    if (mode == "FullAuto") {
        // The new pull starts where the release has got to. A release at 0.75 leaves the trigger
        // at 0.25; with fireAgainPercent 0.3 that is far enough back to fire again, while a
        // release at 0.5 is not.
        const float p = triggerAction ? 1.0f - triggerAction->getCompletionPercent() : 0.0f;
        readyToFire = readyToFire || fireAgainPercent >= p;
        playSequence(chooseSequence(), p);
    }
}

void NodeTrigger::handleTouchMove(float dx)
{
    std::shared_ptr<NodeFrame> live = frameForTouch("handleTouchMove", true);
    if (!live)
        return;
    if (live->getCurrentFiringMode() != "FullAuto") {
        // The "3" and "2" sequences can take over only at zero travel and only from an existing
        // action of another name. Otherwise a new drag starts the plain sequence, and later moves
        // of that drag keep it.
        const bool atRest = pct(fingerTravel) == 0.0f;
        if (atRest && thirdStagePullArmed && triggerAction && !isAction(triggerAction, "PullSequence3"))
            takeManualControl("PullSequence3");
        else if (hammerDown() && atRest && hasPullSequence2 && triggerAction &&
                 !isAction(triggerAction, "PullSequence2"))
            takeManualControl("PullSequence2");
        else if (!dragging)
            takeManualControl("PullSequence");
    }
    dragging = true;
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPOpenGLTransformation> transform = controller ? controller->getTransform() : nullptr;
    // Touch distances are scaled to the screen; without a transform they are used as they come.
    const float scale = transform ? transform->getScreenScaleFactor() : 1.0f;
    const float before = pct(fingerTravel);
    fingerTravel += dx * scale;
    const float after = pct(fingerTravel);
    // Movement that does not change the percentage, such as a drag past the end of the travel,
    // leaves the action alone.
    if (after != before)
        setPullPercent(after);
}

void NodeTrigger::setPullPercent(float percent)
{
    // Readiness latches. With fireAgainPercent 0.3, a trigger at 0.25 becomes ready and stays so
    // on the way to 1.0; after a shot has cleared it, the finger must ease back to 0.3 or less.
    readyToFire = readyToFire || fireAgainPercent >= percent;
    if (triggerAction)
        triggerAction->manuallySetToPercent(percent);
}

void NodeTrigger::handleTouchUp()
{
    std::shared_ptr<NodeFrame> live = frameForTouch("handleTouchUp", false);
    if (!live)
        return;
    std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this);
    if (live->getCurrentFiringMode() == "FullAuto") {
        if (triggerAction && triggerAction->getCompletionPercent() != 1.0f && readyToFire) {
            // The finger left before the pull broke: the trigger springs back from where it stood.
            const float t = triggerAction->getCompletionPercent();
            // Position and name are copied before the cancel, because canceledAction empties
            // triggerAction for a pull or release.
            const std::string name = triggerAction->getActionName();
            actions->cancelAction(triggerAction);
            triggerAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
                nlohmann::json(name), weak_from_this(), node_trigger_detail::ownResourceID(*this));
            if (triggerAction) {
                // The position has to be set before reversing, so that the spring back begins
                // where the finger left it rather than at an end of the sequence.
                triggerAction->manuallySetToPercent(t);
                triggerAction->reverseAction();
                triggerAction->endManualControlAndAutomate();
            }
            actions->runAction(nlohmann::json("EndFire"), weak_from_this(), std::string(), 0.0f, false);
        } else {
            // Covers a pull that has fired or run to its end; in the latter case completedAction
            // has already emptied triggerAction. The flag stays down until the release completes
            // or a new touch finds the trigger far enough back.
            readyToFire = false;
            playSequence("ReleaseSequence", 0.0f);
        }
        return;
    }
    if (dragging) {
        dragging = false;
        if (!triggerAction)
            return;
        // A trigger let go away from rest runs back by itself. At zero travel there is nothing to
        // play back, so manual control just ends.
        if (touch && pct(fingerTravel) != 0.0f) {
            triggerAction->reverseAction();
            triggerAction->endManualControlAndAutomate();
        } else {
            triggerAction->endManualControl();
        }
        return;
    }
    // A tap without a drag plays the whole pull from the trigger's present position: a pull at 0.4
    // gives 0.4, a release at 0.75 gives 0.25, and no action gives 0.
    float p = 0.0f;
    if (isPull(triggerAction))
        p = triggerAction->getCompletionPercent();
    else if (isAction(triggerAction, "ReleaseSequence"))
        p = 1.0f - triggerAction->getCompletionPercent();
    readyToFire = readyToFire || p <= fireAgainPercent;
    playSequence(chooseSequence(), p);
}

// ---- pull sequences ----

void NodeTrigger::notify(const std::string& message, NodeBase& /*sender*/)
{
    if (message != "StartFire")
        return;
    std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this);
    std::shared_ptr<NodeFrame> live = frame.lock();
    // A dragged trigger fires only at full travel. Clearing readyToFire afterwards makes a further
    // StartFire from the same pull do nothing.
    if (readyToFire && !(dragging && pct(fingerTravel) != 1.0f) && actions && live) {
        nlohmann::json startFire = nlohmann::json::object();
        startFire["StartFire"] = nlohmann::json{{"Nodes", {"@" + live->getName()}}};
        actions->runAction(startFire, weak_from_this(), std::string(), 0.0f, false);
        readyToFire = false;
    }
    // The third stage is used up by any StartFire, even one that was not passed on to the frame.
    if (thirdStagePullArmed) {
        thirdStagePullArmed = false;
        resetPullSequence(true);
    }
}

void NodeTrigger::resetPullSequence(bool reset)
{
    // isAction is false for a null action, so triggerAction is set beyond this point. A plain pull
    // or a release is left as it is.
    if (!reset || !(isAction(triggerAction, "PullSequence2") || isAction(triggerAction, "PullSequence3")))
        return;
    // Ends the old action's manual control before its pointer is replaced. The hammer also comes
    // here once a hand-driven action has cocked it, as the "2" sequence has then done its work.
    triggerAction->endManualControl();
    takeManualControl("PullSequence");
}

void NodeTrigger::armThirdStagePull()
{
    std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this);
    // Armed only when the sequence is stored; otherwise chooseSequence would pick a name with
    // nothing behind it.
    if (actions &&
        actions->doesStoredActionExistWithName(getName() + "PullSequence3", node_trigger_detail::ownResourceID(*this)))
        thirdStagePullArmed = true;
}

void NodeTrigger::releaseThirdStagePull()
{
    std::shared_ptr<ZPActionController> actions = node_trigger_detail::actionsOf(*this);
    // Harmless to call on each dry shot: an unarmed trigger returns without moving.
    if (!actions || !thirdStagePullArmed ||
        !actions->doesStoredActionExistWithName(getName() + "PullSequence3",
                                                node_trigger_detail::ownResourceID(*this)))
        return;
    thirdStagePullArmed = false;
    playSequence("ReleaseSequence", 0.0f);
}

void NodeTrigger::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    // While the finger controls the action, reaching its end is not the end of the pull, so touch
    // up decides what follows.
    if (!action || action->getManuallyControlled())
        return;
    if (isPull(action)) {
        // Must come before playSequence below, which stores the release in the same member; a
        // later reset would drop it.
        triggerAction.reset();
        std::shared_ptr<NodeFrame> live = frame.lock();
        // A pull that ran backwards has brought the trigger to rest, so it may fire again. One
        // that ran forwards is followed by a release, except in full auto, where the trigger stays
        // back until the finger lifts.
        if (action->getReverse())
            readyToFire = true;
        else if (live && !live->isFullAuto())
            playSequence("ReleaseSequence", 0.0f);
    } else if (isAction(action, "ReleaseSequence")) {
        triggerAction.reset();
        readyToFire = true;
    }
}

void NodeTrigger::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    // readyToFire is left alone, since a cancelled sequence says nothing about how far back the
    // trigger came.
    if (isPull(action) || isAction(action, "ReleaseSequence"))
        triggerAction.reset();
}
