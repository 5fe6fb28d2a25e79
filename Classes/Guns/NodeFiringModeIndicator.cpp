/*
 * Shows the gun's firing mode by playing a stored action of the same name, and turns a released
 * tap into a NextFiringMode message. The tap itself does not move the display: the frame changes
 * its mode and sends FiringModeChange, and notify then plays the new mode.
 */
#include "Guns/NodeFiringModeIndicator.h"

#include <nlohmann/json.hpp>

#include "GunParts/GunPartState.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"

void NodeFiringModeIndicator::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    const nlohmann::json data = nlohmann::json::parse(
        R"({"TouchEvents": {"All": "FiringModeIndicatorTouch"}, "Width": "100%PW", "Height": "100%PH"})");
    touch = ZPNodeFactory::createAndLoad<NodeTouch>(getName() + "_Touch", weak_from_this(), data);
}

bool NodeFiringModeIndicator::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                                 const NodeActivityData& data)
{
    if (activity != "FiringModeIndicatorTouch")
        return false;
    const TouchInformation* info = data.expectTouch(activity, "NodeFiringModeIndicator");
    if (info && info->touchState == TouchInformation::TouchUp)
        CrossNodeControllerMessage::send(*this, "NextFiringMode");
    return true;
}

void NodeFiringModeIndicator::notify(const std::string& message, NodeBase& sender)
{
    // Forced full auto leaves no mode to choose, so the touch is switched off as well; touch is
    // empty until onClusterLoaded has run, hence the check.
    if (message == "FiringModeFullAuto") {
        playModeSequence("FullAuto");
        if (touch)
            touch->setTouchEnabled(false);
    } else if (message == "FiringModeChange" && sender.amIOfType("NodeFrame")) {
        // The message carries no mode, so it is read from the frame that sent it.
        if (auto* frame = dynamic_cast<NodeFrame*>(&sender))
            playModeSequence(frame->getCurrentFiringMode());
    }
}

void NodeFiringModeIndicator::playModeSequence(const std::string& name)
{
    GunPartState::runStoredAction(*this, name);
}
