/*
 * Shows a popup ad whose layout and height come from stored data, and acts on its buttons.
 * showPopupAd() stores the key and starts the showing, and loadAll() uses that key to set the
 * camera and resource package before the base class loads. A tapped button arrives in
 * handleNodeActivity() as a string whose prefix selects closing, opening a link or buying. All
 * three hide the ad first, and a purchase then continues in callbacks that do not use the screen.
 */
#include "Store/PopupAdScreen.h"

#include <cstdlib>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"

namespace popup_ad_detail {

// Used by the constructor until an ad is loaded, and again when a row's own height cannot be used.
constexpr float kDefaultHeight = 1500.0f;

// Shared by showPopupAd() and loadAll(), so a missing row is logged and alerted in the same words
// from both.
void reportMissing(const std::string& key)
{
    const std::string text = "Attempted to load missing Popup Ad " + key;
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The ad's design height; a value that is not a positive number keeps the usual height.
float screenHeightOf(const ZPRow& row, const std::string& key)
{
    const std::string& text = row["screenHeight"];
    char* end = nullptr;
    const float height = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "1800" gives 1800, while "1800px" stops at the "p" and
    // falls back to 1500. Writing the test as !(height > 0) also catches NaN, which height <= 0
    // would let through.
    if (text.empty() || *end != '\0' || !(height > 0.0f)) {
        ZPLogMessage("PopupAdScreen loadAll: the screenHeight of popup ad " + key + " is not a number (" + text +
                     "); the height stays " + std::to_string(static_cast<int>(kDefaultHeight)));
        return kDefaultHeight;
    }
    return height;
}

}  // namespace popup_ad_detail

PopupAdScreen::PopupAdScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, popup_ad_detail::kDefaultHeight),
                                                               0.0f, 0.0f, false, false);
    screenLayer = 50.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

PopupAdScreen* PopupAdScreen::screen()
{
    return sharedScreen<PopupAdScreen>("PopupAdScreen");
}

void PopupAdScreen::showPopupAd(const std::string& key)
{
    PopupAdScreen* shown = screen();
    // Set before the showing starts, because loadAll() takes no argument and reads the key from
    // here.
    shown->popupAdKey = key;
    if (!ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloPopupAd, key).exists) {
        popup_ad_detail::reportMissing(key);
        return;
    }
    shown->showWithTransition(ZPTransitionType::LayDown);
}

void PopupAdScreen::loadAll()
{
    // The row is looked up again because its height is needed here. If it is missing, the base
    // class load is skipped as well.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloPopupAd, popupAdKey);
    if (!row.exists) {
        popup_ad_detail::reportMissing(popupAdKey);
        return;
    }
    const float height = popup_ad_detail::screenHeightOf(row, popupAdKey);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, height), 0.0f, 0.0f, false, false);
    // The screen owns this raw pointer, so the previous ad's info is freed before the new one
    // replaces it.
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(KaloTables::KaloPopupAd + "+" + popupAdKey);
    ZPScreen::loadAll();
}

// Returns true when the activity was one of the ad's own and false for anything else. The prefix
// is cut off before use, so "iAP-gold" buys "gold".
bool PopupAdScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == kBackActivity) {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (popup_ad_detail::startsWith(activity, kURLPrefix)) {
        hideWithTransition(ZPTransitionType::PickUp);
        // The link comes from downloaded content: the platform's opener refuses any scheme but
        // http, https and mailto.
        std::string link = activity;
        ZPString::findAndReplaceInString(link, kURLPrefix, "");
        ZPPlatform::openURL(link);
        return true;
    }
    if (popup_ad_detail::startsWith(activity, kPurchasePrefix)) {
        hideWithTransition(ZPTransitionType::PickUp);
        std::string product = activity;
        ZPString::findAndReplaceInString(product, kPurchasePrefix, "");
        buy(product);
        return true;
    }
    return false;
}

// The spinner goes up before the purchase starts, and each callback takes it down again. Neither
// callback captures anything, so they do not depend on the ad, which is already being hidden.
void PopupAdScreen::buy(const std::string& product)
{
    // Downloaded content names the product: only one the store has described is bought.
    if (!ZPPlatform::isProductValid(product)) {
        const std::string text = "PopupAdScreen: popup ad " + popupAdKey + " names the unknown product " + product +
                                 "; nothing is bought";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPlatform::purchaseProduct(
        product, [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}
