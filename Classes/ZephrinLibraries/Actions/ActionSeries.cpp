/*
 * Keeps the children in a list whose front is the one that runs. willStart calls startNextAction,
 * which hands the front child to the action controller; when that child reports to childFinished
 * it is erased and the next one starts. Manual control works on the same list without erasing:
 * manuallySetToPercent finds the child at the given time, drives those in between to their ends
 * and remembers in reversedManualChildren the ones it flipped. endManualControl and
 * endManualControlAndAutomate undo those flips before the clock takes over again.
 */
#include "Actions/ActionSeries.h"

#include <algorithm>
#include <cmath>

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPActionFactory.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace action_series_detail {
// Moves a manual child to its end in its own direction (a reversed child back to its start).
void driveToEnd(const std::shared_ptr<ZPAction>& child)
{
    // A reversed child counts down, so its end is at completion 0, not 1. A child already at its
    // end is left alone.
    const float completion = child->getCompletionPercent();
    if ((!child->getReverse() && completion != 1.0f) || (child->getReverse() && completion != 0.0f))
        child->manuallySetToPercent(1.0f);
}
} // namespace action_series_detail

// callingNode and baseResourceID are copied to the base, not moved, because buildChildren needs
// them again below.
ActionSeries::ActionSeries(const json& data, std::weak_ptr<NodeBase> callingNode,
                           std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                           float initialPercent)
    : ZPControlAction(data, callingNode, std::move(prioritizedBaseResourceIDs), baseResourceID, initialPercent)
{
    const json* list = ZPActionData::find(data, "Series");
    if (!list) {
        ZPActionData::report("ActionSeries ActionSeries: Attempted to create a series action with no children.");
        return;
    }
    firstItemAlreadyRunning =
        ZPActionData::readBool(data, "FirstItemAlreadyRunning", false, "ActionSeries ActionSeries");
    buildChildren(*list, callingNode, baseResourceID, initialPercent,
                  [this](const std::shared_ptr<ZPAction>& child) { setDuration(getDuration() + child->getDuration()); });

    // Turns the share of the whole series into a share of the first child: with a duration of 8,
    // an initial percent of 0.125 and a first child of 2, it is 8 * 0.125 / 2 = 0.5. A zero-length
    // first child gives NaN at percent 0 and infinity above it; both end up as 1.
    if (firstItemAlreadyRunning && !children.empty() && children.front()) {
        const float share = getDuration() * initialPercent / children.front()->getDuration();
        children.front()->setInitialPercent(std::isnan(share) ? 1.0f : std::min(1.0f, share));
    }
    // Goes through reverseAction so that the list and each child are turned as well, not just the
    // flag. The flag is cleared first so that the turn begins from a forward series.
    if (getReverse()) {
        setReverse(false);
        reverseAction();
    }
    ZPAction::setInitialPercent(initialPercent);
}

std::string ActionSeries::getType() const { return "ActionSeries"; }

bool ActionSeries::amIOfType(const std::string& type) const
{
    return type == "ActionSeries" || ZPControlAction::amIOfType(type);
}

// With children of 2 and 3 and a current time of 1 this gives 0.2. An empty list, or one with only
// zero-length children, gives 0 and avoids a division by zero.
float ActionSeries::getCompletionPercent() const
{
    float total = 0.0f;
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            total += child->getDuration();
    return total == 0.0f ? 0.0f : getCurrentTime() / total;
}

void ActionSeries::advanceByTime(float seconds) { advanceCompositeClock(seconds); }

std::shared_ptr<ZPAction> ActionSeries::willStart()
{
    setRunning(true);
    if (const std::shared_ptr<ZPAction> replacement = replacementOnRun())
        return replacement->willStart();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->startedAction(shared_from_this());

    // With a first child that already runs, nothing is started here; its childFinished moves the
    // series on.
    if (!children.empty() && !firstItemAlreadyRunning) {
        if (getInitialPercent() != 0.0f) {
            // Fast-forward: children that end at or before the played time are run at their end.
            const float played = getReverse() ? getDuration() - getCurrentTime() : getCurrentTime();
            float sum = 0.0f;
            // The copy keeps the loop independent of changes that replaceChildAction makes to
            // children, and keeps each child alive while runAction gets only a weak pointer.
            const std::vector<std::shared_ptr<ZPAction>> list = children;
            for (const std::shared_ptr<ZPAction>& child : list) {
                if (!child)
                    continue;
                const float d = child->getDuration();
                sum += d;
                // With children of 2, 3 and 5 and a played time of 4, the first is run at its end
                // and the second starts at (4 - 2) / 3, about 0.67. A child that ends exactly at
                // the played time counts as done, so a zero-length child never reaches the
                // division.
                if (played < sum) {
                    child->setInitialPercent(getReverse() ? 1.0f - (sum - played) / d : (played - (sum - d)) / d);
                    break;
                }
                replaceChildAction(child, nullptr);
                // After manual control the passed children are only taken out of the list, not run
                // at their end.
                if (!manualControlEnded && !getManualAutomating())
                    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock())
                        controller->runAction(std::weak_ptr<ZPAction>(child), 1.0f);
            }
        }
        startNextAction();
    }
    // Cleared so that a later willStart starts the children itself.
    firstItemAlreadyRunning = false;
    return shared_from_this();
}

