// The second half's checks: each stop's screen in the journal and drawn in its capture, the
// rows its step changed in the run's store and on the server, and the server agreeing with
// what the game holds for the clan and the season pass.

#include "GameTourSecondHalf.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanChatService.h"
#include "Foundation/ZPSecureDictionary.h"
#include "GameServerLogic.h"
#include "MatchServer.h"
#include "MessagesHost.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace game_tour_second_half {

using nlohmann::json;

// A stop: the screen the journal shows and the capture that shows it drawn.
struct Stop {
    const char* screen;
    const char* capture;
};

const Stop kStops[] = {
    {"ClanChatScreen", "tour-clan-sent.png"},
    {"MyClanScreen", "tour-clan-page.png"},
    {"ClanSearchScreen", "tour-clan-search.png"},
    {"MyClanScreen", "tour-clan-joined.png"},
    {"HomeScreenV2", "tour-clan-home.png"},
    {"ContestsListScreen", "tour-contest-list.png"},
    {"ContestStartScreen", "tour-contest-start.png"},
    {"CustomizeGunScreen", "tour-contest-painted.png"},
    {"ContestTimeToVoteScreen", "tour-contest-vote-now.png"},
    {"ContestVotingScreen", "tour-contest-medals.png"},
    {"ContestsMyEntriesScreen", "tour-contest-entries.png"},
    {"HomeScreenV2", "tour-contest-home.png"},
    {"PassChallengesScreen", "tour-season-challenges.png"},
    {"PassRewardsScreen", "tour-season-claimed.png"},
    {"HomeScreenV2", "tour-season-home.png"},
    {"EventScreen", "tour-event.png"},
    {"TriviaScreen", "tour-trivia-results.png"},
    {"HomeScreenV2", "tour-event-home.png"},
    {"TargetRangePrepScreen", "tour-range-lobby.png"},
    {"TargetRangeScreen", "tour-range-shot.png"},
    {"TargetRangeLeaderboards", "tour-range-score.png"},
    {"MultiplayerFindOpponentsScreen", "tour-match-finding.png"},
    {"MultiplayerMatchFoundScreen", "tour-match-found.png"},
    {"MultiplayerResultsScreen", "tour-match-results.png"},
    {"HomeScreenV2", "tour-match-home.png"},
    {"ProfileScreen", "tour-profile-followed.png"},
    {"TopPointsScreen", "tour-profile-board.png"},
    {"HomeScreenV2", "tour-profile-home.png"},
    {"GunCardScreen", "tour-sticker-card.png"},
    {"ZPEasyPopupScreen", "tour-sticker-added.png"},
    {"HomeScreenV2", "tour-sticker-home.png"},
};

// The screens open at a journal line (its index), from the shown and hidden lines before it.
std::set<std::string> openScreensBefore(const zptest::ProgramRun& run, std::size_t end)
{
    std::set<std::string> open;
    for (std::size_t i = 0; i < end && i < run.journal.size(); ++i) {
        const json& line = run.journal[i];
        const std::string event = line.value("event", "");
        if (event == "screen.shown")
            open.insert(line.value("screen", ""));
        else if (event == "screen.hidden")
            open.erase(line.value("screen", ""));
    }
    return open;
}

std::size_t indexOfShown(const zptest::ProgramRun& run, const std::string& screen)
{
    for (std::size_t i = 0; i < run.journal.size(); ++i)
        if (run.journal[i].value("event", "") == "screen.shown" && run.journal[i].value("screen", "") == screen)
            return i;
    return run.journal.size();
}

// The commands of a name in every request body the server received, in order.
std::vector<json> commands(zptest::InProcessGameServer& server, const std::string& name)
{
    std::vector<json> found;
    for (const auto& [commandName, command] : zptest::commandsOf(server.logic().requestBodies()))
        if (commandName == name)
            found.push_back(command);
    return found;
}

json serverQuery(zptest::InProcessGameServer& server, const std::string& sql, const std::vector<json>& parameters = {})
{
    json rows;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) { rows = store.query(sql, parameters); });
    return rows;
}

