// The range's data over the real object store of the app's configuration: firing modes, the
// handling stats of each gun (raw, normalised over every cached gun, six levels), the range
// guns with the lobby's filter, the offered ranges in both modes and the proxy step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/HostClock.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Range/KaloRangeManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace range_manager_test {

using Columns = std::unordered_map<std::string, std::string>;

// 2026-12-15 00:00:00 UTC.
constexpr double kNowSeconds = 1765756800.0;

class KaloRangeManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(kNowSeconds));
        // The configuration manager says which product target the rows must carry.
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static KaloRangeManager* manager() { return KaloRangeManager::sharedManager(); }

    static void put(const std::string& table, const std::string& key, Columns columns)
    {
        Columns row = {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"}};
        for (auto& [column, value] : columns)
            row[column] = value;
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(row))));
    }
    // A gun of plain, finite numbers with the columns given over them.
    static void putGun(const std::string& key, Columns columns)
    {
        Columns row = {{"gunType", "Rifle"}, {"firingModes", R"(["1"])"}, {"rounds", "10"}, {"ROF", "600"},
                       {"weight", "3"},      {"length", "700"},            {"widthInMM", "100"}, {"heightInMM", "50"}};
        for (auto& [column, value] : columns)
            row[column] = value;
        put("KaloGun", key, std::move(row));
    }
    static ZPRow gunRow(Columns columns) { return ZPRow("KaloGun", std::move(columns)); }

    static std::vector<std::string> keysOf(const std::vector<ZPRow>& rows)
    {
        std::vector<std::string> keys;
        for (const ZPRow& row : rows)
            keys.push_back(row["key"]);
        return keys;
    }

    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
};

const char* const kBadMode = "Bad fire mode in gun row";

} // namespace range_manager_test

using namespace range_manager_test;

// Only the first code counts and only when it is one character; an empty list says nothing,
// text that is not a list of codes is reported.
TEST_F(KaloRangeManagerTest, TheFirstOneCharacterCodeNamesTheFiringMode)
{
    struct Case {
        const char* modes;
        bool hasColumn;
        int mode;
        bool reported;
    };
    const Case cases[] = {
        {R"(["P","F"])", true, PumpAction, false}, {R"(["FA"])", true, SemiAutomatic, false},
        {R"(["F"])", true, FullAuto, false},       {R"(["2"])", true, TwoRoundBurst, false},
        {R"(["3","1"])", true, ThreeRoundBurst, false}, {R"(["V"])", true, Volley, false},
        {R"(["1"])", true, SemiAutomatic, false},  {R"(["x"])", true, SemiAutomatic, false},
        {"[]", true, SemiAutomatic, false},        {"null", true, SemiAutomatic, false},
        {"{}", true, SemiAutomatic, false},        {"F", true, SemiAutomatic, true},
        {"", false, SemiAutomatic, true},          {R"("F")", true, SemiAutomatic, true},
        {"[5]", true, SemiAutomatic, true},        {R"({"a": "F"})", true, SemiAutomatic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes);
        Columns columns = {{"key", "G"}};
        if (c.hasColumn)
            columns["firingModes"] = c.modes;
        int mode = -1;
        const std::string printed =
            zptest::capturedStdout([&] { mode = manager()->getFiringModeForRow(gunRow(columns)); });
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(printed.find(kBadMode) != std::string::npos, c.reported) << printed;
    }
    // A list nested past the reader's depth limit is refused before it is parsed.
    const std::string deep = "[\"F\", " + std::string(300, '[') + std::string(300, ']') + "]";
    int deepMode = -1;
    const std::string deepPrinted = zptest::capturedStdout(
        [&] { deepMode = manager()->getFiringModeForRow(gunRow({{"key", "G"}, {"firingModes", deep}})); });
    EXPECT_EQ(deepMode, SemiAutomatic);
    EXPECT_NE(deepPrinted.find(kBadMode), std::string::npos) << deepPrinted;
    const std::vector<std::string> names = {"Semi Automatic", "Pump Action", "2 Round Burst", "3 Round Burst",
                                            "Full Auto", "Volley"};
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(manager()->getFiringModeName(mode), names[static_cast<std::size_t>(mode)]);
    EXPECT_EQ(manager()->getFiringModeName(6), "");
    EXPECT_EQ(manager()->getFiringModeName(-1), "");
}

