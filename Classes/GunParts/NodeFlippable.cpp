/*
 * Runs the flip as a stored action and lets its completion or cancellation decide the position.
 * While it runs, flipState is Flipping and flipFrom remembers where it began. A saved modification
 * goes through the same flip.
 */
#include "GunParts/NodeFlippable.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "GunParts/GunPartState.h"
#include "Items/ZPModification.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"

bool NodeFlippable::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                       const NodeActivityData& data)
{
    if (activity != "FlippableTouch")
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeFlippable");
    if (touch && touch->touchState == TouchInformation::TouchUp)
        flip();
    return true;
}

void NodeFlippable::flip()
{
    if (flipState == Flipping)
        return;
    // Both are set before the action starts, so a completion arriving during the call finds them
    // ready and is not overwritten by the test below.
    flipFrom = flipState;
    flipState = Flipping;
    const std::shared_ptr<ZPAction> action =
        GunPartState::runStoredAction(*this, getName() + (flipFrom == Up ? "FlipDown" : "FlipUp"));
    // Without a running flip no completion would ever come and every later tap would be lost:
    // the part stays where it was.
    if (!action && flipState == Flipping)
        flipState = flipFrom;
}

void NodeFlippable::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action)
        return;
    const std::string name = action->getActionName();
    if (name == getName() + "FlipUp")
        setFlipState(Up);
    else if (name == getName() + "FlipDown")
        setFlipState(Down);
}

void NodeFlippable::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action || flipState != Flipping)
        return;
    const std::string name = action->getActionName();
    // Set directly and not through setFlipState: the part is back where it was, so nothing is
    // announced and the user-modified mark stays.
    if (name == getName() + "FlipUp" || name == getName() + "FlipDown")
        flipState = flipFrom;
}

void NodeFlippable::setFlipState(int state)
{
    // Stored before the announcement, so that whoever asks for the modifications in answer gets
    // the new position.
    flipState = state;
    setUserModified(state != defaultFlipState);
    GunPartState::announceConfigurationUpdate(*this);
}

std::vector<std::shared_ptr<ZPModification>> NodeFlippable::getZPModifications(bool force)
{
    return GunPartState::stateModifications(*this, force, flipState);
}

bool NodeFlippable::handleZPModification(ZPModification& modification)
{
    if (!GunPartState::isAlterState("NodeFlippable", modification))
        return false;
    setUserModified(true);
    // Up is reached by playing the flip, so the position changes only when that action completes.
    if (modification.state == Up)
        flip();
    return true;
}
