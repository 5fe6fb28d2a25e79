// The contest leaderboards over their bundled layout: the charts, places and team figures the
// loopback server mirrors into the store, the tints, the row taps and the full top lists.

#include "ContestHubKit.h"

#include "../Crates/LoggedLines.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/KaloTeamStats.h"

namespace contests_leaderboards_test {

using namespace contest_hub_kit;

// Shows the leaderboards over chart rows in the store and checks the labels, tints, places and
// taps that come out of them. SetUp syncs the server's tables first; a test that wants its own
// charts overwrites those rows before the board is shown, because the board fills its rows and
// user IDs at that moment. Opening a profile or a full list goes through the hooks of
// contestsLinks(), which the tests replace with recorders. The three colours are the tints of
// teams 1, 2 and 3, in that order.
const zcore::Vec4 kHydra(0.19f, 0.85f, 0.12f, 1.0f);
const zcore::Vec4 kKraken(0.25f, 0.32f, 0.95f, 1.0f);
const zcore::Vec4 kPhoenix(0.92f, 0.08f, 0.08f, 1.0f);

class ContestsLeaderboardsScreenTest : public ContestHubScene {
protected:
    void SetUp() override
    {
        ContestHubScene::SetUp();
        if (HasFatalFailure())
            return;
        // Brings the server's charts into the store. It has to finish before a test puts rows of
        // its own, or the synced ones could replace them.
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ASSERT_TRUE(waitUntilIdle());
        contestsLinks().pushUser = [this](const std::string& user) { pushed.push_back(user); };
    }
    void TearDown() override
    {
        // The hooks are shared beyond this fixture and hold a pointer to it, or references to a
        // test's locals, so they are reset before those go away.
        contestsLinks() = ContestsLinks();
        ContestHubScene::TearDown();
    }
    ContestsLeaderboardsScreen* open()
    {
        ContestsLeaderboardsScreen* board = ContestsLeaderboardsScreen::screen();
        show(board);
        return board;
    }
    // A row is put under its chart's key, so this takes the place of the synced chart with the
    // same key.
    static void putChart(const std::string& key, const std::string& data)
    {
        put("KaloCharts", {{"key", key}, {"data", data}});
    }
    static zcore::Vec4 colour(ZPScreen* screen, const std::string& name)
    {
        const auto found = screen->nodeNamed(name, false, nullptr);
        // A missing node gives -1 in each channel, which equals none of the colours compared here.
        return found ? found->getColor() : zcore::Vec4(-1, -1, -1, -1);
    }
    // Hands the board the touch node inside the row, as a real tap would. The board finds the
    // player from the name of that node's parent, so the row's name decides who is opened.
    bool tapRow(ContestsLeaderboardsScreen* board, const std::string& activity, const std::string& rowName)
    {
        const auto row = board->nodeNamed(rowName, false, nullptr);
        const auto touch = row ? row->getFirstDescendantMatching("", "", "", rowName + "Touch", "", "") : nullptr;
        return board->handleNodeActivity(activity, touch, NodeActivityData());
    }

    // The users whose profile was asked for, in the order of the taps.
    std::vector<std::string> pushed;
};

TEST_F(ContestsLeaderboardsScreenTest, TheServersChartsFillTenRowsThePlayersPlacesAndTheTeams)
{
    ContestsLeaderboardsScreen* board = open();
    const json allTime = json::parse(row("KaloCharts", "AllTime")["data"]);
    // The chart is longer than the ten rows of the board, so this also covers that the surplus is
    // left out.
    ASSERT_EQ(allTime.size(), 12u);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const json& player = allTime[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(text(board, "AllTimePlayer" + std::to_string(n) + "Name"), player["name"]);
        EXPECT_EQ(text(board, "AllTimePlayer" + std::to_string(n) + "StarCount"),
                  std::to_string(player["stars"].get<int>()));
        EXPECT_EQ(board->allTimeUserIDs[static_cast<std::size_t>(n - 1)], player["ID"]);
    }
    EXPECT_EQ(text(board, "ThisMonthPlayer1Name"), "Finn");
    EXPECT_EQ(text(board, "ThisMonthPlayer1StarCount"), "300");
    // The player: team 2, 760 stars (6th of all time), 130 this month (10th).
    EXPECT_EQ(text(board, "AllTimeCurrentPlayerStarCount"), "760");
    EXPECT_EQ(text(board, "ThisMonthCurrentPlayerStarCount"), "130");
    EXPECT_EQ(text(board, "AllTimeCurrentPlayerNumber"), "6th");
    EXPECT_EQ(text(board, "ThisMonthCurrentPlayerNumber"), "10th");
    EXPECT_EQ(colour(board, "AllTimeCurrentPlayerStarIcon"), kKraken);
    // Own team in slot 2, the next one in slot 3.
    const zcore::Vec4 colours[3] = {kHydra, kKraken, kPhoenix};
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        const std::string s = std::to_string(slot);
        // The player is in team 2 and the own team sits in slot 2, so slot and team numbers agree
        // here. That is why the slot can be passed on as a team; a player of another team would
        // need a mapping.
        EXPECT_EQ(board->nodeNamed("TeamLogo" + s, false, nullptr)->getSprite(),
                  KaloTeamConstants::kTeamPatchSprites[static_cast<std::size_t>(slot - 1)]);
        EXPECT_EQ(text(board, "Team" + s + "StarCount"), std::to_string(getTeamPointsThisMonth(slot)));
        EXPECT_EQ(colour(board, "Team" + s + "Star"), colours[slot - 1]);
    }
    const int winner = getLastMonthWinningTeam();
    std::string name = KaloTeamConstants::kTeamNames[static_cast<std::size_t>(winner - 1)];
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(text(board, "LastMonthTeamLabel"), name);
    EXPECT_EQ(text(board, "LastMonthStarCount"), std::to_string(getTeamPointsLastMonth(winner)));
}

