/*
 * Switches a gun's activator between off and on by running a named action, and settles the state
 * only when that action reports back. A tap reaches toggle, which enters Switching and starts the
 * action; completedAction then stores the new state, while a cancelled action or a failed start
 * goes through switchFailed back to the old one. The frame is looked up at cluster load and picks
 * its default touch again after a completed switch.
 */
#include "Guns/NodeFireActivator.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"

bool NodeFireActivator::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                           const NodeActivityData& data)
{
    if (activity != "FireActivatorTouch")
        return false;
    const TouchInformation* info = data.expectTouch(activity, "NodeFireActivator");
    if (info && info->touchState == TouchInformation::TouchUp)
        toggle();
    return true;
}

void NodeFireActivator::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frameNode = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", ""));
}

void NodeFireActivator::toggle()
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (!actions || activatorState == FireActivatorState::Switching)
        return;
    const FireActivatorState before = activatorState;
    const std::string suffix = before == FireActivatorState::Off ? onActionSuffix : offActionSuffix;
    // Set before runAction: set afterwards, it would overwrite the Off or On that completedAction
    // had already stored, and later taps would be ignored.
    activatorState = FireActivatorState::Switching;
    // A zero-length switch completes inside this call.
    std::shared_ptr<ZPAction> started =
        actions->runAction(nlohmann::json(getName() + suffix), weak_from_this(), std::string(), 0.0f, false);
    if (!started)
        switchFailed(before);
}

void NodeFireActivator::switchFailed(FireActivatorState before)
{
    // A switch that has already settled is left alone, so a second failure report for the same
    // action neither changes the state nor logs again.
    if (activatorState != FireActivatorState::Switching)
        return;
    activatorState = before;
    ZPLogMessage("NodeFireActivator " + getName() + ": the switch action did not run; the activator stays " +
                 (before == FireActivatorState::On ? "on." : "off."));
}

void NodeFireActivator::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    std::shared_ptr<NodeFrame> frame = frameNode.lock();
    if (!frame || !action)
        return;
    const std::string name = action->getActionName();
    if (name == getName() + offActionSuffix) {
        activatorState = FireActivatorState::Off;
        frame->updateDefaultTouch();
        return;
    }
    if (name != getName() + onActionSuffix)
        return;
    activatorState = FireActivatorState::On;
    // The state is already On here, so a frame that reads the activator while choosing its touch
    // sees the new value.
    frame->updateDefaultTouch();
    // The screen that owns the gun, as the frame reaches it.
    if (std::shared_ptr<NodeDelegate> screen = CrossNodeControllerMessage::delegateOf(*this))
        screen->handleNodeActivity("GunRoundChambered", shared_from_this(), NodeActivityData());
}

void NodeFireActivator::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action)
        return;
    // The name tells which state to return to: toggle starts TurnOn only from Off and TurnOff only
    // from On.
    const std::string name = action->getActionName();
    if (name == getName() + onActionSuffix)
        switchFailed(FireActivatorState::Off);
    else if (name == getName() + offActionSuffix)
        switchFailed(FireActivatorState::On);
}
