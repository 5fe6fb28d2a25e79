/*
 * Keeps one child action going again and again, either on the controller's steps or by hand. On
 * the steps, willStart builds and runs the first child, childFinished builds the next, and
 * advanceByTime starts it. By hand, manuallySetToPercent finishes or takes back whole repetitions
 * and places the current one, and endManualControlAndAutomate passes that position to the
 * controller. Both ways build through createChildAction and share the children list, which is why
 * childFinished does nothing during manual control.
 */
#include "Actions/ActionLoop.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPActionFactory.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace action_loop_detail {
const std::string kWho = "ActionLoop ActionLoop";

// Only a description the factory can take (an object, a list or a stored name) makes a child;
// a number, a flag or null under "Loop" would be refused by it on every repetition.
bool isBuildable(const json& value)
{
    return value.is_object() || value.is_array() || value.is_string();
}

// Loops being started on this thread, one inside the other: a stored loop that repeats itself
// starts a new loop within its own start, without end. Initial-exec: the engine library is
// loaded with the program, so no call per access.
[[gnu::tls_model("initial-exec")]] thread_local int startDepth = 0;

// Pairs each increment with one decrement on every way out of willStart, early returns and
// exceptions included. Copying is forbidden because a copy would decrement without having
// incremented.
struct StartScope {
    StartScope() { ++startDepth; }
    ~StartScope() { --startDepth; }
    StartScope(const StartScope&) = delete;
    StartScope& operator=(const StartScope&) = delete;
};

// The fractional part taken into 0 ... 1.
float fractionOf(float value)
{
    // fmod keeps the sign of its input: 2.25 gives 0.25, but -0.25 stays -0.25 and becomes 0.75
    // below. A whole number gives 0.
    float part = std::fmod(value, 1.0f);
    if (part < 0.0f)
        part += 1.0f;
    return part;
}
} // namespace action_loop_detail

ActionLoop::ActionLoop(const json& data, std::weak_ptr<NodeBase> callingNode,
                       std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                       float initialPercent)
    : ZPControlAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    if (!ZPActionData::has(data, "Loop")) {
        ZPActionData::report("ActionLoop ActionLoop: Attempted to create a loop action with no children.");
        return;
    }
    if (!action_loop_detail::isBuildable(data["Loop"]))
        ZPActionData::report(action_loop_detail::kWho + ": key Loop has the wrong type (" + data["Loop"].dump() +
                             "); the loop has no child");
    // Called here even though the base constructor was given the same value, because
    // childInitialPercent belongs to this class and is only filled by this override.
    setInitialPercent(initialPercent);
}

std::string ActionLoop::getType() const { return "ActionLoop"; }

bool ActionLoop::amIOfType(const std::string& type) const
{
    return type == "ActionLoop" || ZPControlAction::amIOfType(type);
}

void ActionLoop::setInitialPercent(float percent)
{
    ZPAction::setInitialPercent(percent);
    childInitialPercent = percent;
}

void ActionLoop::createChildAction()
{
    // Emptied before building, so a description that yields no child leaves neither an old child
    // nor its nodes behind.
    children.clear();
    targetNodes.clear();
    const std::shared_ptr<const json>& source = getSharedSourceInformation();
    const json* repeated = nullptr;
    // For an unchanged description the element found last time is reused, which saves looking up
    // "Loop" on every repetition.
    if (childRecord && source && source.get() == childRecordDescription)
        repeated = childRecord->element;
    else if (source)
        repeated = ZPActionData::find(*source, "Loop");
    if (repeated && action_loop_detail::isBuildable(*repeated)) {
        json overrides;
        if (getResolveOnRun())
            overrides = json{{"ResolveOnRun", true}};
        std::vector<std::string>& prioritized = childPrioritizedBaseResourceIDs;
        prioritized = getPrioritizedBaseResourceIDsRef();
        // Every repetition is built from the loop's own description, shared, never copied. The
        // record keeps that description alive, so another one is never at its address.
        if (!childRecord || childRecord->element != repeated) {
            childRecord = std::make_unique<ZPActionData::DescriptionRecord>(
                *repeated, ZPActionData::shareElement(source, *repeated));
            childRecordDescription = source.get();
        }
        // Stays in scope across the factory call below, so the record is on offer while the child
        // is being built.
        const ZPActionData::RecordOffer offer(childRecord.get());
        std::shared_ptr<ZPAction> child = ZPActionFactory::sharedManager()->createActionFromSharedData(
            ZPActionData::shareElement(source, *repeated), getCallingNode(), prioritized, getBaseResourceID(),
            childInitialPercent, overrides);
        if (child) {
            child->setParent(std::static_pointer_cast<ZPControlAction>(shared_from_this()));
            // Each child is built facing forwards, so a reversed loop has to turn every new one.
            if (getReverse())
                child->reverseAction();
            targetNodes = child->getTargetNodes();
            children.push_back(std::move(child));
        }
    }
    // Cleared after any attempt, even one that built nothing. A loop begun at 0.4 starts its first
    // repetition there and the later ones at 0.
    childInitialPercent = 0.0f;
}