// The run's own store, read-only.
class RunStore {
public:
    explicit RunStore(const zptest::ProgramRun& run)
    {
        const std::string path = run.home + "/Library/com.kalovex.game/Assets/db/primary.db";
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~RunStore() { sqlite3_close(db_); }
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;

    std::map<std::string, std::string> row(const std::string& table, const std::string& key) const
    {
        return db_ ? zptest::storedRow(db_, table, key) : std::map<std::string, std::string>();
    }

private:
    sqlite3* db_ = nullptr;
};

void checkStops(const zptest::ProgramRun& run)
{
    for (const Stop& stop : kStops) {
        SCOPED_TRACE(stop.capture);
        EXPECT_FALSE(zptest::screenEvents(run, "screen.shown", stop.screen).empty()) << stop.screen;
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, stop.capture));
        ASSERT_TRUE(image.ok()) << "no capture";
        EXPECT_EQ(image.width, game_tour::kTourWidth);
        EXPECT_EQ(image.height, game_tour::kTourHeight);
        // Not a blank frame or a placeholder's one colour: text, buttons and pictures drawn.
        EXPECT_GT(image.distinctColours(), 40u);
    }

    // Every area was left: the screens open when the half began are the ones open at its end.
    const std::size_t start = indexOfShown(run, "ClanMenuBar");
    ASSERT_LT(start, run.journal.size()) << "the clan bar never opened";
    std::set<std::string> before = openScreensBefore(run, start);
    std::set<std::string> after = openScreensBefore(run, run.journal.size());
    for (std::set<std::string>* open : {&before, &after})
        for (const char* transient : {"ZPQuickSpinnerScreen", "ZPQuickStatusScreen", "ClanNotificationScreen"})
            open->erase(transient);
    EXPECT_TRUE(after.count("HomeScreenV2"));
    EXPECT_EQ(after, before);
}

void checkClan(const zptest::ProgramRun& run, zptest::InProcessGameServer& server, const std::string& player)
{
    // The text went out tagged with the key the account's secret makes, and came back once.
    const std::vector<std::string> seen = server.server().clanChat().journal();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ClanText tag ok"), 1) << testing::PrintToString(seen);
    const json persistent =
        json::parse(LoadSecureStringFromPath(run.home + "/Documents/Persistent_data_store-SecureDict.json"), nullptr, false);
    EXPECT_TRUE(persistent.is_object() && persistent.contains("LastClanChatViewed")) << "the chat's viewing time kept";

    // Night Owls left, the invitation of Iron Finches taken up: the server's member row is the
    // clan the game joined and then asked for.
    EXPECT_EQ(commands(server, "LeaveClan").size(), 1u);
    const std::vector<json> joins = commands(server, "JoinClan");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].value("clanID", ""), "iron-0002") << joins[0].dump();
    const json members = serverQuery(server, "SELECT clan_key FROM clan_members WHERE player_id = ?", {player});
    ASSERT_EQ(members.size(), 1u) << members.dump();
    EXPECT_EQ(members[0].value("clan_key", ""), "iron-0002");
}

void checkContest(const zptest::ProgramRun& run, zptest::InProcessGameServer& server)
{
    const std::vector<json> designs = commands(server, "SetDesign");
    ASSERT_EQ(designs.size(), 1u);
    EXPECT_EQ(designs[0]["design"].value("N", ""), "Tour Shade") << designs[0].dump();
    const std::string contest = designs[0].value("contest", "");
    const std::string startDate = contest.substr(contest.find('-') + 1);
    // The entry's row in the run's store, under the contest it was sent to.
    bool found = false;
    const std::string path = run.home + "/Library/com.kalovex.game/Assets/db/primary.db";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT designName FROM KaloEntries WHERE contestStartDate = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, startDate.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW)
                found = found || std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) ==
                                     "Tour Shade";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    EXPECT_TRUE(found) << "no entry row for " << contest;

    // Gold on the third entry, silver on the first, bronze on the fourth.
    const std::vector<json> votes = commands(server, "Vote");
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0]["votes"], json::array({2, 0, 3, 1})) << votes[0].dump();
}