// The raw stats before normalisation: the caps on weight, length and rounds, the fire term of
// each mode, the pump's fixed rate and a rate of 0 read as 300.
TEST_F(KaloRangeManagerTest, RawStatsFollowTheHandlingFormula)
{
    struct Case {
        const char* name;
        Columns columns;
        int rateOfFire;
        int rounds;
        double weight, length, ratio, fireTerm, roundsTerm;
    };
    const std::vector<Case> cases = {
        {"pump at 600 fires 60", {{"firingModes", R"(["P","F"])"}, {"ROF", "600"}}, 60, 10, 3, 0.7, 2, 0.12, 10.0 / 3},
        {"full auto at 0 fires 300", {{"firingModes", R"(["F"])"}, {"ROF", "0"}}, 300, 10, 3, 0.7, 2, 0.6, 10.0 / 3},
        {"full auto at 900 is capped at 400", {{"firingModes", R"(["F"])"}, {"ROF", "900"}}, 900, 10, 3, 0.7, 2, 0.8,
         10.0 / 3},
        {"volley ignores its rate", {{"firingModes", R"(["V"])"}, {"ROF", "900"}}, 900, 10, 3, 0.7, 2, 0.12, 10.0 / 3},
        {"burst of two at 250", {{"firingModes", R"(["2"])"}, {"ROF", "250"}}, 250, 10, 3, 0.7, 2, 0.5, 10.0 / 3},
        {"weight 6.5 counts as 4, length 1200 as 800", {{"weight", "6.5"}, {"length", "1200"}}, 600, 10, 4, 0.8, 2,
         0.12, 10.0 / 3},
        {"100 rounds or more count 33.33", {{"rounds", "150"}}, 600, 150, 3, 0.7, 2, 0.12, 100.0 / 3},
        {"30 rounds count 10", {{"rounds", "30"}}, 600, 30, 3, 0.7, 2, 0.12, 10.0},
        {"height 0 counts as square", {{"heightInMM", "0"}}, 600, 10, 3, 0.7, 1, 0.12, 10.0 / 3},
        {"no numbers at all", {{"weight", "heavy"}, {"length", ""}, {"widthInMM", "x"}, {"heightInMM", "y"}}, 600, 10,
         0, 0, 1, 0.12, 10.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns = {{"key", "G"},           {"name", "Gun G"},  {"firingModes", R"(["1"])"},
                           {"rounds", "10"},       {"ROF", "600"},     {"weight", "3"},
                           {"length", "700"},      {"widthInMM", "100"}, {"heightInMM", "50"}};
        for (const auto& [column, value] : c.columns)
            columns[column] = value;
        const KaloRangeGunStats stats = manager()->makeGunStats(gunRow(columns));
        EXPECT_EQ(stats.key, "G");
        EXPECT_EQ(stats.name, "Gun G");
        EXPECT_EQ(stats.rateOfFire, c.rateOfFire);
        EXPECT_EQ(stats.rounds, c.rounds);
        const double stability = c.length - c.weight / 6.5;
        const double horizontal = c.weight / 10 + c.length;
        const double vertical = horizontal * c.ratio;
        EXPECT_NEAR(stats.stability, stability, 1e-5);
        EXPECT_NEAR(stats.recoilHorControl, horizontal, 1e-5);
        EXPECT_NEAR(stats.recoilVertControl, vertical, 1e-5);
        EXPECT_NEAR(stats.reload, (1 - 2 * stability) - 1.5 * horizontal - 1.5 * vertical - c.fireTerm - c.roundsTerm,
                    1e-4);
    }
}

// Every usable gun is cached, launchers too, and each stat is spread over 0-0.64 across them:
// the weakest reads 0 and 0.36 at level 5, the strongest 0.64 and 1. A launcher takes part in
// the spread but is never offered.
TEST_F(KaloRangeManagerTest, TheCacheSpreadsEveryStatOverAllGunsAndRaisesItPerLevel)
{
    putGun("Light", {{"weight", "1"}, {"length", "300"}, {"rounds", "8"}});
    putGun("Heavy", {{"weight", "4"}, {"length", "800"}, {"rounds", "100"}, {"firingModes", R"(["F"])"}});
    putGun("Tube", {{"gunType", "Launcher"}, {"weight", "6"}, {"length", "1000"}, {"rounds", "1"}, {"widthInMM", "300"}});
    putGun("Off", {{"isActive", "0"}, {"weight", "20"}});
    std::vector<std::string> offered = keysOf(manager()->getRangeGuns());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"Heavy", "Light"}));

    std::string printed = zptest::capturedStdout([] { manager()->getStatsForGun("Light"); });
    EXPECT_EQ(manager()->statsCache.size(), 3u) << "the launcher is cached, the inactive gun is not";
    EXPECT_EQ(printed.find("No gun in cache"), std::string::npos) << printed;
    EXPECT_TRUE(manager()->statsCache.count("Tube"));

    const auto levels = [](const std::string& key) { return manager()->getStatsForGun(key); };
    using Stat = float KaloRangeGunStats::*;
    for (Stat stat : {&KaloRangeGunStats::stability, &KaloRangeGunStats::reload, &KaloRangeGunStats::recoilVertControl,
                      &KaloRangeGunStats::recoilHorControl}) {
        float smallest = 1.0f, largest = 0.0f;
        for (const char* key : {"Light", "Heavy", "Tube"}) {
            const std::vector<KaloRangeGunStats> six = levels(key);
            ASSERT_EQ(six.size(), 6u);
            smallest = std::min(smallest, six[0].*stat);
            largest = std::max(largest, six[0].*stat);
            const float offsets[] = {0.0f, 0.04f, 0.10f, 0.18f, 0.28f, 0.36f};
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(six[k].*stat - six[0].*stat, offsets[k], 1e-6) << key << " level " << k;
            EXPECT_EQ(six[5].rateOfFire, six[0].rateOfFire);
            EXPECT_EQ(six[5].firingMode, six[0].firingMode);
        }
        EXPECT_NEAR(smallest, 0.0f, 1e-6);
        EXPECT_NEAR(largest, 0.64f, 1e-6);
    }
    EXPECT_EQ(levels("Heavy")[0].firingMode, FullAuto);
}

