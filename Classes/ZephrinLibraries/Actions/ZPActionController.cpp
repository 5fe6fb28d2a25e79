/*
 * Runs a node tree's actions: admits newcomers by group and priority, steps the active ones, ends
 * or cancels them, and stores named action descriptions in buckets. An action passes from
 * runAction through willStart and kickOffAction into activeSlots, which owns it, while activeIndex
 * finds it by number; both must change together. advanceByTime walks the slots by index, so
 * removals within a running step's reach only mark the slot, and compactActive clears the marks
 * once the outermost step is over. The stored descriptions are shared immutable JSON, and the
 * table that getStoredActions returns is rebuilt from them when stale.
 */
#include "Actions/ZPActionController.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionData.h"
#include "Actions/ZPActionFactory.h"
#include "Actions/ZPControlAction.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace action_controller_detail {
// The base resource ID of the node's package; fallback when the node came from none.
std::string baseResourceIDOf(const NodeBase& node, const std::string& fallback)
{
    const std::shared_ptr<ZPBaseResourceInfo> info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : fallback;
}

// The number that ends an action ID ("Pause_12" gives 12); false for a text of another form.
bool numberOfActionID(const std::string& actionID, int& number)
{
    // Searching from the back lets the type itself hold underscores: "Fade_Out_7" gives 7.
    const std::size_t mark = actionID.rfind('_');
    if (mark == std::string::npos || mark + 1 == actionID.size())
        return false;
    const char* const first = actionID.data() + mark + 1;
    const char* const last = actionID.data() + actionID.size();
    // A number too large for an int comes back as an error, and the check on end refuses trailing
    // text, so "Pause_12x" is no ID.
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last;
}

// Uses find rather than operator[], so a miss gives null and leaves no empty entry in the table.
std::shared_ptr<ZPAction> lookUp(const ZPActionController::ActionTable& table, const std::string& actionID)
{
    const auto found = table.find(actionID);
    return found == table.end() ? nullptr : found->second;
}
} // namespace action_controller_detail

ZPActionController::ZPActionController(std::weak_ptr<ZPNodeController> controller)
    : nodeController(std::move(controller)), storedActions(std::make_unique<json>())
{
}

ZPActionController::~ZPActionController() = default;

// ---- running ----

std::shared_ptr<ZPAction> ZPActionController::runAction(const json& data, std::weak_ptr<NodeBase> callingNode,
                                                        const std::string& baseResourceID, float initialPercent,
                                                        bool setController)
{
    // A given resource ID wins over the node's own package and becomes a list of one. The node
    // must still be alive, because the overload called here returns null without it.
    if (!baseResourceID.empty())
        return runAction(data, std::move(callingNode), std::vector<std::string>{baseResourceID}, initialPercent,
                         setController);
    if (const std::shared_ptr<NodeBase> caller = callingNode.lock()) {
        std::vector<std::string> list{action_controller_detail::baseResourceIDOf(*caller, "ZPDefault+Default")};
        return runAction(data, std::move(callingNode), std::move(list), initialPercent, setController);
    }
    ZPActionData::report("ZPActionController runAction: You must specify a node or base resource ID when running a "
                         "named action.");
    return nullptr;
}

std::shared_ptr<ZPAction> ZPActionController::runAction(const json& data, std::weak_ptr<NodeBase> callingNode,
                                                        std::vector<std::string> prioritizedBaseResourceIDs,
                                                        float initialPercent, bool setController)
{
    // A dead calling node ends the call quietly: null comes back and nothing is reported.
    const std::shared_ptr<NodeBase> caller = callingNode.lock();
    if (!caller)
        return nullptr;
    // This ID comes from the node's own package and is empty when there is none. It is passed
    // beside the prioritized list, not added to it.
    const std::string baseID = action_controller_detail::baseResourceIDOf(*caller, "");
    std::shared_ptr<ZPAction> action = ZPActionFactory::sharedManager()->createAction(
        data, callingNode, prioritizedBaseResourceIDs, baseID, initialPercent, json());
    if (!action)
        return nullptr;
    // Must come before runAction: starting an action also steps it one frame, and an action that
    // passes its end in that frame asks its controller to end it.
    if (setController)
        action->setActionController(weak_from_this());
    runAction(action);
    // This is the action as built. willStart may have put another in its place, and it may already
    // have ended or been cancelled, so a non-null result does not mean that it is running.
    return action;
}

