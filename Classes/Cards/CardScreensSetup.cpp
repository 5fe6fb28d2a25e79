#include "Cards/CardScreensSetup.h"

#include "Product/KaloPopupManager.h"
#include "Cards/ChallengesPopupScreen.h"
#include "Cards/NewCardPackPopup.h"
#include "Home/HomeScreenV2.h"

void CardScreensSetup::install()
{
    KaloPopupManager::sharedManager()->steps.showNewCardSet = &NewCardPackPopup::showPopupIfNeeded;
    HomeScreenV2::links().showChallenges = [] {
        ChallengesPopupScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    };
}
