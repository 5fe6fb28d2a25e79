/*
 * Asks the user to confirm buying a reticle with rubies and carries out the purchase.
 * showScreenForReticleKey() stores the key, didLoadAll() fills the layout and the price from that
 * reticle's row, and buyTapped() compares the price with the user's rubies. With enough rubies a
 * server command is sent, and its success makes the reticle active and closes the screens
 * involved; otherwise the user can go to the rubies in the store. Other screens are reached
 * through the slots in links(), and an empty slot is logged and its step skipped.
 */
#include "Store/ReticleConfirmPurchaseScreen.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloHub.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace reticle_purchase_detail {

// An empty slot logs one line and its step is skipped.
template <class Slot, class... Args>
bool callLink(const Slot& slot, const char* what, Args&&... args)
{
    // Returns whether the slot was called, so one missing link does not stop the steps after it.
    if (!slot) {
        ZPLogMessage(std::string("ReticleConfirmPurchaseScreen: no link is installed for ") + what + "; skipped.");
        return false;
    }
    slot(std::forward<Args>(args)...);
    return true;
}

void hideReticleSelectIfActive()
{
    const ReticlePurchaseLinks& links = ReticleConfirmPurchaseScreen::links();
    // Both slots are needed: without the first there is no telling whether the choice is showing,
    // and without the second it cannot be closed.
    if (!links.isReticleSelectActive || !links.hideReticleSelect) {
        ZPLogMessage(
            "ReticleConfirmPurchaseScreen: no link is installed for the reticle choice; it is taken as not showing.");
        return;
    }
    if (links.isReticleSelectActive())
        links.hideReticleSelect();
}

}  // namespace reticle_purchase_detail

ReticleConfirmPurchaseScreen::ReticleConfirmPurchaseScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 52.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ReticleConfirmPurchaseScreen* ReticleConfirmPurchaseScreen::screen()
{
    return sharedScreen<ReticleConfirmPurchaseScreen>("ReticleConfirmPurchaseScreen");
}

// One set of slots for the process, returned by reference so that other code can fill them in.
ReticlePurchaseLinks& ReticleConfirmPurchaseScreen::links()
{
    static ReticlePurchaseLinks slots;
    return slots;
}

void ReticleConfirmPurchaseScreen::showScreenForReticleKey(const std::string& key)
{
    ReticleConfirmPurchaseScreen* shown = screen();
    // Must be set before the showing, since didLoadAll() looks up the row by this key.
    shown->reticleKey = key;
    shown->showWithTransition(ZPTransitionType::LayDown);
}

// Fills the freshly loaded layout. The base class goes first, and the nodes are then found by
// name. A missing row shows an error and hides the screen at once, without the usual transition.
void ReticleConfirmPurchaseScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloReticle, reticleKey);
    if (!row.exists) {
        ZPLogMessage("ReticleConfirmPurchaseScreen didLoadAll: no reticle " + reticleKey);
        ZPShowMessage("Reticle Not Found?", "ERROR");
        hide();
        return;
    }
    // Kept as a number for the comparison in buyTapped(), while the button shows the column's text
    // unchanged.
    price = static_cast<std::int32_t>(std::strtol(row["price"].c_str(), nullptr, 10));
    if (const auto button = typedNodeNamed<NodeButton>("BuyReticleButton", "ReticleConfirmPurchaseScreen", true))
        button->setText(row["price"]);
    setTextNode("ReticleTitle", row["name"], true);
    if (const std::shared_ptr<NodeBase> mount = nodeNamed("ReticleMount", true, nullptr)) {
        char scale[64];
        // A scale of 0.5 gives "4.000000%SW", the doubled percent sign printing as one. Even the
        // largest float needs about 50 characters here, so 64 are enough. The same text is used
        // for both axes, which scales them equally.
        std::snprintf(scale, sizeof scale, "%f%%SW", 8.0f * std::strtof(row["scale"].c_str(), nullptr));
        json description = json::object();
        description["ResizeToAlpha"] = false;
        description["ItemPreview"] = "KaloReticle+" + reticleKey;
        description["UseItemSize"] = true;
        description["Transformation"]["Scale"] = json::array({scale, scale, 1});
        ZPNodeFactory::createAndLoad<NodeWebImage>("reticle", mount, description);
    }
}

bool ReticleConfirmPurchaseScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                      const NodeActivityData&)
{
    if (activity == "buyButtonTapped")
        buyTapped();
    else if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else
        return false;
    return true;
}

// Stops early only when the price is above the balance: with 500 rubies a price of 500 goes on to
// the server and 501 brings up the popup.
void ReticleConfirmPurchaseScreen::buyTapped()
{
    if (price > ZPProductUserManager::sharedManager()->rubies) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NOT ENOUGH RUBIES", "You do not have enough rubies. Would you like to see the rubies in the store?",
            {"CANCEL", "OPEN RUBIES"}, [](int index) {
                // The index follows the order of the button texts, so 1 is "OPEN RUBIES";
                // cancelling does nothing more.
                if (index == 1)
                    ReticleConfirmPurchaseScreen::screen()->openRubies();
            });
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The key is copied into the success callback because reticleKey may already name another
    // reticle when the answer arrives. On failure only the spinner is removed, so the confirmation
    // stays open and the user can try again.
    KaloServerCommand::buyReticle(
        reticleKey,
        [key = reticleKey](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            reticle_purchase_detail::callLink(links().setActiveReticle, "the range lobby's active reticle", key);
            reticle_purchase_detail::hideReticleSelectIfActive();
            ReticleConfirmPurchaseScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "ERROR");
        });
}

// Switches from the purchase to the store. The reticle choice is closed here without asking
// whether it is showing, unlike after a purchase.
void ReticleConfirmPurchaseScreen::openRubies()
{
    if (ZPScreen* hub = KaloHub::screen())
        hub->hide();
    CollectableStoreScreen* store = CollectableStoreScreen::screen();
    // The store is shown first and scrolled last, once the screens around it have been told to
    // close.
    store->show();
    reticle_purchase_detail::callLink(links().hideRangeLobby, "the range lobby");
    reticle_purchase_detail::callLink(links().hideReticleSelect, "the reticle choice");
    hideWithTransition(ZPTransitionType::PickUp);
    store->scrollToLastSection();
}
