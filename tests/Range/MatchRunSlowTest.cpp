// The whole program, headless, against the local game server and its match server: the home
// screen's range button, the lobby's find match, the matchmaking screen, the match lobby's
// roulette, the countdown, shots at the targets and the results. The journal, the captures,
// the match server's accepted hits and the user's skill after the closing user data are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "MatchServer.h"
#include "PlayerStore.h"
#include "RangeRunScript.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace match_run_test {

using nlohmann::json;

using range_run_script::kHeight;
using range_run_script::kWidth;

// The shipped content for the match: no clan, welcome reward or offers over the screens, and
// every bot votes for the training facility, so the level rolled is the one the shots expect.
std::string matchContent()
{
    const std::string folder = zptest::clanlessContentFolder("match-run-content");
    const std::string path = folder + "/match.json";
    json content = json::parse(zptest::readFile(path));
    for (json& bot : content["match"]["bots"])
        bot["range"] = "TrainingFacility";
    zptest::writeFile(path, content.dump(1));
    return folder;
}

// Pixels of the opponents' marker labels: white at 30 % over the sky, measured against each
// row's middle colour (the sky), in the view above the ground and off the score table.
int markerLabelPixels(const zptest::PngImage& image)
{
    int found = 0;
    for (int y = 80; y < 540; ++y) {
        std::array<std::vector<int>, 3> channels;
        for (int x = 330; x < 1000; ++x)
            for (int c = 0; c < 3; ++c)
                channels[c].push_back(image.pixel(x, y)[c]);
        std::array<double, 3> lifted{};
        for (int c = 0; c < 3; ++c) {
            std::nth_element(channels[c].begin(), channels[c].begin() + channels[c].size() / 2, channels[c].end());
            const double sky = channels[c][channels[c].size() / 2];
            lifted[c] = sky + 0.3 * (255.0 - sky);
        }
        for (int x = 330; x < 1000; ++x) {
            const unsigned char* p = image.pixel(x, y);
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::abs(p[c] - lifted[c]) <= 4.0;
            found += match;
        }
    }
    return found;
}

// Plates lying flat in the view: brown patches at least 2.5 times as wide as high (a standing
// plate seen edge-on and a post are upright), above the overlay's buttons.
int lyingPlates(const zptest::PngImage& image)
{
    constexpr int x0 = 200, x1 = kWidth, y0 = 60, y1 = 520;
    const auto brown = [&](int x, int y) {
        const unsigned char* p = image.pixel(x, y);
        return p[0] >= 70 && p[0] <= 170 && p[1] >= 35 && p[1] <= 110 && p[2] <= 70 && p[0] >= p[1] + 20;
    };
    std::vector<char> seen(static_cast<std::size_t>((x1 - x0) * (y1 - y0)), 0);
    const auto at = [&](int x, int y) -> char& { return seen[static_cast<std::size_t>((y - y0) * (x1 - x0) + (x - x0))]; };
    int plates = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (at(x, y) || !brown(x, y))
                continue;
            int left = x, right = x, top = y, bottom = y, count = 0;
            std::vector<std::pair<int, int>> stack{{x, y}};
            at(x, y) = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx >= x0 && nx < x1 && ny >= y0 && ny < y1 && !at(nx, ny) && brown(nx, ny)) {
                        at(nx, ny) = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            plates += count >= 40 && right - left + 1 >= 2.5 * (bottom - top + 1);
        }
    return plates;
}

// Pixels of a colour in the box [x0, x1) x [y0, y1).
template <class Colour>
int pixelsIn(const zptest::PngImage& image, int x0, int x1, int y0, int y1, Colour colour)
{
    int found = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            found += colour(image.pixel(x, y));
    return found;
}

}  // namespace match_run_test