// Decides between the newcomer and the action running in its group. Against a running priority of
// 2, a newcomer with 3 replaces it, or queues behind it when its append flag is set; one with 2 or
// less is started and cancelled at once. At 0 against 0 the append flag still queues, but at 1
// against 1 it does not.
void ZPActionController::runAction(std::shared_ptr<ZPAction> action)
{
    if (!action) {
        ZPActionData::report("ZPActionController runAction: Attempted to run an uninitialized action.");
        return;
    }
    if (!actionClassesToIgnore.empty() && actionClassesToIgnore.count(action->getType())) {
        // Its cancellation then counts as finished to a parent instead of cancelling it.
        action->setForked(true);
        cancelAction(action);
        return;
    }
    // An action without a group finds no rival here, so any number of them run side by side.
    const std::shared_ptr<ZPAction> current = getActiveActionInGroup(action->getGroup());
    if (!current) {
        // What willStart returns is what has to run from here on; it can be a different action
        // from the one passed in.
        std::shared_ptr<ZPAction> started = action->willStart();
        if (started) {
            kickOffAction(std::move(started));
            return;
        }
        // A forked action may fail to start without a report, as its cancellation counts as
        // finished.
        if (!action->getForked())
            ZPActionData::report("ZPActionController runAction: Canceling action named " + action->getActionName() +
                                 ". This is most likely due to a failed target node resolution. Check to make sure "
                                 "your node specifiers are correct and that the node exists.");
        cancelAction(action);
        return;
    }
    if (action->getRunPriority() > current->getRunPriority()) {
        if (action->getAppend()) {
            appendToCurrent(current, action);
            return;
        }
        // The old action is cancelled before the newcomer's willStart, so its cancel hook has run
        // by the time the new one starts. The local shared pointer keeps it alive after its slot
        // is gone.
        cancelAction(current);
        if (std::shared_ptr<ZPAction> started = action->willStart())
            kickOffAction(std::move(started));
        return;
    }
    // Queuing at equal priority needs both values to be exactly 0, the default in ZPAction.
    if (action->getRunPriority() == 0.0f && current->getRunPriority() == 0.0f && action->getAppend()) {
        appendToCurrent(current, action);
        return;
    }
    // The running action goes on; the newcomer's node hears started and then cancelled.
    cancelAction(action->willStart());
}

void ZPActionController::appendToCurrent(const std::shared_ptr<ZPAction>& current,
                                         const std::shared_ptr<ZPAction>& action)
{
    const std::string id = action->getActionID();
    // The entry lives only while appendAction runs. In that time getPendingAppendFromID can find
    // the newcomer, which is not active yet and so is missing from the active index.
    pendingAppends[id] = action;
    current->appendAction(action);
    pendingAppends.erase(id);
}

std::shared_ptr<ZPAction> ZPActionController::runAction(std::weak_ptr<ZPAction> action, float percent)
{
    // The factory turns the weak link into an action to run; when it gives none, nothing starts
    // and the caller gets null.
    std::shared_ptr<ZPAction> live = ZPActionFactory::sharedManager()->createAction(std::move(action), percent);
    if (live)
        runAction(live);
    return live;
}

std::shared_ptr<ZPAction> ZPActionController::runAndForceEndAction(const json& data,
                                                                   std::weak_ptr<NodeBase> callingNode,
                                                                   std::vector<std::string> prioritizedBaseResourceIDs,
                                                                   float initialPercent, bool setController)
{
    std::shared_ptr<ZPAction> action = ZPActionFactory::sharedManager()->createAction(
        data, callingNode, prioritizedBaseResourceIDs, "", initialPercent, json());
    if (!action)
        return nullptr;
    if (setController)
        action->setActionController(weak_from_this());
    runAction(action);
    // Steps whatever this controller runs, not just the new action. The test reads the index and
    // not the slots: in a call made from inside a step, retired slots stay until the outer step
    // ends, while the index drops them at once. The time multiplier applies to these steps too.
    for (int step = 0; step < kMaxForcedSteps && !activeIndex.empty(); ++step)
        advanceByTime(1.0f / 60.0f);
    if (!activeIndex.empty()) {
        ZPActionData::report("ZPActionController runAndForceEndAction: Actions tried to run for longer than 300 "
                             "frames. High chance of a bug causing a lingering action. Killing lingering actions.");
        // getActiveActions builds a separate table, so cancelling can change the slots while the
        // loop goes over the copy.
        cancelAllActionsInCollection(getActiveActions());
    }
    // The node is locked anew because the forced steps may have released it. Nodes with animation
    // sprites then get one animateNode call, after the actions have finished.
    if (const std::shared_ptr<NodeBase> caller = callingNode.lock())
        caller->runBlockOnTree([](NodeBase& node) {
            if (!node.getAnimationSprites().empty())
                node.animateNode();
        });
    return action;
}

