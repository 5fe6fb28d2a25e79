/*
 * Implements the life of a single action: reading its description, finding its target, running its
 * clock and telling node and parent how it went. The controller drives it through willStart,
 * advanceByTime and then willEnd or willCancel; manual control bypasses that path and places the
 * clock directly. An action without a target can resolve late, becoming a spawn of copies when
 * several nodes match, and a running action can be folded into a series. Controllers, nodes and
 * the parent are held weakly, so each use locks them first.
 */
#include "Actions/ZPAction.h"

#include <optional>

#include "Actions/ActionSeries.h"
#include "Actions/ActionSpawn.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPControlAction.h"
#include "Actions/ZPInterpolate.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

// Shared by all actions and atomic, so actions built on different threads still get different
// numbers; the first gets 1.
std::atomic<int> ZPAction::ActionsCreated{0};

namespace zp_action_detail {
const std::string kWho = "ZPAction ZPAction";
const std::string kControlType = "ZPControlAction";
} // namespace zp_action_detail

ZPAction::ZPAction(const json& data, std::weak_ptr<NodeBase> callingNodeIn,
                   std::vector<std::string> prioritizedIDs, std::string baseID, float percent)
{
    const int number = ++ActionsCreated;
    actionNumber = number;
    const json* overlay = nullptr;
    // May also set impliedType and overlay, which the rest of the constructor depends on, so it
    // has to come first.
    sourceInformation = ZPActionData::shareOrCopy(data, impliedType, overlay);
    // An element built again and again comes with its values read once.
    ZPActionData::DescriptionRecord* record = ZPActionData::markedRecord(data);
    // An unusable record is treated like none, and the keys are read one by one.
    if (record && !record->usable)
        record = nullptr;
    // Only a description without a record is read key by key: the repetitions of a loop skip
    // making (and zeroing) these.
    std::optional<ZPActionData::CommonKeys> keys;
    if (!record) {
        keys.emplace(data);
        if (overlay) {
            keys->apply(*overlay);
            // Remembers which names came from the overlay, so that getSourceInformation can put
            // them back into its copy.
            overlaidActionName = overlay->contains("ActionName");
            overlaidDerivedName = overlay->contains("DerivedName");
        }
    }
    // A type written in the description wins; impliedType only fills in when there is none.
    const std::string* ownType = record ? record->actionType
                                        : (keys->actionType && keys->actionType->is_string()
                                               ? &keys->actionType->get_ref<const std::string&>()
                                               : nullptr);
    if (ownType)
        idType = *ownType;
    else if (impliedType)
        idType = impliedType;
    currentTime = 0.0f;

    const std::string& who = zp_action_detail::kWho;
    auto findTarget = [&](const std::shared_ptr<NodeBase>& caller, const std::shared_ptr<ZPNodeController>& controller) {
        if (record) {
            if (record->targetNode)
                targetNode = controller->getFirstNodeFromSpecifier(*record->targetNode, caller, record->target);
        } else if (keys->targetNode && keys->targetNode->is_string()) {
            targetNode = controller->getFirstNodeFromSpecifier(keys->targetNode->get_ref<const std::string&>(), caller);
        } else {
            ZPActionData::readString(keys->targetNode, "TargetNode", "", who);
        }
    };
    // Built by the factory for the node it holds: the node's links as the factory read them.
    if (const ZPActionData::BuildServices* services = ZPActionData::markedServices(callingNodeIn)) {
        nodeController = services->controller;
        actionController = services->actions;
        findTarget(services->node, services->controller);
    } else if (const std::shared_ptr<NodeBase> caller = callingNodeIn.lock()) {
        // If the caller is already gone, controllers and target simply stay empty.
        nodeController = caller->getController();
        if (const std::shared_ptr<ZPNodeController> controller = nodeController.lock()) {
            actionController = controller->getActionController();
            findTarget(caller, controller);
        }
    }
    // Moved only now, because the lookups above still read the parameter.
    callingNode = std::move(callingNodeIn);
    baseResourceID = std::move(baseID);
    // The factory hands its built-in classes the list beside the description, shared, and an empty one here.
    const ZPActionData::SharedList* handed = ZPActionData::markedPrioritizedList(data);
    // The shared list is taken only when the caller passed no list of its own; otherwise the
    // passed one is moved into a new shared list.
    if (handed && *handed && prioritizedIDs.empty())
        prioritizedBaseResourceIDs = *handed;
    else
        prioritizedBaseResourceIDs = std::make_shared<const std::vector<std::string>>(std::move(prioritizedIDs));

    std::optional<ZPActionData::CommonValues> read;
    if (!record)
        read.emplace().read(*keys, who, true);
    const ZPActionData::CommonValues& values = record ? *record : *read;
    // The members start empty: most descriptions leave these out, and then nothing is copied.
    auto take = [](std::string& member, const std::string& value) {
        if (!value.empty())
            member = value;
    };
    if (!values.nodeSpecifiers.is_null())
        nodeSpecifiersInput = values.nodeSpecifiers;
    take(targetSpecifier, values.targetSpecifier);
    take(interpolator, values.interpolator);
    take(actionName, values.actionName);
    take(group, values.group);
    forked = values.fork;
    runPriority = values.runPriority;
    append = values.append;
    // Must be set before the reversal and setInitialPercent below, as both place the clock by
    // multiplying with it.
    duration = values.duration;
    resolveOnRun = values.resolveOnRun;
    take(derivedName, values.derivedName);
    take(derivedOverrideName, values.derivedOverrideName);
    running = false;

    // The object is still a ZPAction here: subclasses that override these repeat the work.
    if (values.reverse)
        ZPAction::reverseAction();
    // Comes after the reversal so that the final clock has the right direction: 2 s reversed at
    // 0.25 starts at 1.5 s.
    ZPAction::setInitialPercent(percent);
}

