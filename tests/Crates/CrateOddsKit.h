#pragma once

// The crate helper and the odds popup over the bundled layouts on the headless surface, with
// the real screen manager and object store. Catalogue rows (sets, variants, crates, bad-luck
// counters) are written into the store as the server's sync would.

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <unordered_map>

#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace crate_odds_kit {

using Columns = std::unordered_map<std::string, std::string>;

class CrateOddsScene : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(zptest::loadGameConfiguration(configuration()));
    }

    virtual std::string configuration() { return zptest::gameConfigurationDocument(); }

    static void put(const std::string& table, Columns columns)
    {
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static void putVariant(const std::string& key, const std::string& name, int rarity)
    {
        put("KaloCollectableSetVariant", {{"key", key}, {"name", name}, {"rarity", std::to_string(rarity)}});
    }
    static void putCounter(const std::string& key, int count)
    {
        put("KaloBadLuckTracking", {{"key", key}, {"count", std::to_string(count)}});
    }
};

}  // namespace crate_odds_kit