void ZPActionController::advanceByTime(float seconds)
{
    // An action may drop the last owner of this controller (its tree) while the step runs.
    const std::shared_ptr<ZPActionController> keepAlive = weak_from_this().lock();
    // Read once per step: a multiplier changed by an action takes effect from the next call. The
    // first frame given by kickOffAction does not use it.
    const float step = seconds * timeMultiplier;
    // The running steps: how deep they nest, and how far into the list the widest one reaches.
    struct StepScope {
        int& depth;
        std::size_t& reach;
        const std::size_t outerReach;
        StepScope(int& depthIn, std::size_t& reachIn, std::size_t count)
            : depth(depthIn), reach(reachIn), outerReach(reachIn)
        {
            // The destructor undoes both changes even when an action throws. With an outer step
            // over 5 slots and a nested one over 7, the reach goes from 5 to 7 and back to 5.
            ++depth;
            reach = std::max(reach, count);
        }
        ~StepScope()
        {
            --depth;
            reach = outerReach;
        }
    };
    {
        // A nested step (an action that forces a run from inside its own step) reaches only what
        // is active then; the outer step reaches everything that was active when it began.
        const bool nested = stepDepth > 0;
        const std::size_t count = activeSlots.size();
        const StepScope scope(stepDepth, stepReach, count);
        // Indexes instead of iterators, since an action started during the step is pushed onto
        // activeSlots and may reallocate it. With count 3 the newcomer lands at slot 3 or later
        // and waits for the next step.
        for (std::size_t i = 0; i < count; ++i) {
            // Only a nested step skips marked slots. In the outermost step, an action removed
            // earlier in that same step still gets its advance.
            if (nested && activeSlots[i].removed)
                continue;
            // The entry owns the action until the outermost step ends, even when it is removed.
            ZPAction* const action = activeSlots[i].action.get();
            action->advanceByTime(step);
        }
    }
    // Compacting moves entries and would upset the index of an outer loop, so it waits for depth
    // 0. The braces above close the scope first, so this step is already counted out.
    if (stepDepth == 0 && removedSlots > 0)
        compactActive();
}

// ---- the number index ----

std::size_t ZPActionController::NumberIndex::home(int number) const
{
    // Action numbers are consecutive: a multiplicative hash spreads them over the array.
    const std::uint32_t spread = static_cast<std::uint32_t>(number) * 2654435769u;
    // The array size must be a power of two (64, then doubled) for the mask to work. As the factor
    // is odd, 64 consecutive numbers fall on 64 different places: with 64 entries, 1 goes to 57, 2
    // to 50 and 3 to 43. The array must not be empty.
    return static_cast<std::size_t>(spread) & (entries.size() - 1);
}

ZPAction* ZPActionController::NumberIndex::find(int number) const
{
    // home needs at least one entry, and the array has none until the first insertion.
    if (entries.empty())
        return nullptr;
    const std::size_t mask = entries.size() - 1;
    for (std::size_t i = home(number);; i = (i + 1) & mask) {
        const Entry& entry = entries[i];
        // A free entry proves the number absent, because erase leaves no gap inside a probe run.
        if (!entry.action)
            return nullptr;
        if (entry.number == number)
            return entry.action;
    }
}

// Returns the place of the pointer, so that the caller can replace an action already there. The
// reference holds only until the index next changes, as growing moves the entries.
ZPAction*& ZPActionController::NumberIndex::tryEmplace(int number, ZPAction* action, bool& inserted)
{
    // At most half full, so that every probe ends soon at a free entry.
    if ((count + 1) * 2 > entries.size())
        grow();
    // Taken after a possible grow, which changes the size. With 64 entries the 32nd number still
    // fits (32 x 2 = 64), while the 33rd doubles the array to 128.
    const std::size_t mask = entries.size() - 1;
    for (std::size_t i = home(number);; i = (i + 1) & mask) {
        Entry& entry = entries[i];
        if (!entry.action) {
            entry.number = number;
            entry.action = action;
            ++count;
            inserted = true;
            return entry.action;
        }
        // A number already present keeps its old action; the caller sees inserted as false and
        // decides.
        if (entry.number == number) {
            inserted = false;
            return entry.action;
        }
    }
}

