/*
 * Opens the season pass screens for callers elsewhere: the pass bar by a screen transition, the
 * gold pass popup by a direct call or through the card screen's link.
 */
#include "Season/SeasonScreensSetup.h"

#include "Cards/CollectableCardScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Season/PassChallengesScreen.h"
#include "Season/PassMenuBarScreen.h"
#include "Season/SeasonPassPopupScreen.h"

// Brings in the pass area over the hub; freshly credited points open it on the challenges tab
// with the burst.
void SeasonScreensSetup::showPassBar(int points, ZPScreen* home, ZPScreen* caller)
{
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    if (points != 0) {
        ZPScreen* shownTab = bar->getCurrentTabScreen();
        // The tab on show is hidden before selectedTab changes, since getCurrentTabScreen is asked
        // again for the transition below.
        if (shownTab->isScreenActive())
            shownTab->hide();
        bar->unloadAll();
        PassChallengesScreen::screen()->unloadAll();
        bar->selectedTab = 2;
        bar->pointsGained = points;
    }
    std::vector<ZPScreen*> out;
    // Null screens are skipped, and so is the bar, which would otherwise both enter and leave in
    // one transition.
    for (ZPScreen* leaving : {home, caller})
        if (leaving && leaving != bar)
            out.push_back(leaving);
    ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideLeftReplace,
                                                        {bar, bar->getCurrentTabScreen()}, out);
}

void SeasonScreensSetup::showGoldPassPopup(int month)
{
    // Empty lambdas, not null functions, because the popup requires callable callbacks.
    SeasonPassPopupScreen::startScreenForMonth(month, [] {}, [](std::string) {});
}

void SeasonScreensSetup::install()
{
    CollectableCardScreen::links().showSeasonPassForMonth = &SeasonPassPopupScreen::startScreenForMonth;
}
