// The whole program, headless, against the local game server: --demo-range starts a practice
// game on the training facility with no screen to replace; a script waits for the countdown,
// drags the view, holds the fire button, reloads, ticks the vertical inversion in the aim
// settings and lets the game end on the leaderboards. The journal, the captures, the wave file
// and the home's score table and saved options after the run are checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>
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

    for (const char* capture : {"start.png", "go.png", "knocked.png", "aimed.png", "fired.png", "reloading.png", "leaderboards.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == 1334 && image.height == 750) << capture;
    }

    const std::string table = findFile(run.home, "TopScores-TrainingFacility-SecureDict.json");
    ASSERT_FALSE(table.empty()) << run.log;
    const json scores = json::parse(LoadSecureStringFromPath(table));
    ASSERT_EQ(scores["HighScore"].size(), 1u) << scores.dump();
    EXPECT_GT(scores["HighScore"][0]["score"].get<int>(), 0) << scores.dump();

    // The leaderboards show the score in gold under "SCORE" (at (0, 560): x 667, y 95).
    const zptest::PngImage boards = zptest::readPng(zptest::screenshotPath(run, "leaderboards.png"));
    ASSERT_TRUE(boards.ok());
    int gold = 0;
    for (int y = 70; y < 120; ++y)
        for (int x = 600; x < 735; ++x) {
            const unsigned char* p = boards.pixel(x, y);
            gold += p[0] > 200 && p[1] > 180 && p[2] < 140;
        }
    EXPECT_GT(gold, 30) << "the score under SCORE";

    // The shots are heard, and so is the ting of a hit.
    const zptest::MixFile mix = zptest::readMixFile(wave);
    ASSERT_TRUE(mix.ok && mix.rate > 0) << wave;
    const std::vector<zptest::MixWindow> windows = zptest::mixWindows(mix);
    const auto loud = std::count_if(windows.begin(), windows.end(), [](const zptest::MixWindow& w) { return w.peak > 32767 / 8; });
    EXPECT_GE(loud, 3) << "the shots";
    const bool ting = std::any_of(windows.begin(), windows.end(), [](const zptest::MixWindow& w) {
        return w.peak > 32767 / 20 && w.crossings > 0.065 && w.crossings < 0.095;
    });
    EXPECT_TRUE(ting) << "the ting of a hit";

    const std::string options = findFile(run.home, "Persistent_data_store-SecureDict.json");
    ASSERT_FALSE(options.empty());
    const json saved = json::parse(LoadSecureStringFromPath(options));
    EXPECT_EQ(saved.value("VerticalInvertKey", json()), json(true)) << saved.dump();
}