void ZPActionController::NumberIndex::erase(int number)
{
    if (entries.empty())
        return;
    const std::size_t mask = entries.size() - 1;
    std::size_t hole = home(number);
    for (;; hole = (hole + 1) & mask) {
        if (!entries[hole].action)
            return;
        if (entries[hole].number == number)
            break;
    }
    --count;
    // Entries after the hole whose probe passed through it move back, so that no lookup
    // stops early at the hole.
    for (std::size_t next = (hole + 1) & mask; entries[next].action; next = (next + 1) & mask) {
        // Compares how far the entry sits from its home with how far it sits from the hole; the
        // mask makes this right across the array's end. With 64 entries, 1 and 65 both have home
        // 57. Erasing 1 from 57 finds 65 at 58: 1 >= 1, so it moves back. An entry at 58 whose
        // home is 58 gives 0 >= 1 and stays.
        const std::size_t want = home(entries[next].number);
        const bool reachesHole = ((next - want) & mask) >= ((next - hole) & mask);
        if (reachesHole) {
            entries[hole] = entries[next];
            // The place just vacated is the new hole, and the search goes on from there until a
            // free entry ends the run.
            hole = next;
        }
    }
    entries[hole] = Entry{};
}

void ZPActionController::NumberIndex::grow()
{
    std::vector<Entry> old = std::move(entries);
    entries.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    // tryEmplace counts the entries again as they go in. It cannot grow a second time here, since
    // the old array was at most half full and the new one is larger.
    count = 0;
    bool inserted = false;
    for (const Entry& entry : old)
        if (entry.action)
            tryEmplace(entry.number, entry.action, inserted);
}

void ZPActionController::NumberIndex::clear()
{
    // The array keeps its size, so refilling the index needs no new growth.
    std::fill(entries.begin(), entries.end(), Entry{});
    count = 0;
}

void ZPActionController::insertActive(const std::shared_ptr<ZPAction>& action)
{
    bool inserted = false;
    ZPAction*& entry = activeIndex.tryEmplace(action->actionNumber, action.get(), inserted);
    if (!inserted) {
        // Adding an action that is already active changes nothing, so callers need not check
        // first.
        if (entry == action.get())
            return;
        // Another action under the same ID gives way; a running step still reaches it.
        const std::size_t old = positionOf(*entry);
        // The index names the newcomer before the old slot is retired, because letting go of the
        // old action may destroy it.
        entry = action.get();
        if (old != kNoSlot)
            retireSlot(old);
    }
    // The slot about to be pushed has the current size as its position. If two controllers run the
    // same action, the later insertion overwrites the hint, which is why readers check it.
    action->activeSlot = activeSlots.size();
    activeSlots.push_back(ActiveSlot{action, false});
}

// Takes the action out of the index and the slots together. The result shares ownership, so the
// action outlives its slot while the caller holds it; null means that it was not active here.
std::shared_ptr<ZPAction> ZPActionController::eraseActive(const ZPAction& action)
{
    ZPAction* const entry = activeIndex.find(action.actionNumber);
    if (!entry)
        return nullptr;
    const std::size_t position = positionOf(*entry);
    activeIndex.erase(action.actionNumber);
    return position == kNoSlot ? nullptr : retireSlot(position);
}

std::shared_ptr<ZPAction> ZPActionController::retireSlot(std::size_t position)
{
    // Callers must have removed or redirected the index entry already, as only the slot list is
    // handled here.
    ActiveSlot& slot = activeSlots[position];
    // Within a running step's reach the entry stays, marked; beyond it (added during the step)
    // no step reaches it, so it goes at once, as a copy taken at the start would never have held it.
    if (stepDepth > 0 && position < stepReach) {
        slot.removed = true;
        ++removedSlots;
        return slot.action;
    }
    // Moved out first and handed to the caller, so that the action cannot be destroyed while the
    // list is half changed.
    std::shared_ptr<ZPAction> taken = std::move(slot.action);
    // The last slot fills the gap: retiring position 1 of 4 moves slot 3 to 1 and sets its hint to
    // 1. The order of the slots is therefore not kept.
    if (position + 1 != activeSlots.size()) {
        slot = std::move(activeSlots.back());
        // The last slot can be a marked one, left by a nested step that reached further than the
        // outer step now running. Its action's hint stays untouched, since that action may have
        // been added again in a newer slot.
        if (!slot.removed)
            slot.action->activeSlot = position;
    }
    activeSlots.pop_back();
    return taken;
}

