/*
 * Fills callback slots so that other areas and the store's own screens can open one another
 * through plain functions. install() registers one adapter object for crate confirmations, lets
 * the daily spinner do its own installation and assigns lambdas for the rest. The lambdas capture
 * nothing: they find their screen or manager through a static call when they run, so none of them
 * holds a pointer to one.
 */
#include "Store/StoreScreensSetup.h"

#include "Cards/NewCardPackPopup.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/CrateConfirmPurchaseScreen.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/DailySpinnerScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/KaloCrateConfirmHook.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/SpecialOfferScreen.h"

namespace store_screens_setup_detail {

// Adapter from the hook's virtual call to the popup's static one; the answer function is moved on,
// and this object keeps no state between purchases.
class CrateConfirmPopup : public KaloCrateConfirmHook {
public:
    void confirmPurchase(const std::string& crate, const std::string& title, int price, bool skip,
                         std::function<void(bool yes)> answer) override
    {
        CrateConfirmPurchaseScreen::confirmPurchase(crate, title, price, skip, std::move(answer));
    }
};

}  // namespace store_screens_setup_detail

void StoreScreensSetup::install()
{
    KaloCrateConfirmHook::registerHook(std::make_shared<store_screens_setup_detail::CrateConfirmPopup>());
    CollectableStoreScreen::links().showProbabilitiesPopup =
        [](const std::shared_ptr<KaloRewardDefinition>& definition, bool excludeAboveEpic, bool showDrawProtection,
           int storeIndex, const std::string& eventKey) {
            CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, excludeAboveEpic,
                                                                        showDrawProtection, storeIndex, eventKey);
        };
    // Reads the colour at each call, so the popup gets the manager's current value and not the one
    // at installation.
    CollectableProbabilitiesPopupScreen::links().guaranteedColor = [] {
        return KaloCollectableStoreManager::sharedManager()->guaranteedColor;
    };
    DailySpinnerScreen::install();
    NewCardPackPopup::links().storeScreenAtSet = [](const std::string& setKey) {
        CollectableStoreScreen* store = CollectableStoreScreen::screen();
        // Set before the pointer is returned, so whoever shows the store finds the set already on
        // it.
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
    // Opens the same popup as the store's offer cells, but receives the offer already split into
    // fields. Set, group and variant are all plain strings, so a swapped pair would still compile;
    // keep the order equal to the call above.
    KaloSpecialOfferManager::links().showScreenForOffer =
        [](const std::string& key, const std::vector<std::string>& cards, const std::vector<std::string>& reticles,
           const std::string& set, const std::string& group, const std::string& variant) {
            SpecialOfferScreen::showScreenForOffer(key, cards, reticles, set, group, variant);
        };
}
