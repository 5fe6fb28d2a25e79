// The home screen's season pass entry on the headless surface against the loopback game
// server: the demo player's judged entry credits its task, which is finished with the server
// before the pass comes in with the points gained; a failed refresh tells the player and
// leaves no spinner behind.
#include "../Home/HomeClaimsKit.h"

#include "Home/HomeLinksSetup.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonPassSetup.h"
#include "Widgets/NodeTextLabel.h"

namespace season_entry_test {

class SeasonPassEntryTest : public home_claims_kit::HomeWithGameServer {
protected:
    void SetUp() override
    {
        HomeWithGameServer::SetUp();
        if (HasFatalFailure())
            return;
        SeasonPassSetup::install();
        HomeLinksSetup::install();
        ASSERT_TRUE(KaloSeasonPassManager::sharedManager()->startup());
        ASSERT_TRUE(waitUntilIdle());
        // The pass area is not part of this test: the link records what the home hands it.
        HomeScreenV2::links().showPassBar = [this](int points, ZPScreen*, ZPScreen*) { passBarPoints.push_back(points); };
    }
    void TearDown() override
    {
        HomeScreenV2::links().showPassBar = nullptr;
        HomeWithGameServer::TearDown();
    }
    std::vector<int> passBarPoints;
};

TEST_F(SeasonPassEntryTest, TheEntryFinishesTheCreditedTaskAndBringsInThePassWithThePointsGained)
{
    HomeScreenV2* home = showHome();
    EXPECT_EQ(HomeScreenV2::links().claimableRewardCount(), 1);
    EXPECT_EQ(HomeScreenV2::links().completedTaskCount(), 0);
    home->openSeasonPass(nullptr);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(passBarPoints, std::vector<int>{60}) << "the contest task's points";
    EXPECT_EQ(server.commandsSent("FinishTasks").size(), 1u);
    EXPECT_EQ(spinnerCount(), 0);

    home->openSeasonPass(nullptr);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(passBarPoints, (std::vector<int>{60, 0})) << "nothing left to finish: the pass opens with 0";
    EXPECT_EQ(server.commandsSent("FinishTasks").size(), 1u);
}

TEST_F(SeasonPassEntryTest, AFailedRefreshSaysSoOpensNothingAndTakesTheSpinnerDown)
{
    setUserData(nlohmann::json::parse(R"({"crateSlots": {"earned": [{"status": "Ready", "contest": "Later-7001"}]}})"));
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloEntries", {{"key", "7001"}, {"percentile", "0"}, {"position", "0"}, {"dateModified", "1"}})));
    HomeScreenV2* home = showHome();
    zpgameserver::TestSwitches down;
    down.zephrinError = "Error: down";
    server.logic().setSwitches(down);
    home->openSeasonPass(nullptr);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_TRUE(passBarPoints.empty());
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Could not reach the server");
    EXPECT_EQ(spinnerCount(), 0) << "neither the scan's nor the home's spinner stays";
    EXPECT_EQ(server.commandsSent("FinishTasks").size(), 0u);
}

}  // namespace season_entry_test
