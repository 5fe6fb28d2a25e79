/*
 * Asks the action controller to cancel a named group at the moment this action finishes. willEnd
 * and manualEnd both go through end before the base class does its own ending, so an automatic run
 * and a hand-driven one cancel alike. The name is taken once, in the constructor.
 */
#include "Actions/ActionCancelGroup.h"

#include "Actions/ZPActionController.h"
#include "SceneGraph/NodeBase.h"

ActionCancelGroup::ActionCancelGroup(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                     std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                     float initialPercent)
    : ZPControlAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    // Must be read before setGroup blanks it; the other way round cancelGroup would be empty and
    // end would cancel nothing.
    cancelGroup = getGroup();
    setGroup(std::string());
}

std::string ActionCancelGroup::getType() const { return "ActionCancelGroup"; }

bool ActionCancelGroup::amIOfType(const std::string& type) const
{
    return type == "ActionCancelGroup" || ZPControlAction::amIOfType(type);
}

void ActionCancelGroup::start()
{
    setRunning(true);
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->startedAction(shared_from_this());
}

std::shared_ptr<ZPAction> ActionCancelGroup::willStart()
{
    start();
    if (const std::shared_ptr<ZPAction> replacement = replacementOnRun())
        return replacement->willStart();
    for (const std::shared_ptr<NodeBase>& node : getTargetNodes())
        node->startedAction(shared_from_this());
    return shared_from_this();
}

void ActionCancelGroup::manualStart()
{
    start();
    ZPControlAction::manualStart();
}

void ActionCancelGroup::end()
{
    const std::shared_ptr<ZPActionController> controller = getActionController().lock();
    // With the controller gone or no group named, the action still ends normally and nothing is
    // cancelled.
    if (controller && !cancelGroup.empty())
        controller->cancelActionGroup(cancelGroup);
}

void ActionCancelGroup::willEnd()
{
    end();
    ZPControlAction::willEnd();
}

void ActionCancelGroup::manualEnd()
{
    end();
    ZPControlAction::manualEnd();
}
