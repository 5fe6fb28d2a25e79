// A missing gun card row asked of the loopback game server through the real queue: the
// server's row reaches the store and, through the update notification, the card.

#include "CommandQueueTestKit.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace card_row_request_test {

using namespace command_queue_kit;

class CardRowRequestTest : public QueueWithGameServer {};

TEST_F(CardRowRequestTest, TheServersRowRefreshesTheCardAndAnUnknownGunIsRefused)
{
    registerUser();
    ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument("6")));
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const char* gun : {"DemoPistol", "Prototype"})
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloGun", {{"key", gun}, {"isActive", "1"}, {"productTarget", "128"}})));
    KaloCardManager* manager = KaloCardManager::sharedManager();
    ASSERT_TRUE(manager->startup());
    const std::shared_ptr<KaloCard> card = manager->getCardForKey("DemoPistol");
    ASSERT_TRUE(card);
    ASSERT_EQ(card->dateModified, 0.0);

    std::string log = zptest::capturedStdout([&] {
        manager->createCardRow("DemoPistol");
        EXPECT_TRUE(waitUntilIdle());
    });
    EXPECT_NE(log.find("Success getting new card ownership"), std::string::npos) << log;
    EXPECT_FALSE(manager->cardRowRequestInFlight);
    const ZPRow row = store->getPackageForType("KaloOwnedCards", "DemoPistol");
    ASSERT_TRUE(row.exists);
    EXPECT_EQ(row["card"], "DemoPistol");
    EXPECT_GT(card->dateModified, 0.0) << "the update notification refreshed the card";
    EXPECT_EQ(card->loadoutSlots, 6) << "a new card has the free slots";

    // The server has no such gun: the failure is logged and the next request may go.
    log = zptest::capturedStdout([&] {
        manager->createCardRow("Prototype");
        EXPECT_TRUE(waitUntilIdle());
    });
    EXPECT_NE(log.find("Failure getting new card ownership: Error: No such gun"), std::string::npos) << log;
    EXPECT_FALSE(manager->cardRowRequestInFlight);
    EXPECT_FALSE(store->getPackageForType("KaloOwnedCards", "Prototype").exists);
}

}  // namespace card_row_request_test
