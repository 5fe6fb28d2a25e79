// The whole program, headless, against the local game server: from the home screen's contest
// button to the hub (the three results slots, the teams), the contest list (its two rows, one
// entered, whose button only tells so), the leaderboards, and the vote loading screen, which
// leaves after five seconds. Every touch point comes from the shipped layouts; the script is
// kept as tests/fixtures/scripts/contests.txt and checked against them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace contests_run_test {

using nlohmann::json;
using zptest::LayoutPoint;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

std::string node(const std::string& package, const std::string& name, int finger, int waitFrames = 1)
{
    const LayoutPoint point = zptest::layoutNodePoint("KaloMenu+" + package, name);
    EXPECT_TRUE(point.found) << package << " " << name;
    return zptest::tapLines(point, finger, kWidth, kHeight, waitFrames);
}

// The button of the list's first row, which the screen builds in code: rows 13 % of the scroll
// box's width high, one "BoxPadding" below its top; the button 37.2 % of the row's width (98.5 %
// of the box's) right of its middle.
LayoutPoint firstRowButton()
{
    LayoutPoint box = zptest::layoutNodePoint("KaloMenu+V3_ContestsListScreen", "VerticalScrollBox");
    const double width = 2400.0, height = 1240.0, padding = 16.0;
    const double rowHeight = 0.13 * width;
    box.x += 0.372 * 0.985 * width;
    box.y += height / 2.0 - (rowHeight / 2.0 + padding);
    return box;
}

std::string script()
{
    std::string s = "# The contests hub and its screens on a 1334 x 750 headless run (made by ContestsRunSlowTest).\n";
    s += "@1 await screen.shown screen HomeScreenV2\n";
    s += node("V11_HomeScreen", "ContestButton", 1, 300);
    s += "+0 await screen.shown screen ContestsMyEntriesScreen\n";
    s += "+90 screenshot hub.png\n";
    s += node("V11_ContestsMyEntriesScreen", "EnterButton", 2);
    s += "+0 await screen.shown screen ContestsListScreen\n";
    s += "+90 screenshot list.png\n";
    s += zptest::tapLines(firstRowButton(), 3, kWidth, kHeight, 1);
    s += "+20 screenshot entered.png\n";
    s += node("V3_ContestsListScreen", "CloseButton", 4, 60);
    s += "+0 await screen.hidden screen ContestsListScreen\n";
    s += node("V11_ContestsMyEntriesScreen", "LeaderboardButton", 5, 60);
    s += "+0 await screen.shown screen ContestsLeaderboardsScreen\n";
    s += "+90 screenshot leaderboards.png\n";
    s += node("V3_ContestsLeaderboards", "CloseButton", 6);
    s += "+0 await screen.hidden screen ContestsLeaderboardsScreen\n";
    s += node("V11_ContestsMyEntriesScreen", "VoteNowButton", 7, 60);
    s += "+0 await screen.shown screen ContestVoteLoadingScreen\n";
    s += "+30 screenshot vote.png\n";
    s += "+0 await screen.hidden screen ContestVoteLoadingScreen\n";
    s += "+30 screenshot voted.png\n";
    s += "+10 quit\n";
    return s;
}

// The mean colour of a box of the capture around a layout point (half-sizes in layout units).
zptest::MeanColour meanAround(const zptest::PngImage& image, double x, double y, double halfWidth, double halfHeight)
{
    const double scale = kHeight / 1500.0;
    return image.meanColour(static_cast<int>(kWidth / 2.0 + (x - halfWidth) * scale),
                            static_cast<int>(kHeight / 2.0 - (y + halfHeight) * scale),
                            static_cast<int>(kWidth / 2.0 + (x + halfWidth) * scale),
                            static_cast<int>(kHeight / 2.0 - (y - halfHeight) * scale));
}

}  // namespace contests_run_test

using namespace contests_run_test;

TEST(ContestsRunSlowTest, FromTheHomeScreenThroughTheHubToTheVoteLoadingScreen)
{
    const std::string scriptPath = zptest::fixturesDir() + "/scripts/contests.txt";
    EXPECT_EQ(zptest::readFile(scriptPath), script()) << "the script follows the shipped layouts";

    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("contests-run-content"));
    const std::string out = zptest::freshFolder("contests-run-out");
    const zptest::ProgramRun run = zptest::runKalovex(
        "contests-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                            "' --script '" + scriptPath + "' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(zptest::journalEvents(run, "alert").empty()) << run.log;

    std::vector<std::string> shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        shown.push_back(line.value("screen", ""));
    const auto position = [&](const std::string& screen, std::size_t from) {
        const auto found = std::find(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end(), screen);
        return static_cast<std::size_t>(found - shown.begin());
    };
    std::size_t at = 0;
    for (const char* screen : {"ContestsMyEntriesScreen", "ContestsListScreen", "ContestsLeaderboardsScreen",
                               "ContestVoteLoadingScreen"}) {
        const std::size_t next = position(screen, at);
        EXPECT_LT(next, shown.size()) << screen << " in order\n" << run.log;
        at = std::min(next, shown.size());
    }
    for (const char* capture : {"hub.png", "list.png", "entered.png", "leaderboards.png", "vote.png", "voted.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == kWidth && image.height == kHeight) << capture;
    }

    // The hub: the ready slot red, the judged one dark, the empty one grey; the player's team
    // (2, blue) in the middle position.
    const zptest::PngImage hub = zptest::readPng(zptest::screenshotPath(run, "hub.png"));
    ASSERT_TRUE(hub.ok());
    const LayoutPoint slot = zptest::layoutNodePoint("KaloMenu+V11_ContestsMyEntriesScreen", "ContestCrate1");
    const zptest::MeanColour ready = meanAround(hub, slot.x, slot.y + 180, 150, 20);
    const zptest::MeanColour judging = meanAround(hub, slot.x + 560, slot.y + 180, 150, 20);
    const zptest::MeanColour empty = meanAround(hub, slot.x + 1120, slot.y + 180, 150, 20);
    EXPECT_GT(ready.r, ready.g + 20) << ready.describe();
    EXPECT_LT(judging.r + judging.g + judging.b, empty.r + empty.g + empty.b - 60) << judging.describe() << " / "
                                                                                   << empty.describe();
    const LayoutPoint own = zptest::layoutNodePoint("KaloMenu+V11_ContestsMyEntriesScreen", "TeamLogo2");
    const zptest::MeanColour patch = meanAround(hub, own.x, own.y, 10, 10);
    EXPECT_GT(patch.b, patch.r + 60) << patch.describe();

    // The leaderboards: ten tinted stars down each chart.
    const zptest::PngImage boards = zptest::readPng(zptest::screenshotPath(run, "leaderboards.png"));
    ASSERT_TRUE(boards.ok());
    for (int n = 1; n <= 10; ++n) {
        const LayoutPoint star = zptest::layoutNodePoint("KaloMenu+V3_ContestsLeaderboards",
                                                         "AllTimePlayer" + std::to_string(n) + "StarIcon");
        const zptest::MeanColour lit = meanAround(boards, star.x, star.y, 3, 3);
        EXPECT_GT(std::max({lit.r, lit.g, lit.b}), 150.0) << n << ": " << lit.describe();
    }
    EXPECT_EQ(server.commandsSent("GetBallot").size(), 1u);
    EXPECT_TRUE(server.commandsSent("Vote").empty());
}
