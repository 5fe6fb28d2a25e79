/*
 * Sets up the points board: the constructor gives LeaderboardScreen its label names and the
 * "points" key, and loadAndShow passes requestAndShow the server call.
 */
#include "Profile/TopPointsScreen.h"

#include "Product/KaloServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"

TopPointsScreen::TopPointsScreen()
    : LeaderboardScreen(Style{{"Avatar", "UsernameLabel", "CPLabel", "RankLabel"}, "points", true, "", true, "ID"})
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 29.0f;
}

TopPointsScreen* TopPointsScreen::screen() { return sharedScreen<TopPointsScreen>("TopPointsScreen"); }

void TopPointsScreen::loadAndShow()
{
    TopPointsScreen* board = screen();
    // The shared board may still hold an earlier reply.
    board->players = nlohmann::json::array();
    requestAndShow(board, [](auto onSuccess, auto onFailure) { KaloServerCommand::getTopPointsUsers(onSuccess, onFailure); });
}
