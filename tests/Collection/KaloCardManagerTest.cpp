// The card manager over the real store: which guns get cards, how row updates reach them, the
// free slots of the configuration, the one card-row request at a time, and the firing
// screen's card lookup.

#include <nlohmann/json.hpp>

#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "CollectionTestKit.h"
#include "FakeCommandQueue.h"
#include "Foundation/ZPNotificationManager.h"
#include "Guns/GunCardLookup.h"
#include "Items/ZPItem.h"

namespace kalo_card_manager_test {

using collection_kit::CollectionStoreTest;
using nlohmann::json;

// Counts the change notifications.
class ChangeCounter : public ZPNotificationConsumer {
public:
    // Counting starts at construction, so where a test creates the counter decides which
    // announcements it sees.
    ChangeCounter() { ZPNotificationManager::sharedManager()->subscribeToNotification(kChanged, this); }
    // The subscription was made with a plain this pointer, so it has to end before the object
    // does.
    ~ChangeCounter() { ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this); }
    void receiveNotification(std::string, void* payload) override
    {
        ++count;
        // The comparison adds 1 or 0, counting the notifications that carried a payload.
        withPayload += payload != nullptr;
    }
    static constexpr const char* kChanged = KaloCardManager::kCardsDidChangeNotification;
    int count = 0;
    int withPayload = 0;
};

// The catalogue holds two guns that should get cards, AK-47 and M4, and three that should not.
// Only AK-47 has an owned-card row, so M4 shows what a card looks like without one.
class KaloCardManagerTest : public CollectionStoreTest {
protected:
    void SetUp() override
    {
        CollectionStoreTest::SetUp();
        putGun("AK-47");
        putGun("M4");
        putGun("Default");
        putGun("Retired", "0");
        putGun("AndroidOnly", "1", "512");
        // The stored values differ from a fresh card's: active loadout 1 instead of 0, and 2
        // slots, which is below the 4 free ones.
        putOwnedCard("AK-47", {{"loadoutSlots", "2"}, {"activeLoadout", "1"}, {"xLocation", "30"}});
    }
    // The text goes into the configuration as JSON, so a bare 4 is a number there.
    std::string freeSlots() const override { return "4"; }

    static KaloCardManager* manager() { return KaloCardManager::sharedManager(); }
    // Stands in for the store's own announcement. The cast is needed because a notification
    // carries a void pointer; the tests check the outcome right after the call, so the payload
    // only has to live that long.
    static void emitOwnedCardsUpdate(const json* payload)
    {
        ZPNotificationManager::sharedManager()->emitNotification(
            ZPZephrinObjectManager::getNotificationNameForTypeUpdate("KaloOwnedCards"), const_cast<json*>(payload));
    }
};

TEST_F(KaloCardManagerTest, StartupMakesACardForEveryUsableGunButDefault)
{
    ChangeCounter changes;
    EXPECT_TRUE(manager()->startup());
    // One announcement covers the whole load, not one for each card.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.withPayload, 0);
    EXPECT_EQ(manager()->cards.size(), 2u);

    const std::shared_ptr<KaloCard> ak = manager()->getCardForKey("AK-47");
    ASSERT_TRUE(ak);
    EXPECT_EQ(manager()->getCardForKey("KaloGun+AK-47"), ak) << "a resource key finds the gun's card";
    EXPECT_EQ(ak->loadoutSlots, 4) << "raised to the free slots";
    EXPECT_EQ(ak->activeLoadout, 1);
    EXPECT_FLOAT_EQ(ak->location.x, 30.0f);

    const std::shared_ptr<KaloCard> m4 = manager()->getCardForKey("M4");
    ASSERT_TRUE(m4) << "a gun without an owned-card row has a card too";
    EXPECT_EQ(m4->loadoutSlots, KaloCard::kDefaultLoadoutSlots);
    EXPECT_EQ(m4->activeLoadout, 0);
    EXPECT_EQ(m4->dateModified, 0.0);

    // The resource prefix does not get round the exclusion of Default, and a plus with nothing
    // behind it does not find the gun named before it.
    for (const char* none : {"", "Default", "KaloGun+Default", "Retired", "AndroidOnly", "Unknown", "AK-47+"})
        EXPECT_FALSE(manager()->getCardForKey(none)) << none;

    // A reset drops the cards (a holder keeps its own) and stops following the updates.
    manager()->reset();
    EXPECT_TRUE(manager()->cards.empty());
    EXPECT_EQ(ak->key, "AK-47");
    // Names a usable gun on purpose: a manager still following updates would create its card again
    // and raise the count.
    const json payload = json::parse(R"({"ModifiedKeys": ["AK-47"]})");
    emitOwnedCardsUpdate(&payload);
    EXPECT_TRUE(manager()->cards.empty());
    EXPECT_EQ(changes.count, 1);
}