const std::string& ZPAction::getActionIDRef() const
{
    // The ID is put together on first use and then kept: type "Spawn" and number 7 give "Spawn_7".
    // Later calls return the same string.
    if (actionID.empty()) {
        actionID.reserve(idType.size() + 12);
        actionID = idType;
        actionID += '_';
        actionID += std::to_string(actionNumber);
    }
    return actionID;
}

json ZPAction::getSourceInformation() const
{
    // Works on a copy, since the stored description may be shared with other actions.
    json information = *sourceInformation;
    if (overlaidActionName)
        information["ActionName"] = actionName;
    if (overlaidDerivedName)
        information["DerivedName"] = derivedName;
    if (impliedType)
        information["ActionType"] = impliedType;
    return information;
}

// ---- virtual operations ----

std::string ZPAction::getType() const { return "ZPAction"; }

void ZPAction::setInitialPercent(float percent)
{
    initialPercent = percent;
    placeClock();
}

void ZPAction::placeClock()
{
    previousTime = currentTime;
    // With 4 s and an initial percent of 0.25, the clock stands at 1 s forwards and at 3 s
    // reversed, in both cases with 1 s played.
    currentTime = reverse ? (1.0f - initialPercent) * duration : initialPercent * duration;
}

bool ZPAction::amIOfType(const std::string& type) const { return type == "ZPAction"; }

float ZPAction::getCompletionPercent() const
{
    // An action without length counts as complete, which also avoids dividing by 0.
    if (duration == 0.0f)
        return 1.0f;
    // The curve changes only the reported percent; the clock itself stays linear. Manual control
    // switches the curve off.
    if (!interpolator.empty() && !disableInterpolator)
        return ZPInterpolate::GetInterpolatedValue(currentTime / duration,
                                                   ZPInterpolate::GetInterpolatorByName(interpolator));
    return currentTime / duration;
}

std::unordered_set<std::shared_ptr<NodeBase>> ZPAction::getTargetNodes() const
{
    std::unordered_set<std::shared_ptr<NodeBase>> nodes;
    if (std::shared_ptr<NodeBase> target = targetNode.lock())
        nodes.insert(std::move(target));
    return nodes;
}