std::shared_ptr<ZPAction> ActionLoop::resetAndGetChild()
{
    children.clear();
    createChildAction();
    return children.empty() ? nullptr : children.front();
}

std::shared_ptr<ZPAction> ActionLoop::willStart()
{
    setRunning(true);
    const std::shared_ptr<ZPAction> self = shared_from_this();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        if (node)
            node->startedAction(self);
    if (const std::shared_ptr<ZPAction> replacement = replacementOnRun())
        return replacement->willStart();
    const action_loop_detail::StartScope scope;
    // The scope has already counted this loop, so exactly kMaxNesting nested starts are let
    // through and the next one is refused. The refused loop is left running without children, and
    // its next advanceByTime ends it.
    if (action_loop_detail::startDepth > ZPActionFactory::kMaxNesting) {
        ZPActionData::report("ActionLoop willStart: Loops started inside each other deeper than " +
                             std::to_string(ZPActionFactory::kMaxNesting) + " levels; " + getActionName() +
                             " starts no repetition.");
        children.clear();
        return self;
    }
    createChildAction();
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    if (controller && !children.empty() && children.front())
        controller->runAction(children.front());
    return self;
}

void ActionLoop::childFinished(std::shared_ptr<ZPAction> child)
{
    if (getManuallyControlled())
        return;
    removeChild(child);
    // A loop that was stopped must not build another repetition; willCancel clears the running
    // flag before it cancels the children for this reason.
    if (!children.empty() || !getRunning())
        return;
    // Started at the next step, never within this one: a 0 s child would otherwise repeat
    // without end inside a single step.
    createChildAction();
    if (!children.empty())
        startChildOnNextAdvance = true;
}

void ActionLoop::advanceByTime(float seconds)
{
    (void)seconds;
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    if (!controller)
        return;
    if (startChildOnNextAdvance) {
        // Cleared before runAction, so a request made while the child is starting is kept for the
        // following step.
        startChildOnNextAdvance = false;
        if (!children.empty() && children.front())
            controller->runAction(children.front());
        // A repetition that could not start cancels the loop above it.
        if (getCancelled())
            return;
    }
    // Reached when the description built nothing or the start was refused: the loop ends instead
    // of idling for ever.
    if (children.empty()) {
        controller->endAction(shared_from_this());
        return;
    }
    if (!worldIsGone())
        return;
    controller->cancelAction(shared_from_this());
    removeReferenceToTargetNode();
}

bool ActionLoop::worldIsGone() const
{
    const std::shared_ptr<ZPNodeController> nodes = getNodeController().lock();
    const std::shared_ptr<NodeRoot> root = nodes ? nodes->getRootNode() : nullptr;
    const bool treeEmpty = !root || root->getChildren().empty();
    // A target without a parent counts as gone unless it is the root. Without a target only an
    // empty tree counts, and then only while the node controller exists, since a missing
    // controller says nothing about the tree.
    if (const std::shared_ptr<NodeBase> target = getTargetNode().lock()) {
        // The root has no parent and is still the tree.
        if (target->getParent().expired() && target != root)
            return true;
        return nodes && treeEmpty;
    }
    return nodes && treeEmpty;
}

void ActionLoop::willCancel()
{
    setRunning(false);
    // Marked first: a cancelled child that is not forked cancels its parent, which must not recur.
    markCancelled();
    const std::shared_ptr<ZPAction> self = shared_from_this();
    if (const std::shared_ptr<ZPActionController> controller = getActionController().lock()) {
        // Works on a copy of the list, because cancelling a child may change children during the
        // walk.
        controller->cancelAllActionsInCollection(std::vector<std::shared_ptr<ZPAction>>(children));
        cancelUpwards(*controller);
    }
    children.clear();
    startChildOnNextAdvance = false;
    if (const std::shared_ptr<NodeBase> target = getTargetNode().lock())
        target->canceledAction(self);
    // Nothing of a cancelled loop keeps the nodes of its last repetition alive.
    targetNodes.clear();
}

void ActionLoop::reverseAction()
{
    ZPAction::reverseAction();
    // Later repetitions are reversed as they are built.
    if (!manualChildReversed && !children.empty() && children.front())
        children.front()->reverseAction();
}

// ---- manual control ----

