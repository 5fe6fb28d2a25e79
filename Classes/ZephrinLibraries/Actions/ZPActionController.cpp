#include "Actions/ZPActionController.h"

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
    const std::shared_ptr<NodeBase> caller = callingNode.lock();
    if (!caller)
        return nullptr;
    const std::string baseID = action_controller_detail::baseResourceIDOf(*caller, "");
    std::shared_ptr<ZPAction> action = ZPActionFactory::sharedManager()->createAction(
        data, callingNode, prioritizedBaseResourceIDs, baseID, initialPercent, json());
    if (!action)
        return nullptr;
    if (setController)
        action->setActionController(weak_from_this());
    runAction(action);
    return action;
}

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
    const std::shared_ptr<ZPAction> current = getActiveActionInGroup(action->getGroup());
    if (!current) {
        const std::shared_ptr<ZPAction> started = action->willStart();
        if (started) {
            kickOffAction(started);
            return;
        }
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
        cancelAction(current);
        if (const std::shared_ptr<ZPAction> started = action->willStart())
            kickOffAction(started);
        return;
    }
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
    pendingAppends[id] = action;
    current->appendAction(action);
    pendingAppends.erase(id);
}

std::shared_ptr<ZPAction> ZPActionController::runAction(std::weak_ptr<ZPAction> action, float percent)
{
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
    for (int step = 0; step < kMaxForcedSteps && !activeActions.empty(); ++step)
        advanceByTime(1.0f / 60.0f);
    if (!activeActions.empty()) {
        ZPActionData::report("ZPActionController runAndForceEndAction: Actions tried to run for longer than 300 "
                             "frames. High chance of a bug causing a lingering action. Killing lingering actions.");
        cancelAllActionsInCollection(activeActions);
    }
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
    const float step = seconds * timeMultiplier;
    // A nested step (an action that forces a run from inside its own step) takes its own copy.
    std::vector<std::shared_ptr<ZPAction>> nested;
    std::vector<std::shared_ptr<ZPAction>>& snapshot = stepping ? nested : stepSnapshot;
    const bool outer = !stepping;
    stepping = true;
    snapshot.clear();
    snapshot.reserve(activeActions.size());
    for (const auto& entry : activeActions)
        snapshot.push_back(entry.second);
    for (const std::shared_ptr<ZPAction>& action : snapshot)
        action->advanceByTime(step);
    snapshot.clear();
    if (outer)
        stepping = false;
}

// ---- ending and cancelling ----

bool ZPActionController::endAction(std::shared_ptr<ZPAction> action)
{
    if (!action) {
        ZPActionData::report("ZPActionController endAction: Attempted to end an uninitialized action.");
        return false;
    }
    const auto found = activeActions.find(action->getActionID());
    if (found == activeActions.end()) {
        ZPActionData::report("ZPActionController endAction: Attempted to end an action named " +
                             action->getActionName() + " that is not active.");
        return false;
    }
    activeActions.erase(found);
    action->willEnd();
    return true;
}

bool ZPActionController::cancelAction(std::shared_ptr<ZPAction> action)
{
    if (!action)
        return false;
    if (!action->getCancelled())
        action->willCancel();
    return activeActions.erase(action->getActionID()) > 0;
}

bool ZPActionController::cancelActionGroup(std::string group)
{
    const std::shared_ptr<ZPAction> current = getActiveActionInGroup(group);
    if (current)
        cancelAction(current);
    return current != nullptr;
}

void ZPActionController::cancelAllActionsInCollection(ActionTable actions)
{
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
    addToActiveActions(action);
    action->forceAdvanceFrame();
}

void ZPActionController::addToActiveActions(std::shared_ptr<ZPAction> action)
{
    while (action) {
        activeActions[action->getActionID()] = action;
        std::shared_ptr<ZPAction> parent = std::static_pointer_cast<ZPAction>(action->getParent().lock());
        if (!parent || activeActions.count(parent->getActionID()))
            return;
        action = std::move(parent);
    }
}

// ---- tables ----

std::shared_ptr<ZPAction> ZPActionController::getActiveActionFromID(const std::string& actionID) const
{
    return action_controller_detail::lookUp(activeActions, actionID);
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
    for (const auto& entry : activeActions) {
        if (entry.second->getGroup() != group)
            continue;
        std::shared_ptr<ZPAction> highest = entry.second;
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
    json& stored = *storedActions;
    if (!stored.is_object())
        stored = json::object();
    if (!stored.contains(baseResourceID))
        stored[baseResourceID] = json();
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (!it.value().is_object()) {
            stored[baseResourceID][it.key()] = it.value();
            sharedStoredActions[baseResourceID][it.key()] = std::make_shared<const json>(it.value());
            continue;
        }
        json copy = it.value();
        copy["ActionName"] = it.key();
        std::string bucket = baseResourceID;
        if (copy.contains("Global"))
            bucket = "GLOBAL";
        else if (copy.contains("BaseResourceID"))
            bucket = ZPActionData::readString(copy, "BaseResourceID", baseResourceID,
                                              "ZPActionController storeActionData");
        if (!stored.contains(bucket))
            stored[bucket] = json();
        stored[bucket][it.key()] = copy;
        sharedStoredActions[bucket][it.key()] = std::make_shared<const json>(std::move(copy));
    }
}

bool ZPActionController::doesStoredActionExistWithName(const std::string& name,
                                                       const std::string& baseResourceID) const
{
    const json& stored = *storedActions;
    if (!stored.is_object())
        return false;
    for (const std::string& bucket : {std::string("GLOBAL"), baseResourceID}) {
        const auto found = stored.find(bucket);
        if (found != stored.end() && found->is_object() && found->contains(name))
            return true;
    }
    return false;
}

std::shared_ptr<const json> ZPActionController::getSharedStoredAction(const std::string& bucket,
                                                                      const std::string& name) const
{
    const auto inBucket = sharedStoredActions.find(bucket);
    if (inBucket == sharedStoredActions.end())
        return nullptr;
    const auto entry = inBucket->second.find(name);
    return entry == inBucket->second.end() ? nullptr : entry->second;
}

json ZPActionController::getActionData(const std::string& baseResourceID) const
{
    const json& stored = *storedActions;
    if (!stored.is_object())
        return json();
    const auto found = stored.find(baseResourceID);
    return found == stored.end() ? json() : *found;
}

void ZPActionController::reset() { activeActions.clear(); }

void ZPActionController::setActionClassesToIgnore(std::unordered_set<std::string> classes)
{
    actionClassesToIgnore = std::move(classes);
}
