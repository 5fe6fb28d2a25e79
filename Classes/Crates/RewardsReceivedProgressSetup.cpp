#include "Crates/RewardsReceivedProgressSetup.h"

#include "Cards/RewardsReceivedProgressScreen.h"
#include "Crates/RewardsReceivedScreen.h"

void RewardsReceivedProgressSetup::install()
{
    RewardsReceivedLinks& links = RewardsReceivedScreen::links();
    links.showProgressScreen = [](std::map<std::string, CollectionProgressUpgrade> changes) {
        RewardsReceivedProgressScreen::showScreenWithProgressChanges(changes);
    };
    // The screen joins the stack as it is shown, so the reveal never sees a gap before it.
    links.isProgressScreenActive = [] { return RewardsReceivedProgressScreen::screen()->isScreenActive(); };
}
