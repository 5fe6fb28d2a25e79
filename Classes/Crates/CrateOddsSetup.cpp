#include "Crates/CrateOddsSetup.h"

#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Foundation/ZPMessages.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/PassCrateInfo.h"
#include "Store/CollectableStoreScreen.h"

namespace crate_odds_setup_detail {

// The pass rewards' crate info: the odds here; the details screen is the crate screens'.
class PassCrateOdds : public PassCrateInfo {
public:
    void showScreenForCrateKey(const std::string& crateKey) override
    {
        ZPLogMessage("PassCrateInfo: the crate details screen is not built yet; nothing happens (" + crateKey + ").");
    }
    void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition) override
    {
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, false, false, 0, "");
    }
};

}  // namespace crate_odds_setup_detail

void CrateOddsSetup::install()
{
    CollectableStoreScreen::links().showProbabilitiesPopup =
        [](const std::shared_ptr<KaloRewardDefinition>& definition, bool excludeAboveEpic, bool showDrawProtection,
           int storeIndex, const std::string& eventKey) {
            CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, excludeAboveEpic,
                                                                        showDrawProtection, storeIndex, eventKey);
        };
    EventBuyItemScreen::links().showOddsForDefinition = [](std::shared_ptr<KaloRewardDefinition> definition,
                                                           int excludeAboveEpic, int showDrawProtection,
                                                           int storeIndex, const std::string& eventKey) {
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(std::move(definition), excludeAboveEpic != 0,
                                                                    showDrawProtection != 0, storeIndex, eventKey);
    };
    PassCrateInfo::registerHook(std::make_shared<crate_odds_setup_detail::PassCrateOdds>());
}
