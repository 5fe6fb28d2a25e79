// The skill, points and fastest claims boards over their bundled layouts against the loopback
// game server: places as ordinals, numbers with or without commas, rows the server sent
// malformed, taps inside and outside the list, and the times board's title and taps.

#include "ProfileBoardsKit.h"

#include "Foundation/ZPMath.h"
#include "Profile/ProfileScreen.h"
#include "Profile/TopPointsScreen.h"
#include "Profile/TopSkillScreen.h"
#include "Profile/TopTimesScreen.h"

namespace leaderboard_screens_test {

using profile_boards_kit::json;

// Opens the three boards, lets the loopback server answer, then swaps in rows of the test's own
// and reads back what the labels show. A board is a shared object reached through screen(), so its
// rows and the texts in its cells carry over from one step to the next, and several checks rely on
// that. The order to keep is loadAndShow, waitForServer, settle, and only then showRows. Labels
// are read by having the board fill a cell that is already drawn for a chosen row, so a far row
// needs no scrolling.
class Leaderboards : public profile_boards_kit::ProfileScreensScene {
protected:
    template <class Board>
    std::shared_ptr<NodeCollectionViewer> viewerOf(Board* board)
    {
        // The "template" keyword is required because Board is a template parameter; without it the
        // "<" would parse as a comparison.
        return board->template typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", true);
    }

    // Replaces the rows of a shown board and rebuilds them.
    template <class Board>
    void showRows(Board* board, json rows)
    {
        // Written straight into the board, so the server's reply must have arrived before: a later
        // one would put its own rows in place of these.
        board->players = std::move(rows);
        // Without a viewer the rows are still replaced, only nothing is rebuilt; tests that depend
        // on the cells check the viewer themselves.
        if (auto viewer = viewerOf(board))
            viewer->reloadItems(true, false, true);
        frame();
    }

    // 112 players "P1" ... "P112" with the number key given.
    static json numbered(const char* key)
    {
        // 112 rows are just enough to reach 111th and 112th. The row at index n holds player n +
        // 1, so index 0 is "P1" with the number 1.
        json rows = json::array();
        for (int i = 1; i <= 112; ++i)
            rows.push_back({{"ID", "P" + std::to_string(i)}, {"userID", "P" + std::to_string(i)},
                            {"name", "Player " + std::to_string(i)}, {"avatar", "Recruit"}, {key, i}});
        return rows;
    }
};

TEST_F(Leaderboards, TheSkillBoardShowsTheServersRankingUnderOneSpinnerRequest)
{
    TopSkillScreen::loadAndShow();
    // This check and the next must come before waitForServer, since they describe the time when
    // the request is still out. Once the reply is handled the count has to be back at 0.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    EXPECT_EQ(TopSkillScreen::screen()->players, json::array()) << "empty while the request is out";
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    ASSERT_TRUE(shown("TopSkillScreen"));
    auto viewer = viewerOf(TopSkillScreen::screen());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->totalItems, 50);
    // The map is read with at(), which throws when a label is absent, so a renamed node fails the
    // test instead of comparing an empty text.
    const auto first = rowTexts(*TopSkillScreen::screen(), viewer, "Friend", 0);
    EXPECT_EQ(first.at("RankLabel"), "1st");
    EXPECT_EQ(first.at("UsernameLabel"), "Ace Striker");
    EXPECT_EQ(first.at("SkillLabel"), "2,500,000");
    EXPECT_EQ(commandsNamed("GetTopSkillUsers").size(), 1u);

    TopPointsScreen::loadAndShow();
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("TopPointsScreen"));
    const auto top = rowTexts(*TopPointsScreen::screen(), viewerOf(TopPointsScreen::screen()), "Friend", 0);
    EXPECT_EQ(top.at("CPLabel"), "1,234,567");
    EXPECT_EQ(top.at("UsernameLabel"), "Ghost Ranger");
}

