/*
 * Reads one tag name at construction and passes it to the target node in end, or does nothing when
 * that node is gone.
 */
#include "Actions/ActionRemoveTag.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ActionRemoveTag::ActionRemoveTag(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                 float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    tag = ZPActionData::readString(data, "Tag", "", "ActionRemoveTag ActionRemoveTag");
}

std::string ActionRemoveTag::getType() const { return "ActionRemoveTag"; }

bool ActionRemoveTag::amIOfType(const std::string& type) const
{
    // A name other than its own is passed on to ZPAction, so the answer for base types comes from
    // there.
    return type == "ActionRemoveTag" || ZPAction::amIOfType(type);
}

void ActionRemoveTag::end()
{
    if (const std::shared_ptr<NodeBase> target = getTargetNode().lock())
        target->removeTag(tag);
}
