/*
 * Delivers one activity, with its JSON parameters, to a delegate found through the target node.
 * The constructor reads both values from the description, and end looks up node and delegate only
 * when it runs. constructActionTemplate builds a description with the same keys the constructor
 * reads.
 */
#include "Actions/ActionGenerateActivity.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ActionGenerateActivity::ActionGenerateActivity(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                               std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                               float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    activityID = ZPActionData::readString(data, "ActivityID", "", "ActionGenerateActivity ActionGenerateActivity");
    // The presence test comes first because operator[] on a const JSON object must not be given a
    // missing key. The value is copied, so it does not depend on the description afterwards.
    parameters = ZPActionData::has(data, "Parameters") ? data["Parameters"] : nlohmann::json::object();
}

std::string ActionGenerateActivity::getType() const { return "ActionGenerateActivity"; }

bool ActionGenerateActivity::amIOfType(const std::string& type) const
{
    return type == "ActionGenerateActivity" || ZPAction::amIOfType(type);
}

nlohmann::json ActionGenerateActivity::constructActionTemplate(const std::string& activityID,
                                                              const nlohmann::json& parameters)
{
    nlohmann::json action = nlohmann::json::object();
    action["ActionType"] = "GenerateActivity";
    action["Nodes"] = "Self";
    action["ActivityID"] = activityID;
    action["Parameters"] = parameters;
    return action;
}

void ActionGenerateActivity::end()
{
    // The locked pointer holds the node until the delegate has handled the activity.
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target) {
        ZPActionData::report("ActionGenerateActivity end: Target node for action cannot be found.");
        return;
    }
    bool controllerGone = false;
    const std::shared_ptr<NodeDelegate> delegate = findDelegate(*target, controllerGone);
    // Not a reason to stop by itself: the delegate alone decides below, so a missing controller
    // and a missing delegate can give two reports.
    if (controllerGone)
        ZPActionData::report("ActionGenerateActivity end: Node controller for target node doesn't exist.");
    if (!delegate) {
        ZPActionData::report("ActionGenerateActivity end: Delegate of target node for action cannot be found.");
        return;
    }
    delegate->handleNodeActivity(activityID, target, NodeActivityData::ofJSON(parameters));
}
