/*
 * Plays the flash, sound and numbered actions of a barrel end and links it to a muzzle fitted on
 * its tip. As descendants load, the first unclaimed muzzle on a tip mount becomes the next link,
 * and getTipMuzzle walks those links to the last one. The effect methods act on the muzzle they
 * are called on, so a caller who wants the tip's effects must ask for the tip first.
 */
#include "Guns/NodeMuzzle.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Items/NodeMount.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPNodeController.h"

bool NodeMuzzle::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "MuzzleNum") {
        // The type is tested first because get would throw on a non-number. The bound keeps the
        // conversion to int defined; a fraction is cut off, so 2.9 becomes 2.
        const bool inRange = value.is_number() && std::isfinite(value.get<double>()) &&
                             std::fabs(value.get<double>()) <= std::numeric_limits<int>::max();
        if (!inRange) {
            report("NodeMuzzle setNodeValue: MuzzleNum must be a number; the muzzle keeps " +
                   std::to_string(muzzleNum) + ".");
            return true;
        }
        muzzleNum = value.get<int>();
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

bool NodeMuzzle::comparePtr(const std::shared_ptr<NodeMuzzle>& lhs, const std::shared_ptr<NodeMuzzle>& rhs)
{
    // Both pointers must be set. Equal numbers compare false both ways, as a sort needs.
    return lhs->muzzleNum < rhs->muzzleNum;
}

// The node must hang directly under a NodeAttach that hangs directly under a NodeMount. A mount
// type matches when it contains "Tip" anywhere, in that exact case: "LongTip" does, "tip" does
// not.
bool NodeMuzzle::isOnTipMount(const NodeBase& node) const
{
    std::shared_ptr<NodeBase> attach = node.getParent().lock();
    if (!attach || !attach->amIOfType("NodeAttach"))
        return false;
    std::shared_ptr<NodeBase> mountNode = attach->getParent().lock();
    if (!mountNode || !mountNode->amIOfType("NodeMount"))
        return false;
    auto mount = std::dynamic_pointer_cast<NodeMount>(mountNode);
    if (!mount)
        return false;
    const std::vector<std::string> types = mount->getRealTypes();
    for (const std::string& type : types) {
        if (type.find("Tip") != std::string::npos)
            return true;
    }
    return false;
}

void NodeMuzzle::onDescendantLoaded(NodeBase& node)
{
    if (!tipMuzzle && node.amIOfType("NodeMuzzle")) {
        auto candidate = std::dynamic_pointer_cast<NodeMuzzle>(node.shared_from_this());
        // The linked mark lets a muzzle be the tip of one muzzle only; without it two chains could
        // share an end.
        if (candidate && !candidate->tipMuzzleLinked && isOnTipMount(node)) {
            tipMuzzle = candidate;
            candidate->tipMuzzleLinked = true;
        }
    }
    NodeBase::onDescendantLoaded(node);
}

std::shared_ptr<GunMuzzle> NodeMuzzle::getTipMuzzle()
{
    // With no tip linked, the muzzle returns itself, so the result is not null.
    auto last = std::static_pointer_cast<NodeMuzzle>(shared_from_this());
    // A chain is a line down the tree, so it ends; the bound only guards a broken one.
    for (int hops = 0; last->tipMuzzle && hops < 1000; ++hops)
        last = last->tipMuzzle;
    return last;
}

void NodeMuzzle::runMuzzleEffect(const nlohmann::json& action, bool ownResource)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (!actions)
        return;
    // An empty ID goes along when the caller does not want the muzzle's own package or when the
    // node has no resource information.
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    const std::string id = ownResource && info ? info->getBaseResourceID() : std::string();
    actions->runAction(action, weak_from_this(), id, 0.0f, false);
}

void NodeMuzzle::emitMuzzleFlash()
{
    runMuzzleEffect(nlohmann::json(getName() + "MuzzleEmit"), true);
}

void NodeMuzzle::runMuzzleAction(int number)
{
    // Numbers below 1 run the plain "MuzzleAction", while 2 runs "MuzzleAction2". The node's name
    // is not part of it, unlike for the flash and the sound.
    runMuzzleEffect(nlohmann::json(number < 1 ? std::string("MuzzleAction") : "MuzzleAction" + std::to_string(number)),
                    true);
}

void NodeMuzzle::playFiringSound()
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (!actions)
        return;
    const std::string name = getName() + "FiringSound";
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    // A stored sound for this muzzle wins. Otherwise a PlaySound action is built on the spot,
    // aimed at this node and run without the package ID.
    if (actions->doesStoredActionExistWithName(name, info ? info->getBaseResourceID() : std::string())) {
        runMuzzleEffect(nlohmann::json(name), true);
        return;
    }
    runMuzzleEffect(nlohmann::json{{"ActionType", "PlaySound"},
                                   {"Nodes", nlohmann::json::array({getNodeID()})},
                                   {"RandomPitch", true},
                                   {"Sound", "FiringSound.wav"}},
                    false);
}
