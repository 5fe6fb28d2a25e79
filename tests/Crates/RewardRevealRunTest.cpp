// The whole program, headless, on a fresh home against the local game server: the new player's
// welcome reward arrives in the start-up reply and its reveal comes up over the home screen with
// no touch; a script taps through the coins, the rubies, the sticker and the cards, closes the
// card-set progress screen, and the home screen is left on top.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AudioFixtures.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "RunRecords.h"
#include "TestFiles.h"

using nlohmann::json;

namespace reward_reveal_run_test {

// The crate's box on a 1334 x 750 surface: 1500 layout units high, the origin in the middle.
constexpr int kCrateX = 667;
constexpr int kCrateY = 405;
// The first card's 280 x 400 box once it has risen 420 above the crate's middle, a little inside.
constexpr int kCardLeft = 600;
constexpr int kCardRight = 734;
constexpr int kCardTop = 68;
constexpr int kCardBottom = 262;

// The sticker's 300 x 300 box, risen as the card's, a little inside.
constexpr int kStickerLeft = 600;
constexpr int kStickerRight = 734;
constexpr int kStickerTop = 98;
constexpr int kStickerBottom = 232;

// The taps with a capture while the sticker shows and one while the first card shows: the
// coins and the rubies come before the sticker, the sticker before the card.
std::string tapsWithCaptures()
{
    std::string taps = zptest::welcomeRevealTaps();
    const std::string tap = "+2 up 1 667 540\n";
    std::size_t at = 0;
    int tapsBefore = 2;
    for (const char* capture : {"sticker.png", "card.png"}) {
        for (int i = 0; i < tapsBefore && at != std::string::npos; ++i) {
            at = taps.find(tap, at);
            if (at != std::string::npos)
                at += tap.size();
        }
        if (at == std::string::npos || taps.compare(at, 5, "+200 ") != 0)
            return taps;
        const std::string shot = "+150 screenshot " + std::string(capture) + "\n+50 ";
        taps.replace(at, 5, shot);
        at += shot.size();
        tapsBefore = 1;
    }
    return taps;
}

// The number of colours in a box of a capture.
std::size_t coloursIn(const zptest::PngImage& image, int left, int top, int right, int bottom)
{
    std::set<int> colours;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const unsigned char* p = image.pixel(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    return colours.size();
}

}  // namespace reward_reveal_run_test

using namespace reward_reveal_run_test;

TEST(RewardRevealRunSlowTest, ANewPlayerOpensOnTheWelcomeRewardsRevealAndTapsThroughToHome)
{
    zptest::InProcessGameServer server;
    const std::string folder = zptest::freshFolder("reward-reveal-run-files");
    const std::string script = folder + "/reward.txt";
    zptest::writeFile(script, "@1 await screen.shown screen RewardsReceivedScreen\n"
                              "+30 screenshot crate.png\n" +
                                  tapsWithCaptures() +
                                  "+60 screenshot home.png\n"
                                  "+10 quit\n");
    const zptest::ProgramRun run = zptest::runKalovex(
        "reward-reveal-run", "--headless --size 1334x750 --frames 3600 --game-server '" + server.descriptorPath() +
                                 "' --script '" + script + "' --out '" + folder + "' --audio-wave '" + folder +
                                 "/mix.wav'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // The welcome sticker's package is found: no error box.
    EXPECT_EQ(run.log.find("CRITICAL ERROR"), std::string::npos) << run.log;

    // Shown once, after the start-up reached its running stage, and left.
    const std::vector<json> shown = zptest::screenEvents(run, "screen.shown", "RewardsReceivedScreen");
    const std::vector<json> hidden = zptest::screenEvents(run, "screen.hidden", "RewardsReceivedScreen");
    ASSERT_EQ(shown.size(), 1u) << run.log;
    ASSERT_EQ(hidden.size(), 1u) << run.log;
    int running = -1;
    for (const json& stage : zptest::journalEvents(run, "lifecycle.stage"))
        if (stage.value("stage", -1) == 5)
            running = stage.value("frame", -1);
    EXPECT_GE(shown[0].value("frame", 0), running);
    // The new cards' set progress comes up at the reveal's end, once, and closes before it leaves.
    const std::vector<json> progressShown = zptest::screenEvents(run, "screen.shown", "RewardsReceivedProgressScreen");
    const std::vector<json> progressHidden =
        zptest::screenEvents(run, "screen.hidden", "RewardsReceivedProgressScreen");
    ASSERT_EQ(progressShown.size(), 1u) << run.log;
    ASSERT_EQ(progressHidden.size(), 1u) << run.log;
    EXPECT_GT(progressShown[0].value("frame", 0), shown[0].value("frame", 0));
    EXPECT_LE(progressHidden[0].value("frame", 0), hidden[0].value("frame", 0));
    // The home screen stays below it and is on top once it is gone: nothing else came up.
    int homeShown = 0;
    for (const json& line : zptest::journalEvents(run, "screen.shown")) {
        const std::string name = line.value("screen", "");
        homeShown += name == "HomeScreenV2";
        if (line.value("frame", 0) > hidden[0].value("frame", 0)) {
            EXPECT_EQ(name, "") << "shown after the reveal: " << name;
        }
    }
    EXPECT_EQ(homeShown, 1);

    // The coins' sound comes once the first tap has opened the crate (a second at most; the mix
    // runs on the virtual clock, a sixtieth of a second a refresh). The script taps 30 + 200
    // refreshes after the reveal shows; the quiet sounds under the reveal stay far below this.
    const zptest::MixFile mix = zptest::readMixFile(folder + "/mix.wav");
    ASSERT_TRUE(mix.ok) << run.log;
    const std::size_t perRefresh = static_cast<std::size_t>(mix.rate) / 60;
    const std::size_t from = (static_cast<std::size_t>(shown[0].value("frame", 0)) + 230) * perRefresh;
    int peak = 0;
    for (std::size_t f = from; f < from + 60 * perRefresh && f < static_cast<std::size_t>(mix.frames()); ++f)
        peak = std::max(peak, std::abs(static_cast<int>(mix.samples[f * static_cast<std::size_t>(mix.channels)])));
    EXPECT_GT(peak, 5000) << "the coins' sound";

    // The crate stands out of the dimmed backdrop.
    const zptest::PngImage crate = zptest::readPng(folder + "/crate.png");
    ASSERT_TRUE(crate.ok()) << run.log;
    const unsigned char* box = crate.pixel(kCrateX, kCrateY);
    const unsigned char* side = crate.pixel(40, kCrateY);
    EXPECT_GT(std::abs(box[0] - side[0]) + std::abs(box[1] - side[1]) + std::abs(box[2] - side[2]), 40);

    // The sticker's picture is drawn inside its box: not the box's colour alone.
    const zptest::PngImage sticker = zptest::readPng(folder + "/sticker.png");
    ASSERT_TRUE(sticker.ok()) << run.log;
    EXPECT_GE(coloursIn(sticker, kStickerLeft, kStickerTop, kStickerRight, kStickerBottom), 3u)
        << "colours in the sticker's area";

    // The card is drawn as its box with its picture inside, not one colour.
    const zptest::PngImage card = zptest::readPng(folder + "/card.png");
    ASSERT_TRUE(card.ok()) << run.log;
    EXPECT_GE(coloursIn(card, kCardLeft, kCardTop, kCardRight, kCardBottom), 3u) << "colours in the card's area";
    const unsigned char* inCard = card.pixel(667, 165);
    const unsigned char* aside = card.pixel(200, 165);
    EXPECT_NE(inCard[0] << 16 | inCard[1] << 8 | inCard[2], aside[0] << 16 | aside[1] << 8 | aside[2])
        << "the card fills the screen";

    // The reply's owned rows reached the store before the reveal read them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto repeated = zptest::storedRow(db, "KaloOwnedCollectableCards", "OldGlock17Uncommon");
    sqlite3_close(db);
    EXPECT_EQ(repeated.count("count") ? repeated.at("count") : "", "2");
}
