#include "Collection/CollectionSetup.h"

#include "Cards/CollectableCardScreen.h"
#include "Collection/CardsToCollectScreen.h"
#include "Collection/CharmDetailsScreen.h"
#include "Collection/CollectionScreen.h"
#include "Collection/GunCardScreen.h"
#include "Collection/GunWallScreen.h"
#include "Collection/SortScreen.h"

void CollectionSetup::install()
{
    SortScreen::links().gunWallScreen = [] { return static_cast<ZPScreen*>(GunWallScreen::screen()); };
    CollectionScreen::links().showCardsToCollect = &CardsToCollectScreen::showScreenForGun;
    GunCardScreen::links().showCardsToCollect = &CardsToCollectScreen::showScreenForGun;
    CollectableCardScreen::links().cardsToCollectScreen = [] {
        return static_cast<ZPScreen*>(CardsToCollectScreen::screen());
    };
    CollectableCardScreen::links().showCharmDetailsForCard = &CharmDetailsScreen::showScreenForCharmCardKey;
}