TEST_F(KaloCardManagerTest, OwnedCardUpdatesRefreshTheNamedCardsOrReloadThemAll)
{
    manager()->startup();
    const std::shared_ptr<KaloCard> ak = manager()->getCardForKey("AK-47");
    // Created after startup so that the announcement made there is not counted.
    ChangeCounter changes;

    // The named card is refreshed in place; a key outside the catalogue changes nothing but
    // still announces a change; a gun that became usable gets its card.
    putOwnedCard("AK-47", {{"activeLoadout", "3"}});
    putGun("Retired");
    // Mixes a known card, an unknown key, a newly usable gun and an entry that is no string. The 7
    // must be passed over without stopping the rest, and the four entries together cause one
    // announcement.
    const json named = json::parse(R"({"ModifiedKeys": ["AK-47", "NotAGun", "Retired", 7]})");
    emitOwnedCardsUpdate(&named);
    // The same object must remain, because screens holding the pointer would otherwise keep
    // showing old values.
    EXPECT_EQ(manager()->getCardForKey("AK-47"), ak);
    EXPECT_EQ(ak->activeLoadout, 3);
    EXPECT_FALSE(manager()->getCardForKey("NotAGun"));
    EXPECT_TRUE(manager()->getCardForKey("Retired"));
    EXPECT_EQ(changes.count, 1);

    // A refresh never removes a card, even of a gun that is no longer usable.
    putGun("M4", "0");
    const json m4 = json::parse(R"({"ModifiedKeys": ["M4"]})");
    emitOwnedCardsUpdate(&m4);
    EXPECT_TRUE(manager()->getCardForKey("M4"));
    EXPECT_EQ(changes.count, 2);

    // Without changed keys everything is loaded again, announced once.
    emitOwnedCardsUpdate(nullptr);
    // A payload without ModifiedKeys is treated like no payload, so these two updates cause two
    // full reloads and take the count from 2 to 4.
    const json other = json::parse(R"({"Other": 1})");
    emitOwnedCardsUpdate(&other);
    EXPECT_EQ(changes.count, 4);
    // The test still holds the old card, so its address cannot have been reused and comparing
    // pointers is reliable.
    EXPECT_NE(manager()->getCardForKey("AK-47"), ak) << "new cards";
    EXPECT_FALSE(manager()->getCardForKey("M4")) << "the reload drops the retired gun";
    // The new card reads 3 from the stored row, not from the card it replaces.
    EXPECT_EQ(manager()->getCardForKey("AK-47")->activeLoadout, 3);

    // A loadout update and a stranger's notification change nothing.
    const std::size_t cards = manager()->cards.size();
    ZPNotificationManager::sharedManager()->emitNotification(
        ZPZephrinObjectManager::getNotificationNameForTypeUpdate("KaloLoadouts"), nullptr);
    // Called directly, past the subscription, to show that the manager checks the name itself.
    manager()->receiveNotification("SomethingElse", nullptr);
    EXPECT_EQ(changes.count, 4);
    EXPECT_EQ(manager()->cards.size(), cards);
}

// Inherits the guns and rows and changes only the configuration. The quotes are part of the JSON,
// which makes the value a string instead of a number.
class KaloCardManagerWithoutSlotsTest : public KaloCardManagerTest {
protected:
    std::string freeSlots() const override { return "\"six\""; }
};

TEST_F(KaloCardManagerWithoutSlotsTest, AConfigurationWithoutWholeFreeSlotsUsesTheDefaultAndSaysSo)
{
    // Startup still succeeds; the bad setting is only reported on standard output, which is why
    // that is captured.
    const std::string log = zptest::capturedStdout([] { EXPECT_TRUE(manager()->startup()); });
    EXPECT_NE(log.find("KaloCardManager: the configuration has no whole number at /LoadoutConfig/FreeSlots "
                       "(\"six\"); using 6 free slots"),
              std::string::npos)
        << log;
    // The stored 2 slots are raised to the fallback of 6.
    EXPECT_EQ(manager()->getCardForKey("AK-47")->loadoutSlots, 6);
}

