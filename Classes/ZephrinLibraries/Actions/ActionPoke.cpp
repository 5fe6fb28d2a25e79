/*
 * Locks the target and the calling node in end and pokes only when both still exist; the locks
 * keep them alive during the call.
 */
#include "Actions/ActionPoke.h"

#include "SceneGraph/NodeBase.h"

std::string ActionPoke::getType() const { return "ActionPoke"; }

bool ActionPoke::amIOfType(const std::string& type) const
{
    return type == "ActionPoke" || ZPAction::amIOfType(type);
}

void ActionPoke::end()
{
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    const std::shared_ptr<NodeBase> caller = getCallingNode().lock();
    if (target && caller)
        target->poke(getTargetSpecifier(), *caller);
}
