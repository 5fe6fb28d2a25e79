#include "Store/StoreScreensSetup.h"

#include "Cards/NewCardPackPopup.h"
#include "Home/HomeScreenV2.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/DailySpinnerScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/SpecialOfferScreen.h"

void StoreScreensSetup::install()
{
    DailySpinnerScreen::install();
    HomeScreenV2::links().showStore = [](ZPScreen* home) {
        CollectableStoreScreen::screen()->addByReplacing(home, ZPTransitionType::SlideLeftReplace);
    };
    HomeScreenV2::links().isFreeRewardReady = &CollectableStoreScreen::isFreeRewardReady;
    NewCardPackPopup::links().storeScreenAtSet = [](const std::string& setKey) {
        CollectableStoreScreen* store = CollectableStoreScreen::screen();
        store->selectedSetKey = setKey;
        return static_cast<ZPScreen*>(store);
    };
    KaloCollectableStoreLinks::links().openRubies = [] {
        CollectableStoreItemScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        CollectableStoreScreen::screen()->scrollToLastSection();
    };
    CollectableStoreScreen::links().showSpecialOffer = [](const ActiveSpecialOffer& offer) {
        SpecialOfferScreen::showScreenForOffer(offer.key, offer.cards, offer.reticles, offer.set, offer.group,
                                               offer.variant);
    };
    KaloSpecialOfferManager::links().showScreenForOffer =
        [](const std::string& key, const std::vector<std::string>& cards, const std::vector<std::string>& reticles,
           const std::string& set, const std::string& group, const std::string& variant) {
            SpecialOfferScreen::showScreenForOffer(key, cards, reticles, set, group, variant);
        };
}