TEST_F(Leaderboards, PlacesReadAsOrdinalsAndNumbersWithCommasExceptOnTheTimesBoard)
{
    TopSkillScreen::loadAndShow();
    ASSERT_TRUE(waitForServer());
    settle();
    TopSkillScreen* skill = TopSkillScreen::screen();
    // The places come from the row's index and not from the skill, so the three values changed
    // below do not disturb the ordinals.
    json rows = numbered("skill");
    // The values sit around the comma rule: 999 is the largest number without one, 1000 the
    // smallest with one, and 1234567 needs two.
    rows[0]["skill"] = 999;
    rows[1]["skill"] = 1000;
    rows[2]["skill"] = 1234567;
    showRows(skill, rows);
    auto viewer = viewerOf(skill);
    struct Case {
        int index;
        const char* place;
    };
    // Indexes count from 0 and places from 1, so index 110 is the 111th. The ending follows the
    // last two digits: 11, 12 and 13 take "th" although 1, 2 and 3 do not, 21 to 23 go back to
    // "st", "nd" and "rd", and 101st differs from 111th.
    for (const Case& c : {Case{0, "1st"}, Case{1, "2nd"}, Case{2, "3rd"}, Case{3, "4th"}, Case{9, "10th"},
                          Case{10, "11th"}, Case{11, "12th"}, Case{12, "13th"}, Case{20, "21st"}, Case{21, "22nd"},
                          Case{22, "23rd"}, Case{100, "101st"}, Case{110, "111th"}, Case{111, "112th"}}) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(rowTexts(*skill, viewer, "Friend", c.index).at("RankLabel"), c.place);
    }
    EXPECT_EQ(rowTexts(*skill, viewer, "Friend", 0).at("SkillLabel"), "999");
    EXPECT_EQ(rowTexts(*skill, viewer, "Friend", 1).at("SkillLabel"), "1,000");
    EXPECT_EQ(rowTexts(*skill, viewer, "Friend", 2).at("SkillLabel"), "1,234,567");

    TopTimesScreen::loadAndShow("Base2021-Series 1-B21Gold", "FASTEST GOLD CLAIMS");
    ASSERT_TRUE(waitForServer());
    settle();
    ASSERT_TRUE(shown("TopTimesScreen"));
    TopTimesScreen* times = TopTimesScreen::screen();
    auto title = times->typedNodeNamed<NodeTextLabel>("TitleText", "test", true);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "FASTEST GOLD CLAIMS");
    EXPECT_EQ(viewerOf(times)->totalItems, 4) << "the chart's claims";
    EXPECT_EQ(rowTexts(*times, viewerOf(times), "Friend", 0).at("UsernameLabel"), "Echo Ranger");
    // The times board reads "points" into CPLabel, so the rows are numbered under that key. The
    // same 1234567 that the skill board shows with commas has to appear here as plain digits.
    json claims = numbered("points");
    claims[0]["points"] = 1234567;
    showRows(times, claims);
    const auto first = rowTexts(*times, viewerOf(times), "Friend", 0);
    EXPECT_EQ(first.at("RankLabel"), "Claimed 1st");
    EXPECT_EQ(first.at("CPLabel"), "1234567");
    EXPECT_EQ(first.at("ClaimTime"), "") << "the layout's own text";
    EXPECT_EQ(rowTexts(*times, viewerOf(times), "Friend", 111).at("RankLabel"), "Claimed 112th");
    EXPECT_EQ(rowTexts(*times, viewerOf(times), "Friend", 21).at("RankLabel"), "Claimed 22nd");
}

TEST_F(Leaderboards, MalformedRowsShowOnlyTheirPlaceAndRowsOutsideTheListFillNothing)
{
    // Only the first row is complete. The others lack the number, have a name that is no text,
    // hold the number as text, lack the name, are no object at all, or carry 99999999999, which is
    // beyond the 32-bit limit of 2147483647. Both "skill" and "points" are given so that one list
    // serves both boards.
    const json rows = json::parse(R"([
        {"ID": "a", "name": "Whole", "avatar": "Recruit", "skill": 5, "points": 5},
        {"ID": "b", "name": "No Number", "avatar": "Recruit"},
        {"ID": "c", "name": 12, "avatar": "Recruit", "skill": 5, "points": 5},
        {"ID": "d", "name": "Text Number", "avatar": "Recruit", "skill": "5", "points": "5"},
        {"ID": "e", "avatar": "Recruit", "skill": 5, "points": 5},
        "not a player",
        {"ID": "g", "name": "Too Big", "avatar": "Recruit", "skill": 99999999999, "points": 99999999999}])");
    TopSkillScreen::loadAndShow();
    ASSERT_TRUE(waitForServer());
    settle();
    TopTimesScreen::loadAndShow("Base2021-Series 2-B21Gold", "FASTEST CLAIMS");
    ASSERT_TRUE(waitForServer());
    settle();
    // What differs between the boards: the label that holds the number and the text before the
    // ordinal. The shared base pointer lets one loop body drive both.
    struct Board {
        const char* name;
        LeaderboardScreen* screen;
        const char* numberNode;
        const char* prefix;
    };
    for (const Board& board : {Board{"skill", TopSkillScreen::screen(), "SkillLabel", ""},
                               Board{"times", TopTimesScreen::screen(), "CPLabel", "Claimed "}}) {
        SCOPED_TRACE(board.name);
        showRows(board.screen, rows);
        auto viewer = viewerOf(board.screen);
        ASSERT_NE(viewer, nullptr);
        // A filled row first, so the cell's texts are known; then each row over it.
        ASSERT_EQ(rowTexts(*board.screen, viewer, "Friend", 0).at("UsernameLabel"), "Whole");
        // The same cell is filled again on each turn and nothing clears it in between. A refused
        // row therefore leaves "Whole" and "5" from row 0, while the place still moves on: index 1
        // reads "2nd", or "Claimed 2nd" on the times board.
        for (int i = 1; i < 7; ++i) {
            SCOPED_TRACE(i);
            const auto texts = rowTexts(*board.screen, viewer, "Friend", i);
            EXPECT_EQ(texts.at("RankLabel"), board.prefix + ZPMath::numberToOrdinal(i + 1));
            EXPECT_EQ(texts.at("UsernameLabel"), "Whole") << "left as it was";
            EXPECT_EQ(texts.at(board.numberNode), "5");
        }
        // Capturing starts just before the call, so the message found can only come from index 7,
        // one past the last row.
        testing::internal::CaptureStdout();
        const auto outside = rowTexts(*board.screen, viewer, "Friend", 7);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Index out of range"), std::string::npos);
        // The place is still that of index 6, the last row filled; had index 7 been filled it
        // would read "8th". The std::string is needed because two C strings cannot be joined with
        // +.
        EXPECT_EQ(outside.at("RankLabel"), board.prefix + std::string("7th")) << "nothing filled";
    }
}