void ZPAction::advanceByTime(float seconds)
{
    bool finished = true;
    if (running) {
        currentTime += reverse ? -seconds : seconds;
        // The comparison is strict: a 1 s action stepped by 0.5 s reaches 1.0 on the second step
        // and ends on the third. Clamping first means the last update() sees the exact end
        // position.
        if (currentTime > duration)
            currentTime = duration;
        else if (currentTime < 0.0f)
            currentTime = 0.0f;
        else
            finished = false;
    } else {
        ZPLogMessage("ZPAction advanceByTime: Calling advanceByTime on a non running action named " + actionName + ".");
    }
    update();
    if (!finished)
        return;
    // An action that is not running also gets here, since finished starts as true, so a stray step
    // ends it.
    if (const std::shared_ptr<ZPActionController> controller = actionController.lock())
        controller->endAction(shared_from_this());
}

std::shared_ptr<ZPAction> ZPAction::willStart()
{
    running = true;
    std::shared_ptr<ZPAction> candidate = resolveOnRun ? resolveIfNeeded() : shared_from_this();
    // Resolving may have produced a spawn that stands in for this action; that one is started and
    // returned, and this one does not notify its node.
    if (candidate && candidate.get() != this)
        return candidate->willStart();
    if (const std::shared_ptr<NodeBase> target = targetNode.lock()) {
        if (!candidate) {
            target->startedAction(shared_from_this());
            return candidate;
        }
        // The one reference serves the node (as const) and the caller.
        std::shared_ptr<const ZPAction> self(std::move(candidate));
        target->startedAction(self);
        return std::const_pointer_cast<ZPAction>(std::move(self));
    }
    return candidate;
}

void ZPAction::willEnd()
{
    running = false;
    // One reference serves both calls: the node takes it as const, the parent is handed it. The
    // parent is asked for after the node heard it (the node may have moved the action).
    std::shared_ptr<const ZPAction> self;
    if (const std::shared_ptr<NodeBase> target = targetNode.lock()) {
        self = shared_from_this();
        target->completedAction(self);
    }
    if (const std::shared_ptr<ZPControlAction> owner = parent.lock())
        owner->childFinished(self ? std::const_pointer_cast<ZPAction>(std::move(self)) : shared_from_this());
}

void ZPAction::willCancel()
{
    running = false;
    cancelled = true;
    if (const std::shared_ptr<NodeBase> target = targetNode.lock())
        target->canceledAction(shared_from_this());
    // A forked child only leaves its parent, and its siblings carry on.
    if (forked) {
        if (const std::shared_ptr<ZPControlAction> owner = parent.lock())
            owner->childFinished(shared_from_this());
        return;
    }
    // Cancelling an ordinary child cancels the composite above it.
    if (const std::shared_ptr<ZPActionController> controller = actionController.lock())
        controller->cancelAction(std::static_pointer_cast<ZPAction>(parent.lock()));
}

void ZPAction::reverseAction()
{
    reverse = !reverse;
    // The clock goes back to its starting point for the new direction and is not mirrored: a 4 s
    // action with initial percent 0 that stood at 3 s is placed at 4 s.
    placeClock();
}

