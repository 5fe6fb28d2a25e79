/*
 * Collects the steps that stateful gun parts would otherwise repeat: running actions, recording
 * state, sorting drag touches and reporting an empty magazine. The functions keep no state of
 * their own; what they need is reached through the node passed in. Actions go from the node to its
 * controller and on to that controller's action controller, and a gap in that chain ends in an
 * empty result instead of a failure. Callers therefore have to test what they get back before
 * using it.
 */
#include "GunParts/GunPartState.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/NodeFrame.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"

std::shared_ptr<ZPActionController> GunPartState::actionControllerOf(const NodeBase& node)
{
    // The node holds its controller weakly, so it is locked once and kept for both the test and
    // the call.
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
    // The bare name becomes a JSON string, so named and inline actions take the same path through
    // runActionData.
    return runActionData(node, nlohmann::json(actionName));
}

std::shared_ptr<ZPAction> GunPartState::runActionData(NodeBase& node, const nlohmann::json& data)
{
    std::shared_ptr<ZPActionController> actions = actionControllerOf(node);
    if (!actions)
        return nullptr;
    // The action gets the node as a weak pointer, which is only usable when the node is already
    // owned by a shared_ptr.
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
    // Force replaces only the test for a player change. A node that does not record its state
    // yields an empty list even when forced.
    if (!node.getRecordModificationState() || !(node.getUserModified() || force))
        return {};
    auto modification = std::make_shared<ZPModification>();
    modification->modType = ZPItemModificationType::AlterState;
    modification->nodeName = node.getName();
    modification->state = state;
    // Without resource information the modification is still returned, with its baseResourceID
    // left as constructed.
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

// The handler for the touch state runs before this returns. All three handlers must be callable,
// since an empty std::function throws when it is invoked.
bool GunPartState::dispatchDragTouch(const std::string& activity, const std::string& receiver,
                                     const NodeActivityData& data, const std::function<void()>& down,
                                     const std::function<void(const TouchInformation&)>& move,
                                     const std::function<void()>& up)
{
    const TouchInformation* info = data.expectTouch(activity, receiver);
    if (!info)
        return true;
    switch (info->touchState) {
    case TouchInformation::TouchDown:
        down();
        break;
    case TouchInformation::TouchMove:
        move(*info);
        break;
    case TouchInformation::TouchUp:
        up();
        break;
    default:
        break;
    }
    return true;
}

bool GunPartState::reportEmptyShellMagazine(NodeBase& part, NodeFrame& frame)
{
    std::shared_ptr<NodeMagazine> magazine = frame.getMagazine();
    // The order matters: the null test guards the two calls that follow it. A magazine of another
    // type, or one with a round left in its section, ends here without a message.
    if (!magazine || magazine->getMagazineType() != NodeMagazine::MagazineType::IndividualShell ||
        magazine->hasRoundInCurrentSection())
        return false;
    // A missing delegate skips only the message. The answer is still true, because it describes
    // the magazine and not whether anyone was told.
    if (std::shared_ptr<NodeDelegate> delegate = CrossNodeControllerMessage::delegateOf(part)) {
        const nlohmann::json data = CrossNodeControllerMessage{"MagazineEmpty", {"#MagazineEmpty"}}.toJSON();
        delegate->handleNodeActivity(GunConstants::CrossNodeControllerNotify, frame.shared_from_this(),
                                     NodeActivityData::ofJSON(data));
    }
    return true;
}

std::optional<float> GunPartState::scaledMoveX(const NodeBase& node, const TouchInformation& info)
{
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    // An empty result keeps "no controller" apart from a real move of 0.
    if (!controller)
        return std::nullopt;
    std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform();
    // With a scale factor of 0.5, a delta of 10 gives 5. The sign is kept and nothing is clamped
    // here.
    return info.delta.x * (transform ? transform->getScreenScaleFactor() : 1.0f);
}
