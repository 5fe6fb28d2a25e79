/*
 * Passes a released tap to the NodeFrame above it and plays the lever's stored sequences. The
 * lever keeps no mode of its own: the frame's selectNextFiringMode calls back into
 * playSelectSequence with the mode it chose, for example SelectTwoShotBurst for TwoShotBurst.
 */
#include "Guns/NodeFiringModeSelectorSwitch.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "GunParts/GunPartState.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

bool NodeFiringModeSelectorSwitch::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                                      const NodeActivityData& data)
{
    if (activity != "FiringModeSelectorSwitchTouch")
        return false;
    const TouchInformation* info = data.expectTouch(activity, "NodeFiringModeSelectorSwitch");
    if (!info || info->touchState != TouchInformation::TouchUp)
        return true;
    if (auto frame = std::dynamic_pointer_cast<NodeFrame>(getFirstAncestorMatching("NodeFrame", "", "", "", "", "")))
        frame->selectNextFiringMode();
    return true;
}

void NodeFiringModeSelectorSwitch::playSelectSequence(const std::string& mode)
{
    GunPartState::runStoredAction(*this, "Select" + mode);
}

void NodeFiringModeSelectorSwitch::lockToFullAuto()
{
    if (auto touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", "")))
        touch->setTouchEnabled(false);
    // Unlike playSelectSequence, this looks the action up first, so a lever without a
    // SelectFullAuto sequence is simply locked by its disabled touch.
    std::shared_ptr<ZPActionController> actions = GunPartState::actionControllerOf(*this);
    if (actions && actions->doesStoredActionExistWithName("SelectFullAuto", GunPartState::ownResourceID(*this)))
        GunPartState::runStoredAction(*this, "SelectFullAuto");
}
