// The collectable card commands through the game's own queue against the loopback game
// server: the global counts and prices with the new player's starting collection, and card
// locking, which only a card the player owns takes.
#include "../Product/CommandQueueTestKit.h"

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

namespace card_commands_test {

using namespace command_queue_kit;

class CardCommandsTest : public QueueWithGameServer {
protected:
    static ZPRow owned(const std::string& card)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards", card);
    }
};

TEST_F(CardCommandsTest, GlobalCountsComeWithTheStartingCollectionOnce)
{
    registerUser();
    const json cards =
        json::parse(zptest::readFile(zptest::gameServerContentDir() + "/cards.json"))["collectableCards"];
    ASSERT_EQ(answerOf("GetGlobalCardCountAndPrice", json::object()).rfind("success", 0), 0u);
    EXPECT_EQ(last, cards["globalCountAndPrice"]);
    EXPECT_EQ(last["DemoAK47Common"], json::parse("[120, 40, 35]"));
    EXPECT_FALSE(last.contains("DemoM4Uncommon"));

    struct Row {
        const char* card;
        const char* count;
        const char* locked;
    };
    for (const Row& r :
         std::vector<Row>{{"DemoAK47Common", "3", "0"}, {"DemoTigerStripeCard", "1", "1"}, {"DemoMP5Rare", "0", "0"}}) {
        const ZPRow row = owned(r.card);
        ASSERT_TRUE(row.exists) << r.card;
        EXPECT_EQ(row["count"], r.count) << r.card;
        EXPECT_EQ(row["locked"], r.locked) << r.card;
        EXPECT_EQ(row["setKey"], "DemoSet") << r.card;
    }
    const ZPRow claimed = ZPZephrinObjectManager::sharedManager()->getPackageForType(
        "KaloUserRewardComplete", "SetReward-FrontierSet-Frontier Days-Tier1");
    ASSERT_TRUE(claimed.exists);
    EXPECT_EQ(claimed["dateModified"], "1765497600000");
    EXPECT_EQ(ZPZephrinObjectManager::sharedManager()->itemCountForType("KaloOwnedCollectableCards"),
              static_cast<int>(cards["startingCards"].size()));

    // A later start-up: the same answer and no second collection over the player's changes.
    ASSERT_EQ(answerOf("SetCollectableCardFlags", {{"locked", false}, {"card", "DemoTigerStripeCard"}}),
              "success null");
    ASSERT_EQ(answerOf("GetGlobalCardCountAndPrice", json::object()).rfind("success", 0), 0u);
    EXPECT_EQ(last, cards["globalCountAndPrice"]);
    EXPECT_EQ(owned("DemoTigerStripeCard")["locked"], "0");
}

TEST_F(CardCommandsTest, LockingTakesOnlyOwnedCardsAndBooleans)
{
    registerUser();
    ASSERT_EQ(answerOf("GetGlobalCardCountAndPrice", json::object()).rfind("success", 0), 0u);
    EXPECT_EQ(answerOf("SetCollectableCardFlags", {{"locked", true}, {"card", "DemoAK47Common"}}), "success null");
    EXPECT_EQ(owned("DemoAK47Common")["locked"], "1");
    EXPECT_EQ(owned("DemoAK47Common")["count"], "3");
    EXPECT_EQ(answerOf("SetCollectableCardFlags", {{"locked", false}, {"card", "DemoAK47Common"}}), "success null");
    EXPECT_EQ(owned("DemoAK47Common")["locked"], "0");

    struct Refused {
        json request;
        const char* error;
    };
    const std::vector<Refused> refused = {
        {{{"locked", true}, {"card", "DemoKar98kMythical"}}, "Error: Card not owned"},
        {{{"locked", true}, {"card", "DemoMP5Rare"}}, "Error: Card not owned"},
        {{{"locked", true}, {"card", "DemoAK47Common' OR '1'='1"}}, "Error: Card not owned"},
        {{{"locked", "1"}, {"card", "DemoAK47Common"}}, "Error: Malformed request"},
        {{{"locked", 1}, {"card", "DemoAK47Common"}}, "Error: Malformed request"},
        {{{"card", "DemoAK47Common"}}, "Error: Malformed request"},
        {{{"locked", true}}, "Error: Malformed request"},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(answerOf("SetCollectableCardFlags", r.request), std::string("failure ") + r.error)
            << r.request.dump();
    EXPECT_EQ(owned("DemoAK47Common")["locked"], "0");
    EXPECT_FALSE(owned("DemoKar98kMythical").exists);
}

}  // namespace card_commands_test
