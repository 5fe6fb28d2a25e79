/*
 * Turns taps on chambers or cartridges into insertion actions and counts their completion
 * messages. Each insertion list ends in RCNotify, which comes back through notify; when the count
 * reaches the number of cartridges found at load, the finishing action runs. The two counters are
 * the only state, and touches are switched off as they are used so that the count stays true.
 */
#include "GunParts/NodeReloadCylinder.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace node_reload_cylinder_detail {
// The holder must not be null. Only its first touch descendant is switched off, and a holder with
// none is left as it is.
void switchOffTouchOf(const std::shared_ptr<NodeBase>& holder)
{
    if (auto touch = std::dynamic_pointer_cast<NodeTouch>(holder->getFirstDescendantMatching("NodeTouch", "", "", "", "", "")))
        touch->setTouchEnabled(false);
}

std::shared_ptr<ZPActionController> actionsOf(const NodeBase& node)
{
    std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    return controller ? controller->getActionController() : nullptr;
}
} // namespace node_reload_cylinder_detail

void NodeReloadCylinder::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // Counted once, at load: this is the number of notifications that notify waits for. Without a
    // controller it stays 0.
    if (std::shared_ptr<ZPNodeController> controller = getController().lock())
        rcShellCount = static_cast<int>(controller->getNodesWithTag("RCShell").size());
}

bool NodeReloadCylinder::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData& data)
{
    if (activity != "RCChildTouch")
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeReloadCylinder");
    if (touch && touch->touchState == TouchInformation::TouchDown)
        insertFromTap(node);
    return true;
}

void NodeReloadCylinder::insertFromTap(const std::shared_ptr<NodeBase>& touchNode)
{
    std::shared_ptr<NodeBase> parentNode = touchNode ? touchNode->getParent().lock() : nullptr;
    if (!parentNode)
        return;
    std::shared_ptr<NodeBase> chamber;
    std::shared_ptr<NodeBase> cartridge;
    const std::string parentName = parentNode->getName();
    // A tapped cartridge finds its chamber one level up, and a tapped chamber finds its cartridge
    // among its descendants. The cartridge test comes first, so a name holding both words counts
    // as a cartridge.
    if (parentName.find("RCShell") != std::string::npos) {
        cartridge = parentNode;
        chamber = parentNode->getParent().lock();
    } else if (parentName.find("RCChamber") != std::string::npos) {
        chamber = parentNode;
        cartridge = parentNode->getFirstDescendantMatching("", "", "", "", "RCShell", "");
    }
    // Done even when the chamber has no cartridge. A further tap on a filled chamber would
    // otherwise play the insertion again and count one cartridge twice.
    if (chamber)
        node_reload_cylinder_detail::switchOffTouchOf(chamber);
    if (!cartridge)
        return;
    node_reload_cylinder_detail::switchOffTouchOf(cartridge);
    std::shared_ptr<ZPActionController> actions = node_reload_cylinder_detail::actionsOf(*this);
    if (!actions)
        return;
    const nlohmann::json nodes = nlohmann::json::array({cartridge->getNodeID()});
    nlohmann::json insertion = nlohmann::json::array();
    insertion.push_back({{"Spawn", nlohmann::json::array({{{"RCShellRotate", {{"Nodes", nodes}}}},
                                                          {{"RCShellAnimate", {{"Nodes", nodes}}}}})}});
    insertion.push_back({{"RCShellInsertSound", {{"Nodes", nodes}}}});
    // Last in the list, so that the count rises only after the movement and the sound entries.
    insertion.push_back("RCNotify");
    actions->runAction(insertion, weak_from_this(), std::string(), 0.0f, false);
}

void NodeReloadCylinder::notify(const std::string& message, NodeBase& /*sender*/)
{
    if (message != "RCNotify")
        return;
    ++rcNotifyCount;
    // With six cartridges, the first five messages stop here and the sixth runs the finish.
    if (rcNotifyCount < rcShellCount)
        return;
    if (std::shared_ptr<ZPActionController> actions = node_reload_cylinder_detail::actionsOf(*this))
        actions->runAction(nlohmann::json("ReloadFinish"), weak_from_this(), std::string(), 0.0f, false);
}
