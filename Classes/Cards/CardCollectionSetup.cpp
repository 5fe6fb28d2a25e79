/*
 * Fills three HomeScreenV2 link slots with lambdas that look up their screen or the card manager
 * when called, not at install time.
 */
#include "Cards/CardCollectionSetup.h"

#include "Cards/CardCollectionScreen.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Home/HomeScreenV2.h"

void CardCollectionSetup::install()
{
    HomeScreenV2::links().showCardCollection = [](ZPScreen* home) {
        CardCollectionScreen::screen()->addByReplacing(home, ZPTransitionType::SlideLeftReplace);
    };
    // Empty keys open the top level, the list of sets, and null means no screen is replaced.
    HomeScreenV2::links().showSetDetails = [] { CardGroupAndSetDetailsScreen::showScreenForKeys("", "", "", nullptr); };
    HomeScreenV2::links().countClaimableSetRewards = [] {
        return static_cast<int>(KaloCollectableCardManager::sharedManager()->completedSetRewards.size());
    };
}
