// The frame-time run's bot match (scripts/frame-times.sh plays it after the gallery): the real
// program on the default window's size, against the loopback game server and its match server,
// from the home screen through matchmaking to a match, a few aims and shots, and its results
// (tests/fixtures/scripts/match-frames.txt). It leaves frame-times.txt (the match's screens'
// median, 95th percentile and worst refresh), the captures and the run's files in a folder
// (KALOVEX_FRAME_TIMES_DIR, or a fresh one). Headless the match's clock follows the run's
// frames; KALOVEX_GALLERY_WINDOW=1 plays it in the window on the real clock. The times fail
// nothing; the test fails when the run does not reach the match and its results.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "FrameTimes.h"
#include "FrameTimesRun.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "MatchServer.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace match_frame_times {

constexpr int kWidth = 1792;
constexpr int kHeight = 828;

// The screens the match's figures are for, each on top for at least this many refreshes.
constexpr std::size_t kMinMatchRefreshes = 600;
constexpr std::size_t kMinResultsRefreshes = 200;

const zptest::ScreenFrameTimes* screenNamed(const std::vector<zptest::ScreenFrameTimes>& screens, const std::string& name)
{
    for (const zptest::ScreenFrameTimes& screen : screens)
        if (screen.screen == name)
            return &screen;
    return nullptr;
}

}  // namespace match_frame_times

TEST(MatchFrameTimesSlowTest, ABotMatchAndItsResultsAreOnTopLongEnoughToMeasure)
{
    using namespace match_frame_times;
    const char* kept = std::getenv("KALOVEX_FRAME_TIMES_DIR");
    const std::string folder = kept && *kept ? std::string(kept) : zptest::freshFolder("match-frame-times");
    std::filesystem::create_directories(folder);
    std::vector<std::string> missing;
    const std::string script = zptest::expandLayoutTaps(
        zptest::readFile(zptest::fixturesDir() + "/scripts/match-frames.txt"), kWidth, kHeight, &missing);
    for (const std::string& tap : missing)
        ADD_FAILURE() << "match-frames.txt: " << tap;
    zptest::writeFile(folder + "/match-frames.txt", script);

    // No welcome reward, offer or clan over the home screen. Headless, the match's clock follows
    // the run's frames, so a run on virtual time meets its match as a player would; the seed
    // makes the pairing and the bots' picks the same every run.
    zptest::InProcessGameServer server(zptest::clanlessContentFolder("match-frame-times-content"));
    zpgameserver::MatchServer::Timings timings;
    timings.frameSeconds = zptest::frameTimesInWindow() ? 0.0 : 1.0 / 60.0;
    timings.seed = 95;
    server.logic().matchServer().setTimings(timings);
    const zptest::ProgramRun run = zptest::runForFrameTimes("match-frame-times", kWidth, kHeight, 20000,
                                                            server.descriptorPath(), folder + "/match-frames.txt", folder, 600);
    EXPECT_EQ(run.exitCode, 0) << "the run did not end by its script's quit; see " << folder << "/run.log";

    const std::vector<zptest::ScreenFrameTimes> screens =
        zptest::frameTimesByScreen(zptest::readFile(folder + "/frame-times.log"), run.journal);
    const zptest::ScreenFrameTimes* match = screenNamed(screens, "TargetRangeScreen");
    const zptest::ScreenFrameTimes* results = screenNamed(screens, "MultiplayerResultsScreen");
    ASSERT_NE(match, nullptr) << "the run never reached the match";
    ASSERT_NE(results, nullptr) << "the run never reached the results";
    EXPECT_GE(match->frames, kMinMatchRefreshes);
    EXPECT_GE(results->frames, kMinResultsRefreshes);
    for (const char* file : {"match.png", "results.png"})
        EXPECT_FALSE(zptest::screenshotPath(run, file).empty()) << file << " was not captured";
    std::cout << "match frame times: " << folder << "/frame-times.txt\n";
}
