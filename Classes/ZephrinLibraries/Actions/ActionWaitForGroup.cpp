/*
 * Polls the controller on each step and ends itself once the named group has no active action.
 */
#include "Actions/ActionWaitForGroup.h"

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"

ActionWaitForGroup::ActionWaitForGroup(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                       std::vector<std::string> prioritizedBaseResourceIDs,
                                       std::string baseResourceID, float initialPercent)
    : ZPControlAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    waitForGroup = ZPActionData::readString(data, "WaitForGroup", "", "ActionWaitForGroup ActionWaitForGroup");
}

std::string ActionWaitForGroup::getType() const { return "ActionWaitForGroup"; }

bool ActionWaitForGroup::amIOfType(const std::string& type) const
{
    return type == "ActionWaitForGroup" || ZPControlAction::amIOfType(type);
}

// Replaces the base step entirely, so neither elapsed time nor a duration can end the wait.
void ActionWaitForGroup::advanceByTime(float seconds)
{
    (void)seconds;
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    // Without a live controller the action just keeps waiting. The group is looked up afresh each
    // step, so a name changed through setWaitForGroup counts from the next one.
    if (controller && !controller->getActiveActionInGroup(waitForGroup))
        controller->endAction(shared_from_this());
}
