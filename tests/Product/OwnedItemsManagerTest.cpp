// Item ownership over real catalogue and owned-items rows, the player's record and the loaded
// configuration: the rule per package type, the subscription flag and when it keeps the
// caller's value, base resource IDs, and damaged rows and settings.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ShellServicesTestKit.h"
#include "TestFiles.h"

using nlohmann::json;

namespace owned_items_test {

using zptest::shell::kProductTarget;
using zptest::shell::kServerNow;

// Puts rows into a real object store, sets the player's record and asks KaloOwnedItemsManager
// whether an item is owned, checking both the answer and what becomes of the caller's flag.
// putItem writes the catalogue row, putOwned the matching KaloOwnedItems row, and player() the
// subscription, perks and Discord ID on the shared user manager. The card look-ups read the
// fixture's two sets, so a test grants a card by inserting a key. SetUp leaves the configuration
// to the tests, which must load one before the first question, because one of them needs a
// different one per case.
class OwnedItemsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        // player() places the end of the perks relative to kServerNow, so server time has to start
        // there for "an hour left" to hold.
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kServerNow);
        // The gun look-up comes first and the pattern look-up second. Both capture the fixture and
        // read its sets when called, so cards inserted after SetUp still count.
        KaloOwnedItemsManager::installCollectableCardKeys(
            {[this](const std::string& key) { return gunCards.count(key) > 0; },
             [this](const std::string& key) { return patternCards.count(key) > 0; }});
    }

    // A usable catalogue row with the given columns laid over it.
    static void putItem(const std::string& type, const std::string& key, const std::string& columns = "{}")
    {
        // These three columns alone make a row usable; a test spoils one of them to get a refused
        // row, or adds a column such as category.
        ZPRow row(type, {{"key", key}, {"isActive", "1"}, {"productTarget", kProductTarget}});
        // Kept in a named variable because items() refers to the object it is called on, which has
        // to outlive the loop.
        const json overrides = json::parse(columns);
        // Column values must be JSON strings: {"isActive": "0"} works, while a bare 0 makes
        // get<std::string>() throw.
        for (const auto& [column, value] : overrides.items())
            row[column] = value.get<std::string>();
        // A failed ASSERT leaves this helper but not the test that called it; the test is marked
        // failed and runs on.
        ASSERT_TRUE(store()->setRowValue(row));
    }
    static void putOwned(const std::string& type, const std::string& key)
    {
        // The row key joins type and key with a plus, as in KaloGun+BoughtGun. That keeps the
        // Default pattern and the Default gun apart.
        ASSERT_TRUE(store()->setRowValue(
            ZPRow("KaloOwnedItems", {{"key", type + "+" + key}, {"itemType", type}, {"itemKey", key}})));
    }
    // Sets the three fields together, so nothing from the previous case carries over.
    static void player(bool subscribed, bool goldPassPerks, const std::string& discordID)
    {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->isSubscribed = subscribed;
        // The field is in milliseconds and kServerNow in seconds, hence the factor 1000. Perks end
        // one hour ahead, or at 0, which is long past.
        user->seasonPassPerksUntil = goldPassPerks ? (kServerNow + 3600) * 1000.0 : 0.0;
        user->discordID = discordID;
    }
    static ZPZephrinObjectManager* store() { return zptest::ObjectStoreFixture::store(); }

    // Initialised with the fixture, so the store exists before SetUp runs and before the first row
    // is written.
    zptest::ObjectStoreFixture bundle = zptest::shell::appStoreBundle();
    zptest::FakeServices services;
    std::set<std::string> gunCards;
    std::set<std::string> patternCards;
};

