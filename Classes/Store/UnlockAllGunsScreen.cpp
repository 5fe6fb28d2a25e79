/*
 * Decides whether the player may be offered the pass, shows the offer for one gun and starts the
 * purchase. showScreenIfNeeded() writes the request into the shared screen's fields, and
 * didLoadAll() later turns them into the picture, price and buttons. Taps arrive as activity names
 * in handleNodeActivity(), which buys, opens the gun's cards or closes the popup.
 */
#include "Store/UnlockAllGunsScreen.h"

#include "Product/ZPProductUserManager.h"
#include "Cards/CardsToCollectScreen.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

UnlockAllGunsScreen::UnlockAllGunsScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 105.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

UnlockAllGunsScreen* UnlockAllGunsScreen::screen()
{
    return sharedScreen<UnlockAllGunsScreen>("UnlockAllGunsScreen");
}

void UnlockAllGunsScreen::showScreenIfNeeded(const std::string& gunKey, bool showSeeCardsButton)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const bool subscribed = user->isSubscribed;
    const bool perks = user->hasGoldPassPerks();
    const bool valid = ZPPlatform::isProductValid(kProduct);
    UnlockAllGunsScreen* shown = screen();
    shown->showSeeCardsButton = showSeeCardsButton;
    if (subscribed || perks || !valid)
        return;
    // Stored before the showing starts, because didLoadAll() reads it for the preview; a refused
    // call leaves the previous gun in place.
    shown->gunKey = gunKey;
    shown->showWithTransition(ZPTransitionType::LayDown);
}

void UnlockAllGunsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    if (const auto gun = typedNodeNamed<NodeWebImage>("DisplayGun", "UnlockAllGunsScreen", true))
        gun->swapToFactoryPreview("KaloGun", gunKey);
    setTextNode("Price", ZPPlatform::getCostStringForProduct(kProduct), true);
    // An empty parent takes the button out of the node tree. Since the page is unloaded on stop,
    // the next load brings the button back for a showing that wants it.
    if (!showSeeCardsButton)
        if (const std::shared_ptr<NodeBase> button = nodeNamed("SeeCardsButton", true, nullptr))
            button->setParent(std::weak_ptr<NodeBase>());
    showSeeCardsButton = false;
}

bool UnlockAllGunsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                             const NodeActivityData&)
{
    if (activity == "buyButtonTapped")
        buy();
    else if (activity == "seeCardsButtonTapped")
        CardsToCollectScreen::showScreenForGun(gunKey);
    else if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else
        return false;
    return true;
}

void UnlockAllGunsScreen::buy()
{
    // Added before the purchase call, so a callback that runs at once finds a spinner to remove.
    // Both callbacks capture nothing, so they do not depend on this popup, which is hidden without
    // waiting for the result.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPlatform::purchaseProduct(
        kProduct, [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const std::string& message) {
            ZPShowMessage(message, "ERROR");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
    hideWithTransition(ZPTransitionType::PickUp);
}