TEST_F(Leaderboards, ARowOpensItsPlayerTheSkillBoardClosesAndTheTimesBoardStays)
{
    const json rows = json::parse(R"([
        {"ID": "DemoTrader", "userID": "DemoTrader", "name": "DemoTrader", "avatar": "Recruit", "skill": 9, "points": 9},
        {"name": "Nobody", "avatar": "Recruit", "skill": 1, "points": 1},
        {"ID": 42, "userID": 42, "name": "Number", "avatar": "Recruit", "skill": 1, "points": 1}])");
    TopSkillScreen::loadAndShow();
    ASSERT_TRUE(waitForServer());
    settle();
    TopSkillScreen* skill = TopSkillScreen::screen();
    showRows(skill, rows);
    // Index 1 has no ID, index 2 has a number for an ID, 3 is one past the three rows and -1 lies
    // before them.
    for (int index : {1, 2, 3, -1}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(shown("TopSkillScreen"));
        skill->itemWasTapped(index, 0, index, viewerOf(skill).get());
        settle();
        EXPECT_FALSE(shown("TopSkillScreen")) << "every tap closes the board";
        ASSERT_TRUE(waitForServer());
        EXPECT_TRUE(commandsNamed("GetUsersProfile").empty()) << "no ID, nothing opens";
        // The tap has closed the board, so it is shown again for the next turn. Calling
        // loadAndShow instead would empty the rows and fetch the server's.
        skill->showWithTransition(ZPTransitionType::LayDown);
        settle();
    }
    skill->itemWasTapped(0, 0, 0, viewerOf(skill).get());
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_FALSE(shown("TopSkillScreen"));
    ASSERT_EQ(commandsNamed("GetUsersProfile").size(), 1u);
    EXPECT_EQ(commandsNamed("GetUsersProfile")[0].value("otherUser", ""), "DemoTrader");
    EXPECT_TRUE(shown("ProfileScreen"));
    // The profile is closed here so that finding it shown at the end proves the times board opened
    // it.
    ProfileScreen::screen()->handleNodeActivity("closeButtonTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_FALSE(shown("ProfileScreen"));

    TopTimesScreen::loadAndShow("Base2021-Series 1-B21Gold", "FASTEST CLAIMS");
    ASSERT_TRUE(waitForServer());
    settle();
    TopTimesScreen* times = TopTimesScreen::screen();
    showRows(times, rows);
    // No showing again is needed between these taps, because this board stays open.
    for (int index : {1, 2, 3}) {
        times->itemWasTapped(index, 0, index, viewerOf(times).get());
        ASSERT_TRUE(waitForServer());
        settle();
    }
    EXPECT_EQ(commandsNamed("GetUsersProfile").size(), 1u) << "a row without a user ID opens nothing";
    times->itemWasTapped(0, 0, 0, viewerOf(times).get());
    ASSERT_TRUE(waitForServer());
    settle();
    // The count runs over the whole test: one request from the skill board's row and one from this
    // tap.
    EXPECT_EQ(commandsNamed("GetUsersProfile").size(), 2u);
    EXPECT_TRUE(shown("ProfileScreen"));
    EXPECT_TRUE(shown("TopTimesScreen")) << "the board stays under the profile";
}

}  // namespace leaderboard_screens_test
