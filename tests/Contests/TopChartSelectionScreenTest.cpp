// The chart choice popup over its bundled layout: the home screen's link opens it, and each
// ranking opens above it while the popup stays, against the loopback game server.

#include "ContestHubKit.h"

#include "Clans/TopClansScreen.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "Contests/ContestsSetup.h"
#include "Contests/TopChartSelectionScreen.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Profile/ProfileBoardsSetup.h"

namespace top_chart_selection_test {

using namespace contest_hub_kit;

class TopChartSelectionScreenTest : public ContestHubScene {
protected:
    TopChartSelectionScreen* popup() { return TopChartSelectionScreen::screen(); }
    bool tap(const std::string& activity) { return popup()->handleNodeActivity(activity, nullptr, NodeActivityData()); }
    int registeredNamed(const std::string& name)
    {
        int count = 0;
        for (ZPScreen* screen : ZPScreenManager::sharedManager()->getActiveScreens())
            count += screen->screenName() == name;
        return count;
    }
};

// The home screen's link lays the popup down; the designers' chart opens above it, the second
// tap reuses the one leaderboards screen, and the popup stays under it.
TEST_F(TopChartSelectionScreenTest, TheDesignersChartOpensAboveThePopupWhichStays)
{
    ContestsSetup::install();
    HomeLinksSetup::install();
    ASSERT_TRUE(HomeScreenV2::links().showTopCharts);
    HomeScreenV2::links().showTopCharts();
    settle();
    ASSERT_TRUE(shown("TopChartSelectionScreen"));
    EXPECT_FALSE(popup()->passesTouchesThrough);

    EXPECT_TRUE(tap("topDesignerTapped"));
    settle();
    ContestsLeaderboardsScreen* board = ContestsLeaderboardsScreen::screen();
    EXPECT_TRUE(tap("topDesignerTapped"));
    settle();
    EXPECT_EQ(ContestsLeaderboardsScreen::screen(), board) << "one leaderboards screen";
    EXPECT_EQ(registeredNamed("ContestsLeaderboardsScreen"), 1);
    EXPECT_TRUE(shown("ContestsLeaderboardsScreen"));
    EXPECT_TRUE(shown("TopChartSelectionScreen"));
    EXPECT_GT(board->screenLayer, popup()->screenLayer);

    board->handleNodeActivity("closeButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("ContestsLeaderboardsScreen"));
    EXPECT_TRUE(shown("TopChartSelectionScreen")) << "the popup is still there when the ranking closes";
    EXPECT_TRUE(tap("backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("TopChartSelectionScreen"));
}

// Each ranking loads from the server and opens over the popup, which stays; other activities
// are not handled.
TEST_F(TopChartSelectionScreenTest, TheRankingsLoadAndOpenOverThePopup)
{
    ProfileBoardsSetup::install();
    popup()->showWithTransition(ZPTransitionType::LayDown);
    settle();
    EXPECT_TRUE(tap("topClansTapped"));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(sent("GetTopClans").size(), 1u);
    EXPECT_TRUE(shown("TopClansScreen"));
    EXPECT_TRUE(shown("TopChartSelectionScreen"));

    struct Case {
        const char* activity;
        const char* command;
        const char* board;
    };
    for (const Case& c : {Case{"topShooterTapped", "GetTopSkillUsers", "TopSkillScreen"},
                          Case{"topCollectorTapped", "GetTopPointsUsers", "TopPointsScreen"}}) {
        EXPECT_TRUE(tap(c.activity));
        ASSERT_TRUE(waitUntilIdle());
        settle();
        EXPECT_EQ(sent(c.command).size(), 1u) << c.activity;
        EXPECT_TRUE(shown(c.board)) << c.activity;
        EXPECT_TRUE(shown("TopChartSelectionScreen")) << c.activity;
    }

    for (const char* other : {"leaderboardsTapped", "", "topDesigner"})
        EXPECT_FALSE(tap(other)) << other;
    EXPECT_TRUE(shown("TopChartSelectionScreen"));
}

}  // namespace top_chart_selection_test
