/*
 * Runs a list of child actions side by side under one clock as long as the longest child. Building
 * sets that length, willStart hands the children to the controller, and childFinished takes them
 * off the list as they end. Reversal rebuilds the list, and manual control keeps a parallel list,
 * manualActions, that has to match it. Children can call back into the spawn while it loops over
 * them, so several loops work on a copy of the list.
 */
#include "Actions/ActionSpawn.h"

#include <algorithm>

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPActionFactory.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace action_spawn_detail {
// A position on a child's clock; a zero-length child is at its end, never at a NaN percent
// whose clock would never run out.
float shareOf(float time, float duration)
{
    return duration == 0.0f ? 1.0f : time / duration;
}
} // namespace action_spawn_detail

ActionSpawn::ActionSpawn(const json& data, std::weak_ptr<NodeBase> callingNode,
                         std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                         float initialPercent)
    : ZPControlAction(data, callingNode, std::move(prioritizedBaseResourceIDs), baseResourceID, initialPercent)
{
    if (!ZPActionData::has(data, "Spawn")) {
        ZPActionData::report("ActionSpawn ActionSpawn: Attempted to create a spawn action with no children.");
        return;
    }
    buildingChildren = true;
    // The callback stretches the spawn to its longest child: children of 1 s and 3 s give 3 s.
    buildChildren(data["Spawn"], callingNode, baseResourceID, initialPercent,
                  [this](const std::shared_ptr<ZPAction>& child) {
                      if (child->getDuration() > getDuration())
                          setDuration(child->getDuration());
                  });
    // The base constructor may have set the reverse flag before there were children. The flag is
    // cleared first because reverseAction toggles it; this second pass also reverses and pads the
    // children against the final length.
    if (getReverse()) {
        setReverse(false);
        reverseAction();
    }
    // The clock was last placed before the length was final, so it is placed again: 0.5 of 3 s
    // puts it at 1.5 s, in either direction.
    ZPAction::setInitialPercent(initialPercent);
    buildingChildren = false;
}

std::string ActionSpawn::getType() const { return "ActionSpawn"; }

bool ActionSpawn::amIOfType(const std::string& type) const
{
    return type == "ActionSpawn" || ZPControlAction::amIOfType(type);
}

// Finished children leave the list, so the divisor can shrink while the spawn runs.
float ActionSpawn::getCompletionPercent() const
{
    float longest = 0.0f;
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            longest = std::max(longest, child->getDuration());
    // Without a child that lasts, the quotient would be undefined; answer as the series does.
    return longest == 0.0f ? 0.0f : getCurrentTime() / longest;
}

void ActionSpawn::advanceByTime(float seconds) { advanceCompositeClock(seconds); }

std::shared_ptr<ZPAction> ActionSpawn::willStart()
{
    setRunning(true);
    // When another action takes this one's place, that one starts instead and these children are
    // not run from here.
    if (const std::shared_ptr<ZPAction> replacement = replacementOnRun())
        return replacement->willStart();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->startedAction(shared_from_this());

    // The loop walks a copy because removeChild, and children ending inside runAction, can change
    // the list.
    const std::vector<std::shared_ptr<ZPAction>> list = children;
    for (const std::shared_ptr<ZPAction>& child : list) {
        if (!child)
            continue;
        if (getInitialPercent() != 0.0f) {
            // Time already played, whatever the direction. With a 4 s spawn starting at 0.5,
            // played is 2 s: forwards, a 1 s child counts as over and a 4 s child starts at 0.5.
            const float played = getReverse() ? getDuration() - getCurrentTime() : getCurrentTime();
            if (!getReverse() && played > child->getDuration())
                removeChild(child);  // over already; still run below from its own position
            else
                child->setInitialPercent(action_spawn_detail::shareOf(played, child->getDuration()));
        }
        const std::shared_ptr<ZPActionController> controller = getActionController().lock();
        if (!controller) {
            removeChild(child);
            continue;
        }
        // A forked child leaves the list before it runs, so the spawn no longer tracks it.
        if (child->getForked())
            removeChild(child);
        controller->runAction(child);
    }
    return shared_from_this();
}

void ActionSpawn::childFinished(std::shared_ptr<ZPAction> child)
{
    // Under manual control a finished child stays listed, since scrubbing back may need it again.
    if (!getManuallyControlled())
        removeChild(child);
    // Only a spawn handed back from manual control finishes here, when its last child has left.
    if (children.empty() && getManualAutomating())
        finishAutomating();
}

void ActionSpawn::willCancel()
{
    setRunning(false);
    // Marked first: a child that is not forked cancels its parent, which must not recur.
    markCancelled();
    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock()) {
        // The controller gets a copy, because a cancelled forked child calls childFinished, which
        // edits the list during the cancelling.
        controller->cancelAllActionsInCollection(std::vector<std::shared_ptr<ZPAction>>(children));
        cancelUpwards(*controller);
    }
    children.clear();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->canceledAction(shared_from_this());
}