bool ZPActionController::isAtItsHint(const ZPAction& action) const
{
    // An action that was never inserted has the largest size_t as its hint and fails the range
    // test. Comparing pointers catches a hint set by another controller.
    const std::size_t hint = action.activeSlot;
    return hint < activeSlots.size() && activeSlots[hint].action.get() == &action && !activeSlots[hint].removed;
}

std::size_t ZPActionController::positionOf(const ZPAction& action) const
{
    if (isAtItsHint(action))
        return action.activeSlot;
    // The hint belongs to another controller that runs the same action.
    for (std::size_t i = 0; i < activeSlots.size(); ++i)
        if (activeSlots[i].action.get() == &action && !activeSlots[i].removed)
            return i;
    return kNoSlot;
}

void ZPActionController::compactActive()
{
    std::vector<std::shared_ptr<ZPAction>> released;
    released.reserve(removedSlots);
    // Each hole takes the last entry.
    std::size_t end = activeSlots.size();
    // After a hole is filled, i stays put, because the entry moved in may be marked too. For A, x,
    // B, x (x marked) the second place first takes the last x, then B, which leaves A, B with B's
    // hint at 1.
    std::size_t i = 0;
    while (i < end) {
        ActiveSlot& slot = activeSlots[i];
        if (!slot.removed) {
            ++i;
            continue;
        }
        released.push_back(std::move(slot.action));
        --end;
        // The hole was itself the last entry, so there is nothing to move into it.
        if (end == i)
            break;
        slot = std::move(activeSlots[end]);
        if (!slot.removed)
            slot.action->activeSlot = i;
    }
    activeSlots.resize(end);
    removedSlots = 0;
    // Released last: an action's destruction may reach back into this controller.
}

std::shared_ptr<ZPAction> ZPActionController::activeAt(const std::string& actionID) const
{
    int number = 0;
    if (!action_controller_detail::numberOfActionID(actionID, number))
        return nullptr;
    ZPAction* const entry = activeIndex.find(number);
    // The number alone is not enough: "Spawn_12" must not find the action whose ID is "Pause_12".
    if (!entry || entry->getActionIDRef() != actionID)
        return nullptr;
    const std::size_t position = positionOf(*entry);
    return position == kNoSlot ? nullptr : activeSlots[position].action;
}

ZPActionController::ActionTable ZPActionController::getActiveActions() const
{
    // A new table for each call, and it owns its actions. Building it also creates the IDs of
    // actions that had not needed one.
    ActionTable table;
    table.reserve(activeIndex.size());
    for (const ActiveSlot& slot : activeSlots)
        if (!slot.removed)
            table.emplace(slot.action->getActionIDRef(), slot.action);
    return table;
}

// ---- ending and cancelling ----

bool ZPActionController::endAction(std::shared_ptr<ZPAction> action)
{
    if (!action) {
        ZPActionData::report("ZPActionController endAction: Attempted to end an uninitialized action.");
        return false;
    }
    // The action leaves the tables before willEnd runs. A second endAction from inside that hook
    // is refused instead of running the hook twice, and an action started there does not find this
    // one in its slot.
    if (!eraseActive(*action)) {
        ZPActionData::report("ZPActionController endAction: Attempted to end an action named " +
                             action->getActionName() + " that is not active.");
        return false;
    }
    action->willEnd();
    return true;
}

bool ZPActionController::cancelAction(std::shared_ptr<ZPAction> action)
{
    if (!action)
        return false;
    // Unlike ending, the hook runs while the action is still active. The cancelled mark stops a
    // second willCancel, while the removal below is tried either way.
    if (!action->getCancelled())
        action->willCancel();
    // Says whether the action was active, not whether it was cancelled: one refused by runAction
    // hears willCancel and still gives false.
    return eraseActive(*action) != nullptr;
}

bool ZPActionController::cancelActionGroup(std::string group)
{
    // Cancels a single action, the topmost parent within the group of the first member found. An
    // empty group name gives false.
    const std::shared_ptr<ZPAction> current = getActiveActionInGroup(group);
    if (current)
        cancelAction(current);
    return current != nullptr;
}

void ZPActionController::cancelAllActionsInCollection(ActionTable actions)
{
    // The collection was taken by value, so it keeps the actions alive and stays whole while
    // cancelling empties the slots.
    for (const auto& entry : actions)
        cancelAction(entry.second);
}

