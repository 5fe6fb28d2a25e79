// The whole program, headless, against the local game server with the demo season: from the
// home screen the season pass button credits the judged contest entry of the player's ready
// crate slot to its task, finishes it with the server and opens the pass on the challenges
// tab; the script moves to the rewards tab, claims the free reward of level 2 and buys the
// gold pass in its popup. The server's row of the month and the task store are read after.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace season_pass_run_test {

// Pixels of the area around (x, y) that differ between two captures.
int differingPixels(const PngImage& a, const PngImage& b, int x0, int y0, int x1, int y1)
{
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = a.pixel(x, y);
            const unsigned char* q = b.pixel(x, y);
            differing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return differing;
}

TEST(SeasonPassRunSlowTest, FromHomeTheContestTaskIsFinishedARewardClaimedAndTheGoldPassBought)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("season-run-content"));
    const std::string out = zptest::freshFolder("season-run-out");
    const ProgramRun run = zptest::runKalovex(
        "season-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                          "' --store-file '" + zptest::fixturesDir() + "/dev-store/basic.json' --script '" +
                          zptest::fixturesDir() + "/scripts/season.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"PassMenuBarScreen", "PassChallengesScreen", "PassRewardsScreen", "SeasonPassPopupScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;
    const std::vector<json> payments = zptest::journalEvents(run, "store.payment");
    ASSERT_FALSE(payments.empty()) << run.log;
    EXPECT_NE(payments.front().dump().find("goldpass"), std::string::npos) << payments.front().dump();

    // The task went to the server, then the claim of the free track's first reward (level 0
    // in the server's numbering: twice the tile index).
    std::vector<json> finished, claims;
    for (const std::string& body : server.logic().requestBodies())
        for (const auto& [name, command] : zptest::commandsOf({body})) {
            if (name == "FinishTasks")
                finished.push_back(command);
            if (name == "ClaimReward")
                claims.push_back(command);
        }
    ASSERT_EQ(finished.size(), 1u) << run.log;
    EXPECT_NE(finished[0].dump().find("WeeklyContest"), std::string::npos) << finished[0].dump();
    ASSERT_EQ(claims.size(), 1u) << run.log;
    EXPECT_EQ(claims[0]["level"], 0);
    EXPECT_EQ(claims[0]["goldPass"], false);

    // The claimed tile's look changed and the badge on the rewards tab went away.
    const PngImage before = zptest::readPng(zptest::screenshotPath(run, "rewards-before.png"));
    const PngImage after = zptest::readPng(zptest::screenshotPath(run, "rewards-after.png"));
    ASSERT_TRUE(before.ok() && after.ok() && before.width == 1334 && after.width == 1334) << run.log;
    EXPECT_GT(differingPixels(before, after, 300, 460, 405, 600), 1000) << "the free tile of level 2";
    EXPECT_GT(differingPixels(before, after, 490, 0, 510, 20), 50) << "the rewards badge at (-330, 720)";

    // The month's row: the reward marked and the points raised by the contest task.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM KaloUserSeasonStatus WHERE rewards LIKE '%Standard%'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    std::vector<std::string> months;
    while (sqlite3_step(statement) == SQLITE_ROW)
        months.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    ASSERT_FALSE(months.empty());
    const std::string month = std::to_string(claims[0].value("month", -1));
    const auto status = zptest::storedRow(db, "KaloUserSeasonStatus", month);
    sqlite3_close(db);
    ASSERT_TRUE(status.count("rewards")) << month;
    const json rewards = json::parse(status.at("rewards"));
    EXPECT_EQ(rewards["Standard"][0], 1) << status.at("rewards");
    EXPECT_EQ(std::stoi(status.at("points")), 240 + 60) << "the demo points and the contest task's";

    bool taskStore = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home))
        taskStore = taskStore || entry.path().filename() == "TaskStatusDictionary-SecureDict.json";
    EXPECT_TRUE(taskStore) << "the task progress is kept on the home";
}

}  // namespace season_pass_run_test