std::shared_ptr<ZPAction> ZPAction::resolveIfNeeded()
{
    // A live target means there is nothing to resolve.
    if (!targetNode.expired())
        return shared_from_this();
    if (ZPActionData::isEmptyValue(nodeSpecifiersInput)) {
        const std::shared_ptr<ZPControlAction> owner = parent.lock();
        if (owner) {
            // Without node specifiers the action borrows its parent's target. If there is none,
            // only a control action can go on; for others the result is null.
            if (std::shared_ptr<NodeBase> parentTarget = owner->getTargetNode().lock()) {
                targetNode = parentTarget;
                return shared_from_this();
            }
        }
        return amIOfType(zp_action_detail::kControlType) ? shared_from_this() : nullptr;
    }
    const std::shared_ptr<ZPNodeController> controller = nodeController.lock();
    const std::shared_ptr<NodeBase> caller = callingNode.lock();
    if (!controller || !caller)
        return nullptr;

    std::vector<std::string> specifiers;
    // A lone string works like a list of one, because iterating over a JSON value that is no
    // container yields the value itself. Entries that are not strings are skipped.
    for (const json& entry : nodeSpecifiersInput)
        if (entry.is_string())
            specifiers.push_back(entry.get<std::string>());
    const std::vector<ZPNodeController::SpecifiedNode> found = controller->getNodesFromSpecifiers(specifiers, caller);
    if (found.empty())
        return nullptr;
    // A single match needs no spawn; this action takes the node as its own target.
    if (found.size() == 1) {
        targetNode = found.front().first;
        targetSpecifier = found.front().second;
        return shared_from_this();
    }

    // Several nodes: one copy of this action per node, run together. The spawn's description is
    // made once and shared: the spawn and its children point into it instead of copying it.
    json description = getSourceInformation();
    if (!description.is_object())
        description = json::object();
    // What every child shares is worked out once; each copy then only takes its target.
    json shape = description;
    // With "Nodes" left in, a copy whose target is not found would expand all over again. The
    // group stays with the spawn alone.
    shape.erase("Nodes");
    shape.erase("Group");
    shape["ResolveOnRun"] = resolveOnRun;
    json children = json::array();
    children.get_ref<json::array_t&>().reserve(found.size());
    for (const ZPNodeController::SpecifiedNode& pair : found) {
        if (!pair.first)
            continue;
        json& child = children.emplace_back(shape);
        child["TargetNode"] = pair.first->getNodeID();
        child["TargetSpecifier"] = pair.second;
    }
    const json* ownName = ZPActionData::find(description, "ActionName");
    // An action named "Fade" gives "Fade_ResolvedSpawn"; without a name its ID is used instead.
    std::string derived = ownName && ownName->is_string() ? ownName->get<std::string>() : getActionIDRef();
    derived += "_ResolvedSpawn";
    description.erase("Nodes");
    // The copies keep "Reverse" and reverse themselves. Left on the spawn too, it would reverse
    // each of them a second time, back to forwards.
    description.erase("Reverse");
    description["DerivedName"] = std::move(derived);
    description["ActionType"] = "Spawn";
    description["Spawn"] = std::move(children);

    const ZPActionData::SharedDescription shared = std::make_shared<const json>(std::move(description));
    std::shared_ptr<ActionSpawn> spawn;
    {
        // The spawn keeps a share of the description and of this action's list, not copies.
        const ZPActionData::SharedDescriptionScope scope(shared, nullptr, nullptr, &prioritizedBaseResourceIDs);
        spawn = std::make_shared<ActionSpawn>(*shared, callingNode, std::vector<std::string>(), baseResourceID,
                                              initialPercent);
    }
    // Has to wait until make_shared has returned, as the spawn has no shared pointer during its
    // constructor.
    spawn->assignParentToChildren();
    // With resolveOnRun the spawn is resolved when it starts, otherwise right away.
    std::shared_ptr<ZPAction> result = resolveOnRun ? std::shared_ptr<ZPAction>(spawn) : spawn->resolveIfNeeded();
    // The parent must list the replacement, or it would go on waiting for an action that no longer
    // runs itself.
    if (const std::shared_ptr<ZPControlAction> owner = parent.lock())
        owner->replaceChildAction(shared_from_this(), result);
    return result;
}

void ZPAction::appendAction(const std::shared_ptr<ZPAction>& next)
{
    if (!running) {
        ZPActionData::report("ZPAction appendAction: You can only append to a running action. Action named " +
                             actionName + " is not running.");
        return;
    }
    if (!next) {
        ZPActionData::report("ZPAction appendAction: Attempted to append an uninitialized action to " + actionName + ".");
        return;
    }
    // Fetched before the series is built, because the series becomes this action's new parent.
    const std::shared_ptr<ZPControlAction> formerParent = parent.lock();
    json description = json::object();
    description["ActionType"] = "Series";
    // The series refers to both existing actions by ID rather than describing them again, and is
    // told that the first already runs.
    description["Series"] = json::array({"@" + getActionIDRef(), "#" + next->getActionID()});
    description["FirstItemAlreadyRunning"] = true;
    description["Group"] = next->getGroup();
    description["RunPriority"] = next->getRunPriority();
    // The series has just taken over the next action's group and priority, so both members give up
    // their groups. Clearing them earlier would lose the name.
    group.clear();
    next->setGroup(std::string());

    const float played = reverse ? duration - currentTime : currentTime;
    // Starts the series where this action stands: 1 s played of 2 s, with another 2 s appended,
    // gives 0.25.
    const float percent = played / (duration + next->getDuration());
    std::shared_ptr<ActionSeries> built = std::make_shared<ActionSeries>(description, callingNode,
                                                                         *prioritizedBaseResourceIDs, baseResourceID,
                                                                         percent);
    built->assignParentToChildren();
    std::shared_ptr<ZPAction> series = built;
    if (!resolveOnRun)
        series = built->resolveIfNeeded();
    if (formerParent) {
        // The series takes this action's slot in the former parent, so that parent now waits for
        // both parts.
        formerParent->replaceChildAction(shared_from_this(), series);
        formerParent->assignParentToChildren();
    }
    if (const std::shared_ptr<ZPControlAction> control = std::dynamic_pointer_cast<ZPControlAction>(series))
        control->assignParentToChildren();
    if (const std::shared_ptr<ZPActionController> controller = actionController.lock())
        controller->runAction(series);
}