// All rows are written once up front; the cases then differ in the player and the item asked for.
// None of the questions may change the store, or later cases would see it.
TEST_F(OwnedItemsManagerTest, TheRuleByPackageTypeAndWhenItWritesTheFlag)
{
    // The cases lean on this default configuration: it lists DiscordPattern as a social-free key
    // and has no GoldPassUnlocksCards.
    zptest::shell::loadConfiguration();
    putItem("KaloPattern", "Plain");
    putItem("KaloPattern", "Default");
    // With an owned row in place and a subscribed player, only the key itself can explain the
    // refusal of Default.
    putOwned("KaloPattern", "Default");
    putItem("KaloPattern", "Switched", R"({"isActive": "0"})");
    // Owned yet switched off, which shows that isActive outranks the owned row.
    putOwned("KaloPattern", "Switched");
    putItem("KaloPattern", "OtherProduct", R"({"productTarget": "64"})");
    putItem("KaloPattern", "FreeSub", R"({"IsFreeSubscribe": "1"})");
    putItem("KaloPattern", "FreeSubTrue", R"({"IsFreeSubscribe": "true"})");
    putItem("KaloPattern", "Carded");
    patternCards.insert("Carded");
    putItem("KaloPattern", "DiscordPattern");  // a configured social-free key
    putItem("KaloAttachment", "Bought");
    putOwned("KaloAttachment", "Bought");
    putItem("KaloAttachment", "Social", R"({"category": "Discord"})");
    putItem("KaloAttachment", "CardedAttachment");
    patternCards.insert("CardedAttachment");  // pattern cards count for patterns only
    putItem("KaloProfileBanner", "Banner");
    putItem("KaloProfileBanner", "BoughtBanner");
    putOwned("KaloProfileBanner", "BoughtBanner");
    putItem("KaloProfileTitle", "Title");
    // Rifle gets neither a card nor an owned row, so its answer depends on the player alone:
    // perks, subscription or nothing.
    putItem("KaloGun", "Rifle");
    putItem("KaloGun", "Default");
    putOwned("KaloGun", "Default");
    putItem("KaloGun", "Switched", R"({"isActive": "0"})");
    putItem("KaloGun", "CardGun");
    gunCards.insert("CardGun");
    putItem("KaloGun", "BoughtGun");
    putOwned("KaloGun", "BoughtGun");
    // Owned without a catalogue row. For a gun this leaves the flag as it was, whereas the missing
    // pattern below has it set to false.
    putOwned("KaloGun", "Unlisted");

    struct Case {
        const char* name;
        const char* type;
        const char* key;
        bool subscribed;
        bool goldPassPerks;
        const char* discordID;
        // Where a write is expected, this is the opposite of flagAfter, so the write shows; equal
        // values stand for a flag that is kept.
        bool flagBefore;
        bool owned;
        bool flagAfter;
    };
    // An owned item ends with the flag true only where the subscription is what grants it. Bought
    // is asked for by a subscriber and goes from true to false, so the owned row is considered
    // before the subscription. Carded stays false for a subscriber, although the subscription
    // would have written true, so the card comes first too. Rifle with both perks and subscription
    // ends false: the gold pass also goes ahead.
    const Case cases[] = {
        {"a pattern the player lacks keeps the flag", "KaloPattern", "Plain", false, false, "", true, false, true},
        {"the key Default, owned row or not", "KaloPattern", "Default", true, false, "", true, false, false},
        {"a switched-off row", "KaloPattern", "Switched", true, false, "", true, false, false},
        {"a row for another product", "KaloPattern", "OtherProduct", true, false, "", true, false, false},
        {"no row at all", "KaloPattern", "Missing", true, false, "", true, false, false},
        {"IsFreeSubscribe 1 without a subscription", "KaloPattern", "FreeSub", false, false, "", true, true, false},
        {"IsFreeSubscribe only as the exact text 1", "KaloPattern", "FreeSubTrue", false, false, "", true, false, true},
        {"a pattern card owns it and keeps the flag", "KaloPattern", "Carded", true, false, "", false, true, false},
        {"a configured social-free key, linked Discord", "KaloPattern", "DiscordPattern", false, false, "12345", true,
         true, false},
        {"an owned-items row, also while subscribed", "KaloAttachment", "Bought", true, false, "", true, true, false},
        {"Discord category with a 5-character ID", "KaloAttachment", "Social", false, false, "12345", true, true,
         false},
        {"Discord category with a 4-character ID", "KaloAttachment", "Social", false, false, "1234", true, false, true},
        {"a pattern card does not own an attachment", "KaloAttachment", "CardedAttachment", false, false, "", false,
         false, false},
        {"the subscription covers patterns", "KaloPattern", "Plain", true, false, "", false, true, true},
        {"the subscription covers attachments", "KaloAttachment", "Social", true, false, "1234", false, true, true},
        {"but not banners", "KaloProfileBanner", "Banner", true, false, "", true, false, true},
        {"nor titles", "KaloProfileTitle", "Title", true, false, "", true, false, true},
        {"an owned banner", "KaloProfileBanner", "BoughtBanner", false, false, "", true, true, false},
        {"a gun without a catalogue row keeps the flag", "KaloGun", "Unlisted", true, true, "", true, false, true},
        {"the gun key Default", "KaloGun", "Default", true, true, "", true, false, false},
        {"a switched-off gun", "KaloGun", "Switched", true, true, "", true, false, false},
        {"a gun card owns it and keeps the flag", "KaloGun", "CardGun", true, false, "", false, true, false},
        {"an owned gun", "KaloGun", "BoughtGun", true, false, "", true, true, false},
        {"gold pass perks, GoldPassUnlocksCards absent", "KaloGun", "Rifle", true, true, "", true, true, false},
        {"a subscribed gun", "KaloGun", "Rifle", true, false, "", false, true, true},
        {"a gun nobody pays for", "KaloGun", "Rifle", false, false, "12345", true, false, true},
        {"a type the rule does not know", "KaloSticker", "Plain", true, true, "12345", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player(c.subscribed, c.goldPassPerks, c.discordID);
        // A fresh copy per case, since the call may overwrite it.
        bool flag = c.flagBefore;
        EXPECT_EQ(KaloOwnedItemsManager::sharedManager()->isItemOwned(c.type, c.key, &flag), c.owned);
        EXPECT_EQ(flag, c.flagAfter);
        // The flag is optional; leaving it out must not alter the answer.
        EXPECT_EQ(KaloOwnedItemsManager::sharedManager()->isItemOwned(c.type, c.key, nullptr), c.owned)
            << "a null flag changes nothing";
    }
}

// Perks are active in all four cases, so the setting decides. Set to false, the gun falls back to
// the subscription, which also turns the flag true.
TEST_F(OwnedItemsManagerTest, TheGoldPassUnlocksGunsOnlyWhileTheConfigurationSaysSo)
{
    putItem("KaloGun", "Rifle");
    struct Case {
        const char* name;
        const char* economy;
        bool subscribed;
        bool owned;
        bool flagAfter;
        bool reported;
    };
    // A missing setting unlocks guns, as the table of the previous test shows, but a text in its
    // place does not: damage is logged and read as no.
    const Case cases[] = {
        {"true", R"({"GoldPassUnlocksCards": true})", false, true, false, false},
        {"false, not subscribed", R"({"GoldPassUnlocksCards": false})", false, false, true, false},
        {"false, subscribed", R"({"GoldPassUnlocksCards": false})", true, true, true, false},
        {"a text is damage and unlocks nothing", R"({"GoldPassUnlocksCards": "yes"})", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::shell::loadConfiguration(c.economy);
        player(c.subscribed, true, "");
        bool flag = true;
        bool owned = false;
        const std::string log = zptest::capturedStdout(
            [&] { owned = KaloOwnedItemsManager::sharedManager()->isItemOwned("KaloGun", "Rifle", &flag); });
        EXPECT_EQ(owned, c.owned);
        EXPECT_EQ(flag, c.flagAfter);
        // Compared in both directions, so a message printed for a valid boolean fails as well.
        EXPECT_EQ(log.find("GoldPassUnlocksCards is not a boolean") != std::string::npos, c.reported) << log;
    }
}

TEST_F(OwnedItemsManagerTest, BaseResourceIDsSplitAtTheirOnePlus)
{
    zptest::shell::loadConfiguration();
    putItem("KaloAttachment", "Scope");
    putOwned("KaloAttachment", "Scope");
    // This player has every privilege, so a refusal can come only from the form of the ID.
    player(true, true, "12345");
    struct Case {
        const char* id;
        bool owned;
        bool flagAfter;
    };
    // No plus, two pluses and an empty ID are all refused with the flag set to false; the ID with
    // two is not cut down to Scope, which is owned.
    for (const Case& c : {Case{"KaloAttachment+Scope", true, false}, Case{"KaloAttachmentScope", false, false},
                          Case{"KaloAttachment+Scope+Red", false, false}, Case{"", false, false}}) {
        SCOPED_TRACE(c.id);
        bool flag = true;
        const std::string log = zptest::capturedStdout([&] {
            EXPECT_EQ(KaloOwnedItemsManager::sharedManager()->isItemOwnedForBaseResourceID(c.id, &flag), c.owned);
        });
        EXPECT_EQ(flag, c.flagAfter);
        EXPECT_EQ(log.find("not a type and a key") != std::string::npos, !c.owned) << log;
    }
}

// The player has subscription and perks, and both damaged items have owned rows, so damage
// outranks every other ground for owning them.
TEST_F(OwnedItemsManagerTest, DamagedRowsAreNotOwnedAndSaySo)
{
    zptest::shell::loadConfiguration();
    player(true, true, "12345");
    putItem("KaloPattern", "NoTarget", R"({"productTarget": "NULL"})");
    putOwned("KaloPattern", "NoTarget");
    putItem("KaloGun", "Wordy", R"({"isActive": "yes", "productTarget": "lots"})");
    putOwned("KaloGun", "Wordy");
    // The contrast to the damaged rows: 0 is a proper value, so the refusal is silent.
    putItem("KaloGun", "Off", R"({"isActive": "0"})");
    struct Case {
        const char* type;
        const char* key;
        bool reported;
    };
    for (const Case& c :
         {Case{"KaloPattern", "NoTarget", true}, Case{"KaloGun", "Wordy", true}, Case{"KaloGun", "Off", false}}) {
        SCOPED_TRACE(c.key);
        // Flag and answer both start true, so the two false values below must come from the call.
        bool flag = true;
        bool owned = true;
        const std::string log = zptest::capturedStdout(
            [&] { owned = KaloOwnedItemsManager::sharedManager()->isItemOwned(c.type, c.key, &flag); });
        EXPECT_FALSE(owned);
        EXPECT_FALSE(flag);
        EXPECT_EQ(log.find("has a damaged isActive or productTarget") != std::string::npos, c.reported) << log;
    }
}

// Stands outside the fixture because SetUp there installs the card look-ups, and this test needs
// them absent.
TEST(OwnedItemsCardSeamTest, WithoutTheCardManagerNoCardCountsAndOneLineSaysSo)
{
    zptest::ObjectStoreFixture bundle = zptest::shell::appStoreBundle();
    zptest::FakeServices services = zptest::FakeServices::install();
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kServerNow);
    zptest::shell::loadConfiguration();
    ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
        ZPRow("KaloGun", {{"key", "Rifle"}, {"isActive", "1"}, {"productTarget", kProductTarget}})));
    ZPProductUserManager::sharedManager()->isSubscribed = false;
    const std::string log = zptest::capturedStdout([] {
        // Asked twice, so that a second log line would have its chance to appear.
        EXPECT_FALSE(KaloOwnedItemsManager::sharedManager()->isItemOwned("KaloGun", "Rifle"));
        EXPECT_FALSE(KaloOwnedItemsManager::sharedManager()->isItemOwned("KaloGun", "Rifle"));
    });
    const std::string line = "no look-up is installed for the collectable card manager";
    // Has to be fatal: npos plus one wraps to 0, and the next search would start over from the
    // beginning.
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "once per process: " << log;
}

}  // namespace owned_items_test
