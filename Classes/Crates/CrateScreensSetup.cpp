#include "Crates/CrateScreensSetup.h"

#include <memory>
#include <string>

#include "Crates/CrateConfirmPurchaseScreen.h"
#include "Crates/CrateDetailsScreen.h"
#include "Foundation/ZPMessages.h"
#include "Season/PassCrateInfo.h"
#include "Store/KaloCrateConfirmHook.h"

namespace crate_screens_setup_detail {

class CrateConfirmPopup : public KaloCrateConfirmHook {
public:
    void confirmPurchase(const std::string& crate, const std::string& title, int price, bool skip,
                         std::function<void(bool yes)> answer) override
    {
        CrateConfirmPurchaseScreen::confirmPurchase(crate, title, price, skip, std::move(answer));
    }
};

// The pass rewards' crate info: the details here, the odds through the hook registered before.
class PassCrateDetails : public PassCrateInfo {
public:
    explicit PassCrateDetails(std::shared_ptr<PassCrateInfo> earlier) : odds(std::move(earlier)) {}
    void showScreenForCrateKey(const std::string& crateKey) override
    {
        CrateDetailsScreen::showScreenForCrateKey(crateKey);
    }
    void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition) override
    {
        if (odds)
            return odds->showPopupForDefinition(definition);
        ZPLogMessage("PassCrateInfo: the crate odds popup is not built yet; nothing happens.");
    }
    std::shared_ptr<PassCrateInfo> odds;
};

}  // namespace crate_screens_setup_detail

void CrateScreensSetup::install()
{
    KaloCrateConfirmHook::registerHook(std::make_shared<crate_screens_setup_detail::CrateConfirmPopup>());
    PassCrateInfo::registerHook(
        std::make_shared<crate_screens_setup_detail::PassCrateDetails>(PassCrateInfo::registeredHook()));
}