void ActionLoop::manuallySetToPercent(float percent)
{
    if (!getManuallyControlled())
        return;
    if (children.empty())
        createChildAction();
    const float previous = manualPercent;
    if (percent == previous)
        return;
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    std::shared_ptr<ZPAction> current = children.empty() ? nullptr : children.front();
    auto manualOf = [factory](const std::shared_ptr<ZPAction>& action) -> std::shared_ptr<ZPAction> {
        return action ? factory->createManualControlActionWithData(std::weak_ptr<ZPAction>(action)) : nullptr;
    };
    // On a whole position the held child may face either way and belong to the repetition on
    // either side, so crossing a boundary from there starts with a fresh one.
    const bool wholeStart = std::fmod(previous, 1.0f) == 0.0f;

    // Going from 0 to 2.25 runs two repetitions to 1.0, for i = 0 and 1, and the code after the
    // branches sets a third to 0.25. Each is driven to its end, not skipped, so its final values
    // are applied.
    if (std::floor(percent) - std::floor(previous) >= 1.0f) {
        if (wholeStart) {
            manualChild.reset();
            current = resetAndGetChild();
        }
        for (float i = std::floor(previous); i < std::floor(percent); i += 1.0f) {
            std::shared_ptr<ZPAction> repetition = manualChild;
            if (repetition) {
                // A child that was being driven backwards is turned round, so that 1.0 is its real
                // end again.
                if (manualChildReversed)
                    repetition->reverseAction();
            } else {
                repetition = manualOf(current);
            }
            if (repetition)
                repetition->manuallySetToPercent(1.0f);
            manualChild.reset();
            current = resetAndGetChild();
        }
    } else if (std::ceil(percent) - std::ceil(previous) <= -1.0f) {
        if (wholeStart) {
            manualChild.reset();
            current = resetAndGetChild();
        }
        for (float i = std::ceil(previous); i > std::ceil(percent); i -= 1.0f) {
            std::shared_ptr<ZPAction> repetition = manualChild;
            if (repetition) {
                if (!manualChildReversed)
                    repetition->reverseAction();
            } else {
                repetition = manualOf(current);
                if (repetition)
                    repetition->reverseAction();
            }
            // A reversed child driven to its end is back at its start.
            if (repetition)
                repetition->manuallySetToPercent(1.0f);
            manualChild.reset();
            current = resetAndGetChild();
        }
    }

    // Empty on the first call and after any crossed boundary; a move inside one repetition keeps
    // its child and only changes the fraction.
    if (!manualChild) {
        const std::shared_ptr<ZPAction> first = children.empty() ? nullptr : children.front();
        if (first) {
            manualChildReversed = false;
            if (percent < previous) {
                first->reverseAction();
                manualChildReversed = true;
            }
            manualChild = manualOf(first);
        }
    }
    if (manualChild) {
        float fraction = action_loop_detail::fractionOf(percent);
        // A reversed child counts from the other end. 0 stays 0: arriving backwards at 2.0 leaves
        // the new reversed child at its beginning, the end of the second repetition.
        if (manualChildReversed && fraction != 0.0f)
            fraction = 1.0f - fraction;
        manualChild->manuallySetToPercent(fraction);
    }
    manualPercent = percent;
}

void ActionLoop::endManualControl()
{
    if (!getManuallyControlled())
        return;
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            child->endManualControl();
    manualChildReversed = false;
    setManuallyControlled(false);
    manualChild.reset();
    // The next manual move or start builds a new child, since this one was left part-way.
    children.clear();
}

void ActionLoop::endManualControlAndAutomate()
{
    if (!getManuallyControlled())
        return;
    for (const std::shared_ptr<ZPAction>& child : children)
        if (child)
            child->endManualControl();
    setManuallyControlled(false);
    setRunning(true);
    std::shared_ptr<ZPAction> current = children.empty() ? nullptr : children.front();

    // Where the current repetition stands; a whole position other than 0 is the end of the
    // repetition before it.
    float position = std::fmod(manualPercent, 1.0f);
    // 2.25 gives 0.25 and 2.0 gives 1.0, so the finished repetition ends and the next follows.
    // Below zero, -0.25 becomes 0.75 and -1.0 becomes 0.
    if (position == 0.0f && manualPercent != 0.0f)
        position = manualPercent > 0.0f ? 1.0f : -1.0f;
    if (position < 0.0f)
        position += 1.0f;

    if (!getReverse() || position == 1.0f) {
        // A child left reversed by backward driving is turned back before it runs on; at position
        // 0 a fresh one replaces it.
        if (manualChildReversed && current) {
            if (position != 0.0f)
                current->reverseAction();
            else
                current = resetAndGetChild();
        }
    } else {
        // A reversed loop plays from the other end, so a repetition standing at 0.25 has 0.75 of
        // its run behind it.
        position = 1.0f - position;
    }
    manualChildReversed = false;
    manualChild.reset();
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    if (controller && current)
        controller->runAction(std::weak_ptr<ZPAction>(current), position);
}