void ZPActionController::cancelAllActionsInCollection(std::vector<std::shared_ptr<ZPAction>> actions)
{
    for (const std::shared_ptr<ZPAction>& action : actions)
        if (action)
            cancelAction(action);
}

void ZPActionController::kickOffAction(std::shared_ptr<ZPAction> action)
{
    if (!action)
        return;
    // Must come before the first frame: a short action can reach its end in that frame, and
    // endAction refuses an action that is not active.
    insertWithAncestors(action);
    action->forceAdvanceFrame();
}

void ZPActionController::addToActiveActions(std::shared_ptr<ZPAction> action)
{
    if (action)
        insertWithAncestors(action);
}

void ZPActionController::insertWithAncestors(const std::shared_ptr<ZPAction>& action)
{
    insertActive(action);
    std::shared_ptr<ZPAction> parent = std::static_pointer_cast<ZPAction>(action->getParent().lock());
    // Climbs until it meets an ancestor that is already active. The hint test is a cheap first
    // try, and the index lookup covers a hint that another controller has overwritten.
    while (parent && !isAtItsHint(*parent) && !activeIndex.find(parent->actionNumber)) {
        insertActive(parent);
        parent = std::static_pointer_cast<ZPAction>(parent->getParent().lock());
    }
}

// ---- tables ----

std::shared_ptr<ZPAction> ZPActionController::getActiveActionFromID(const std::string& actionID) const
{
    return activeAt(actionID);
}

std::shared_ptr<ZPAction> ZPActionController::getPendingAppendFromID(const std::string& actionID) const
{
    return action_controller_detail::lookUp(pendingAppends, actionID);
}

std::shared_ptr<ZPAction> ZPActionController::getPendingManualActionFromID(const std::string& actionID) const
{
    return action_controller_detail::lookUp(pendingManualActions, actionID);
}

std::shared_ptr<ZPAction> ZPActionController::getActiveActionInGroup(const std::string& group) const
{
    if (group.empty())
        return nullptr;
    for (const ActiveSlot& slot : activeSlots) {
        if (slot.removed || slot.action->getGroup() != group)
            continue;
        // Climbs while the parent shares the group, so priorities are compared with the whole
        // series and not with its current step. A parent in another group stops the climb, even if
        // its own parent is in this one.
        std::shared_ptr<ZPAction> highest = slot.action;
        for (;;) {
            std::shared_ptr<ZPAction> parent = std::static_pointer_cast<ZPAction>(highest->getParent().lock());
            if (!parent || parent->getGroup() != group)
                break;
            highest = std::move(parent);
        }
        return highest;
    }
    return nullptr;
}

void ZPActionController::addPendingManualAction(const std::shared_ptr<ZPAction>& action)
{
    // The table shares ownership, so the action lives at least until removePendingManualAction is
    // called for it.
    if (action)
        pendingManualActions[action->getActionID()] = action;
}

void ZPActionController::removePendingManualAction(const std::shared_ptr<ZPAction>& action)
{
    if (action)
        pendingManualActions.erase(action->getActionID());
}

// ---- stored actions ----

void ZPActionController::storeActionData(const json& actions, const std::string& baseResourceID)
{
    // Package data is outside input: nothing it holds may take the caller down.
    try {
        storeActionList(actions, baseResourceID);
    } catch (const json::exception& error) {
        // Entries stored before the exception stay in the table; only the rest of the list is
        // lost.
        ZPActionData::report("ZPActionController storeActionData: bad action data in " + baseResourceID + " (" +
                             error.what() + ")");
    }
}

void ZPActionController::storeActionList(const json& actions, const std::string& baseResourceID)
{
    if (ZPActionData::isEmptyValue(actions))
        return;
    if (!actions.is_object()) {
        ZPActionData::report("ZPActionController storeActionData: the action list of " + baseResourceID +
                             " is not a map of names to actions (" + actions.dump() + "); nothing stored");
        return;
    }
    // Set before the first insertion, so that a list that throws halfway still gets the table
    // rebuilt.
    storedActionsStale = true;
    // Creates the bucket even when all the entries go elsewhere, so hasStoredBucket answers true
    // for a list that held no entry of its own.
    sharedStoredActions.try_emplace(baseResourceID);
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (!it.value().is_object()) {
            // A value that is not an object is kept as it is: it has no room for an "ActionName"
            // and cannot choose a bucket.
            sharedStoredActions[baseResourceID][it.key()] = std::make_shared<const json>(it.value());
            continue;
        }
        json copy = it.value();
        // The key replaces any "ActionName" in the data. For the bucket, the mere presence of
        // "Global" decides, whatever its value, and it wins over "BaseResourceID".
        copy["ActionName"] = it.key();
        std::string bucket = baseResourceID;
        if (copy.contains("Global"))
            bucket = "GLOBAL";
        else if (copy.contains("BaseResourceID"))
            bucket = ZPActionData::readString(copy, "BaseResourceID", baseResourceID,
                                              "ZPActionController storeActionData");
        sharedStoredActions[bucket][it.key()] = std::make_shared<const json>(std::move(copy));
    }
}

