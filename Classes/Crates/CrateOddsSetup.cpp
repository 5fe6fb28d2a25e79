/*
 * Points the odds links of the store and of the event item popup at the same popup function. The
 * lambdas capture nothing, so they hold no screen alive, and running install again just assigns
 * the same behaviour.
 */
#include "Crates/CrateOddsSetup.h"

#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Season/EventBuyItemScreen.h"
#include "Store/CollectableStoreScreen.h"

void CrateOddsSetup::install()
{
    CollectableStoreScreen::links().showProbabilitiesPopup =
        [](const std::shared_ptr<KaloRewardDefinition>& definition, bool excludeAboveEpic, bool showDrawProtection,
           int storeIndex, const std::string& eventKey) {
            CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, excludeAboveEpic,
                                                                        showDrawProtection, storeIndex, eventKey);
        };
    // This link carries its two options as ints, and a value other than 0 counts as true. The
    // definition arrives by value, so it can be moved on.
    EventBuyItemScreen::links().showOddsForDefinition = [](std::shared_ptr<KaloRewardDefinition> definition,
                                                           int excludeAboveEpic, int showDrawProtection, int storeIndex,
                                                           const std::string& eventKey) {
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(std::move(definition), excludeAboveEpic != 0,
                                                                    showDrawProtection != 0, storeIndex, eventKey);
    };
}
