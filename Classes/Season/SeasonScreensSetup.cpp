#include "Season/SeasonScreensSetup.h"

#include "Cards/CollectableCardScreen.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"
#include "Screens/ZPScreenManager.h"
#include "Season/PassChallengesScreen.h"
#include "Season/PassMenuBarScreen.h"
#include "Season/SeasonPassPopupScreen.h"

namespace season_screens_setup_detail {

// Brings in the pass area over home; freshly credited points open it on the challenges tab
// with the burst.
void showPassBar(int points, ZPScreen* home, ZPScreen* caller)
{
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    if (points != 0) {
        ZPScreen* shownTab = bar->getCurrentTabScreen();
        if (shownTab->isScreenActive())
            shownTab->hide();
        bar->unloadAll();
        PassChallengesScreen::screen()->unloadAll();
        bar->selectedTab = 2;
        bar->pointsGained = points;
    }
    std::vector<ZPScreen*> out;
    for (ZPScreen* leaving : {home, caller})
        if (leaving && leaving != bar)
            out.push_back(leaving);
    ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideLeftReplace,
                                                        {bar, bar->getCurrentTabScreen()}, out);
}

void showGoldPassPopup(int month)
{
    SeasonPassPopupScreen::startScreenForMonth(month, [] {}, [](std::string) {});
}

} // namespace season_screens_setup_detail

void SeasonScreensSetup::install()
{
    using namespace season_screens_setup_detail;
    HomeLinks& home = HomeScreenV2::links();
    home.showPassBar = &showPassBar;
    home.showGoldPassPopup = &showGoldPassPopup;
    KaloTestCaseManager::links().showSeasonPassForMonth = &SeasonPassPopupScreen::showForMonth;
    CollectableCardScreen::links().showSeasonPassForMonth = &SeasonPassPopupScreen::startScreenForMonth;
}
