// The whole program, headless, against the local game server: start-up lands on the home
// screen, and a script claims the free coins, taps the free pack before it is due, picks the
// weekly chart in the chart popup, moves the home content out and in with two showcase taps and
// taps the leaderboards button, which lays the chart choice popup down.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TextCount.h"

using nlohmann::json;
using zptest::PngImage;
using zptest::ProgramRun;

namespace home_run_test {

// Surface pixels of the layout's nodes on a 1334 x 750 surface (1500 layout units high, the
// origin in the middle): x = 667 + X / 2, y = 375 - Y / 2.
const char* const kScript = R"(# The home screen zooms in for a few seconds before it takes touches.
@1 await screen.shown screen HomeScreenV2
+300 screenshot before.png
# The free coins are due from the account's start.
+1 down 1 347 500
+2 up 1 347 500
+60 screenshot coins.png
# The free pack is an hour away: a countdown only.
+1 down 1 347 565
+2 up 1 347 565
+60 screenshot hot.png
+1 down 1 817 140
+2 up 1 817 140
+0 await screen.shown screen HomeSortScreen
+30 down 1 667 280
+2 up 1 667 280
+60 screenshot weekly.png
+1 down 1 667 345
+2 up 1 667 345
+40 screenshot out.png
+1 down 1 667 345
+2 up 1 667 345
+40 screenshot in.png
+1 down 1 1057 355
+2 up 1 1057 355
+1 await screen.shown screen TopChartSelectionScreen
+30 quit
)";

// Pixels inside the box [x0, x1) x [y0, y1) where the two images differ.
int changedPixels(const PngImage& a, const PngImage& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = a.pixel(x, y);
            const unsigned char* q = b.pixel(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60)
                ++changed;
        }
    return changed;
}

// Light pixels inside the box: drawn text (white glyphs; their edges and thin strokes cover
// their pixels only partly).
int whitePixels(const PngImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            if (p[0] > 120 && p[1] > 120 && p[2] > 120)
                ++count;
        }
    return count;
}

} // namespace home_run_test

using namespace home_run_test;

TEST(HomeRunSlowTest, StartUpLandsOnTheHomeScreenWhoseClaimsChartsAndShowcaseWork)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("home-content"));
    const std::string folder = zptest::freshFolder("home-run-files");
    const std::string script = folder + "/home.txt";
    zptest::writeFile(script, kScript);
    const ProgramRun run = zptest::runKalovex(
        "home-run", "--headless --size 1334x750 --frames 2400 --game-server '" + server.descriptorPath() +
                        "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Start-up ran its stages, then the home screen came up without a demo gun, and the popup.
    std::vector<int> stages;
    for (const json& line : zptest::journalEvents(run, "lifecycle.stage"))
        stages.push_back(line.value("stage", -1));
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const std::vector<json> home = zptest::screenEvents(run, "screen.shown", "HomeScreenV2");
    ASSERT_EQ(home.size(), 1u) << run.log;
    EXPECT_GE(home[0].value("frame", 0), zptest::journalEvents(run, "lifecycle.stage").back().value("frame", 0) - 10);
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "HomeSortScreen").size(), 1u);
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "HomeSortScreen").size(), 1u) << "the popup closed itself";
    EXPECT_TRUE(zptest::screenEvents(run, "screen.shown", "GunFiringScreen").empty());

    // The server saw the start-up's hot chart, one coin claim and the weekly chart; the pack was
    // not claimed.
    int hotCharts = 0, weeklyCharts = 0, coinClaims = 0, packClaims = 0;
    for (const auto& [name, command] : zptest::commandsOf(server.logic().requestBodies())) {
        if (name == "GetTopEntries" && command.value("chart", -1) == 0)
            ++hotCharts;
        if (name == "GetTopEntries" && command.value("chart", -1) == 1)
            ++weeklyCharts;
        coinClaims += name == "ClaimCollectableGoldReward";
        packClaims += name == "ClaimCollectableCardReward" || name == "ClaimFirstReward";
    }
    EXPECT_EQ(hotCharts, 1);
    EXPECT_EQ(coinClaims, 1);
    EXPECT_EQ(packClaims, 0);
    EXPECT_EQ(weeklyCharts, 1);

    const PngImage before = zptest::readPng(folder + "/before.png");
    const PngImage coins = zptest::readPng(folder + "/coins.png");
    const PngImage hot = zptest::readPng(folder + "/hot.png");
    const PngImage weekly = zptest::readPng(folder + "/weekly.png");
    const PngImage out = zptest::readPng(folder + "/out.png");
    const PngImage in = zptest::readPng(folder + "/in.png");
    for (const PngImage* image : {&before, &coins, &hot, &weekly, &out, &in})
        ASSERT_TRUE(image->ok() && image->width == 1334 && image->height == 750) << run.log;
    // The banner's coin count ("0", then the claimed coins) and the coin button (CLAIM, then the
    // countdown of the next claim in its waiting look).
    EXPECT_GT(changedPixels(before, coins, 705, 40, 800, 70), 20) << "the coin label";
    EXPECT_GT(changedPixels(before, coins, 245, 480, 450, 520), 500) << "the coin button";
    // The chart title: "HOT", then the wider "TOP WEEKLY".
    EXPECT_GT(whitePixels(weekly, 560, 125, 780, 155), whitePixels(hot, 560, 125, 780, 155) + 50);
    // The first showcase tap moves the content (the coin button's place empties), the second
    // brings it back.
    EXPECT_GT(changedPixels(weekly, out, 245, 480, 450, 520), 500) << "moved out";
    EXPECT_LT(changedPixels(weekly, in, 245, 480, 450, 520), 100) << "back in";

    // The leaderboards button lays the chart choice popup down.
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "TopChartSelectionScreen").size(), 1u) << run.log;
    EXPECT_EQ(
        zptest::countOf(run.log, "HomeScreenV2: no link is installed for the chart selection screen; nothing happens."),
        0u);
}

TEST(HomeRunSlowTest, AtScaleTwoTheHomeScreenFindsEverySheetInItsOwnResolution)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("home-content"));
    const std::string folder = zptest::freshFolder("home-run-scale-two-files");
    const std::string script = folder + "/home.txt";
    // The zoom-in is over and the popup check has run by then.
    zptest::writeFile(script, "@1 await screen.shown screen HomeScreenV2\n+400 quit\n");
    const ProgramRun run = zptest::runKalovex(
        "home-run-scale-two", "--headless --size 896x414 --scale 2 --frames 2400 --game-server '" +
                                  server.descriptorPath() + "' --script '" + script + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "HomeScreenV2").size(), 1u) << run.log;
    // A sheet drawn at one pixel a point only would be scaled up or missing at this display scale.
    EXPECT_EQ(run.log.find("is not downloaded"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("No downloaded resolution"), std::string::npos) << run.log;
    // The gun pictures of the preloaded collection come from the server in this resolution too.
    EXPECT_EQ(run.log.find("Download failed"), std::string::npos) << run.log;
}
