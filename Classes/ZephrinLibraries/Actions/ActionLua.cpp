/*
 * Reads the "Code" text at construction and leaves it unparsed until end, which needs a live
 * target node and a delegate before it splits the text and hands over name and arguments. When
 * either is missing it reports that and sends nothing.
 */
#include "Actions/ActionLua.h"

#include "Actions/ZPActionData.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

ActionLua::ActionLua(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                     std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                     float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    code = ZPActionData::readString(data, "Code", "", "ActionLua ActionLua");
}

std::string ActionLua::getType() const { return "ActionLua"; }

bool ActionLua::amIOfType(const std::string& type) const
{
    return type == "ActionLua" || ZPAction::amIOfType(type);
}

void ActionLua::end()
{
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target) {
        ZPActionData::report("Target node for Lua action is not found");
        return;
    }
    bool controllerGone = false;
    const std::shared_ptr<NodeDelegate> delegate = findDelegate(*target, controllerGone);
    if (!delegate) {
        ZPActionData::report("Unable to find delegate in the targetNode for lua action run");
        return;
    }
    const std::vector<std::string> parts = ZPNodeController::parseDelegateCall(code);
    // The first part is the name and the rest are its arguments: the parts "open", "a", "b" give
    // the name "open" with the list "a", "b". An empty result still reaches the delegate, with an
    // empty name and no arguments.
    const std::string name = parts.empty() ? std::string() : parts.front();
    std::vector<std::string> arguments;
    if (parts.size() >= 2)
        arguments.assign(parts.begin() + 1, parts.end());
    delegate->handleNodeActivity(name, target, NodeActivityData::ofTexts(arguments));
}
