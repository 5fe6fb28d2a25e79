// The set reward claim through the game's own queue against the loopback game server: the
// checks in the order a claim meets them, and what a claim records, locks and grants. The new
// player owns the content's Base 2021 Gold cards of Series 1, one of its two Series 2 cards and
// the Silver card of Series 2, whose reward ended on 2025-01-01.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductCommandQueue.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace set_reward_commands_test {

using namespace command_queue_kit;

class SetRewardCommandsTest : public QueueWithGameServer {
protected:
    static ZPRow stored(const std::string& table, const std::string& key)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key);
    }
    static json claim(const std::string& set, const std::string& group, const std::string& variant)
    {
        return {{"set", set}, {"group", group}, {"variant", variant}};
    }
};

TEST_F(SetRewardCommandsTest, AClaimNeedsEveryCardNoEarlierClaimAndTimeLeft)
{
    registerUser();
    struct Refused {
        const char* name;
        json request;
        const char* error;
    };
    const std::vector<Refused> refused = {
        {"no variant", json::parse(R"({"set": "Base2021", "group": "Series 1"})"), "Error: Malformed request"},
        {"a number for the set", json::parse(R"({"set": 1, "group": "Series 1", "variant": "B21Gold"})"),
         "Error: Malformed request"},
        {"a variant of another set", claim("OutpostSet", "Series 1", "B21Gold"), "Error: No such reward"},
        {"a group without a reward", claim("Base2021", "Series 3", "B21Gold"), "Error: No such reward"},
        {"quotes in the keys", claim("Base2021' OR '1'='1", "Series 1", "B21Gold"), "Error: No such reward"},
        {"one card missing", claim("Base2021", "Series 2", "B21Gold"), "Error: Set not complete"},
        {"its period over", claim("Base2021", "Series 2", "B21Silver"), "Error: Claiming period expired"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(answerOf("ClaimSetReward", r.request), std::string("failure ") + r.error);
    }
    EXPECT_FALSE(stored("KaloUserRewardComplete", "SetReward-Base2021-Series 2-B21Silver").exists);

    ASSERT_EQ(answerOf("ClaimSetReward", claim("Base2021", "Series 1", "B21Gold")),
              R"(success {"reward":"SetReward-Base2021-Series 1-B21Gold"})");
    const ZPRow done = stored("KaloUserRewardComplete", "SetReward-Base2021-Series 1-B21Gold");
    ASSERT_TRUE(done.exists);
    EXPECT_EQ(done["reward"], "SetReward-Base2021-Series 1-B21Gold");
    EXPECT_NE(done["dateModified"], "0");
    for (const char* card : {"B21GoldS1A", "B21GoldS1B", "B21GoldS1C"}) {
        SCOPED_TRACE(card);
        // A reward without a deadline locks nothing: neither the player's own lock nor a time lock.
        EXPECT_EQ(stored("KaloOwnedCollectableCards", card)["locked"], "0");
        EXPECT_EQ(stored("KaloOwnedCollectableCards", card)["lockTime"], "NULL") << "no deadline";
    }
    EXPECT_EQ(stored("KaloOwnedCollectableCards", "B21GoldS1A")["count"], "2") << "the copies stay";
    EXPECT_EQ(stored("KaloOwnedCollectableCards", "B21RewardGold")["count"], "1") << "the reward card";
    EXPECT_EQ(stored("KaloOwnedCollectableCards", "B21GoldS2A")["locked"], "0") << "another group's card";

    EXPECT_EQ(answerOf("ClaimSetReward", claim("Base2021", "Series 1", "B21Gold")),
              "failure Error: Reward already claimed");
    EXPECT_EQ(stored("KaloOwnedCollectableCards", "B21RewardGold")["count"], "1") << "granted once";
}

// Stands in for the reward manager: what "GotReward" hands over, and whether the reward card's
// row was in the store by then.
class RecordingRewards : public KaloRewardHandlerHook {
public:
    void addRewardFromJson(const json& reward) override
    {
        rewards.push_back(reward);
        cardRowFirst = ZPZephrinObjectManager::sharedManager()
                           ->getPackageForType("KaloOwnedCollectableCards", "OutpostPrize")
                           .exists;
    }
    std::vector<json> rewards;
    bool cardRowFirst = false;
};

// The reply adds the rows before the reward, which names the card and the avatar.
TEST_F(SetRewardCommandsTest, TheRewardComesAfterTheRows)
{
    registerUser();
    const auto rewards = std::make_shared<RecordingRewards>();
    KaloRewardHandlerHook::registerHook(rewards);
    const std::string answer = answerOf("ClaimSetReward", claim("OutpostSet", "Outpost Watch", "OutpostBronze"));
    KaloRewardHandlerHook::registerHook(nullptr);
    ASSERT_EQ(answer.rfind("success", 0), 0u) << answer;
    ASSERT_EQ(rewards->rewards.size(), 1u);
    EXPECT_TRUE(rewards->cardRowFirst);
    EXPECT_EQ(rewards->rewards[0]["KaloCollectableCards"], json::parse(R"(["OutpostPrize"])"));
    EXPECT_EQ(rewards->rewards[0]["KaloCollectableAvatars"], json::parse(R"({"SilverWolf": 1})"));
}

}  // namespace set_reward_commands_test
