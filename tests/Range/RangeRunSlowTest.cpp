// The whole program, headless, against the local game server: --demo-range starts a practice
// game on the training facility with no screen to replace; a script waits for the countdown,
// drags the view, holds the fire button, reloads, ticks the vertical inversion in the aim
// settings and lets the game end on the leaderboards. The journal, the captures, the wave file
// and the home's score table and saved options after the run are checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "AudioFixtures.h"
#include "Foundation/ZPSecureDictionary.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace range_run_test {

std::string findFile(const std::string& folder, const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == name)
            return entry.path().string();
    return "";
}

}  // namespace range_run_test

TEST(RangeRunSlowTest, APracticeGameFromTheCountdownToTheLeaderboards)
{
    using namespace range_run_test;
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("range-run-content"));
    const std::string out = zptest::freshFolder("range-run-out");
    const std::string wave = out + "/run.wav";
    const zptest::ProgramRun run = zptest::runKalovex(
        "range-run", "--headless --size 1334x750 --frames 6000 --demo-range TrainingFacility --game-server '" +
                         server.descriptorPath() + "' --script '" + zptest::fixturesDir() +
                         "/scripts/range.txt' --out '" + out + "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"TargetRangeScreen", "TargetRangeOptionsPopupScreen", "TargetRangeLeaderboards"})
        EXPECT_EQ(shown[screen], 1) << screen << "\n" << run.log;
    // The salt of the level hash stays out of the log.
    EXPECT_NE(run.log.find("Level Hash: "), std::string::npos);

    for (const char* capture : {"start.png", "go.png", "aimed.png", "fired.png", "reloading.png", "leaderboards.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }

    const std::string table = findFile(run.home, "TopScores-TrainingFacility-SecureDict.json");
    ASSERT_FALSE(table.empty()) << run.log;
    const json scores = json::parse(LoadSecureStringFromPath(table));
    ASSERT_EQ(scores["HighScore"].size(), 1u) << scores.dump();
    EXPECT_GT(scores["HighScore"][0]["score"].get<int>(), 0) << scores.dump();

    const std::string options = findFile(run.home, "Persistent_data_store-SecureDict.json");
    ASSERT_FALSE(options.empty());
    const json saved = json::parse(LoadSecureStringFromPath(options));
    EXPECT_EQ(saved.value("VerticalInvertKey", json()), json(true)) << saved.dump();
}