// The collectable card a request names, for the test's guns.
class FixedCollectables : public KaloCollectableCardsForGun {
public:
    // The answer is derived from the gun key, so the sent parameters show both that the hook was
    // asked and for which gun.
    std::string getCardsWithOwnedRowForGun(const std::string& gunKey) override { return gunKey + "-Gold"; }
};

TEST_F(KaloCardManagerTest, OneCardRowRequestAtATime)
{
    // Holds the commands unanswered until the test calls succeed or fail, which makes the time
    // between request and answer observable.
    zptest::FakeCommandQueue queue;
    manager()->startup();

    // The second call arrives while the first is unanswered and is dropped, not kept for later:
    // after the next accepted call the queue holds two commands, not three.
    std::string log = zptest::capturedStdout([] {
        manager()->createCardRow("M4");
        manager()->createCardRow("Retired");
    });
    ASSERT_EQ(queue.commandNames(), (std::vector<std::string>{"CreateGunStatusRow"}));
    // With no hook registered the request still goes out, with an empty card name.
    EXPECT_EQ(queue.commands[0]->parameters, json::parse(R"({"gun": "M4", "card": ""})"));
    EXPECT_NE(log.find("no collectable card manager is registered"), std::string::npos) << log;
    EXPECT_TRUE(manager()->cardRowRequestInFlight);
    manager()->reset();
    EXPECT_TRUE(manager()->cardRowRequestInFlight) << "a reset leaves the request under way";

    log = zptest::capturedStdout([&] { queue.succeed(0, json()); });
    EXPECT_NE(log.find("Success getting new card ownership"), std::string::npos) << log;
    EXPECT_FALSE(manager()->cardRowRequestInFlight);

    KaloCollectableCardsForGun::registerHook(std::make_shared<FixedCollectables>());
    // Retired has no card in the manager, yet its request is sent; a usable gun is not a condition
    // here.
    manager()->createCardRow("Retired");
    ASSERT_EQ(queue.commands.size(), 2u);
    EXPECT_EQ(queue.commands[1]->parameters, json::parse(R"({"gun": "Retired", "card": "Retired-Gold"})"));
    log = zptest::capturedStdout([&] { queue.fail(1, json(), "Error: No such gun"); });
    EXPECT_NE(log.find("Failure getting new card ownership: Error: No such gun"), std::string::npos) << log;
    // Failure has to clear the flag just as success does, or no further request could be made.
    EXPECT_FALSE(manager()->cardRowRequestInFlight);

    // A gun that has its row already: nothing is sent.
    manager()->createCardRow("AK-47");
    EXPECT_EQ(queue.commands.size(), 2u);
    EXPECT_FALSE(manager()->cardRowRequestInFlight);
    // The hook is registered statically and would otherwise stay in place for later tests in the
    // same process.
    KaloCollectableCardsForGun::registerHook(nullptr);
}

TEST_F(KaloCardManagerTest, TheFiringScreenFindsItsCardsThroughTheManager)
{
    manager()->startup();
    const std::shared_ptr<GunCardLookup> lookup = GunCardLookup::forOwnedCard("AK-47");
    ASSERT_TRUE(lookup);
    EXPECT_FALSE(GunCardLookup::forOwnedCard("Unknown"));
    // The key is built from the card's active loadout, which is 1 in the stored row.
    EXPECT_EQ(lookup->getActiveLoadoutKey("AK-47"), "Loadout1");

    const std::shared_ptr<ZPItem> factory = manager()->getCardForKey("AK-47")->getFactoryItem();
    // Nothing has been saved for this loadout yet, so the factory item is returned; items are
    // compared by value, not by pointer.
    EXPECT_TRUE(*lookup->getActiveLoadoutItem("AK-47") == *factory);
    const auto design = std::make_shared<ZPItem>(
        json::parse(R"({"T": "KaloGun", "K": "AK-47", "M": [{"MN": "", "MT": 2, "N": "FireSelector", "ST": 1}]})"),
        nullptr);
    lookup->saveItemToActiveLoadout("AK-47", design);
    // The row key joins the gun and the active loadout number, so saving needs no index from the
    // caller.
    EXPECT_TRUE(row("KaloLoadouts", "AK-47--1").exists);
    EXPECT_TRUE(*lookup->getActiveLoadoutItem("AK-47") == *design);
    EXPECT_FALSE(lookup->getActiveLoadoutItem("Unknown"));
}

}  // namespace kalo_card_manager_test