// Equal smallest and largest values (one gun, or all alike) and a height of 0 give the middle of
// the spread, never a NaN that would reach the handling.
TEST_F(KaloRangeManagerTest, AStatEqualForEveryGunReadsTheMiddle)
{
    putGun("Only", {{"heightInMM", "0"}});
    const std::vector<KaloRangeGunStats> six = manager()->getStatsForGun("Only");
    ASSERT_EQ(six.size(), 6u);
    for (const float value : {six[0].stability, six[0].reload, six[0].recoilVertControl, six[0].recoilHorControl})
        EXPECT_FLOAT_EQ(value, 0.32f);
    for (const float value : {six[5].stability, six[5].reload, six[5].recoilVertControl, six[5].recoilHorControl})
        EXPECT_FLOAT_EQ(value, 0.68f);
}

// A gun that arrives after the cache was built is found by one rebuild; a key no row has is
// reported and answered with some cached gun; with no usable gun at all the answer is empty.
TEST_F(KaloRangeManagerTest, AMissRebuildsTheCacheOnceBeforeFallingBack)
{
    EXPECT_TRUE(manager()->getStatsForGun("Nothing").empty()) << "no gun at all";
    putGun("First", {{"rounds", "5"}});
    ASSERT_EQ(manager()->getStatsForGun("First").size(), 6u);
    putGun("Later", {{"rounds", "40"}, {"ROF", "0"}});
    std::vector<KaloRangeGunStats> later;
    std::string printed = zptest::capturedStdout([&] { later = manager()->getStatsForGun("Later"); });
    ASSERT_EQ(later.size(), 6u);
    EXPECT_EQ(later[0].key, "Later");
    EXPECT_EQ(later[0].rateOfFire, 300);
    EXPECT_EQ(printed.find("No gun in cache"), std::string::npos) << printed;

    std::vector<KaloRangeGunStats> fallback;
    printed = zptest::capturedStdout([&] { fallback = manager()->getStatsForGun("Ghost"); });
    EXPECT_NE(printed.find("No gun in cache for key Ghost"), std::string::npos) << printed;
    ASSERT_EQ(fallback.size(), 6u);
    EXPECT_TRUE(fallback[0].key == "First" || fallback[0].key == "Later") << fallback[0].key;
}

