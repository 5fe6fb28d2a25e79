// The gun sort manager in the whole program: a headless run with the demo pistol against the
// game server program serving the demo catalogue (a weight that is no number, here a game without
// an abbreviation, a "Default" row) starts up, goes to the background long enough for a lifecycle
// reset and comes back. The lists are built once for the whole run, nothing alerts, the store
// holds the catalogue as the server sent it, and the pistol is still drawn after the restart.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameContent.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace sort_manager_run_test {

using nlohmann::json;

// The demo pistol's slide steel as tools/make_demo_content draws it.
bool isSlideSteel(const unsigned char* p)
{
    return p[0] >= 120 && p[0] <= 200 && std::abs(p[0] - p[1]) <= 6 && p[2] - p[0] >= 4 && p[2] - p[0] <= 14;
}

// The "Games" and "Wars" pieces of the content's gun rows that no abbreviation row has.
std::set<std::string> missingPieces(const json& tables)
{
    std::set<std::string> keys;
    for (const json& row : tables.value("KaloAbbreviation", json::array()))
        keys.insert(row["key"].get<std::string>());
    std::set<std::string> missing;
    for (const char* table : {"KaloGun", "KaloUnreleasedGun"})
        for (const json& row : tables.value(table, json::array())) {
            if (row.value("key", "") == "Default")
                continue;
            for (const char* column : {"games", "wars"}) {
                std::stringstream pieces(row.value(column, ""));
                for (std::string piece; std::getline(pieces, piece, ',');) {
                    piece.erase(0, piece.find_first_not_of(' '));
                    piece.erase(piece.find_last_not_of(' ') + 1);
                    if (!piece.empty() && piece != "." && keys.count(piece) == 0)
                        missing.insert(piece);
                }
            }
        }
    return missing;
}

// The shipped content with one gun naming a game that no abbreviation row lists, so the run
// shows that piece's line.
std::string contentWithAnUnlistedGame(const std::string& folder)
{
    std::filesystem::copy(zptest::gameServerContentDir(), folder, std::filesystem::copy_options::recursive);
    json collection = json::parse(zptest::readFile(folder + "/collection.json"));
    for (json& gun : collection["tables"]["KaloGun"])
        if (gun.value("key", "") == "Thompson")
            gun["games"] = gun.value("games", "") + ", UnlistedGame";
    zptest::writeFile(folder + "/collection.json", collection.dump());
    return folder;
}

TEST(SortManagerRunSlowTest, ARunWithTheDemoCatalogueBuildsTheListsOnceAndKeepsThePistolThroughALifecycleReset)
{
    const std::string folder = zptest::freshFolder("sort-manager-run");
    const std::string contentFolder = contentWithAnUnlistedGame(folder + "/content");
    zptest::GameServerProcess server(contentFolder);
    const json content = zpgameserver::GameContent::loadFolder(contentFolder);
    const json& tables = content["tables"];
    const std::set<std::string> missing = missingPieces(tables);
    ASSERT_EQ(missing, std::set<std::string>{"UnlistedGame"});

    // Over two minutes in the background ends the session: the start-up runs again on return.
    // Headless runs keep virtual time, so the restart and the pistol's intro tint are over
    // within the ten seconds before the last frame.
    const std::string script = folder + "/startup.txt";
    zptest::writeFile(script, "@1 await lifecycle.stage stage 5\n+30 background\n+1 wait 130s\n+1 foreground\n"
                              "+600 screenshot last.png\n+5 quit\n");
    const zptest::ProgramRun run = zptest::runKalovex(
        "sort-manager-run", "--headless --size 896x414 --scale 1 --demo-gun DemoPistol --game-server '" +
                                server.descriptorPath() + "' --script '" + script + "' --capture 30 --out '" + folder +
                                "' --journal '" + folder + "/journal.jsonl'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Two start-ups, each from stage 0 up to 5. The journal notes the stage a frame sees, so a
    // stage passed within one frame of the second start-up (the store scan is done) may not show;
    // the log names every stage run up to 4 (5 is "running").
    std::vector<std::vector<int>> startups;
    for (const json& record : zptest::journalEvents(run, "lifecycle.stage")) {
        const int stage = record.value("stage", -1);
        if (stage == 0 || startups.empty())
            startups.emplace_back();
        startups.back().push_back(stage);
    }
    ASSERT_EQ(startups.size(), 2u) << run.log;
    for (const std::vector<int>& stages : startups) {
        EXPECT_EQ(stages.front(), 0);
        EXPECT_EQ(stages.back(), 5);
        EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
    }
    EXPECT_EQ(startups[0], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int stage = 0; stage <= 4; ++stage) {
        std::size_t runs = 0;
        const std::string line = "STARTING STAGE " + std::to_string(stage) + "\n";
        for (std::size_t at = run.log.find(line); at != std::string::npos; at = run.log.find(line, at + 1))
            ++runs;
        EXPECT_EQ(runs, 2u) << "stage " << stage;
    }
    EXPECT_TRUE(zptest::journalEvents(run, "alert").empty()) << run.log;

    // Each missing piece once for the whole run: the lists are built at the first start-up only.
    std::map<std::string, int> missingLines;
    std::stringstream log(run.log);
    for (std::string line; std::getline(log, line);)
        if (line.rfind("MISSING ", 0) == 0)
            ++missingLines[line.substr(8)];
    std::map<std::string, int> expected;
    for (const std::string& piece : missing)
        expected[piece] = 1;
    EXPECT_EQ(missingLines, expected) << run.log;

    // The store holds the catalogue rows as the content gives them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    for (const char* table : {"KaloGun", "KaloUnreleasedGun", "KaloAbbreviation"}) {
        ASSERT_TRUE(tables.contains(table)) << table;
        for (const json& row : tables[table]) {
            const std::string key = row["key"].get<std::string>();
            SCOPED_TRACE(std::string(table) + " " + key);
            const std::map<std::string, std::string> stored = zptest::storedRow(db, table, key);
            ASSERT_FALSE(stored.empty());
            for (const auto& [column, value] : row.items()) {
                ASSERT_EQ(stored.count(column), 1u) << column;
                if (value.is_string())
                    EXPECT_EQ(stored.at(column), value.get<std::string>()) << column;
                else
                    EXPECT_DOUBLE_EQ(std::stod(stored.at(column)), value.get<double>()) << column;
            }
        }
    }
    sqlite3_close(db);

    const zptest::PngImage first = zptest::readPng(folder + "/frame-000030.png");
    EXPECT_TRUE(first.ok()) << "the capture of refresh 30";
    const zptest::PngImage last = zptest::readPng(folder + "/last.png");
    ASSERT_TRUE(last.ok()) << run.log;
    int steel = 0;
    for (int y = 0; y < last.height; ++y)
        for (int x = 0; x < last.width; ++x)
            steel += isSlideSteel(last.pixel(x, y));
    EXPECT_GT(steel, 2000) << "the pistol's slide is drawn after the restart";
    EXPECT_TRUE(server.stop());
}

}  // namespace sort_manager_run_test
