// The whole program, headless, against the local game server with the demo merges: from the
// home screen a script opens the merge card screen and a group, merges a row by hand (the
// filter narrowed to common cards, two picks in the card selection, next, confirm, the
// reward's reveal), then bulk merges another row ("MERGE 20 CARDS?") and taps through its one
// reveal.

#include <gtest/gtest.h>

#include <sqlite3.h>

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

TEST(MergeRunSlowTest, FromHomeAManualMergeThroughSelectionAndConfirmationThenABulkMerge)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("merge-run-content"));
    const std::string out = zptest::freshFolder("merge-run-out");
    const ProgramRun run = zptest::runKalovex(
        "merge-run", "--headless --size 1334x750 --frames 9000 --game-server '" + server.descriptorPath() +
                         "' --script '" + zptest::fixturesDir() + "/scripts/merge.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"MergeCardScreen", "MergeGroupScreen", "SelectCardsScreen", "SelectCardsFilterPopup",
                               "ConfirmMergeScreen", "ZPDoNotAskAgainPopupScreen"})
        EXPECT_EQ(shown[screen], 1) << screen << "\n" << run.log;
    EXPECT_EQ(shown["RewardsReceivedScreen"], 2) << "one reveal for the manual merge, one for the bulk batch";
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "RewardsReceivedScreen").size(), 2u);

    // One manual merge of the two picked copies, then the ten of the bulk merge in one request.
    std::vector<json> merges;
    size_t requestsWithMerges = 0;
    for (const std::string& body : server.logic().requestBodies()) {
        bool hasMerge = false;
        for (const auto& [name, command] : zptest::commandsOf({body}))
            if (name == "MergeCards") {
                merges.push_back(command);
                hasMerge = true;
            }
        requestsWithMerges += hasMerge;
    }
    ASSERT_EQ(merges.size(), 11u) << run.log;
    EXPECT_EQ(requestsWithMerges, 2u);
    EXPECT_EQ(merges[0]["combineType"], "DemoQuiet");
    EXPECT_EQ(merges[0]["cards"], json::parse(R"(["DemoAK47Common", "DemoAK47Common"])"));
    for (size_t i = 1; i < merges.size(); ++i) {
        EXPECT_EQ(merges[i]["combineType"], "FrontierPairs");
        EXPECT_EQ(merges[i]["cards"], json::parse(R"(["FrontierAK471", "FrontierAK471"])"));
    }

    // The consumed cards' counts went down; the bulk merge left a copy of every card.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto demo = zptest::storedRow(db, "KaloOwnedCollectableCards", "DemoAK47Common");
    const auto frontier = zptest::storedRow(db, "KaloOwnedCollectableCards", "FrontierAK471");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT card FROM KaloOwnedCollectableCards WHERE CAST(count AS INTEGER) < 1 "
                                     "AND card LIKE 'Frontier%'",
                                 -1, &raw, nullptr),
              SQLITE_OK);
    std::vector<std::string> emptied;
    while (sqlite3_step(raw) == SQLITE_ROW)
        emptied.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    sqlite3_finalize(raw);
    sqlite3_close(db);
    EXPECT_EQ(demo.count("count") ? demo.at("count") : "", "1");
    EXPECT_EQ(frontier.count("count") ? frontier.at("count") : "", "1");
    EXPECT_TRUE(emptied.empty()) << emptied.front();

    // The confirmation shows the picked card's picture at (-750, 60) with its copy count.
    const PngImage confirm = zptest::readPng(zptest::screenshotPath(run, "confirm.png"));
    ASSERT_TRUE(confirm.ok() && confirm.width == 1334 && confirm.height == 750) << run.log;
    const unsigned char* first = confirm.pixel(250, 290);
    int differing = 0;
    for (int y = 290; y < 400; ++y)
        for (int x = 250; x < 335; ++x) {
            const unsigned char* p = confirm.pixel(x, y);
            differing += p[0] != first[0] || p[1] != first[1] || p[2] != first[2];
        }
    EXPECT_GT(differing, 200) << "the card's picture, not a plain tile";

    // The selection shows the first pick's picture in slot 1, at (-450, -600).
    const PngImage select = zptest::readPng(zptest::screenshotPath(run, "select.png"));
    ASSERT_TRUE(select.ok() && select.width == 1334 && select.height == 750) << run.log;
    const unsigned char* corner = select.pixel(412, 640);
    int slotDiffering = 0;
    for (int y = 640; y < 712; ++y)
        for (int x = 412; x < 472; ++x) {
            const unsigned char* p = select.pixel(x, y);
            slotDiffering += p[0] != corner[0] || p[1] != corner[1] || p[2] != corner[2];
        }
    EXPECT_GT(slotDiffering, 200) << "the picked card's picture in slot 1";
}