void checkSeason(zptest::InProcessGameServer& server, const RunStore& store, const std::string& player)
{
    // The judged contest entry finished its weekly task (other areas may finish others).
    const std::vector<json> finished = commands(server, "FinishTasks");
    bool contestTask = false;
    for (const json& command : finished)
        for (const json& task : command.value("tasks", json::array()))
            contestTask = contestTask || task.value("key", "") == "WeeklyContest";
    EXPECT_TRUE(contestTask) << testing::PrintToString(finished);
    const std::vector<json> claims = commands(server, "ClaimReward");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0]["level"], 0);
    EXPECT_EQ(claims[0]["goldPass"], false);

    // The month's status as the game keeps it is the server's: the points (and so the level)
    // and the claimed reward.
    const int month = claims[0].value("month", -1);
    const auto status = store.row("KaloUserSeasonStatus", std::to_string(month));
    ASSERT_TRUE(status.count("rewards") && status.count("points")) << month;
    const json rows = serverQuery(server, "SELECT row_json FROM season_status WHERE player_id = ? AND month = ?",
                                  {player, month});
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    const json serverRow = json::parse(rows[0].value("row_json", "{}"));
    EXPECT_EQ(serverRow.value("points", ""), status.at("points"));
    const json rewards = json::parse(status.at("rewards"), nullptr, false);
    EXPECT_EQ(serverRow.value("rewards", json()), rewards);
    EXPECT_EQ(rewards["Standard"][0], 1) << status.at("rewards");
}

void checkEventAndRange(zptest::InProcessGameServer& server, const std::string& player)
{
    // One right answer, then three wrong ones on the second question.
    const std::vector<json> trivia = commands(server, "SubmitTrivia");
    ASSERT_EQ(trivia.size(), 1u);
    EXPECT_EQ(trivia[0]["answers"], json::array({0})) << trivia[0].dump();

    // The match was asked for and played to the server's results. Its clock follows the run's
    // frames and its pairing the seed, so every run meets the same level and table at the same
    // frames; when the plates stand within their spreads and which the bots take differ from run
    // to run. The shots hit one of the two near plates the tour aims at once at least, and every
    // accepted hit is on one of them, in order and signed with the run's signing text.
    EXPECT_EQ(commands(server, "StartRangeSearch").size(), 1u);
    const zpgameserver::MatchServer& match = server.logic().matchServer();
    const json played = serverQuery(server, "SELECT session FROM range_matches WHERE player = ?", {player});
    ASSERT_EQ(played.size(), 1u) << played.dump();
    const std::string session = played[0].value("session", "");
    const std::vector<zpgameserver::MatchServer::AcceptedHit> hits = match.acceptedHits();
    std::string seen;
    for (const auto& hit : hits)
        seen += " target " + std::to_string(hit.targetNumber) + " for " + std::to_string(hit.points) + ";";
    // (target, points) of the plates aimed at: the level's targets in the screen's order.
    const std::set<std::pair<int, int>> aimedAt = {{6, 10}, {12, 10}};
    std::string refused;
    for (const auto& refusal : match.refusals())
        refused += " " + refusal.reason + ";";
    ASSERT_FALSE(hits.empty()) << "no shot of the match hit; refused:" << refused;
    const std::string signing = server.logic().secrets().matchSigningText;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const auto& hit = hits[i];
        EXPECT_EQ(hit.session, session);
        EXPECT_EQ(hit.playerId, player);
        EXPECT_EQ(hit.sequence, static_cast<int>(i));
        EXPECT_TRUE(aimedAt.count(std::make_pair(hit.targetNumber, hit.points))) << i << seen;
        EXPECT_EQ(hit.signature,
                  zpgameserver::MatchServer::hitSignature(hit.session, hit.targetNumber, hit.sequence, hit.points, signing));
    }
    // Nothing was refused but the states already on their way when the results came.
    for (const auto& refusal : match.refusals())
        EXPECT_EQ(refusal.reason, "the match is over");
    // The seeded pairing gives three bots; the player's score is its hits'.
    const auto table = match.results(session);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 4u);
    int points = 0;
    for (const auto& hit : hits)
        points += hit.points;
    const auto mine = std::find_if(table->begin(), table->end(), [&](const auto& entry) { return entry.playerId == player; });
    ASSERT_NE(mine, table->end());
    EXPECT_EQ(mine->score, points);
    EXPECT_EQ(mine->targetsHit, static_cast<int>(hits.size()));
}

