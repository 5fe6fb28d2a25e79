#include "Profile/TopTimesScreen.h"

#include "Product/KaloServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"

// The board reads its rows with the same checks as the other two: an element missing a key
// shows its place only, and one without "userID" opens nothing.
TopTimesScreen::TopTimesScreen()
    : LeaderboardScreen(
          Style{{"Avatar", "UsernameLabel", "CPLabel", "ClaimTime", "RankLabel"}, "points", false, "Claimed ", false, "userID"})
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 13.0f;
}

TopTimesScreen* TopTimesScreen::screen() { return sharedScreen<TopTimesScreen>("TopTimesScreen"); }

void TopTimesScreen::loadAndShow(const std::string& chart, const std::string& title)
{
    TopTimesScreen* board = screen();
    board->title = title;
    requestAndShow(board, [chart](auto onSuccess, auto onFailure) {
        KaloServerCommand::getTopUsersForChart(chart, onSuccess, onFailure);
    });
}

void TopTimesScreen::didLoadAll()
{
    LeaderboardScreen::didLoadAll();
    setTextNode("TitleText", title, true);
}
