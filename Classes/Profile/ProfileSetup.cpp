/*
 * Routes the player links of the trading, clan, contest and home screens to
 * ProfileScreen::pushUser.
 */
#include "Profile/ProfileSetup.h"

#include <string>

#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanRequestsScreen.h"
#include "Clans/MyClanScreen.h"
#include "Contests/ContestsLinks.h"
#include "Home/HomeScreenV2.h"
#include "Profile/ProfileScreen.h"
#include "Trading/TradingSeams.h"

void ProfileSetup::install()
{
    // The lambda captures nothing, so the copies handed to the six links depend on no object's
    // lifetime.
    const auto push = [](const std::string& userID) { ProfileScreen::pushUser(userID); };
    TradingSeams::links().pushUser = push;
    ClanMembersOptionsPopup::links().pushUser = push;
    MyClanScreen::links().pushUser = push;
    ClanRequestsScreen::links().pushUser = push;
    contestsLinks().pushUser = push;
    HomeScreenV2::links().pushUserProfile = push;
}