TEST_F(ContestsLeaderboardsScreenTest, ElementsAreTintedByTeamAndAShortChartWritesOnlyItsSlots)
{
    // Each entry is a case of its own. A has no team and gets team 1's tint; B names a team past
    // the three and keeps the laid-out colour, with its stars given as a string; C has a team but
    // no stars.
    putChart("AllTime", R"([{"ID": "A", "name": "No team", "stars": 9},
                            {"ID": "B", "name": "Team four", "stars": "8", "team": 4},
                            {"ID": "C", "name": "Phoenix", "team": 3}])");
    // The two broken charts fail in different ways, one as text that does not parse and one as an
    // object where an array is needed, and each must log its own alert.
    putChart("Month", "not json");
    putChart("MonthIndex", "{}");
    ContestsLeaderboardsScreen* board = ContestsLeaderboardsScreen::screen();
    board->allTimeUserIDs.fill("");
    // The board keeps its ID slots between showings. A marker in the sixth slot, behind the three
    // players of the chart, shows that filling leaves the slots it has no player for untouched.
    board->allTimeUserIDs[5] = "kept";
    const zcore::Vec4 laidOut = zcore::Vec4(1, 1, 1, 1);

    const std::vector<std::string> lines = zptest::rewards::loggedLines([&] { show(board); });
    EXPECT_EQ(colour(board, "AllTimePlayer1"), kHydra);
    EXPECT_EQ(colour(board, "AllTimePlayer1StarIcon"), kHydra);
    EXPECT_EQ(colour(board, "AllTimePlayer2"), laidOut);
    EXPECT_EQ(colour(board, "AllTimePlayer3StarIcon"), kPhoenix);
    EXPECT_EQ(text(board, "AllTimePlayer2StarCount"), "8");
    EXPECT_EQ(text(board, "AllTimePlayer3StarCount"), "");
    EXPECT_EQ(text(board, "AllTimePlayer4Name"), "");
    EXPECT_EQ((std::vector<std::string>(board->allTimeUserIDs.begin(), board->allTimeUserIDs.begin() + 6)),
              (std::vector<std::string>{"A", "B", "C", "", "", "kept"}));
    EXPECT_EQ(text(board, "ThisMonthPlayer1Name"), "");
    // The place is read from the index chart, which was unusable here, so no place can be given.
    EXPECT_EQ(text(board, "ThisMonthCurrentPlayerNumber"), "---");
    for (const char* alert : {"Global Charts had incorrect JSON", "Global Charts root object was not array"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), alert), lines.end()) << alert;
}

TEST(ContestsLeaderboardsPlaces, PlacesFollowTheIndexChart)
{
    struct Case {
        const char* index;
        long long stars;
        const char* place;
    };
    // The first number of an index is the stars of first place, and each later one is the gap down
    // to the next place. [500, 100, 50] thus sets the limits 500, 400 and 350: 450 misses 500 but
    // reaches 400 and is 2nd, while 349 falls below the last limit and gets no place. In [10, 1,
    // 1, 1, 1] the limits run 10, 9, 8, 7, 6, so 6 is 5th.
    const Case cases[] = {
        {"[500, 100, 50]", 501, "1st"}, {"[500, 100, 50]", 500, "1st"}, {"[500, 100, 50]", 450, "2nd"},
        {"[500, 100, 50]", 400, "2nd"}, {"[500, 100, 50]", 350, "3rd"}, {"[500, 100, 50]", 349, "---"},
        {"[]", 100000, "---"},          {"[10, 1, 1, 1, 1]", 6, "5th"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + std::to_string(c.stars));
        EXPECT_EQ(ContestsLeaderboardsScreen::placeForStars(json::parse(c.index), c.stars), c.place);
    }
    const std::pair<int, const char*> ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},
                                                    {11, "11th"}, {21, "21th"}, {22, "22th"}};
    for (const auto& [place, text] : ordinals)
        EXPECT_EQ(ContestsLeaderboardsScreen::ordinalForPlace(place), text);
}

