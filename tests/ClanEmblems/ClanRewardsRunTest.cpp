// The whole program headless against the loopback game server, in this test process: from the
// home screen's clan button to the clan rewards of last week, the how-to-earn list and back, a
// reward of each unlocked tier and a bonus, "CLAIM", and the rewards tab loaded again.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace clan_rewards_run_test {

using nlohmann::json;
using zptest::ProgramRun;

// Pixels of the tab bar's red badge disc (200, 30, 30) inside a rectangle.
int badgePixels(const zptest::PngImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            count += p[0] > 170 && p[1] < 70 && p[2] < 70;
        }
    return count;
}

std::int64_t lastWeek()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 604800 - 1;
}

}  // namespace clan_rewards_run_test

using namespace clan_rewards_run_test;

TEST(ClanRewardsRunSlowTest, TheRewardsTabClaimsOneRewardPerTierAndABonus)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("clan-rewards-content"));
    const std::string out = zptest::freshFolder("clan-rewards-out");
    const ProgramRun run = zptest::runKalovex("clan-rewards-run", "--headless --size 1024x768 --game-server '" +
                                                                      server.descriptorPath() + "' --script '" +
                                                                      zptest::fixturesDir() +
                                                                      "/scripts/clan-rewards.txt' --out '" + out + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "ClanRewardsScreen").size(), 2u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "RewardsHowToEarnPopup").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "RewardsHowToEarnPopup").size(), 1u) << run.log;
    // The area opened on the chat, and "CLAIM" went back to it.
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "ClanChatScreen").size(), 2u) << run.log;

    // The badge on "REWARDS" (view (100, 705): pixels 545-580, 5-42) before the claim, and none
    // on the next load.
    const zptest::PngImage bar = zptest::readPng(zptest::screenshotPath(run, "bar.png"));
    ASSERT_TRUE(bar.ok()) << run.log;
    EXPECT_GT(badgePixels(bar, 545, 5, 580, 42), 100) << "the rewards badge";
    const zptest::PngImage running = zptest::readPng(zptest::screenshotPath(run, "running.png"));
    ASSERT_TRUE(running.ok()) << run.log;
    EXPECT_LT(badgePixels(running, 545, 5, 580, 42), 10) << "the badge is gone";

    // Claim mode: the three unlocked tiers' cells hold their pictures and texts (tier rows 1 to 3:
    // pixels 360-1000, 80-380); the locked rows below are greyed.
    const zptest::PngImage claim = zptest::readPng(zptest::screenshotPath(run, "claim.png"));
    ASSERT_TRUE(claim.ok()) << run.log;
    EXPECT_GT(claim.distinctColours(360, 80, 1000, 380), 30u) << "the unlocked tiers' rewards";
    const zptest::PngImage list = zptest::readPng(zptest::screenshotPath(run, "how-to-earn.png"));
    ASSERT_TRUE(list.ok()) << run.log;
    EXPECT_GT(list.distinctColours(250, 100, 770, 700), 20u) << "the eleven rows";
    const zptest::PngImage chosen = zptest::readPng(zptest::screenshotPath(run, "chosen.png"));
    ASSERT_TRUE(chosen.ok());
    EXPECT_GT(chosen.pixelsUnlikeFirst(0, 0, 1024, 768), 0);

    // The server's claim: tier 1's first, tier 2's first and tier 3's third reward, and tier 1's
    // second as the bonus; the claimed week is recorded as last week.
    std::vector<json> claims;
    for (const std::string& body : server.logic().requestBodies())
        for (const json& command : json::parse(body, nullptr, false).value("commands", json::array()))
            if (command.value("command", "") == "ClaimClanRewards")
                claims.push_back(command);
    ASSERT_EQ(claims.size(), 1u) << run.log;
    EXPECT_EQ(claims[0]["rewardIndexes"], json::parse("[0, 0, 2]"));
    EXPECT_EQ(claims[0]["bonusColumn"], 0);
    EXPECT_EQ(claims[0]["bonusIndex"], 1);
    json claimed;
    server.logic().withStore(
        [&](zpgameserver::PlayerStore& store) { claimed = store.query("SELECT period FROM clanrewards_claims"); });
    ASSERT_EQ(claimed.size(), 1u) << run.log;
    EXPECT_EQ(claimed[0]["period"], lastWeek());
    EXPECT_EQ(run.log.find("Failed to load rewards"), std::string::npos);
}
