// "BuyEventItem" through the game's own queue against the loopback game server: the server's
// own price of an item of the running event taken from the event currency, the banner, title
// or cards it grants sent to the client's store, and every refusal leaving the balance as it was.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"
#include "EventStoreContent.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace event_store_commands_test {

using namespace command_queue_kit;

class EventStoreCommandsTest : public QueueWithGameServer {
protected:
    EventStoreCommandsTest() : QueueWithGameServer(zptest::eventStoreContentFolder("event-store-commands")) {}
    void SetUp() override
    {
        QueueWithGameServer::SetUp();
        registerUser();
        userData();
    }
    void userData() { ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u); }
    std::string buy(const std::string& item, const json& cost)
    {
        return answerOf("BuyEventItem", json{{"itemKey", item}, {"cost", cost}});
    }
    static int balance() { return ZPProductUserManager::sharedManager()->eventCurrency; }
    static ZPRow row(const std::string& table, const std::string& key)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key);
    }
};

TEST_F(EventStoreCommandsTest, APurchaseTakesTheServersPriceAndSendsWhatItGrants)
{
    ASSERT_EQ(balance(), 300) << "the new player's event currency in the user record";

    EXPECT_EQ(buy("SpringBanner", 120), "success null");
    EXPECT_EQ(balance(), 180);
    const ZPRow banner = row("KaloOwnedItems", "KaloProfileBanner+NeonBanner");
    ASSERT_TRUE(banner.exists);
    EXPECT_EQ(banner["itemType"], "KaloProfileBanner");
    EXPECT_EQ(banner["itemKey"], "NeonBanner");

    EXPECT_EQ(buy("SpringTitle", 80), "success null");
    EXPECT_EQ(balance(), 100);
    EXPECT_TRUE(row("KaloOwnedItems", "KaloProfileTitle+Ace").exists);

    const ZPRow before = row("KaloOwnedCollectableCards", "DemoMP5Rare");
    const int copies = before.exists ? std::stoi(before["count"]) : 0;
    EXPECT_EQ(buy("SpringCard", 60), "success null");
    EXPECT_EQ(balance(), 40);
    EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoMP5Rare")["count"], std::to_string(copies + 1));

    // The balance and the owned rows stay with the account: a new start-up finds them.
    userData();
    EXPECT_EQ(balance(), 40);
    EXPECT_EQ(buy("SpringBanner", 120), "failure Error: Already owned");
}

TEST_F(EventStoreCommandsTest, ACrateGivesItsCountOfCardsFromItsGroup)
{
    const auto ownedInGroup = [] {
        int owned = 0;
        for (const char* card : {"DemoAK47Common", "DemoM4Uncommon", "DemoMP5Rare", "DemoM1911Epic",
                                 "DemoThompsonLegendary", "DemoKar98kMythical", "DemoTigerStripeCard",
                                 "DemoWoodlandCard", "DemoRedDotCard", "DemoSuppressorCard", "DemoPistolCardCommon",
                                 "DemoPistolCardRare", "DemoLuckyCharmCard"}) {
            const ZPRow copy = row("KaloOwnedCollectableCards", card);
            owned += copy.exists ? std::stoi(copy["count"]) : 0;
        }
        return owned;
    };
    const int before = ownedInGroup();
    EXPECT_EQ(buy("SpringCrate", 200), "success null");
    EXPECT_EQ(balance(), 100);
    EXPECT_EQ(ownedInGroup(), before + 3) << "three cards of the demo group";
}

// Each refusal names its reason and takes nothing; the client's "cost" is never the price.
TEST_F(EventStoreCommandsTest, RefusedPurchasesTakeNothing)
{
    struct Case {
        const char* item;
        const char* cost;  // JSON text
        const char* answer;
    };
    for (const Case& c : {
             Case{"NoSuchItem", "10", "failure Error: No such item"},
             Case{"WinterBanner", "10", "failure Error: This item is not in the running event"},
             Case{"SpringBanner", "1", "failure Error: The price has changed"},
             Case{"SpringBanner", "500", "failure Error: The price has changed"},
             Case{"SpringBanner", "\"120\"", "failure Error: Invalid cost"},
             Case{"SpringBanner", "-120", "failure Error: Invalid cost"},
             Case{"SpringBroken", "0", "failure Error: Bad content"},
             Case{"SpringOldBanner", "5", "failure Error: Already owned"},
         }) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(buy(c.item, json::parse(c.cost)), c.answer);
        EXPECT_EQ(balance(), 300);
    }
    EXPECT_EQ(answerOf("BuyEventItem", json{{"cost", 120}}), "failure Error: Invalid itemKey");
    EXPECT_FALSE(row("KaloOwnedItems", "KaloProfileBanner+NeonBanner").exists);

    // Short by one: the crate costs 200 after a banner of 120 leaves 180.
    ASSERT_EQ(buy("SpringBanner", 120), "success null");
    EXPECT_EQ(buy("SpringCrate", 200), "failure Error: Not enough event currency");
    EXPECT_EQ(balance(), 180);
    userData();
    EXPECT_EQ(balance(), 180);
}

}  // namespace event_store_commands_test
