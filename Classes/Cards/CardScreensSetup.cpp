/*
 * Fills function slots of other screens and of the popup manager with entry points of this area,
 * so those callers reach them through the slots. Running it again assigns the same targets.
 */
#include "Cards/CardScreensSetup.h"

#include "Product/KaloPopupManager.h"
#include "Cards/CardsToCollectScreen.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/NewCardPackPopup.h"
#include "Collection/CharmDetailsScreen.h"
#include "Collection/CollectionScreen.h"
#include "Collection/GunCardScreen.h"

void CardScreensSetup::install()
{
    CollectionScreen::links().showCardsToCollect = &CardsToCollectScreen::showScreenForGun;
    GunCardScreen::links().showCardsToCollect = &CardsToCollectScreen::showScreenForGun;
    // screen() runs at each call of the slot, not while installing.
    CollectableCardScreen::links().cardsToCollectScreen = [] {
        return static_cast<ZPScreen*>(CardsToCollectScreen::screen());
    };
    CollectableCardScreen::links().showCharmDetailsForCard = &CharmDetailsScreen::showScreenForCharmCardKey;
    KaloPopupManager::sharedManager()->steps.showNewCardSet = &NewCardPackPopup::showPopupIfNeeded;
}