namespace action_store_detail {

// The entries worked out for the action lists of the last few package documents: a screen
// shown again stores the same actions from the same unchanged document. The document is held,
// so no other list can take its address while its entry lives.
struct KeptActionList {
    std::shared_ptr<const json> owner;
    // The list is recognised by its address alone, with no comparison of contents. This relies on
    // actions lying inside owner and on that document never changing.
    const json* actions = nullptr;
    std::string baseResourceID;
    std::shared_ptr<const std::vector<ZPActionController::StoredActionEntry>> entries;
};

constexpr std::size_t kKeptActionLists = 16;

// The kept lists are shared by all controllers in the process, so both functions below lock this
// for their whole run.
std::mutex keptActionListsMutex;
std::deque<KeptActionList> keptActionLists;  // most recent first

std::shared_ptr<const std::vector<ZPActionController::StoredActionEntry>> keptEntries(const json& actions,
                                                                                     const std::string& baseResourceID)
{
    const std::lock_guard<std::mutex> lock(keptActionListsMutex);
    // The ID is part of the match because it sets the default bucket: the same list under another
    // ID gives other entries.
    for (const KeptActionList& kept : keptActionLists)
        if (kept.actions == &actions && kept.baseResourceID == baseResourceID)
            return kept.entries;
    return nullptr;
}

void keepEntries(const std::shared_ptr<const json>& owner, const json& actions, const std::string& baseResourceID,
                 std::shared_ptr<const std::vector<ZPActionController::StoredActionEntry>> entries)
{
    const std::lock_guard<std::mutex> lock(keptActionListsMutex);
    // Does not look for an equal entry. If two threads work out the same list at once, both
    // results are kept and a lookup takes the first.
    keptActionLists.push_front(KeptActionList{owner, &actions, baseResourceID, std::move(entries)});
    // The list dropped is the one added longest ago, as a lookup does not move an entry to the
    // front. Callers still using its entries share ownership of them.
    if (keptActionLists.size() > kKeptActionLists)
        keptActionLists.pop_back();
}

}  // namespace action_store_detail

void ZPActionController::storeActionData(const json& actions, const std::string& baseResourceID,
                                         const std::shared_ptr<const json>& owner)
{
    if (ZPActionData::isEmptyValue(actions))
        return;
    auto entries = owner && actions.is_object() ? action_store_detail::keptEntries(actions, baseResourceID) : nullptr;
    if (!entries && owner && actions.is_object()) {
        auto made = std::make_shared<std::vector<StoredActionEntry>>();
        if (storedEntriesOf(actions, baseResourceID, *made)) {
            // Shares the pointer before the next line moves made away.
            entries = made;
            action_store_detail::keepEntries(owner, actions, baseResourceID, std::move(made));
        }
    }
    // Lists that cannot be kept take the plain path: those without an owner, those that are not
    // objects and those with a "BaseResourceID" that is not text.
    if (!entries) {
        storeActionData(actions, baseResourceID);
        return;
    }
    try {
        storeEntries(*entries, baseResourceID);
    } catch (const json::exception& error) {
        ZPActionData::report("ZPActionController storeActionData: bad action data in " + baseResourceID + " (" +
                             error.what() + ")");
    }
}

// Follows the bucket rules of storeActionList but only collects the entries. The two must stay in
// step, or a list would be stored differently depending on whether it has an owner.
bool ZPActionController::storedEntriesOf(const json& actions, const std::string& baseResourceID,
                                         std::vector<StoredActionEntry>& entries)
{
    entries.reserve(actions.size());
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (!it.value().is_object()) {
            entries.push_back({baseResourceID, it.key(), std::make_shared<const json>(it.value())});
            continue;
        }
        std::string bucket = baseResourceID;
        if (it.value().contains("Global")) {
            bucket = "GLOBAL";
        } else if (const auto named = it.value().find("BaseResourceID"); named != it.value().end()) {
            // Gives the whole list up, and the caller discards the entries made so far. The plain
            // path then deals with the odd value through readString.
            if (!named->is_string())
                return false;
            bucket = named->get<std::string>();
        }
        json copy = it.value();
        copy["ActionName"] = it.key();
        entries.push_back({std::move(bucket), it.key(), std::make_shared<const json>(std::move(copy))});
    }
    return true;
}