void ActionSeries::startNextAction()
{
    while (!children.empty()) {
        // A shared copy, so the child outlives its removal from the list below.
        const std::shared_ptr<ZPAction> first = children.front();
        if (!first) {
            children.erase(children.begin());
            continue;
        }
        // Without a controller the list is left as it is and nothing starts.
        const std::shared_ptr<ZPActionController> controller = getActionController().lock();
        if (!controller)
            return;
        if (first->getForked()) {
            // A forked child runs on its own; the series does not wait for it.
            removeChild(first);
            // The child is out of the list before it runs, so childFinished does not find it even
            // if it ends within this call.
            controller->runAction(first);
            continue;
        }
        controller->runAction(first);
        const std::shared_ptr<ZPControlAction> owner = first->getParent().lock();
        if (owner && owner.get() != this) {
            // The controller appended it to the running action of its group.
            removeChild(first);
            continue;
        }
        return;
    }
}

void ActionSeries::childFinished(std::shared_ptr<ZPAction> child)
{
    // During manual control the end of a child must not erase it, because manualIndex counts
    // positions in this list and a backward drag may need the child again.
    if (!getRunning() || children.empty() || getManuallyControlled())
        return;
    const auto found = std::find(children.begin(), children.end(), child);
    // A forked child left the list when it started; its end concerns the series no more.
    if (found == children.end())
        return;
    if (found != children.begin())
        ZPActionData::report("ActionSeries childFinished: Child is finishing out of order.");
    children.erase(found);
    // An emptied list is finished here only when automating after manual control; otherwise the
    // end is left to the series' clock.
    if (!children.empty())
        startNextAction();
    else if (getManualAutomating())
        finishAutomating();
}

void ActionSeries::willCancel()
{
    // Cleared before the child is cancelled, so that a childFinished call coming from it returns
    // at once and does not start the next child.
    setRunning(false);
    markCancelled();
    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock()) {
        if (!children.empty())
            controller->cancelAction(children.front());
        // Also with an empty list, so that a parent never waits for a series that is gone.
        cancelUpwards(*controller);
    }
    children.clear();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->canceledAction(shared_from_this());
}

void ActionSeries::reverseAction()
{
    ZPAction::reverseAction();
    std::vector<std::shared_ptr<ZPAction>> reversed;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!*it)
            continue;
        // A child flipped by a backward drag already faces the other way, so a second flip would
        // undo it.
        if (!isReversedManually(*it))
            (*it)->reverseAction();
        reversed.push_back(*it);
    }
    setChildren(std::move(reversed));
    // Mirrors the index so that it still points at the same child: among 4 children, index 1
    // becomes 2. The new list must be set first.
    if (manualChild)
        manualIndex = static_cast<int>(children.size()) - 1 - manualIndex;
}

void ActionSeries::appendAction(const std::shared_ptr<ZPAction>& action)
{
    if (!getRunning() || !action) {
        ZPActionData::report("ZPAction appendAction: You can only append to a running action. Action named " +
                             getActionName() + " is not running.");
        return;
    }
    children.push_back(action);
    // The parent must be set before startNextAction runs, which drops a child whose parent is
    // another action.
    action->setParent(std::static_pointer_cast<ZPControlAction>(shared_from_this()));
    action->setGroup(std::string());
    if (children.size() == 1)
        startNextAction();
}

// ---- manual control ----

std::shared_ptr<ZPAction> ActionSeries::manualChildAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(children.size()) || !children[static_cast<std::size_t>(index)])
        return nullptr;
    return ZPActionFactory::sharedManager()->createManualControlActionWithData(
        std::weak_ptr<ZPAction>(children[static_cast<std::size_t>(index)]));
}

bool ActionSeries::isReversedManually(const std::shared_ptr<ZPAction>& child) const
{
    return std::find(reversedManualChildren.begin(), reversedManualChildren.end(), child) !=
           reversedManualChildren.end();
}

