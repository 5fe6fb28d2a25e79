// The daily spinner's server command through the game's own queue against the loopback game
// server: the due rule on the server's clock, the drawn slice, the streak and the grant.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace spinner_commands_test {

using namespace command_queue_kit;

class SpinnerCommandsTest : public QueueWithGameServer {
protected:
    // Expected values come from the shipped content file on each call, so a change to the rewards,
    // multipliers or period there needs no change in these tests.
    static json spinnerConfig()
    {
        const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/content.json"));
        return content["tables"]["KaloConfig"][0]["configData"]["DailyRewardConfig"]["DailySpinnerConfig"];
    }
    zpgameserver::PlayerStore playerStore()
    {
        // The store file is looked for beside the server's descriptor: a descriptor at
        // "/run/a/server.json" gives the folder "/run/a" plus kFileName. Tests can thus read and
        // edit the rows the server works with.
        return zpgameserver::PlayerStore(server.descriptorPath().substr(0, server.descriptorPath().rfind('/')) + "/" +
                                         zpgameserver::PlayerStore::kFileName);
    }
    // Moves the last spin back, as time passing would.
    void moveLastSpinBack(double minutes)
    {
        zpgameserver::PlayerStore store = playerStore();
        // Minutes become milliseconds, so 2.0 takes 120000 off. The statement has no WHERE and
        // touches each row there is.
        store.execute("UPDATE spinner_state SET last_spin_ms = last_spin_ms - ?",
                      {static_cast<std::int64_t>(minutes * 60.0 * 1000.0)});
        // Exactly one spinner row must exist, so a spin has to come before this call. A failed
        // ASSERT leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(store.changes(), 1);
    }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }

    // One spin, checked against the configuration: the answer's slice and multiplier, the
    // reward granted, and the record sent back. Returns the answer.
    json spinAndCheck(int expectedCount, int expectedStreak)
    {
        const json config = spinnerConfig();
        // The balance has to be read before the command, because the reply changes the same user
        // record.
        const int coinsBefore = user()->goldCoins;
        const std::string answer = answerOf("SpinSpinner");
        EXPECT_EQ(answer.rfind("success", 0), 0u) << answer;
        const json reply = last;
        EXPECT_TRUE(reply.contains("RewardIndex") && reply.contains("Multiplier")) << reply.dump();
        // Reading a missing key of a const json is undefined, so the checks end here when the
        // answer has no slice.
        if (!reply.contains("RewardIndex"))
            return reply;
        const int index = reply["RewardIndex"].get<int>();
        const int multiplier = reply["Multiplier"].get<int>();
        EXPECT_GE(index, 0);
        EXPECT_LT(index, static_cast<int>(config["Rewards"].size()));
        // The streak is a zero-based index into StreakMultiplier: a first spin has streak 0 and
        // takes the first entry.
        EXPECT_EQ(multiplier, config["StreakMultiplier"][static_cast<std::size_t>(expectedStreak)].get<int>());
        EXPECT_EQ(user()->spinCount, expectedCount);
        EXPECT_EQ(user()->spinStreak, expectedStreak);
        // lastSpinDate is in milliseconds and the synched clock in seconds, hence the division.
        // The two may lie up to 300 seconds apart.
        EXPECT_NEAR(user()->lastSpinDate / 1000.0, ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(), 300.0);
        const json& slice = config["Rewards"][static_cast<std::size_t>(index)];
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The slice drawn decides which grant is checked. The multiplier applies to coins: a slice
        // of 50 with multiplier 2 must add 100. A pattern must appear among the owned items and
        // leave the coins as they were.
        if (slice.contains("GoldCoins")) {
            EXPECT_EQ(user()->goldCoins - coinsBefore, slice["GoldCoins"].get<int>() * multiplier);
        } else if (slice.contains("Patterns")) {
            EXPECT_TRUE(store->getPackageForType("KaloOwnedItems", "KaloPattern+" + slice["Patterns"][0].get<std::string>())
                            .exists);
            EXPECT_EQ(user()->goldCoins, coinsBefore);
        } else {
            for (const char* kind : {"CommonStickers", "UncommonStickers", "RareStickers"}) {
                if (slice.contains(kind)) {
                    EXPECT_TRUE(store->getPackageForType("KaloOwnedCollectableCards", slice[kind][0].get<std::string>())
                                    .exists);
                }
            }
        }
        return reply;
    }
};

// Walks one player through a first spin, two refusals, a spin that continues the streak and one
// that resets it. Each step builds on the row left by the step before.
TEST_F(SpinnerCommandsTest, ASpinIsDueOnlyByTheServersOwnRecordAndClock)
{
    registerUser();
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    EXPECT_EQ(user()->spinCount, 0);
    spinAndCheck(1, 0);
    // Whatever the client believes, the server counted the spin.
    user()->spinCount = 0;
    EXPECT_EQ(answerOf("SpinSpinner"), "failure Error: No spin available");
    const double minutes = spinnerConfig()["MinutesBetweenRewards"].get<double>();
    // This leaves the spin one minute short of due. The next move of 2 minutes adds up to the
    // period plus one minute, so the two calls test both sides of the limit.
    ASSERT_NO_FATAL_FAILURE(moveLastSpinBack(minutes - 1.0));
    EXPECT_EQ(answerOf("SpinSpinner"), "failure Error: No spin available");
    // Beyond the period: the next day of the streak.
    ASSERT_NO_FATAL_FAILURE(moveLastSpinBack(2.0));
    spinAndCheck(2, 1);
    // A gap of more than two periods starts the streak again.
    ASSERT_NO_FATAL_FAILURE(moveLastSpinBack(3.0 * minutes));
    // The count goes on to 3 while the streak returns to 0, as the two are kept separately.
    spinAndCheck(3, 0);
    // The stored row is read as well, since the checks so far saw the client's copy of the record.
    const json rows = playerStore().query("SELECT spin_count, spin_streak FROM spinner_state");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["spin_count"], 3);
    EXPECT_EQ(rows[0]["spin_streak"], 0);
}

TEST_F(SpinnerCommandsTest, AWeekOfDailySpinsWalksTheMultipliersAndWraps)
{
    registerUser();
    spinAndCheck(1, 0);
    const double minutes = spinnerConfig()["MinutesBetweenRewards"].get<double>();
    // Days 1 to 6 expect streaks 1 to 6, and day 7 expects 7 % 7 = 0 again. With the first spin
    // before the loop, the count ends at 8.
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        // One minute past the period makes the spin due and stays well under the two periods that
        // would break the streak.
        ASSERT_NO_FATAL_FAILURE(moveLastSpinBack(minutes + 1.0));
        spinAndCheck(day + 1, day % 7);
    }
}

}  // namespace spinner_commands_test
