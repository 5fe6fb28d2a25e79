// The game server's look and board commands, signed as a registered player sends them:
// "SetProfile" takes only collected items and titles on their side, the look and the demo
// badges come back with the user record, and the skill, points and fastest claims boards.

#include "../Trading/TradingServerKit.h"

#include <set>

namespace profile_boards_server_test {

using trading_server_kit::json;
using trading_server_kit::kAlice;

// Sends profile and board commands as the registered player kAlice and checks both the direct
// answer and the "SetUserData" command that may come with it. A change is confirmed by a second,
// separate "GetUserData" request, so the checks cover what the server kept and not just what it
// echoed. State builds up within a test: each look the server accepts becomes the one that later
// refusals must leave untouched. The board tests read the ranking row by row, and one first writes
// table rows to tell the player's own record apart.
class ProfileBoardsServer : public trading_server_kit::TradingServerScene {
protected:
    // The "SetUserData" client command of a reply, or null.
    static json userDataOf(const json& reply)
    {
        // A reply without "commands" gives an empty array, so the loop is skipped and the result
        // is null.
        for (const json& command : reply.value("commands", json::array()))
            if (command.value("command", "") == "SetUserData")
                return command;
        return nullptr;
    }

    // The parameters are json and not strings so that a case can send a number or null in place of
    // a text.
    json setProfile(const json& avatar, const json& banner, const json& left, const json& right)
    {
        return send(kAlice, trading_server_kit::kAliceSecret,
                    {{"command", "SetProfile"}, {"avatar", avatar}, {"banner", banner}, {"titleLeft", left},
                     {"titleRight", right}});
    }

