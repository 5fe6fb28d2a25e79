#include "Store/StoreScreensSetup.h"

#include "Cards/NewCardPackPopup.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "Home/HomeScreenV2.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"

void StoreScreensSetup::install()
{
    HomeScreenV2::links().showStore = [](ZPScreen* home) {
        CollectableStoreScreen::screen()->addByReplacing(home, ZPTransitionType::SlideLeftReplace);
    };
    HomeScreenV2::links().isFreeRewardReady = &CollectableStoreScreen::isFreeRewardReady;
    EmblemUpgradeBuyScreen::links().collectableStoreScreen = [] {
        return static_cast<ZPScreen*>(CollectableStoreScreen::screen());
    };
    EmblemUpgradeBuyScreen::links().scrollToLastSection = [](ZPScreen*) {
        CollectableStoreScreen::screen()->scrollToLastSection();
    };
    NewCardPackPopup::links().storeScreenAtSet = [](const std::string& setKey) {
        CollectableStoreScreen* store = CollectableStoreScreen::screen();
        store->selectedSetKey = setKey;
        return static_cast<ZPScreen*>(store);
    };
    KaloCollectableStoreLinks::links().openRubies = [] {
        CollectableStoreItemScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        CollectableStoreScreen::screen()->scrollToLastSection();
    };
}
