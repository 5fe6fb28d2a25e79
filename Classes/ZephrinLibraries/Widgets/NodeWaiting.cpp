/*
 * Makes busy spinners, turns them with a scripted action and lets them fly away. The factory
 * function at the end builds a node over default values, loads it and starts the spin in an action
 * group named after the node. Each time step can then scale the node's alpha by its parent's,
 * starting from the alpha recorded at load. Dismissal stops that mirroring, cancels the spin's
 * group by the same name and runs one combined action that turns, rises, fades and removes the
 * node.
 */
#include "Widgets/NodeWaiting.h"

#include <atomic>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPNodeTypes.h"

using json = nlohmann::json;

namespace {

json rotationAction(const std::string& nodeID, const std::string& groupName)
{
    // The offset of 1080 degrees in 60 seconds is three turns, or 18 degrees a second. Spin and
    // dismissal share this action, so the speed stays the same when one takes over from the other.
    return json{{"ActionType", "AnimateProperty"},
                {"Property", "Transformation.Rotation"},
                {"Duration", 60.0},
                {"Nodes", json::array({nodeID})},
                {"Group", groupName},
                {"Offset", {{"Z", 1080.0}}}};
}

} // namespace

bool NodeWaiting::setNodeValue(const json& value, const std::string& key)
{
    if (key == NodeWaitingConstants::PropertyMirrorParentAlpha) {
        // Anything but a boolean is left unhandled, so that the caller reports it.
        if (!value.is_boolean())
            return false;
        mirrorParentAlpha = value.get<bool>();
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeWaiting::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // Taken after the base class has loaded. Mirroring multiplies from this kept value and not
    // from the current alpha, which would shrink further with every step.
    baseAlpha = color.w;
}

std::shared_ptr<NodeBase> NodeWaiting::cloneNode()
{
    return nullptr;
}

void NodeWaiting::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    if (!mirrorParentAlpha)
        return;
    // With a base alpha of 0.5 and a parent at 0.8 the spinner gets 0.4, step after step. When the
    // parent is gone the last alpha stays.
    if (std::shared_ptr<NodeBase> live = parent.lock()) {
        const zcore::Vec4 own = getColor();
        setColor(zcore::Vec4(own.x, own.y, own.z, baseAlpha * live->getColor().w));
    }
}

json NodeWaiting::spinAction(const std::string& nodeID, const std::string& groupName)
{
    return rotationAction(nodeID, groupName);
}

json NodeWaiting::dismissAction(const std::string& nodeID, const std::string& groupName)
{
    const json nodes = json::array({nodeID});
    const json rise = {{"ActionType", "AnimateProperty"},
                       {"Property", "Transformation.Position"},
                       {"Duration", 1.0},
                       {"Interpolator", "IN_SFUp"},
                       {"Nodes", nodes},
                       {"Offset", {{"Z", 100.0}}}};
    // The fade starts from a fixed alpha of 0.5, the same value the factory gives a spinner by
    // default.
    const json fade = {{"ActionType", "AnimateProperty"},
                       {"Property", "Color"},
                       {"Duration", 1.0},
                       {"Nodes", nodes},
                       {"Start", {{"A", 0.5}}},
                       {"End", {{"A", 0.0}}}};
    const json remove = {{"ActionType", "RemoveNodes"}, {"Nodes", nodes}};
    // Turning, rising and the inner list start side by side. Fade and removal share that inner
    // list so that the node goes after its fade and not at the start.
    return json{{"Spawn", json::array({rotationAction(nodeID, groupName), rise, json::array({fade, remove})})}};
}

