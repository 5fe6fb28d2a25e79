/*
 * Builds a complete, repeatable player state for card tests. The store is created with the fixture
 * object; SetUp then fixes the clock, installs the fake services, loads the configuration and
 * fills the store from the demo content. Tests adjust that state with the static put helpers,
 * which write rows to the shared store, and announce a table change with emitUpdate. A derived
 * fixture can replace the economy section before it is loaded.
 */
#pragma once

// The real object store of the app's configuration holding the game server's demo card
// catalogue (the content the loopback server serves), the starting collection of a new
// player, a loaded remote configuration and the virtual clock: what the collectable card
// manager reads.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "FakeServices.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPNotificationManager.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace card_catalogue_kit {

// 2026-12-15 00:00:00 UTC, in seconds.
constexpr double kNowSeconds = 1765756800.0;
// The same instant in milliseconds. A double holds whole numbers of this size exactly, so adding
// or subtracting whole days loses nothing.
constexpr double kNowMs = kNowSeconds * 1000.0;
constexpr double kDayMs = 86400000.0;

// The content is read from the source tree, so tests and server share one copy. Malformed JSON
// throws and fails the test that asked for it.
inline nlohmann::json contentFile(const std::string& name)
{
    return nlohmann::json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/" + name));
}

class CardCatalogueTest : public ::testing::Test {
protected:
    // The order matters: the clock is fixed first so that later steps see the test's time, and the
    // configuration is in place before the rows are written.
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(kNowSeconds));
        services = zptest::FakeServices::install();
        nlohmann::json configuration = nlohmann::json::parse(zptest::gameConfigurationDocument());
        // The section is replaced before the document is turned into text. Since this runs in
        // SetUp and not in a constructor, the virtual call reaches a derived class's economy().
        configuration["EconomyConfig"] = economy();
        ASSERT_TRUE(zptest::loadGameConfiguration(configuration.dump()));
        for (const char* file : {"cards.json", "home.json", "collection.json"}) {
            // The document needs a name here: items() refers to the JSON it walks, and a temporary
            // would be gone before the loop body ran.
            const nlohmann::json content = contentFile(file);
            for (const auto& [table, rows] : content["tables"].items())
                for (const nlohmann::json& row : rows)
                    ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        }
        const nlohmann::json cards = contentFile("cards.json")["collectableCards"];
        // Store columns are text, so the numeric count is converted. A card without a "locked"
        // entry counts as unlocked, "0".
        for (const nlohmann::json& owned : cards["startingCards"])
            putOwned(owned["card"], std::to_string(owned["count"].get<int>()), owned.value("locked", "0"));
        for (const nlohmann::json& done : cards["startingRewardsComplete"])
            put("KaloUserRewardComplete", {{"key", done["reward"]},
                                           {"reward", done["reward"]},
                                           {"dateModified", std::to_string(done["dateModified"].get<long long>())}});
        globalData = cards["globalCountAndPrice"];
    }
    // Removes the virtual clock so that the fixed time does not carry over into tests of other
    // fixtures.
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // The "/EconomyConfig" section a test starts with.
    virtual nlohmann::json economy() const { return {{"ShowMarket", true}, {"TradingFeePricePoints", {10, 50, 100}}}; }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    // A failed ASSERT leaves this helper and not the calling test, which goes on with the row
    // missing and the failure recorded.
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns))));
    }
    // The row's key is the card key, so a second call for the same card addresses the same row
    // instead of adding another.
    static void putOwned(const std::string& card, const std::string& count, const std::string& locked = "0")
    {
        put("KaloOwnedCollectableCards", {{"key", card}, {"card", card}, {"count", count}, {"locked", locked}});
    }
    // A card of its own set and group, with the columns given over plain defaults.
    static void putCard(const std::string& key, std::unordered_map<std::string, std::string> columns)
    {
        std::unordered_map<std::string, std::string> row = {{"key", key},
                                                            {"name", key},
                                                            {"isActive", "1"},
                                                            {"productTarget", "128"},
                                                            {"itemType", "KaloGun"},
                                                            {"itemKey", "AK-47"},
                                                            {"rarity", "0"},
                                                            {"setKey", "TestSet"},
                                                            {"variantKey", "TestVariant"},
                                                            {"groupKey", "TestGroup"},
                                                            {"isAward", "0"}};
        // Given columns win over the defaults, and columns without a default are added. For
        // example, {"rarity", "3"} changes just the rarity.
        for (auto& [column, value] : columns)
            row[column] = value;
        put("KaloCollectableCards", std::move(row));
    }
    // Sends the table's update notification directly, so a test can trigger its observers without
    // writing a row.
    static void emitUpdate(const std::string& table)
    {
        ZPNotificationManager::sharedManager()->emitNotification(
            ZPZephrinObjectManager::getNotificationNameForTypeUpdate(table), nullptr);
    }

    // This initializer runs when the fixture object is constructed, before SetUp, so the store
    // exists by the time SetUp writes to it.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
    // The server's "GetGlobalCardCountAndPrice" answer of the demo content.
    nlohmann::json globalData;
};

}  // namespace card_catalogue_kit