void ActionSpawn::reverseAction()
{
    // Flips the flag and places the clock before the children are looked at; the spawn's own
    // length stays the same.
    ZPAction::reverseAction();
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    std::vector<std::shared_ptr<ZPAction>> list;
    for (const std::shared_ptr<ZPAction>& child : children) {
        if (!child)
            continue;
        // The child is reversed before it is wrapped, so the pause goes in front of the reversed
        // child. In a 3 s spawn, a 1 s child becomes a 2 s pause followed by the child.
        child->reverseAction();
        if (child->getDuration() >= getDuration() || !controller) {
            list.push_back(child);
            continue;
        }
        // Reversed, a short child starts late so that it ends together with the spawn.
        controller->addPendingManualAction(child);
        json wrapper = json::array();
        wrapper.push_back(json{{"ActionType", "Pause"}, {"Duration", static_cast<double>(getDuration() - child->getDuration())}});
        // The wrapper names the existing child by its ID, which is why the child is registered
        // with the controller just before and released just after the factory call.
        wrapper.push_back("." + child->getActionID());
        std::vector<std::string> prioritized = child->getPrioritizedBaseResourceIDs();
        std::shared_ptr<ZPAction> wrapped = ZPActionFactory::sharedManager()->createAction(
            wrapper, child->getCallingNode(), prioritized, child->getBaseResourceID(), 0.0f, json());
        // shared_from_this() throws while the constructor is still running, so the parent is set
        // here only for later reversals.
        if (wrapped && !buildingChildren)
            wrapped->setParent(std::static_pointer_cast<ZPControlAction>(shared_from_this()));
        controller->removePendingManualAction(child);
        list.push_back(wrapped);
    }
    setChildren(std::move(list));
    // The manual entries belong to the old list, so they are dropped and made anew if manual
    // control is on. The manual position is mirrored: 1 s into 3 s becomes 2 s.
    manualActions.clear();
    manualTime = getDuration() - manualTime;
    if (getManuallyControlled())
        createManualActions();
}

// ---- manual control ----

void ActionSpawn::setupAsManual()
{
    ZPAction::setupAsManual();
    createManualActions();
}

void ActionSpawn::createManualActions()
{
    // Appends without clearing, so a caller that rebuilds must empty the list first. A null child
    // keeps a null entry, so both lists stay aligned by index.
    for (const std::shared_ptr<ZPAction>& child : children)
        manualActions.push_back(
            child ? ZPActionFactory::sharedManager()->createManualControlActionWithData(std::weak_ptr<ZPAction>(child))
                  : nullptr);
}

void ActionSpawn::manuallySetToPercent(float percent)
{
    if (!getManuallyControlled())
        return;
    const float q = getReverse() ? 1.0f - percent : percent;
    const float total = getDuration();
    manualTime = total * percent;
    setCurrentTime(manualTime);
    // A copy again: setting a child notifies its node, and a call back into this spawn could clear
    // the list.
    const std::vector<std::shared_ptr<ZPAction>> list = manualActions;
    for (const std::shared_ptr<ZPAction>& manual : list) {
        if (!manual || !manual->getManuallyControlled())
            continue;
        const float d = manual->getDuration();
        // Forwards, at 0.25 of 4 s the time is 1 s: a 2 s child is set to 0.5, and a 0.5 s child,
        // already passed, to 1. A zero-length child goes straight to 1, which avoids dividing by
        // 0.
        if (d == 0.0f)
            manual->manuallySetToPercent(1.0f);
        else if (q * total <= d)
            manual->manuallySetToPercent(getReverse() ? (manualTime - (total - d)) / d : manualTime / d);
        else if (manual->getCompletionPercent() != 1.0f)
            manual->manuallySetToPercent(1.0f);
    }
}

void ActionSpawn::endManualControl()
{
    if (!getManuallyControlled())
        return;
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            child->endManualControl();
    setManuallyControlled(false);
    manualActions.clear();
}

void ActionSpawn::endManualControlAndAutomate()
{
    if (!getManuallyControlled())
        return;
    // Manual control ends before any child runs, since childFinished keeps children listed while
    // it is on. The automating flag then lets childFinished finish the spawn once the list is
    // empty.
    setManuallyControlled(false);
    setManualAutomating(true);
    setRunning(true);
    const float total = getDuration();
    const std::vector<std::shared_ptr<ZPAction>> list = children;
    for (const std::shared_ptr<ZPAction>& child : list) {
        if (!child)
            continue;
        child->endManualControl();
        if (!getReverse() && manualTime > total) {
            removeChild(child);
            continue;
        }
        const std::shared_ptr<ZPActionController> controller = getActionController().lock();
        if (!controller)
            continue;
        const float d = child->getDuration();
        const float percent =
            getReverse() && manualTime < total - d ? 0.0f : action_spawn_detail::shareOf(manualTime, d);
        controller->runAction(std::weak_ptr<ZPAction>(child), percent);
    }
}
