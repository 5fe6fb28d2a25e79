// The whole program, headless, against the local game server with a store file and the free
// stuff shown in the store: from the home hub the script opens the store and taps the free
// "Daily Spin" (a new player never spun, so it is due), taps "SPIN", lets the wheel turn down
// and the shot fire, and taps through the reveal until the spinner closes. The journal, the
// captures, the wave file and the server's record are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AudioFixtures.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace spinner_run_test {

// The server's content with the free stuff shown in the store and no start-up offer or welcome
// reward in front of the home hub. Every slice pays coins: the server picks the slice, and the
// reveals of the other kinds install their packages in real time, which the script's fixed taps
// would race under load (those kinds are the spinner screen tests').
std::string spinnerRunContent()
{
    const std::string folder = zptest::gameServerContentCopy("spinner-run-content");
    zptest::dropWelcomeReward(folder);
    json content = json::parse(zptest::readFile(folder + "/content.json"));
    json& config = content["tables"]["KaloConfig"][0]["configData"];
    config["EconomyConfig"]["ShowFreeStuffInStore"] = true;
    json& rewards = config["DailyRewardConfig"]["DailySpinnerConfig"]["Rewards"];
    for (std::size_t i = 0; i < rewards.size(); ++i)
        rewards[i] = json{{"GoldCoins", 100 + 50 * static_cast<int>(i)}};
    zptest::writeFile(folder + "/content.json", content.dump(1));
    zptest::dropTriggeredOffers(folder);
    return folder;
}

// The wheel's backing on screen: 820 units square at (0, 150).
constexpr int kWheelLeft = 462, kWheelRight = 872, kWheelTop = 95, kWheelBottom = 505;

// Pixels of the unspent shells' brass within the wheel.
int brassPixels(const zptest::PngImage& image)
{
    int count = 0;
    for (int y = kWheelTop; y < kWheelBottom; ++y)
        for (int x = kWheelLeft; x < kWheelRight; ++x) {
            const unsigned char* p = image.pixel(x, y);
            count += std::abs(p[0] - 217) < 30 && std::abs(p[1] - 166) < 30 && std::abs(p[2] - 64) < 40;
        }
    return count;
}

}  // namespace spinner_run_test

TEST(SpinnerRunSlowTest, TheFreeDailySpinFromTheStoreTurnsFiresRevealsAndCloses)
{
    using namespace spinner_run_test;
    zptest::InProcessGameServer server(spinnerRunContent());
    const std::string out = zptest::freshFolder("spinner-run-out");
    const std::string wave = out + "/run.wav";
    const std::string storeFile = out + "/store.json";
    zptest::writeFile(storeFile, zptest::readFile(zptest::sourceDir() + "/Resources/DevStore.json"));
    const zptest::ProgramRun run = zptest::runKalovex(
        "spinner-run", "--headless --size 1334x750 --frames 2400 --game-server '" + server.descriptorPath() +
                           "' --store-file '" + storeFile + "' --script '" + zptest::fixturesDir() +
                           "/scripts/spinner.txt' --out '" + out + "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The spinner, then the reveal of its reward, and no reveal before the wheel stopped.
    const std::vector<json> spinner = zptest::screenEvents(run, "screen.shown", "DailySpinnerScreen");
    ASSERT_EQ(spinner.size(), 1u) << run.log;
    std::vector<json> reveals = zptest::screenEvents(run, "screen.shown", "RewardsReceivedScreen");
    for (const json& shown : zptest::screenEvents(run, "screen.shown", "CurrencyReceivedScreen"))
        reveals.push_back(shown);
    ASSERT_EQ(reveals.size(), 1u) << run.log;
    // The spin takes at least 1.85 s and the reward waits 1.5 s after the shot.
    EXPECT_GT(reveals[0].value("frame", 0), spinner[0].value("frame", 0) + 60 + 111 + 90);
    const std::vector<json> closed = zptest::screenEvents(run, "screen.hidden", "DailySpinnerScreen");
    ASSERT_EQ(closed.size(), 1u) << "the spinner closes once the reveal is over\n" << run.log;
    EXPECT_GT(closed[0].value("frame", 0), reveals[0].value("frame", 0));
    EXPECT_TRUE(zptest::screenEvents(run, "screen.shown", "SpinAgainScreen").empty());

    // The wheel turned between the two spin-down captures; after the shot the losing shells are
    // gone from their slices.
    const zptest::PngImage spin1 = zptest::readPng(zptest::screenshotPath(run, "spin1.png"));
    const zptest::PngImage spin2 = zptest::readPng(zptest::screenshotPath(run, "spin2.png"));
    const zptest::PngImage shot = zptest::readPng(zptest::screenshotPath(run, "shot.png"));
    ASSERT_TRUE(spin1.ok() && spin2.ok() && shot.ok()) << run.log;
    int changed = 0;
    for (int y = kWheelTop; y < kWheelBottom; ++y)
        for (int x = kWheelLeft; x < kWheelRight; ++x)
            changed += std::memcmp(spin1.pixel(x, y), spin2.pixel(x, y), 3) != 0;
    EXPECT_GT(changed, 200) << "the wheel turned";
    const int before = brassPixels(spin2);
    const int after = brassPixels(shot);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0) << "the winning shell stays";
    EXPECT_LT(after * 4, before) << before << " brass pixels before the shot, " << after << " after";

    // The shot is heard, and the brass falls 0.55 to 1.05 s after it.
    const zptest::MixFile mix = zptest::readMixFile(wave);
    ASSERT_TRUE(mix.ok && mix.rate > 0) << wave;
    const std::vector<zptest::MixWindow> windows = zptest::mixWindows(mix);
    // The shot rings for tenths of a second; a tick is gone within a window.
    std::size_t shotAt = windows.size();
    for (std::size_t i = 0; i + 5 < windows.size() && shotAt == windows.size(); ++i) {
        bool sustained = true;
        for (std::size_t k = i; k < i + 5; ++k)
            sustained = sustained && windows[k].peak > 32767 / 12;
        if (sustained)
            shotAt = i;
    }
    ASSERT_LT(shotAt, windows.size()) << "no shot in the mix";
    int brass = 0;
    for (std::size_t i = shotAt + 33; i < std::min(windows.size(), shotAt + 64); ++i)
        brass += windows[i].peak > 32767 / 20 && windows[i].crossings > 0.1;
    EXPECT_GE(brass, 3) << "the brass after the shot";

    // The server's record: the spin counted and dated, the streak begun, the reward kept.
    json record;
    bool coins = false;
    bool owned = false;
    server.logic().withStore([&](zpgameserver::PlayerStore& players) {
        const json rows = players.query("SELECT player_id, spin_count, last_spin_ms, spin_streak FROM spinner_state");
        if (rows.size() != 1)
            return;
        record = rows[0];
        const std::string player = record["player_id"].get<std::string>();
        coins = zpgameserver::PlayerState(players, player).balance("goldCoins") > 0;
        owned = !players.query("SELECT 1 FROM eventstore_owned WHERE player_id = ?", {player}).empty() ||
                !players.query("SELECT 1 FROM home_collectable_cards WHERE player_id = ?", {player}).empty();
    });
    ASSERT_FALSE(record.is_null()) << run.log;
    EXPECT_EQ(record["spin_count"], 1);
    EXPECT_EQ(record["spin_streak"], 0);
    EXPECT_GT(record["last_spin_ms"].get<std::int64_t>(), 0);
    EXPECT_TRUE(coins || owned) << "the slice's reward is the player's";
}
