// The welcome reward through the game's own queue against the loopback game server: a newly
// registered player's start-up batch brings the owned card rows and then one "GotReward" to
// the reward manager.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPLifecycleStageServices.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace welcome_reward_test {

using namespace command_queue_kit;

class WelcomeRewardTest : public QueueWithGameServer {
protected:
    void TearDown() override
    {
        KaloRewardManager::links().showRewardsReceived = nullptr;
        KaloCollectableCardManager::sharedManager()->reset();
        QueueWithGameServer::TearDown();
    }

    static KaloRewardManager* manager() { return KaloRewardManager::sharedManager(); }

    // The start-up batch as the lifecycle sends it (its own commands: the record and the table
    // times).
    void startUpBatch()
    {
        bool gotUserData = false;
        std::string failure;
        ZPLifecycleStageServices::registeredHook()->sendStartupBatch(
            {}, [&] { gotUserData = true; }, [&](const std::string& error) { failure = error; });
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(gotUserData) << failure;
    }

    static std::string ownedCount(const std::string& card)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards", card)["count"];
    }
};

}  // namespace welcome_reward_test

using namespace welcome_reward_test;

TEST_F(WelcomeRewardTest, ANewPlayersStartUpBatchBringsTheWelcomeRewardOnceWhileStartUpRuns)
{
    manager()->reset();
    registerUser();
    startUpBatch();
    ASSERT_EQ(manager()->pendingRawRewards.size(), 1u) << "start-up is not over: the reward waits raw";
    const KaloReward reward(manager()->pendingRawRewards[0]);
    EXPECT_EQ(reward.goldCoins, 25);
    EXPECT_EQ(reward.totalGoldCoins, 25);
    EXPECT_EQ(reward.totalRubies, 10);
    EXPECT_EQ(reward.crate, "DailyCrate");
    EXPECT_TRUE(reward.crateRow.exists) << "the crate row arrived with the content's tables";
    EXPECT_EQ(reward.collectableCards,
              (std::vector<std::string>{"OldGlock17Uncommon", "DemoWoodlandCard", "OldGlock17Uncommon"}));
    EXPECT_EQ(reward.stickers, std::vector<std::string>{"Skull"});
    EXPECT_EQ(ownedCount("OldGlock17Uncommon"), "2") << "the repeated card";
    EXPECT_EQ(ownedCount("DemoWoodlandCard"), "1");
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    EXPECT_EQ(user->rubies, 510) << "the starting 500 and the reward's 10";
    EXPECT_EQ(user->goldCoins, 25);

    // Once per account: a later start-up brings none.
    startUpBatch();
    EXPECT_EQ(manager()->pendingRawRewards.size(), 1u);
    EXPECT_EQ(ownedCount("OldGlock17Uncommon"), "2");
}

// The owned rows come first in the same reply, so the store holds the new counts when the
// reward reaches a running manager (the reveal asks whether each card is new).
TEST_F(WelcomeRewardTest, TheOwnedCardRowsAreStoredBeforeTheRewardArrives)
{
    std::vector<std::string> countsWhenShown;
    KaloRewardManager::links().showRewardsReceived = [&](std::shared_ptr<KaloReward> reward) {
        for (const std::string& card : reward->collectableCards)
            countsWhenShown.push_back(ownedCount(card));
    };
    manager()->reset();
    manager()->completeWithoutErrors();
    registerUser();
    startUpBatch();
    EXPECT_EQ(countsWhenShown, (std::vector<std::string>{"2", "1", "2"}));
}

// The reply's card rows are stored before the systems start, yet the reveal at the end of
// start-up still finds the progress the welcome cards made.
TEST_F(WelcomeRewardTest, TheWelcomeRewardsRevealFindsTheProgressOfItsNewCards)
{
    std::map<std::string, CollectionProgressUpgrade> upgrades;
    int reveals = 0;
    KaloRewardManager::links().showRewardsReceived = [&](std::shared_ptr<KaloReward>) {
        ++reveals;
        upgrades = KaloCollectableCardManager::sharedManager()->getCollectionProgressUpgrades();
    };
    manager()->pendingRawRewards.clear();
    manager()->rewardQueue.clear();
    manager()->reset();
    registerUser();
    startUpBatch();
    // The lifecycle's order: the card manager, then the reward manager, then the end.
    ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    ASSERT_TRUE(manager()->startup());
    manager()->completeWithoutErrors();
    ASSERT_EQ(reveals, 1);
    int gained = 0;
    for (const auto& [key, upgrade] : upgrades)
        gained += upgrade.newCount - upgrade.previousCount;
    EXPECT_EQ(gained, 2) << "OldGlock17Uncommon and DemoWoodlandCard, neither owned before";
}