TEST_F(ContestsLeaderboardsScreenTest, RowTapsOpenTheRowsPlayerAndBadNamesOpenNothing)
{
    putChart("Month", R"([{"ID": "M1", "name": "One"}, {"ID": "M2", "name": "Two"}])");
    ContestsLeaderboardsScreen* board = open();
    // The chart has two players, so the third slot is cleared by hand to give that row no user to
    // open.
    board->thisMonthUserIDs[2] = "";

    EXPECT_TRUE(tapRow(board, "AllTimeUserTouched", "AllTimePlayer3"));
    EXPECT_TRUE(tapRow(board, "ThisMonthUserTouched", "ThisMonthPlayer2"));
    EXPECT_EQ(pushed, (std::vector<std::string>{board->allTimeUserIDs[2], "M2"}));
    // Emptied so that the check after the loop sees pushes from the bad names alone.
    pushed.clear();

    struct Case {
        const char* activity;
        const char* parentName;
        const char* alert;
    };
    // In turn: a row without a user, a number with a letter behind it, a row past the tenth, and a
    // row of the other chart. The last is refused by its name before any lookup, hence the
    // different alert.
    const Case cases[] = {
        {"ThisMonthUserTouched", "ThisMonthPlayer3", "Could not find chart to user lookup"},
        {"AllTimeUserTouched", "AllTimePlayer3x", "Could not find chart to user lookup"},
        {"AllTimeUserTouched", "AllTimePlayer11", "Could not find chart to user lookup"},
        {"AllTimeUserTouched", "ThisMonthPlayer1", "Illegal node name for chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentName);
        // Bare nodes are enough, since the board looks at the parent's name. The parent is held in
        // a local so that it outlives the call.
        auto parent = std::make_shared<NodeBase>(json::object(), c.parentName, nullptr, "", "");
        auto touched = std::make_shared<NodeBase>(json::object(), "touch", nullptr, "", "");
        touched->setParent(parent);
        bool handled = false;
        const auto lines = zptest::rewards::loggedLines(
            [&] { handled = board->handleNodeActivity(c.activity, touched, NodeActivityData()); });
        // A bad name still counts as handled; the log line is the sole sign that nothing was
        // opened.
        EXPECT_TRUE(handled);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.alert), lines.end());
    }
    EXPECT_TRUE(pushed.empty());
    EXPECT_TRUE(activity(board, "MyProfileTouched"));
    EXPECT_EQ(pushed, (std::vector<std::string>{"me"}));
}

TEST_F(ContestsLeaderboardsScreenTest, ExpandButtonsShowTheFullListsAndReportUnhandled)
{
    struct Shown {
        std::string title, starsKey;
        json players;
    };
    std::vector<Shown> lists;
    // Records what would be shown instead of opening a list. It refers to a local of this test,
    // which is why the hook must not stay in place afterwards.
    contestsLinks().showTopPlayers = [&](const std::string& title, const std::string& key, const json& players) {
        lists.push_back({title, key, players});
    };
    ContestsLeaderboardsScreen* board = open();
    // The tap is reported as unhandled although it does start the request, as the spinner right
    // after it shows.
    EXPECT_FALSE(activity(board, "expandThisMonthButtonTapped"));
    EXPECT_EQ(spinnerCount(), 1);
    // The first answer is waited for before the second tap, which fixes the order of the two
    // recorded lists.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(activity(board, "expandAllTimeButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].title, "TOP PLAYERS THIS MONTH");
    EXPECT_EQ(lists[0].starsKey, "monthStars");
    EXPECT_EQ(lists[0].players["users"][0]["name"], "Finn");
    EXPECT_EQ(lists[1].title, "TOP PLAYERS");
    EXPECT_EQ(lists[1].starsKey, "stars");
    // The full list has all twelve players, not just the ten that fit the board.
    EXPECT_EQ(lists[1].players["users"].size(), 12u);

    // From here on commands go to an endpoint where no server is expected to answer, to run the
    // failure path. The boxes recorded so far are cleared so that the titles hold this failure
    // alone.
    ZPZephrinObjectConfig::setCommandEndpointOverride("http://127.0.0.1:9/");
    services.messageBox->shown.clear();
    EXPECT_FALSE(activity(board, "expandAllTimeButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), 0);
    // A failed request must take its spinner down and tell the player, but hand no list on.
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), (std::vector<std::string>{"Server Error"}));
}

}  // namespace contests_leaderboards_test
