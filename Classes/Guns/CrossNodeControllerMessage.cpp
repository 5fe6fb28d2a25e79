/*
 * Picks the receiver of a node's activities and hands it a message packed as JSON, so that the
 * sender needs no knowledge of the controllers involved.
 */
#include "Guns/CrossNodeControllerMessage.h"

#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

std::shared_ptr<NodeDelegate> CrossNodeControllerMessage::delegateOf(const NodeBase& node)
{
    // An expired delegate counts as none, and the controller's is used instead.
    if (std::shared_ptr<NodeDelegate> own = node.getDelegate().lock())
        return own;
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    return controller ? controller->getDelegate() : nullptr;
}

void CrossNodeControllerMessage::send(NodeBase& sender, const std::string& message, const std::string& target)
{
    std::shared_ptr<NodeDelegate> delegate = delegateOf(sender);
    if (!delegate)
        return;
    // A message "Reload" without a target goes to the nodes tagged "#Reload".
    const CrossNodeControllerMessage record{message, {target.empty() ? "#" + message : target}};
    const nlohmann::json data = record.toJSON();
    delegate->handleNodeActivity(GunConstants::CrossNodeControllerNotify, sender.shared_from_this(),
                                 NodeActivityData::ofJSON(data));
}
