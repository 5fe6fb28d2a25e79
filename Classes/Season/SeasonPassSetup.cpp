/*
 * Connects KaloSeasonPassManager and the season pass popup to code that reaches them through hooks
 * and links. install registers the adapter objects and fills the link slots; each adapter and
 * lambda looks up the shared manager or opens its screen only when it is called, so no season
 * state is copied here. The other functions are direct entry points to the same manager for the
 * month, the claim and the debug offset.
 */
#include "Season/SeasonPassSetup.h"

#include <memory>
#include <string>

#include "Product/KaloPopupManager.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloSeasonPassTasks.h"
#include "Collection/GunCardScreen.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/CrateDetailsScreen.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/ZPMessages.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/PassCrateInfo.h"
#include "Season/SeasonPassPopupScreen.h"

namespace season_setup_detail {

// One stateless object serves both hook interfaces, forwarding each call to the manager, so the
// two registrations in install can share it.
class ManagerTaskHooks : public KaloSeasonTaskHook, public KaloSeasonPassTasksHook {
public:
    void progressCollectTasks(const std::vector<std::string>& received) override
    {
        KaloSeasonPassManager::sharedManager()->progressCollectTasks(received);
    }
    void progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received) override
    {
        KaloSeasonPassManager::sharedManager()->progressTradeTasks(given, received);
    }
    void progressMergeTasks(const std::vector<std::string>& consumed) override
    {
        KaloSeasonPassManager::sharedManager()->progressMergeTasks(consumed);
    }
    SeasonTaskList getWeeklyTasks(bool done) override
    {
        return KaloSeasonPassManager::sharedManager()->getWeeklyTasks(done);
    }
    SeasonTaskList getDailyTasks() override { return KaloSeasonPassManager::sharedManager()->getDailyTasks(); }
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
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(definition, false, false, 0, "");
    }
};

}  // namespace season_setup_detail

int SeasonPassSetup::currentMonth()
{
    return KaloSeasonPassManager::sharedManager()->getCurrentMonth();
}

// Two steps in a row: the claim starts only from the scan's success callback. The lambdas hold
// copies of the callbacks, so they stay valid if the scan answers after this function has
// returned. A failed scan skips the claim and reports a null reply with a fixed text, so onFailure
// must not expect fields in the reply.
void SeasonPassSetup::claimSeasonTasks(std::function<void(int points)> onClaimed,
                                       std::function<void(const nlohmann::json&, const std::string&)> onFailure)
{
    // Judged contest designs count before the tasks are finished. A failed refresh ends the
    // caller's wait too, or its spinner would stay.
    KaloSeasonPassManager::sharedManager()->scanContestSlotsAndCreditDesigns(
        true, [onClaimed, onFailure] { KaloSeasonPassManager::sharedManager()->claimTasksIfNeeded(onClaimed, onFailure); },
        [onFailure] { onFailure(nlohmann::json(), "Could not reach the server"); });
}

void SeasonPassSetup::setDebugDayOffset(int days)
{
    // Stored before the month is read below, so the logged month is the one asked for after the
    // change.
    KaloSeasonPassManager::sharedManager()->debugDayOffset = days;
    // A debug setting: the run's log says which month the pass now shows.
    ZPLogMessage("SeasonPassSetup: the season pass is " + std::to_string(days) + " days ahead, in month " +
                 std::to_string(KaloSeasonPassManager::sharedManager()->getCurrentMonth()));
}

void SeasonPassSetup::install()
{
    auto hooks = std::make_shared<season_setup_detail::ManagerTaskHooks>();
    KaloSeasonTaskHook::registerHook(hooks);
    KaloSeasonPassTasksHook::registerHook(hooks);
    PassCrateInfo::registerHook(std::make_shared<season_setup_detail::PassCrateScreens>());
    // The month's gold pass popup: an end without a purchase is the step's close.
    KaloPopupManager::sharedManager()->steps.startGoldPassOffer = [](int month, std::function<void()> onClosed,
                                                                     std::function<void(std::string)> onPurchased) {
        // The two sides order their callbacks differently: the step gives closed, then purchased,
        // while the popup takes purchased, then failed. Passing them straight through would still
        // compile, because the signatures match crosswise, and would report a purchase as a close.
        // The lambdas also add the product name and drop the failure reason.
        SeasonPassPopupScreen::startScreenForMonth(
            month, [onPurchased] { onPurchased(SeasonPassPopupScreen::screen()->productName); },
            [onClosed](std::string) { onClosed(); });
    };

    // The function itself is linked, not its present result, so a month change or a new debug
    // offset is seen at the next call.
    KaloPopupManager::sharedManager()->steps.currentSeasonMonth = &currentMonth;
    CollectableCardScreen::links().currentSeasonMonth = &currentMonth;
    GunCardScreen::links().progressActionTask = [](const std::string& task) {
        KaloSeasonPassManager::sharedManager()->progressActionTask(task);
    };
}