void ZPAction::removeReferenceToTargetNode() { targetNode.reset(); }

void ZPAction::setupAsManual()
{
    manuallyControlled = true;
    // Without the curve, the completion percent follows the clock directly, so the end test in
    // manuallySetToPercent sees the plain position.
    disableInterpolator = true;
}

void ZPAction::endManualControl() { manuallyControlled = false; }

void ZPAction::endManualControlAndAutomate()
{
    // The flag is cleared before the hand-over, so a second call stops here and does not run the
    // action twice.
    if (!manuallyControlled)
        return;
    manuallyControlled = false;
    // A zero-duration clock has no position to speak of; 1 avoids a NaN that would never end.
    float percent = 1.0f;
    if (duration != 0.0f)
        percent = reverse ? 1.0f - previousTime / duration : getCompletionPercent();
    if (const std::shared_ptr<ZPActionController> controller = actionController.lock())
        controller->runAction(weak_from_this(), percent);
}

void ZPAction::manuallySetToPercent(float percent)
{
    // Node callbacks below may drop the last other reference; this one keeps the object alive
    // until the method returns.
    const std::shared_ptr<ZPAction> keepAlive = shared_from_this();
    if (!manuallyControlled) {
        ZPActionData::report("ZPAction manuallySetToPercent: Attempted to manually alter action '" + actionName +
                             "' when not manually controlled.");
        return;
    }
    // The start is announced once per pass. Forwards, setting 0.3, 0.6, 1 and then 0.5 announces a
    // start at 0.3, an end at 1 and a new start at 0.5.
    if (!manualStarted) {
        manualStart();
        manualStarted = true;
    }
    currentTime = reverse ? duration * (1.0f - percent) : duration * percent;
    update();
    const float completion = getCompletionPercent();
    if (completion == 1.0f || (completion == 0.0f && reverse)) {
        manualEnd();
        manualStarted = false;
    }
}

void ZPAction::manualStart()
{
    if (const std::shared_ptr<NodeBase> target = targetNode.lock())
        target->startedAction(shared_from_this());
}

void ZPAction::manualEnd()
{
    // Unlike willEnd, this does not tell the parent, so scrubbing to the end leaves the action in
    // its composite.
    if (const std::shared_ptr<NodeBase> target = targetNode.lock())
        target->completedAction(shared_from_this());
}

void ZPAction::start() {}
// Called after each clock change by advanceByTime and manuallySetToPercent; subclasses apply the
// new position here.
void ZPAction::update() {}
void ZPAction::end() {}

// ---- clock ----

void ZPAction::forceAdvanceFrame() { advanceByTime(1.0f / 60.0f); }

// Places the raw clock without regard to direction: 0.25 of 4 s is 1 s, which for a reversed
// action is the time left, not the time played.
void ZPAction::setCompletionPercent(float percent) { currentTime = duration * percent; }

// Returns to the position given by the initial percent, which need not be 0.
void ZPAction::resetCurrentTime() { placeClock(); }

void ZPAction::setActionController(std::weak_ptr<ZPActionController> controller)
{
    actionController = std::move(controller);
    // The node controller follows the new action controller; if that one is already gone, the old
    // link is kept.
    if (const std::shared_ptr<ZPActionController> live = actionController.lock())
        nodeController = live->getNodeController();
}