TEST(MatchRunSlowTest, FromTheHomeScreenThroughMatchmakingAndTheMatchToTheResults)
{
    using namespace match_run_test;
    zptest::InProcessGameServer server(matchContent());
    // The match's clock follows the run's frames and the draws come from a seed, so every run
    // meets the same match at the same frames. The bots hit now and then, so the plates the
    // shots are meant for mostly still stand.
    zpgameserver::MatchServer::Timings timings;
    timings.botHitEverySeconds = 10.0;
    timings.frameSeconds = 1.0 / 60.0;
    timings.seed = 95;
    server.logic().matchServer().setTimings(timings);
    const zptest::ProgramRun run = range_run_script::runScript("match-run", server, "match.txt", 20000);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown = range_run_script::shownScreens(run);
    for (const char* screen : {"MultiplayerFindOpponentsScreen", "MultiplayerMatchFoundScreen", "TargetRangeScreen",
                               "MultiplayerResultsScreen"})
        EXPECT_EQ(shown[screen], 1) << screen << "\n" << run.log;

    for (const char* capture : {"lobby.png", "matchmaking.png", "roulette.png", "rolled.png", "countdown.png", "aimed.png",
                                "knocked.png", "step1.png", "step2.png", "opponents.png", "results.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == kWidth && image.height == kHeight) << capture;
    }
    const auto capture = [&](const char* file) { return zptest::readPng(zptest::screenshotPath(run, file)); };
    const zptest::PngImage opponents = capture("opponents.png");
    const zptest::PngImage results = capture("results.png");
    ASSERT_TRUE(opponents.ok() && results.ok());

    // An opponent's marker (its name and place) is drawn over the level.
    EXPECT_GT(markerLabelPixels(opponents), 60);
    // No plate lies flat before the shooting. The knocked capture comes before any bot hit:
    // the plates lying there went down on the server's echo of the player's own hits.
    EXPECT_EQ(lyingPlates(capture("countdown.png")), 0);
    EXPECT_GT(lyingPlates(capture("knocked.png")), 0);
    int lying = 0;
    for (const char* file : {"step1.png", "step2.png", "opponents.png"})
        lying += lyingPlates(capture(file));
    EXPECT_GT(lying, 0);

    // The match server accepted the player's three shots, in order, each signed with the
    // run's signing text: the near plate, the red one and the small yellow one.
    const std::vector<zpgameserver::MatchServer::AcceptedHit> hits = server.logic().matchServer().acceptedHits();
    ASSERT_EQ(hits.size(), 3u) << run.log;
    const std::string signing = server.logic().secrets().matchSigningText;
    const int expectedTargets[] = {3, 2, 0};
    const int expectedPoints[] = {10, 20, 50};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const auto& hit = hits[i];
        EXPECT_EQ(hit.session, hits.front().session);
        EXPECT_EQ(hit.sequence, static_cast<int>(i));
        EXPECT_EQ(hit.targetNumber, expectedTargets[i]) << i;
        EXPECT_EQ(hit.points, expectedPoints[i]) << i;
        EXPECT_EQ(hit.signature, zpgameserver::MatchServer::hitSignature(hit.session, hit.targetNumber, hit.sequence,
                                                                         hit.points, signing));
    }
    // Nothing was refused but the few states already on their way when the results came.
    for (const auto& refusal : server.logic().matchServer().refusals())
        EXPECT_EQ(refusal.reason, "the match is over");
    const auto table = server.logic().matchServer().results(hits.front().session);
    ASSERT_TRUE(table.has_value());
    // The seeded pairing gives two bots.
    ASSERT_EQ(table->size(), 3u);

    // The results: a row per player, each with its place in gold; the winner's change is a
    // green "+", the last one's a red "-" (thin strokes: reddish pixels, partly covered, count).
    const auto gold = [](const unsigned char* p) { return p[0] > 200 && p[1] > 180 && p[2] < 140; };
    const auto green = [](const unsigned char* p) { return p[1] > 180 && p[0] < 140 && p[2] < 140; };
    const auto red = [](const unsigned char* p) { return p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; };
    for (std::size_t row = 0; row < 4; ++row) {
        const int y = 164 + 121 * static_cast<int>(row);
        EXPECT_EQ(pixelsIn(results, 160, 215, y - 15, y + 15, gold) > 10, row < table->size()) << "place of row " << row;
    }
    const int lastRow = 164 + 121 * static_cast<int>(table->size() - 1);
    EXPECT_GT(pixelsIn(results, 675, 720, 150, 178, green), 10) << "the winner's change";
    EXPECT_GT(pixelsIn(results, 675, 720, lastRow - 14, lastRow + 14, red), 10) << "the last one's change";

    // DONE asked for the user data, and the user record carries the skill the server worked
    // out from its own results: the player's hits are its score there.
    int myScore = -1;
    for (const auto& entry : *table)
        if (entry.playerId == hits.front().playerId)
            myScore = entry.score;
    int hitPoints = 0;
    for (const auto& hit : hits)
        hitPoints += hit.points;
    EXPECT_EQ(myScore, hitPoints);
    EXPECT_GE(server.commandsSent("GetUserData").size(), 2u);
    json skills;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        skills = store.query("SELECT skill FROM range_skills WHERE player = ?", {hits.front().playerId});
    });
    ASSERT_EQ(skills.size(), 1u) << run.log;
    // The player's three hits beat both bots, so its skill rose.
    for (const auto& entry : *table) {
        if (entry.playerId != hits.front().playerId) {
            EXPECT_LT(entry.score, myScore) << entry.playerId;
        }
    }
    EXPECT_GT(skills[0]["skill"].get<int>(), 1500);
}
