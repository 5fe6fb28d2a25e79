#include "Store/StoreScreensSetup.h"

#include "Cards/NewCardPackPopup.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/DailySpinnerScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/SpecialOfferScreen.h"

void StoreScreensSetup::install()
{
    DailySpinnerScreen::install();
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
