/*
 * Lays a touch area over the button at cluster load, turns a finger's release on it into one
 * reload request, and then keeps the area off until the next empty report.
 */
#include "GunParts/NodeReloadButton.h"

#include <nlohmann/json.hpp>

#include "GunParts/GunPartState.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"

void NodeReloadButton::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    const nlohmann::json data =
        nlohmann::json::parse(R"({"TouchEvents": {"All": "ReloadButtonTouch"}, "Width": "100%PW", "Height": "100%PH"})");
    touch = ZPNodeFactory::createAndLoad<NodeTouch>(getName() + "_Touch", weak_from_this(), data);
}

bool NodeReloadButton::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                          const NodeActivityData& data)
{
    if (activity != "ReloadButtonTouch")
        return false;
    const TouchInformation* info = data.expectTouch(activity, "NodeReloadButton");
    // Every touch phase arrives here under the same activity, so the release is picked out; the
    // other phases are still consumed.
    if (info && info->touchState == TouchInformation::TouchUp)
        tap();
    return true;
}

void NodeReloadButton::tap()
{
    CrossNodeControllerMessage::send(*this, "Reload", "#Reload");
    // Without this, a second tap would send another request before the magazine is empty again.
    // The pointer is null until onClusterLoaded has run.
    if (touch)
        touch->setTouchEnabled(false);
}

void NodeReloadButton::notify(const std::string& message, NodeBase& /*sender*/)
{
    if (message != "MagazineEmpty")
        return;
    if (touch)
        touch->setTouchEnabled(true);
    GunPartState::runStoredAction(*this, "Appear");
}