// The lobby's filter comes from server rows: it narrows the list, and a filter that tries to
// change the store reads nothing and changes nothing.
TEST_F(KaloRangeManagerTest, TheGunFilterOnlyEverReads)
{
    putGun("P1", {{"gunType", "Pistol"}});
    putGun("P2", {{"gunType", "Pistol"}, {"isActive", "0"}});
    putGun("R1", {});
    putGun("L1", {{"gunType", "Launcher"}});
    ASSERT_TRUE(store()->setRowValue(ZPRow("KaloGun", {{"key", "Bare"}, {"isActive", "1"}, {"productTarget", "128"}})));
    struct Case {
        const char* filter;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"", {"Bare", "P1", "R1"}},
        {"gunType = 'Pistol'", {"P1"}},
        {"gunType = 'Launcher'", {}},
        {"1=1; DELETE FROM KaloGun", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        manager()->gunFilter = c.filter;
        std::vector<std::string> keys;
        zptest::capturedStdout([&] { keys = keysOf(manager()->getRangeGuns()); });
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.keys);
    }
    manager()->gunFilter.clear();
    EXPECT_EQ(store()->itemCountForType("KaloGun"), 5) << "no filter changed the store";
}

// Normal mode offers the usable ranges tagged Standard; event mode those carrying every tag of
// the running event, none without tags. A tag stands for itself: quotes, % and _ match only
// themselves.
TEST_F(KaloRangeManagerTest, RangesAreOfferedByTheirTags)
{
    put("KaloRange", "Plain", {{"tags", ",Standard,"}});
    put("KaloRange", "Dusk", {{"tags", ",Standard,Dusk,"}});
    put("KaloRange", "Near", {{"tags", ",Standardized,"}});
    put("KaloRange", "Closed", {{"tags", ",Standard,"}, {"isActive", "0"}});
    put("KaloRange", "Yard", {{"tags", ",Event,Night,"}});
    put("KaloRange", "Day", {{"tags", ",Event,"}});
    put("KaloRange", "Quote", {{"tags", ",O'Neil,"}});
    put("KaloRange", "Percent", {{"tags", ",%,"}});
    put("KaloRange", "Under", {{"tags", ",a_b,"}});
    put("KaloRange", "Wide", {{"tags", ",aXb,"}});
    const auto offered = [](bool eventMode) {
        std::vector<std::string> keys = keysOf(manager()->getAvailableRanges(eventMode));
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    EXPECT_EQ(offered(false), (std::vector<std::string>{"Dusk", "Plain"}));
    EXPECT_TRUE(offered(true).empty()) << "no event runs";

    struct Case {
        const char* tags;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {R"(["Event", "Night"])", {"Yard"}},
        {R"(["Event"])", {"Day", "Yard"}},
        {"[]", {}},
        {R"(["O'Neil"])", {"Quote"}},
        {R"(["%"])", {"Percent"}},
        {R"(["a_b"])", {"Under"}},
        {R"(["x' OR '1'='1"])", {}},
    };
    const double nowMs = kNowSeconds * 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        put("KaloEvent", "Now", {{"startDate", std::to_string(static_cast<long long>(nowMs - 3600000.0))},
                                 {"endDate", std::to_string(static_cast<long long>(nowMs + 3600000.0))},
                                 {"games", std::string(R"({"Range": {"Tags": )") + c.tags + "}}"}});
        EXPECT_EQ(offered(true), c.keys);
    }
    EXPECT_EQ(KaloRangeManager::tagClause({"A", "B"}),
              R"(tags LIKE '%,A,%' ESCAPE '\' AND tags LIKE '%,B,%' ESCAPE '\')");
    EXPECT_EQ(KaloRangeManager::tagClause({"O'N_%"}), R"(tags LIKE '%,O''N\_\%,%' ESCAPE '\')");
}

// One proxy step of two or more characters; a missing row is reported and gives "".
TEST_F(KaloRangeManagerTest, ARangeKeyFollowsOneProxyStep)
{
    put("KaloRange", "Self", {{"proxyTo", ""}});
    put("KaloRange", "Short", {{"proxyTo", "X"}});
    put("KaloRange", "Hop", {{"proxyTo", "Next"}});
    put("KaloRange", "Next", {{"proxyTo", "Last"}});
    put("KaloRange", "Unset", {});
    struct Case {
        const char* key;
        const char* resolved;
        bool reported;
    };
    for (const Case& c : {Case{"Self", "Self", false}, Case{"Short", "Short", false}, Case{"Hop", "Next", false},
                          Case{"Next", "Last", false}, Case{"Unset", "Unset", false}, Case{"Gone", "", true}}) {
        SCOPED_TRACE(c.key);
        std::string resolved = "?";
        const std::string printed = zptest::capturedStdout([&] { resolved = manager()->resolveRangeKey(c.key); });
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_EQ(printed.find("Unable to find range?") != std::string::npos, c.reported) << printed;
    }
}
