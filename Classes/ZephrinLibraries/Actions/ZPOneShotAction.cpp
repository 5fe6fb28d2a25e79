/*
 * Runs end before the base class's own work, both on completion and when manual control ends, and
 * finds the delegate for a node.
 */
#include "Actions/ZPOneShotAction.h"

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

void ZPOneShotAction::willEnd()
{
    end();
    ZPAction::willEnd();
}

void ZPOneShotAction::manualEnd()
{
    end();
    ZPAction::manualEnd();
}

std::shared_ptr<NodeDelegate> ZPOneShotAction::findDelegate(const NodeBase& node, bool& controllerGone)
{
    controllerGone = false;
    if (std::shared_ptr<NodeDelegate> own = node.getDelegate().lock())
        return own;
    const std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    // An empty result with controllerGone false means the controller lives but has no delegate.
    if (!controller) {
        controllerGone = true;
        return nullptr;
    }
    return controller->getDelegate();
}
