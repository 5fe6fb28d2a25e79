/*
 * Shows one sticker in a popup, driven by stickerKey. showForSticker stores the key and shows the
 * shared screen; once the layout has loaded, didLoadAll writes the texts and then asks for the
 * art. The art arrives through a callback that may run after the popup has closed, so the callback
 * fetches the screen again and checks its node controller before animating.
 */
#include "Stickers/StickerDetailsScreen.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace sticker_details_screen_detail {

// The art's side in whole pixels; text that is not a finite number counts as 0 (no picture).
int wholePixels(const std::string& text)
{
    // The whole text has to be a number: "512" gives 512 and "512.9" gives 512, while "512px"
    // gives 0. The upper bound keeps the value within what an int holds, as casting a larger
    // double would be undefined.
    if (text.empty())
        return 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0 || value > 1.0e9)
        return 0;
    return static_cast<int>(value);
}

}  // namespace sticker_details_screen_detail

StickerDetailsScreen::StickerDetailsScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+StickerDetailsScreen");
    screenLayer = 57.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

StickerDetailsScreen* StickerDetailsScreen::screen()
{
    return sharedScreen<StickerDetailsScreen>("StickerDetailsScreen");
}

void StickerDetailsScreen::showForSticker(const std::string& key)
{
    StickerDetailsScreen* popup = screen();
    // The key has to be in place before the screen is shown, because didLoadAll reads it to choose
    // the sticker.
    popup->stickerKey = key;
    popup->showWithTransition(ZPTransitionType::LayDown);
}

void StickerDetailsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Without MainContainer the layout did not load as expected, so neither texts nor picture are
    // attempted.
    if (!nodeNamed("MainContainer", false, nullptr))
        return;
    fillStickerDetails();
    createPreview();
}

// Each node is optional, so a layout lacking one still gets the others filled. An unknown sticker
// raises an alert and leaves the layout's own texts standing.
void StickerDetailsScreen::fillStickerDetails()
{
    const auto name = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("Sticker_Label", true, nullptr));
    const auto count = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("StickerCount", true, nullptr));
    const std::shared_ptr<NodeBase> bubble = nodeNamed("Bubble", true, nullptr);
    const auto rarityLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("Rarity_Label", true, nullptr));
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow sticker = store->getPackageForType("KaloSticker", stickerKey);
    // Owned copies are stored under a card key, not the sticker key, so the key is converted for
    // this lookup.
    const ZPRow owned = store->getPackageForType("KaloOwnedCollectableCards", cardKeyFromStickerKey(stickerKey));
    if (!sticker.exists) {
        ZPAlertMessage("Illegal sticker " + stickerKey);
        return;
    }
    const int rarity = getRarityFromString(sticker["rarity"]);
    if (name)
        name->setText(sticker["name"]);
    if (bubble)
        bubble->setSprite(getRarityBubbleSprite(rarity));
    if (rarityLabel) {
        rarityLabel->setText(getRarityName(rarity));
        rarityLabel->setColor(getRarityColor(rarity));
    }
    // With no owned row, the count label keeps the text the layout gave it.
    if (owned.exists && count)
        count->setText(owned["count"]);
}

void StickerDetailsScreen::createPreview()
{
    const std::shared_ptr<NodeBase> frame = nodeNamed("StickerContainer", true, nullptr);
    if (!frame)
        return;
    const zcore::Rect bounds = frame->getRenderBoundingRect();
    const float cw = bounds.size.width;
    const float ch = bounds.size.height;
    const ZPRow sticker = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloSticker", stickerKey);
    if (!sticker.exists) {
        ZPAlertMessage("Failed to find sticker for popup scroll");
        return;
    }
    const int ih = sticker_details_screen_detail::wholePixels(sticker["imageHeight"]);
    const int iw = sticker_details_screen_detail::wholePixels(sticker["imageWidth"]);
    // This also protects the division by the art's height just below.
    if (ih == 0 || iw == 0)
        return;
    // The width the art would take if its height filled the frame decides which side limits it.
    // Art of 400 by 200 in a frame of 300 by 200 would need 400, more than 300, so it is fitted by
    // width.
    const float fittedWidth = ch * static_cast<float>(iw) / static_cast<float>(ih);
    const bool byHeight = fittedWidth <= cw;
    const float art = static_cast<float>(byHeight ? ih : iw);
    const float frameSize = byHeight ? ch : cw;
    // The art's limiting side is compared with the frame's: 400 pixels in a frame 300 wide give
    // 300 / (400 / 0.7) = 0.525.
    const float resolutionScale = frameSize / (art / 0.7f);
    const float ppm = nodeController && nodeController->getTransform() ? nodeController->getTransform()->getCurrentPPM()
                                                                       : 1.0f;
    std::vector<ZPPackageDependency> dependencies = ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>("KaloSticker+" + stickerKey), ppm, resolutionScale, false);
    // The scale string must follow the same side as byHeight, or the picture would overflow the
    // frame on the other side.
    const std::string scale = byHeight ? "100%PSH" : "100%PSW";
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, false, true,
        // The frame is kept so the picture is made even when the popup closed meanwhile.
        [scale, container = frame](const json&) {
            StickerDetailsScreen* popup = screen();
            const std::string key = popup->stickerKey;
            // The picture starts with alpha 0, and the action below raises it to 1. The action
            // finds the node by name, so "Full" plus the key has to match in both places.
            ZPNodeFactory::createAndLoad<NodeBase>(
                    "Full" + key, container,
                    json{{"Sprite", "FullMap"},
                         {"SpriteMapBaseResourceID", "KaloSticker+" + key},
                         {"LayerField", 100},
                         {"Color", json::array({1, 1, 1, 0})},
                         {"Transformation", {{"Scale", {{"X", scale}, {"Y", scale}}}}}});
            // An unloaded popup has no controller to run the fade, so the work ends after the node
            // is made.
            if (!popup->nodeController)
                return;
            if (const std::shared_ptr<ZPActionController> actions = popup->nodeController->getActionController())
                actions->runAction(json{{"ActionType", "AnimateProperty"},
                                        {"Duration", 1},
                                        {"Interpolator", "IN_SSUp"},
                                        {"Property", "Color"},
                                        {"End", {{"A", 1}}},
                                        {"Nodes", json::array({"@Full" + key})}},
                                   popup->nodeController->getRootNode(), std::string(), 0.0f, false);
        },
        [](const json&, const std::string&) {});
}

bool StickerDetailsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // False is returned even for the back button, after the hide has been requested.
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    return false;
}
