/*
 * Leaves the removal to the target's own controller; with the target or its controller gone, end
 * does nothing. The locked pointer keeps the node alive until removeNode returns.
 */
#include "Actions/ActionRemoveNodes.h"

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

std::string ActionRemoveNodes::getType() const { return "ActionRemoveNodes"; }

bool ActionRemoveNodes::amIOfType(const std::string& type) const
{
    return type == "ActionRemoveNodes" || ZPAction::amIOfType(type);
}

void ActionRemoveNodes::end()
{
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target)
        return;
    if (const std::shared_ptr<ZPNodeController> controller = target->getController().lock())
        controller->removeNode(target);
}
