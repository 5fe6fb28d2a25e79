#pragma once

// The real object store of the app's configuration, the fakes of the host services and a
// loaded remote configuration: what the gun cards read and write.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "FakeServices.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace collection_kit {

class CollectionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument(freeSlots())));
    }
    // The "/LoadoutConfig/FreeSlots" value a test starts with.
    virtual std::string freeSlots() const { return "6"; }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns))));
    }
    static ZPRow row(const std::string& table, const std::string& key) { return store()->getPackageForType(table, key); }
    // An owned-card row of the gun with the given columns over plain defaults.
    static void putOwnedCard(const std::string& gun, std::unordered_map<std::string, std::string> columns = {})
    {
        std::unordered_map<std::string, std::string> row = {
            {"key", gun},           {"card", gun},           {"dateModified", "1700000000.5"}, {"loadoutSlots", "6"},
            {"xLocation", "0"},     {"yLocation", "0"},      {"activeLoadout", "0"},           {"needsSynced", "0"},
            {"syncRetriesRemaining", "2"}};
        for (auto& [column, value] : columns)
            row[column] = value;
        put("KaloOwnedCards", std::move(row));
    }
    static void putGun(const std::string& key, const std::string& isActive = "1", const std::string& target = "128")
    {
        put("KaloGun", {{"key", key}, {"isActive", isActive}, {"productTarget", target}, {"dateModified", "1"}});
    }

    zptest::ObjectStoreFixture bundle =
        zptest::ObjectStoreFixture::withConfigText(zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
};

}  // namespace collection_kit
