#include "Season/SeasonPassSetup.h"

#include <memory>
#include <string>

#include "Product/KaloPopupManager.h"
#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloSeasonPassTasks.h"
#include "Collection/GunCardScreen.h"
#include "Crates/KaloRewardSeams.h"
#include "Foundation/ZPMessages.h"
#include "Season/KaloSeasonPassManager.h"

namespace season_setup_detail {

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

}  // namespace season_setup_detail

int SeasonPassSetup::currentMonth()
{
    return KaloSeasonPassManager::sharedManager()->getCurrentMonth();
}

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

    KaloPopupManager::sharedManager()->steps.currentSeasonMonth = &currentMonth;
    CollectableCardScreen::links().currentSeasonMonth = &currentMonth;
    GunCardScreen::links().progressActionTask = [](const std::string& task) {
        KaloSeasonPassManager::sharedManager()->progressActionTask(task);
    };
}
