#pragma once

// The contest tests' world: the app's own store configuration in a fresh home, a virtual
// clock at a chosen wall time (which the synced server time follows), and short helpers to
// put and read rows.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/HostClock.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace zptest::contests {

// 2026-12-10 12:00:00 UTC.
constexpr double kWallTime = 1796904000.0;

class ContestStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual(kWallTime);
        zhost::HostClock::setCurrent(clock);
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
        (void)bundle;
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "255");
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static ZPRow row(const std::string& table, const std::string& key) { return store()->getPackageForType(table, key); }
    static std::vector<std::string> keysOf(const std::vector<ZPRow>& rows)
    {
        std::vector<std::string> keys;
        for (const ZPRow& found : rows)
            keys.push_back(found.primaryKey());
        return keys;
    }

    std::shared_ptr<zhost::HostClock> clock;
};

}  // namespace zptest::contests
