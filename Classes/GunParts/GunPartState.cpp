#include "GunParts/GunPartState.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

std::shared_ptr<ZPActionController> GunPartState::actionControllerOf(const NodeBase& node)
{
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    return controller ? controller->getActionController() : nullptr;
}

std::string GunPartState::ownResourceID(const NodeBase& node)
{
    std::shared_ptr<ZPBaseResourceInfo> info = node.getBaseResourceSpecification();
    return info ? info->getBaseResourceID() : std::string();
}

std::shared_ptr<ZPAction> GunPartState::runStoredAction(NodeBase& node, const std::string& actionName)
{
    return runActionData(node, nlohmann::json(actionName));
}

std::shared_ptr<ZPAction> GunPartState::runActionData(NodeBase& node, const nlohmann::json& data)
{
    std::shared_ptr<ZPActionController> actions = actionControllerOf(node);
    if (!actions)
        return nullptr;
    return actions->runAction(data, node.weak_from_this(), std::string(), 0.0f, false);
}

void GunPartState::announceConfigurationUpdate(const NodeBase& node)
{
    if (node.getIncludeInMaxBoundingRect())
        ZPNotificationManager::sharedManager()->emitNotification("NodeConfigurationUpdate", nullptr);
}

std::vector<std::shared_ptr<ZPModification>> GunPartState::stateModifications(const NodeBase& node, bool force,
                                                                            int state)
{
    if (!node.getRecordModificationState() || !(node.getUserModified() || force))
        return {};
    auto modification = std::make_shared<ZPModification>();
    modification->modType = ZPItemModificationType::AlterState;
    modification->nodeName = node.getName();
    modification->state = state;
    if (std::shared_ptr<ZPBaseResourceInfo> info = node.getBaseResourceSpecification())
        modification->baseResourceID = info->getBaseResourceID();
    modification->itemPath = node.getItemPath();
    return {modification};
}

bool GunPartState::isAlterState(const std::string& type, const ZPModification& modification)
{
    if (modification.modType == ZPItemModificationType::AlterState)
        return true;
    ZPLogMessage(type + " handleZPModification: Unsupported ZPItemModificationType " +
                 std::to_string(static_cast<int>(modification.modType)) + ".");
    return false;
}
