// What opening a gun card and tapping "REQUEST" ask of the loopback game server through the
// game's real queue: the missing owned-card row of an owned gun (and no request for the
// others), and the gun request, whose either answer takes the quick spinner down again.

#include "../Product/CommandQueueTestKit.h"

#include <vector>

#include "Collection/GunCardScreen.h"
#include "Collection/KaloCardManager.h"
#include "GameConfiguration.h"
#include "ShownTexts.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPQuickSpinnerScreen.h"

namespace gun_card_request_test {

using namespace command_queue_kit;

class GunCardRequestTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        QueueWithGameServer::SetUp();
        registerUser();
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument("6")));
    }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static void putGun(const std::string& key)
    {
        put("KaloGun",
            {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"}});
    }
    static void putOwned(const std::string& gun)
    {
        put("KaloOwnedItems", {{"key", "KaloGun+" + gun},
                               {"itemType", "KaloGun"},
                               {"itemKey", gun},
                               {"isActive", "1"},
                               {"productTarget", "128"},
                               {"dateModified", "1"}});
    }
    // The commands of every request body so far, named name.
    std::vector<json> sent(const std::string& name) { return server.commandsSent(name); }
};

TEST_F(GunCardRequestTest, OnlyAnOwnedGunWithoutItsCardRowAsksTheServerForIt)
{
    // Catalogue guns of the server's demo content, as the sync has stored them.
    for (const char* gun : {"AK-47", "M1911", "MP5"})
        putGun(gun);
    putOwned("AK-47");
    putOwned("M1911");
    put("KaloOwnedCards", {{"key", "M1911"},
                           {"card", "M1911"},
                           {"dateModified", "1"},
                           {"loadoutSlots", "6"},
                           {"activeLoadout", "0"},
                           {"needsSynced", "0"},
                           {"syncRetriesRemaining", "2"}});
    put("KaloUnreleasedGun",
        {{"key", "XM7"}, {"name", "XM7"}, {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"}});
    putOwned("XM7");
    ASSERT_TRUE(KaloCardManager::sharedManager()->startup());

    // An owned gun with its card row, an unowned gun and an announced gun ask for nothing.
    for (const char* gun : {"M1911", "MP5", "XM7"}) {
        GunCardScreen::showScreenForGunKey(gun, false);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(sent("CreateGunStatusRow").empty()) << gun;
    }

    GunCardScreen* card = GunCardScreen::showScreenForGunKey("AK-47", false);
    EXPECT_EQ(card, GunCardScreen::screen());
    EXPECT_EQ(card->gunKey, "AK-47");
    ASSERT_TRUE(waitUntilIdle());
    const std::vector<json> asked = sent("CreateGunStatusRow");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["gun"], "AK-47");
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCards", "AK-47");
    ASSERT_TRUE(row.exists) << "the server's row reached the store";
    EXPECT_EQ(row["card"], "AK-47");

    // Opened again, the row is there: no second request.
    GunCardScreen::showScreenForGunKey("AK-47", false);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(sent("CreateGunStatusRow").size(), 1u);
}

TEST_F(GunCardRequestTest, TheRequestSendsTheGunAndTakesTheSpinnerDownOnEitherAnswer)
{
    putGun("AK-47");
    GunCardScreen* card = GunCardScreen::showScreenForGunKey("AK-47", false);
    for (const char* gun : {"AK-47", "NoSuchGun"}) {
        SCOPED_TRACE(gun);
        card->gunKey = gun;
        const int spinnersBefore = ZPQuickSpinnerScreen::screen()->requestCount;
        const std::string log = zptest::capturedStdout([&] {
            EXPECT_TRUE(card->handleNodeActivity("requestButtonTapped", nullptr, NodeActivityData()));
            EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, spinnersBefore + 1);
            ASSERT_TRUE(waitUntilIdle());
        });
        EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, spinnersBefore);
        EXPECT_NE(log.find("GunCardScreen: no link is installed for the season pass task \"Request\""),
                  std::string::npos)
            << log;
        const std::vector<json> requests = sent("RequestGun");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back()["gunKey"], gun);
    }
}

}  // namespace gun_card_request_test