void ZPActionController::storeEntries(const std::vector<StoredActionEntry>& entries, const std::string& baseResourceID)
{
    storedActionsStale = true;
    sharedStoredActions.try_emplace(baseResourceID);
    // Only the pointer is copied, so controllers storing the same kept list share one JSON value
    // for each action.
    for (const StoredActionEntry& entry : entries)
        sharedStoredActions[entry.bucket][entry.name] = entry.value;
}

namespace action_store_detail {

// A bucket as the table shows it: null until an entry goes under it.
json bucketTable(const std::unordered_map<std::string, std::shared_ptr<const json>>& entries)
{
    // A bucket without entries gives null, not an empty object, and getActionData gives the same
    // null for a bucket that does not exist.
    if (entries.empty())
        return json();
    json table = json::object();
    for (const auto& [name, value] : entries)
        table[name] = *value;
    return table;
}

}  // namespace action_store_detail

const json& ZPActionController::getStoredActions() const
{
    if (storedActionsStale) {
        // Built aside and moved in when complete: a failure on the way leaves the old table in
        // place and still marked stale. References returned earlier see the new contents after a
        // rebuild.
        json table = json::object();
        for (const auto& [bucket, entries] : sharedStoredActions)
            table[bucket] = action_store_detail::bucketTable(entries);
        *storedActions = std::move(table);
        storedActionsStale = false;
    }
    return *storedActions;
}

const json* ZPActionController::findStoredAction(const std::string& bucket, const std::string& name) const
{
    // The pointer holds only until an action of the same name is stored in this bucket. Use
    // getSharedStoredAction to keep the description longer.
    const std::shared_ptr<const json>& found = getSharedStoredActionRef(bucket, name);
    return found ? found.get() : nullptr;
}

bool ZPActionController::hasStoredBucket(const std::string& bucket) const
{
    return sharedStoredActions.count(bucket) != 0;
}

bool ZPActionController::doesStoredActionExistWithName(const std::string& name,
                                                       const std::string& baseResourceID) const
{
    return findStoredAction("GLOBAL", name) != nullptr || findStoredAction(baseResourceID, name) != nullptr;
}

const std::shared_ptr<const json>& ZPActionController::getSharedStoredActionRef(const std::string& bucket,
                                                                                const std::string& name) const
{
    // A lasting empty pointer, so that a miss can be returned by reference too.
    static const std::shared_ptr<const json> none;
    const auto inBucket = sharedStoredActions.find(bucket);
    if (inBucket == sharedStoredActions.end())
        return none;
    const auto entry = inBucket->second.find(name);
    return entry == inBucket->second.end() ? none : entry->second;
}

std::shared_ptr<const json> ZPActionController::getSharedStoredAction(const std::string& bucket,
                                                                      const std::string& name) const
{
    return getSharedStoredActionRef(bucket, name);
}

json ZPActionController::getActionData(const std::string& baseResourceID) const
{
    const auto found = sharedStoredActions.find(baseResourceID);
    return found == sharedStoredActions.end() ? json() : action_store_detail::bucketTable(found->second);
}

void ZPActionController::reset()
{
    // Nothing is told of the reset: neither willEnd nor willCancel runs. Pending and stored
    // actions stay as they are.
    activeIndex.clear();
    if (stepDepth == 0) {
        // Released after the table is empty: a destruction may reach back into this controller.
        const std::vector<ActiveSlot> released = std::move(activeSlots);
        activeSlots.clear();
        removedSlots = 0;
        return;
    }
    // A running step still walks the slots by index, so they are only marked here, even those
    // beyond its reach. The outermost step compacts them when it finishes.
    for (ActiveSlot& slot : activeSlots)
        if (!slot.removed) {
            slot.removed = true;
            ++removedSlots;
        }
}

void ZPActionController::setActionClassesToIgnore(std::unordered_set<std::string> classes)
{
    // Replaces the whole set. It is read only when an action is run, so actions already running go
    // on.
    actionClassesToIgnore = std::move(classes);
}