void NodeWaiting::dismissAndRemove()
{
    if (dismissing)
        return;
    // Set before the controller is looked up, so a call that finds none still counts as the one
    // dismissal.
    dismissing = true;
    // The fade must not be overwritten by the parent's alpha.
    mirrorParentAlpha = false;

    std::shared_ptr<ZPNodeController> live = controller.lock();
    std::shared_ptr<ZPActionController> actions = live ? live->getActionController() : nullptr;
    if (!actions)
        return;
    // The fly-away's turn takes over the spin's group: a newcomer of equal priority would be
    // refused by the running spin, and its refusal would cancel the whole fly-away, leaving the
    // spinner in place for good.
    actions->cancelActionGroup(getName());
    // The group name has to be the node's name, as in the factory's spin; otherwise the cancel
    // above would miss the running spin.
    actions->runAction(dismissAction(getNodeID(), getName()), shared_from_this(), std::string(), 0.0f, false);
}

namespace node_waiting_detail {
// Spinners made for a live parent so far; atomic because another thread (the preview
// renderer) may build nodes too, and two spinners must never share a name.
std::atomic<int> waitingCounter{0};

// Descriptions of type "Waiting" make spinners.
const bool kWaitingTypeRegistered = [] {
    // The bool exists so that this lambda runs during static initialisation, which registers the
    // type without a call from elsewhere.
    ZPNodeTypes::registerType("Waiting", &ZPNodeTypes::make<NodeWaiting>);
    return true;
}();
} // namespace node_waiting_detail

int ZPNodeFactory::waitingNodesCreated()
{
    return node_waiting_detail::waitingCounter.load();
}

template <>
std::shared_ptr<NodeWaiting> ZPNodeFactory::createAndLoad<NodeWaiting>(std::string name,
                                                                       std::weak_ptr<NodeBase> parent,
                                                                       nlohmann::json data)
{
    std::shared_ptr<NodeBase> live = parent.lock();
    if (!live) {
        // Without a live parent there are no resources or cluster to inherit. Such a node is still
        // loaded, but it is not counted, gets none of the defaults below and starts no spin.
        std::shared_ptr<NodeWaiting> node = createOrphan<NodeWaiting>(data, std::move(name), "Null_Waiting", parent);
        if (node)
            node->onClusterLoaded();
        return node;
    }

    // Every call with a live parent counts, named or not.
    const int count = node_waiting_detail::waitingCounter.fetch_add(1) + 1;
    // Named spinners use up numbers too: if the second of three calls brings a name, the unnamed
    // ones become "Waiting_1" and "Waiting_3".
    if (name.empty())
        name = "Waiting_" + std::to_string(count);

    // The parent's resources serve unless the description names a sprite map of its own. This is
    // read before data is moved into the description below.
    std::shared_ptr<ZPBaseResourceInfo> resourceInfo = live->getBaseResourceSpecification();
    if (data.is_object()) {
        const auto spriteMap = data.find(NodeBaseConstants::PropertySpriteMapBaseResourceID);
        if (spriteMap != data.end()) {
            if (spriteMap->is_string())
                resourceInfo = std::make_shared<ZPBaseResourceInfo>(spriteMap->get<std::string>());
            else
                ZPAlertMessage("ZPNodeFactory::createAndLoad: \"SpriteMapBaseResourceID\" of a waiting node must be "
                               "text; using the parent's resources");
        }
    }

    json description = ZPNodeTypes::descriptionOverDefaults(
        {{"Color", json::array({1.0, 1.0, 1.0, 0.5})}, {"Tags", json::array({"ToSpin"})}}, std::move(data));
    std::shared_ptr<NodeWaiting> node = create<NodeWaiting>(std::move(description), std::move(name), resourceInfo,
                                                            live->getSpriteMapResourceID(), live->getClusterID(), parent);
    if (!node)
        return node;
    // Loading records the default or given alpha as the base for mirroring, so it comes before the
    // spinner is handed out.
    node->onClusterLoaded();

    // Without an action controller the loaded spinner is still returned; it just does not turn.
    std::shared_ptr<ZPNodeController> controller = node->getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (actions)
        actions->runAction(NodeWaiting::spinAction(node->getNodeID(), node->getName()), node, std::string(), 0.0f,
                           false);
    return node;
}