    // Asks the server afresh, so it shows the stored look. If no user data comes back, value()
    // throws on the null and the test fails instead of comparing placeholders.
    json lookNow()
    {
        const json data = userDataOf(send(kAlice, trading_server_kit::kAliceSecret, {{"command", "GetUserData"}}));
        return json{{"avatar", data.value("avatar", "?")},
                    {"banner", data.value("banner", "?")},
                    {"leftTitle", data.value("leftTitle", "?")},
                    {"rightTitle", data.value("rightTitle", "?")},
                    {"title", data.value("title", "?")}};
    }
};

TEST_F(ProfileBoardsServer, SetProfileTakesOnlyCollectedItemsAndTitlesOnTheirSide)
{
    // Refused cases may leave title null because the loop moves on before reading it.
    struct Case {
        const char* name;
        json avatar, banner, left, right;
        const char* error;  // "" when taken
        const char* title;  // the title line sent back when taken
    };
    // The order matters: the accepted looks come first, and the last of them, Scout with "Rookie"
    // on the left, is what the refusals are compared with. The title line is left, space, right,
    // so "Rookie" and "Marksman" give "Rookie Marksman", "Rookie" alone gives "Rookie " with the
    // space kept, and two empty titles give an empty line.
    const std::vector<Case> cases = {
        {"free items", "Recruit", "FieldGreen", "Rookie", "Marksman", "", "Rookie Marksman"},
        {"owned items, a title of any side on both", "Sharpshooter", "NightSky", "Veteran", "Veteran", "",
         "Veteran Veteran"},
        {"no titles", "Scout", "FieldGreen", "", "", "", ""},
        {"the left title alone keeps its space", "Scout", "FieldGreen", "Rookie", "", "", "Rookie "},
        {"an avatar not collected", "Falconer", "FieldGreen", "", "", "Error: Item not owned", nullptr},
        {"an avatar the store does not list", "Phantom", "FieldGreen", "", "", "Error: Item not owned", nullptr},
        {"an unknown avatar", "Nobody", "FieldGreen", "", "", "Error: Item not owned", nullptr},
        {"a banner not collected", "Recruit", "Glacier", "", "", "Error: Item not owned", nullptr},
        {"a title not collected", "Recruit", "FieldGreen", "Legend", "", "Error: Item not owned", nullptr},
        {"a right title on the left", "Recruit", "FieldGreen", "Marksman", "", "Error: Invalid title position",
         nullptr},
        {"a left title on the right", "Recruit", "FieldGreen", "", "Rookie", "Error: Invalid title position", nullptr},
        {"an avatar that is no text", 3, "FieldGreen", "", "", "Error: Invalid avatar", nullptr},
        {"a missing right title", "Recruit", "FieldGreen", "", nullptr, "Error: Invalid titleRight", nullptr},
    };
    // Not const, since it is read again after each accepted change.
    json before = lookNow();
    EXPECT_EQ(before.value("avatar", "?"), "Recruit") << "the content's new look";
    EXPECT_EQ(before.value("title", "?"), "Rookie ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json reply = setProfile(c.avatar, c.banner, c.left, c.right);
        const json answer = answerOf(reply);
        // A non-empty text means that a refusal is expected.
        if (*c.error) {
            ASSERT_TRUE(answer.is_object());
            EXPECT_EQ(answer.value("error", ""), c.error);
            EXPECT_TRUE(userDataOf(reply).is_null());
            // The whole look is compared, which also catches a partly stored one. The case with
            // the banner "Glacier" sends the avatar "Recruit" while "Scout" is kept, so saving the
            // avatar before checking the banner would show here.
            EXPECT_EQ(lookNow(), before) << "nothing kept";
            continue;
        }
        // The shape of a successful answer is left open; only an object with an "error" key counts
        // as a failure.
        EXPECT_FALSE(answer.is_object() && answer.contains("error")) << answer;
        const json data = userDataOf(reply);
        ASSERT_TRUE(data.is_object());
        EXPECT_EQ(data.value("avatar", "?"), c.avatar);
        EXPECT_EQ(data.value("banner", "?"), c.banner);
        EXPECT_EQ(data.value("leftTitle", "?"), c.left);
        EXPECT_EQ(data.value("rightTitle", "?"), c.right);
        EXPECT_EQ(data.value("title", "?"), c.title);
        before = lookNow();
        EXPECT_EQ(before.value("avatar", "?"), c.avatar) << "kept for the next start-up";
        EXPECT_EQ(before.value("title", "?"), c.title);
    }
}

TEST_F(ProfileBoardsServer, TheUserRecordHoldsTheDemoBadges)
{
    const json data = userDataOf(send(kAlice, trading_server_kit::kAliceSecret, {{"command", "GetUserData"}}));
    // Has to be an ASSERT: data is const, and operator[] on a const json object is undefined for a
    // key that is not there.
    ASSERT_TRUE(data.contains("badges"));
    EXPECT_EQ(data["badges"].value("Veteran", 0), 3);
    EXPECT_EQ(data["badges"].value("FirstTrade", 0), 1);
    EXPECT_FALSE(data["badges"].contains("Founder"));
}

TEST_F(ProfileBoardsServer, TheSkillAndPointsBoardsRankFiftyWithTheCallerMarkedSelf)
{
    // Each entry names the command, the field it ranks by and the player expected in first place.
    for (const auto& [command, key, top] : {std::tuple{"GetTopSkillUsers", "skill", "Board13"},
                                            std::tuple{"GetTopPointsUsers", "points", "Board07"}}) {
        SCOPED_TRACE(command);
        const json board = alice({{"command", command}});
        ASSERT_TRUE(board.is_array());
        ASSERT_EQ(board.size(), 50u);
        EXPECT_EQ(board[0].value("ID", ""), top);
        // Counting the marked rows, together with the ID check inside the loop, proves that the
        // caller appears once and that nobody else is marked.
        int selves = 0;
        std::set<std::string> ids;
        for (size_t i = 0; i < board.size(); ++i) {
            ids.insert(board[i].value("ID", ""));
            if (board[i].contains("Self")) {
                ++selves;
                EXPECT_EQ(board[i].value("ID", ""), kAlice);
            }
            if (i > 0) {
                // The type of the default decides the type value() returns, so a 64-bit zero keeps
                // large scores whole. A row without the field counts as 0.
                const std::int64_t above = board[i - 1].value(key, std::int64_t(0));
                const std::int64_t here = board[i].value(key, std::int64_t(0));
                EXPECT_GE(above, here) << "row " << i;
                // Equal scores are allowed by the check above, but then the names must be in
                // ascending order, which makes the ranking repeatable.
                if (above == here) {
                    EXPECT_LE(board[i - 1].value("name", ""), board[i].value("name", "")) << "ties by name";
                }
            }
        }
        EXPECT_EQ(selves, 1);
        // A set drops repeats, so 50 rows with one ID used twice would leave 49 here.
        EXPECT_EQ(ids.size(), 50u) << "no player twice";
    }
    // The profile area's demo players rank among the board players.
    const json skills = alice({{"command", "GetTopSkillUsers"}});
    bool trader = false;
    for (const json& row : skills)
        trader = trader || row.value("ID", "") == "DemoTrader";
    EXPECT_TRUE(trader);
}

// The caller's own row carries its own record: the name, team and skill its user data has.
TEST_F(ProfileBoardsServer, TheCallersRowIsItsOwnRecord)
{
    // The values go directly into the tables, so the user data and both boards have to read them
    // from there for the comparison below to hold.
    sql("INSERT INTO account_names (player_id, name) VALUES (?, 'Alice Aim')", {kAlice});
    sql("INSERT OR REPLACE INTO range_skills (player, skill) VALUES (?, 1777)", {kAlice});
    sql("INSERT OR REPLACE INTO contestvoting_teams (player_id, team, month) VALUES (?, 3, 0)", {kAlice});
    const json data = userDataOf(send(kAlice, trading_server_kit::kAliceSecret, {{"command", "GetUserData"}}));
    // The expected side is checked first. If the user data ignored the tables, a board that
    // ignored them too would still match it.
    ASSERT_EQ(data["name"], "Alice Aim");
    ASSERT_EQ(data["skill"], 1777);
    ASSERT_EQ(data["team"], 3);
    for (const char* board : {"GetTopSkillUsers", "GetTopPointsUsers"}) {
        SCOPED_TRACE(board);
        // Without this flag a board with no row marked "Self" would pass with nothing compared.
        bool found = false;
        for (const json& row : alice({{"command", board}}))
            if (row.contains("Self")) {
                found = true;
                // A key missing on one side becomes null and fails against a real value; missing
                // on both sides it counts as equal.
                for (const char* key : {"name", "skill", "team", "points", "avatar", "title"})
                    EXPECT_EQ(row.value(key, json()), data.value(key, json())) << key;
            }
        EXPECT_TRUE(found);
    }
}

TEST_F(ProfileBoardsServer, TheFastestClaimsBoardListsAChartsClaimsInOrder)
{
    const json claims = alice({{"command", "GetTopUsersForChart"}, {"chart", "Base2021-Series 1-B21Gold"}});
    ASSERT_TRUE(claims.is_array());
    std::vector<std::string> order;
    for (const json& row : claims) {
        // These rows are identified by "userID", whereas the ranking checks above read "ID".
        order.push_back(row.value("userID", ""));
        EXPECT_TRUE(row.contains("name") && row.contains("avatar") && row.contains("points"));
    }
    // Comparing the whole list fixes the order and the number of claims at once, so a fifth claim
    // would fail too.
    EXPECT_EQ(order, (std::vector<std::string>{"Board05", "Board17", "Board02", "Board44"}));
    // An unknown chart, a number and null are all answered with an empty list, not with an error.
    for (const json& chart : {json("Nowhere-Series 9-None"), json(7), json()}) {
        SCOPED_TRACE(chart.dump());
        EXPECT_EQ(alice({{"command", "GetTopUsersForChart"}, {"chart", chart}}), json::array());
    }
}

}  // namespace profile_boards_server_test
