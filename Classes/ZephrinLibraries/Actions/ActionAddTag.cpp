/*
 * Reads a tag from the action's JSON at construction and gives it to the target node when the
 * action ends.
 */
#include "Actions/ActionAddTag.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"

ActionAddTag::ActionAddTag(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                           std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                           float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    tag = ZPActionData::readString(data, "Tag", "", "ActionAddTag ActionAddTag");
}

std::string ActionAddTag::getType() const { return "ActionAddTag"; }

bool ActionAddTag::amIOfType(const std::string& type) const
{
    return type == "ActionAddTag" || ZPAction::amIOfType(type);
}

void ActionAddTag::end()
{
    // The target is looked up only now, so a node released while the action was waiting makes this
    // a no-op.
    if (const std::shared_ptr<NodeBase> target = getTargetNode().lock())
        target->addTag(tag);
}
