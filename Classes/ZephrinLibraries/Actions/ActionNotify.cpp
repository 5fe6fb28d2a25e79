/*
 * Keeps the "Message" text from the data, with "" as the default, until end passes it to the
 * target node.
 */
#include "Actions/ActionNotify.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ActionNotify::ActionNotify(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                           std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                           float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    message = ZPActionData::readString(data, "Message", "", "ActionNotify ActionNotify");
}

std::string ActionNotify::getType() const { return "ActionNotify"; }

bool ActionNotify::amIOfType(const std::string& type) const
{
    return type == "ActionNotify" || ZPAction::amIOfType(type);
}

void ActionNotify::end()
{
    // The nodes are reached through weak pointers, so each is locked here; the local pointers keep
    // both alive through notify, which takes the caller by reference.
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    const std::shared_ptr<NodeBase> caller = getCallingNode().lock();
    if (target && caller)
        target->notify(message, *caller);
}