void ActionSeries::forgetReversedManually(const std::shared_ptr<ZPAction>& child)
{
    const auto found = std::find(reversedManualChildren.begin(), reversedManualChildren.end(), child);
    if (found != reversedManualChildren.end())
        reversedManualChildren.erase(found);
}

void ActionSeries::manuallySetToPercent(float percent)
{
    if (!getManuallyControlled())
        return;
    // Holds the series until the method returns, even if driving a child releases other owners.
    const std::shared_ptr<ZPAction> keepAlive = shared_from_this();
    setCompletionPercent(percent);
    const int old = manualIndex;
    const float time = getCurrentTime();
    float sum = 0.0f;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i])
            continue;
        const float d = children[i]->getDuration();
        sum += d;
        manualIndex = static_cast<int>(i);
        // With children of 2 and 3 and a time of 3, the second is chosen at (3 - (5 - 3)) / 3,
        // about 0.33. A time of exactly 2 stays with the first child, at 1.
        if (time <= sum) {
            // At full time the loop goes on instead of stopping, so that zero-length children at
            // the tail are passed too and the index lands on the last child.
            if (time >= getDuration()) {
                manualPercent = 1.0f;
                continue;
            }
            manualPercent = d == 0.0f ? 1.0f : (d - (sum - time)) / d;
            break;
        }
    }

    if (manualIndex == old) {
        if (!manualChild)
            manualChild = manualChildAt(old);
    } else if (manualIndex > old) {
        // Going from index 0 to 2 drives children 0 and 1 to their ends. manualChild serves the
        // first step only; after the reset, each further child is set up by manualChildAt.
        for (int i = old; i < manualIndex; ++i) {
            const std::shared_ptr<ZPAction> child = manualChild ? manualChild : manualChildAt(i);
            if (child) {
                if (isReversedManually(child)) {
                    child->reverseAction();
                    forgetReversedManually(child);
                }
                action_series_detail::driveToEnd(child);
            }
            manualChild.reset();
        }
    } else {
        for (int i = old; i > manualIndex; --i) {
            const std::shared_ptr<ZPAction> child = manualChild ? manualChild : manualChildAt(i);
            if (!child)
                continue;
            // Listed once at most, as forgetReversedManually removes a single entry. Driving the
            // flipped child to its end takes it back to its start.
            if (!isReversedManually(child))
                reversedManualChildren.push_back(child);
            child->reverseAction();
            action_series_detail::driveToEnd(child);
            manualChild.reset();
        }
    }
    if (manualIndex != old) {
        manualChild = manualChildAt(manualIndex);
        // A child entered again after a backward drag is turned back before it gets its percent.
        if (manualChild && isReversedManually(manualChild)) {
            manualChild->reverseAction();
            forgetReversedManually(manualChild);
        }
    }
    if (manualChild)
        manualChild->manuallySetToPercent(manualPercent);
}

void ActionSeries::endManualControl()
{
    if (!getManuallyControlled())
        return;
    for (const std::shared_ptr<ZPAction>& child : children) {
        if (!child)
            continue;
        child->endManualControl();
        if (isReversedManually(child))
            child->reverseAction();
    }
    // Emptied only after the loop, which looks up there which children to flip back.
    reversedManualChildren.clear();
    setManuallyControlled(false);
    manualControlEnded = true;
}

void ActionSeries::endManualControlAndAutomate()
{
    if (!getManuallyControlled())
        return;
    // Must come before the current child runs, since childFinished ignores children while this
    // flag is set.
    setManuallyControlled(false);
    setManualAutomating(true);
    for (const std::shared_ptr<ZPAction>& child : reversedManualChildren)
        if (child)
            child->reverseAction();
    reversedManualChildren.clear();

    std::shared_ptr<ZPAction> current;
    // manualIndex refers to positions before any removal, so the loop counts on a copy. With index
    // 1 of three, child 0 is removed, child 1 becomes current and child 2 stays listed for
    // childFinished to start.
    const std::vector<std::shared_ptr<ZPAction>> list = children;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::shared_ptr<ZPAction>& child = list[i];
        if (!child)
            continue;
        if (!current) {
            if (static_cast<int>(i) == manualIndex) {
                current = child;
                setRunning(true);
            } else {
                removeChild(child);
            }
        }
        child->endManualControl();
    }
    if (!current)
        return;
    // The child resumes where the drag left it; in a reversed series a manual percent of 0.25 is
    // passed on as 0.75.
    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock())
        controller->runAction(std::weak_ptr<ZPAction>(current), getReverse() ? 1.0f - manualPercent : manualPercent);
}