void checkProfile(zptest::InProcessGameServer& server, const RunStore& store, const std::string& player)
{
    // The typed profile ID, as the game sends it; the server's follow row and the game's.
    const std::vector<json> follows = commands(server, "FollowUser");
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].value("userFollowed", ""), "DEMRV1") << follows[0].dump();
    const json followed = serverQuery(server, "SELECT followed_id FROM profile_follows WHERE player_id = ?", {player});
    bool rival = false;
    for (const json& row : followed)
        rival = rival || row.value("followed_id", "") == "DemoRival";
    EXPECT_TRUE(rival) << followed.dump();
    const auto row = store.row("KaloFollows", "DemoRival");
    ASSERT_TRUE(row.count("userFollowed")) << "the followed player's row";
    EXPECT_EQ(row.at("userFollowed"), "DemoRival");
}

void checkSticker()
{
    // The game's share reached the app group the messaging app reads.
    const char* group = std::getenv("KALOVEX_APP_GROUP_DIR");
    ASSERT_TRUE(group);
    const std::string index = std::string(group) + "/UserStickers/UserStickers.json";
    ASSERT_TRUE(std::filesystem::exists(index));
    const json stored = json::parse(zptest::readFile(index), nullptr, false);
    ASSERT_TRUE(stored.is_object() && stored.contains("user_stickers_raw_data")) << zptest::readFile(index);
    ASSERT_FALSE(stored["user_stickers_raw_data"].empty());
    const json entry = stored["user_stickers_raw_data"].back();

    // The extension's host, started on what the game left, lists it first under its gun type.
    const std::vector<json> replies = zptest::playMessages("activate\nsegue FilterSegue\nrows\nselect 1\nsticker 0\n");
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[4].value("sticker", json()).value("description", ""), entry.value("display_name", "?"))
        << replies[4].dump();
}

}  // namespace game_tour_second_half

std::vector<TourExpectedLogLine> tourSecondHalfExpectedLogLines()
{
    return {
        {"EventItem: Error parsing event store item reward",
         "the demo event store holds one item with a broken reward on purpose (WinterBrokenItem); the event screen "
         "leaves it out"},
        {"Error sending packet with error:-1",
         "the match server closes the match's port when its time is up, while the game sends its aim until the "
         "results arrive"},
    };
}

void checkTourSecondHalf(const zptest::ProgramRun& run, zptest::InProcessGameServer& server)
{
    using namespace game_tour_second_half;
    const json accounts = serverQuery(server, "SELECT player_id FROM accounts");
    ASSERT_EQ(accounts.size(), 1u) << accounts.dump();
    const std::string player = accounts[0].value("player_id", "");
    const RunStore store(run);

    {
        SCOPED_TRACE("stops");
        checkStops(run);
    }
    {
        SCOPED_TRACE("clan");
        checkClan(run, server, player);
    }
    {
        SCOPED_TRACE("contest");
        checkContest(run, server);
    }
    {
        SCOPED_TRACE("season");
        checkSeason(server, store, player);
    }
    {
        SCOPED_TRACE("event and range");
        checkEventAndRange(server, player);
    }
    {
        SCOPED_TRACE("profile");
        checkProfile(server, store, player);
    }
    {
        SCOPED_TRACE("sticker");
        checkSticker();
    }
}
