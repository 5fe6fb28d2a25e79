/*
 * Adapts two hook interfaces of other areas to the static functions of the crate screens. install
 * registers one object of each adapter; the adapters keep no state and pass each call straight on,
 * so the screens hold whatever must outlast the call.
 */
#include "Crates/CrateScreensSetup.h"

#include <memory>
#include <string>

#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/CrateConfirmPurchaseScreen.h"
#include "Crates/CrateDetailsScreen.h"
#include "Season/PassCrateInfo.h"
#include "Store/KaloCrateConfirmHook.h"

namespace crate_screens_setup_detail {

class CrateConfirmPopup : public KaloCrateConfirmHook {
public:
    void confirmPurchase(const std::string& crate, const std::string& title, int price, bool skip,
                         std::function<void(bool yes)> answer) override
    {
        // The hook's title becomes the popup's confirmation text. With skip set, the answer has
        // already been called with true when this returns.
        CrateConfirmPurchaseScreen::confirmPurchase(crate, title, price, skip, std::move(answer));
    }
};

// The pass rewards' crate info: a sticker pack's details and a crate's odds.
class PassCrateScreens : public PassCrateInfo {
public:
    void showScreenForCrateKey(const std::string& crateKey) override
    {
        CrateDetailsScreen::showScreenForCrateKey(crateKey);
    }
    void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition) override
    {
        // The pass asks for the odds with both options off: excludeAboveEpic and
        // showDrawProtection are false.
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, false, false, 0, "");
    }
};

}  // namespace crate_screens_setup_detail

void CrateScreensSetup::install()
{
    KaloCrateConfirmHook::registerHook(std::make_shared<crate_screens_setup_detail::CrateConfirmPopup>());
    PassCrateInfo::registerHook(std::make_shared<crate_screens_setup_detail::PassCrateScreens>());
}
