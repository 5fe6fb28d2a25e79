// The gun sort manager over the real store holding the game server's demo catalogue: the
// fixed tables, the lists built once, the group values and their texts and orders, the sorts
// (guns lacking the sort field last, one alert a sort), ownership, the abbreviation keys of
// display texts, and catalogue rows that are broken in every way a row can be.

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Collection/KaloSortManager.h"
#include "CollectionTestKit.h"
#include "Common/KaloSortableGun.h"
#include "FixedOwnedCardRarity.h"

namespace kalo_sort_manager_test {

using collection_kit::CollectionStoreTest;
using nlohmann::json;
using Keys = std::vector<std::string>;

constexpr const char* kMissingField = "Attempted to sort by non-existant field";

std::size_t occurrences(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

Keys keysOf(const KaloSortManager::GunList& guns)
{
    Keys keys;
    for (const auto& gun : guns)
        keys.push_back(gun->key);
    return keys;
}

class KaloSortManagerTest : public CollectionStoreTest {
protected:
    void SetUp() override
    {
        CollectionStoreTest::SetUp();
        // The rows as the server sends them (the demo content of the game server).
        const json content = json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/collection.json"));
        for (const auto& [table, rows] : content["tables"].items())
            for (const json& row : rows)
                ASSERT_TRUE(store()->setRowValue(row, table)) << row.dump();
    }

    static KaloSortManager* manager() { return KaloSortManager::sharedManager(); }
    // Starts the manager up and returns its log.
    static std::string start()
    {
        return zptest::capturedStdout([] { EXPECT_TRUE(manager()->startup()); });
    }
    static Keys sorted(std::string sortKey, const std::string& label = "", const std::string& value = "",
                       bool ownedFirst = false, bool includeUnreleased = false)
    {
        return keysOf(manager()->getSortedGuns(sortKey, label, value, ownedFirst, includeUnreleased));
    }
};

TEST_F(KaloSortManagerTest, TheFixedTablesComeInTheirOrdersBeforeAnyStoreIsRead)
{
    const KaloSortManager fresh;
    EXPECT_EQ(fresh.getSortFieldLabels(),
              (Keys{"Name", "Action", "Barrel Length (mm)", "Caliber", "Country of Origin", "Feed System", "Length (mm)",
                    "Manufacturer", "Prod Start Year", "Rate Of Fire (RPM)", "Service Start", "Type", "Velocity (m/s)",
                    "Weight (kg)"}));
    EXPECT_EQ(fresh.getGroupLabels(), (Keys{"Games", "Wars", "Designer", "Used By", "---", "Action", "Caliber", "Origin",
                                            "Feed System", "Manufacturer", "---"}));
    EXPECT_EQ(fresh.groupFields.size(), 9u);
    EXPECT_TRUE(fresh.allGuns.empty());
    EXPECT_FALSE(KaloSortManager::compareSortFieldLabels("Name", "Name")) << "a strict order, even for Name";
    EXPECT_TRUE(KaloSortManager::compareSortFieldLabels("Name", "Action"));
    EXPECT_FALSE(KaloSortManager::compareSortFieldLabels("Action", "Name"));
    EXPECT_TRUE(manager()->getGroupValues("---").empty());
    EXPECT_TRUE(manager()->getGroupValues("No such label").empty());
}

TEST_F(KaloSortManagerTest, TheListsAreBuiltOnceWithTheirValuesTextsAndOrders)
{
    const std::string log = start();
    // Default is skipped; the unreleased guns come after the released ones.
    const Keys all = keysOf(manager()->allGuns);
    EXPECT_EQ(all, (Keys{"AK-47", "M4", "MP5", "M1911", "Thompson", "Kar98k", "M1Garand", "Glock17", "Uzi", "FAL", "SPAS12",
                         "XM7", "AK-12", "Vektor"}));
    EXPECT_EQ(occurrences(log, "MISSING "), 0u) << "every key the demo guns name has its row\n" << log;

    // Numbers as floats, a text that is no number left out, the action by its full name.
    const json& garand = manager()->gunsByKey.at("M1Garand")->rowData;
    EXPECT_FALSE(garand.contains("Weight (kg)")) << "its weight is \"heavy\"";
    EXPECT_EQ(garand["Rate Of Fire (RPM)"], 45.0f);
    EXPECT_EQ(garand["Action"], "Gas-operated, rotating bolt");
    EXPECT_FALSE(manager()->gunsByKey.at("Kar98k")->rowData.contains("Rate Of Fire (RPM)")) << "\".\"";
    EXPECT_EQ(manager()->gunsByKey.at("Kar98k")->rowData["Action"], "BoltAction") << "no abbreviation row";
    EXPECT_EQ(manager()->gunsByKey.at("M1911")->rowData["Rate Of Fire (RPM)"], 0.0f) << "\"0.0\"";
    EXPECT_EQ(manager()->gunsByKey.at("M4")->rowData["Barrel Length (mm)"], 368.3f);
    EXPECT_EQ(manager()->gunsByKey.at("M4")->name, "M4 Carbine");

    // Pieces trimmed; empty ones and "." dropped.
    EXPECT_EQ(manager()->getGroupValues("Used By"),
              (Keys{"Austria", "Belgium", "Egypt", "Germany", "Israel", "Italy", "Russia", "South Africa",
                    "Soviet Union", "UK", "United States", "Vietnam", "West Germany"}));
    EXPECT_EQ(keysOf(manager()->groupedGuns["Used By"]["UK"]), (Keys{"M4", "MP5", "Thompson", "Glock17", "FAL"}));
    // Priorities compare as texts ("2" above "10"), then later start years first. An open war
    // shows "????".
    EXPECT_EQ(manager()->getGroupValues("Wars"),
              (Keys{"War in Afghanistan (2001-?\?\?\?)", "Vietnam War (1955-1975)", "Korean War (1950-1953)",
                    "World War II (1939-1945)", "World War I (1914-1918)"}));
    EXPECT_EQ(manager()->getGroupValues("Games"),
              (Keys{"Halo 3 (2007)", "Mafia (2002)", "GoldenEye 007 (1997)", "Counter-Strike (2000)"}));
    // Counted groups: more guns first, then byte order; the count text replaces the value.
    const Keys calibers = manager()->getGroupValues("Caliber");
    ASSERT_EQ(calibers.size(), 10u);
    EXPECT_EQ(Keys(calibers.begin(), calibers.begin() + 4),
              (Keys{"9x19mm (3)", "45 ACP (2)", "5.56x45mm (2)", "12 gauge (1)"}));
    EXPECT_EQ(manager()->groupedGuns["Caliber"].count("9x19mm"), 0u);
    EXPECT_EQ(keysOf(manager()->groupedGuns["Caliber"]["9x19mm (3)"]), (Keys{"MP5", "Glock17", "Uzi"}));
    EXPECT_EQ(manager()->getGroupValues("Action").front(), "Gas-operated, rotating bolt (5)");
    EXPECT_EQ(manager()->groupValueSets["Action"].count("GasRot"), 0u);

    // A second start-up (after a lifecycle reset) builds nothing again.
    manager()->reset();
    EXPECT_EQ(occurrences(start(), "MISSING"), 0u);
    EXPECT_EQ(manager()->allGuns.size(), all.size());
    EXPECT_EQ(manager()->getGroupValues("Used By").size(), 13u);
    EXPECT_EQ(manager()->groupedGuns["Used By"]["UK"].size(), 5u);
}

TEST_F(KaloSortManagerTest, SortsSelectAndOrderAsAskedAndGunsLackingTheFieldGoLast)
{
    start();
    zptest::FixedOwnedCardRarity::install({{"M4", 3}, {"Uzi", 3}, {"Kar98k", 0}, {"Vektor", 5}});
    struct Case {
        const char* name;
        std::string sortKey;
        std::string label, value;
        bool ownedFirst, includeUnreleased;
        Keys expected;
        bool alerts;
    };
    const std::vector<Case> cases = {
        // AK-47, M1911 and Glock17 are the player's (content's owned items).
        {"owned first, each part light to heavy, the unweighable last", "Weight (kg)", "", "", true, false,
         {"Glock17", "M1911", "AK-47", "MP5", "M4", "Uzi", "Kar98k", "FAL", "SPAS12", "Thompson", "M1Garand"}, true},
        {"by name, unreleased too", "Name", "", "", false, true,
         {"AK-12", "AK-47", "FAL", "Glock17", "Kar98k", "M1Garand", "M1911", "M4", "MP5", "SPAS12", "Thompson", "Uzi",
          "Vektor", "XM7"}, false},
        {"an empty sort key is the name", "", "", "", false, false,
         {"AK-47", "FAL", "Glock17", "Kar98k", "M1Garand", "M1911", "M4", "MP5", "SPAS12", "Thompson", "Uzi"}, false},
        {"texts by their lower case (the action's full name)", "Action", "Caliber", "9x19mm (3)", false, false,
         {"Uzi", "MP5", "Glock17"}, false},
        {"card rarity high to low, then owned, then name", KaloSortManager::kCollectedCardRarity, "", "", false, false,
         {"M4", "Uzi", "AK-47", "Glock17", "M1911", "FAL", "Kar98k", "M1Garand", "MP5", "SPAS12", "Thompson"}, false},
        {"a group value", "Name", "Used By", "UK", false, false, {"FAL", "Glock17", "M4", "MP5", "Thompson"}, false},
        {"a group without a value is every gun", "Prod Start Year", "Games", "", false, false,
         {"M1911", "Thompson", "Kar98k", "M1Garand", "AK-47", "Uzi", "FAL", "MP5", "SPAS12", "Glock17", "M4"}, false},
        {"a name search, any case", "Name", "CUSTOM", "ak", false, false, {"AK-47"}, false},
        {"a name search with the unreleased", "Name", "CUSTOM", "aK", false, true, {"AK-12", "AK-47"}, false},
        {"an unknown group value", "Name", "Used By", "Atlantis", false, true, {}, false},
        {"an unknown group", "Name", "Colour", "Red", false, true, {}, false},
        {"a field no gun has keeps every gun, by name", "Colour", "Origin", "Germany", true, false, {"Kar98k"}, true},
        {"the unrated rate of fire last", "Rate Of Fire (RPM)", "Caliber", "9x19mm (3)", false, false,
         {"Uzi", "MP5", "Glock17"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sortKey = c.sortKey;
        KaloSortManager::GunList guns;
        const std::string log = zptest::capturedStdout(
            [&] { guns = manager()->getSortedGuns(sortKey, c.label, c.value, c.ownedFirst, c.includeUnreleased); });
        EXPECT_EQ(keysOf(guns), c.expected);
        EXPECT_EQ(occurrences(log, kMissingField), c.alerts ? 1u : 0u) << log;
        if (c.sortKey.empty()) {
            EXPECT_EQ(sortKey, "Name") << "the caller's text changes too";
        }
    }
    // The values are kept from the first sort by a label; ownership is read at every sort.
    manager()->setGunOwnership("MP5", true);
    EXPECT_EQ(sorted("Weight (kg)", "", "", true),
              (Keys{"Glock17", "M1911", "MP5", "AK-47", "M4", "Uzi", "Kar98k", "FAL", "SPAS12", "Thompson", "M1Garand"}));
}

// Every sort key over every pair and triple of records (texts differing only in case, equal
// values, records lacking the key, unreleased ones): irreflexive, asymmetric, and equivalence is
// transitive, so std::sort is well defined whatever the catalogue holds.
TEST_F(KaloSortManagerTest, TheGunOrderIsAStrictWeakOrderForEveryKey)
{
    start();
    zptest::FixedOwnedCardRarity::install({{"M4", 3}, {"Uzi", 3}, {"Kar98k", 0}});
    KaloSortManager::GunList guns = manager()->allGuns;
    guns.push_back(std::make_shared<KaloSortableGun>("Upper", false, json{{"Name", "Uzi"}, {"Caliber", "9X19MM"}}, false));
    guns.push_back(std::make_shared<KaloSortableGun>("Same", false, json{{"Name", "Aardvark"}, {"Caliber", "9x19mm"}}, true));
    Keys keys = manager()->getSortFieldLabels();
    keys.insert(keys.end(), {KaloSortManager::kCollectedCardRarity, "Colour"});
    for (const std::string& key : keys)
        for (const bool ownedFirst : {false, true}) {
            SCOPED_TRACE(key + (ownedFirst ? " owned first" : ""));
            const KaloGunComparison order{key, ownedFirst, false};
            const auto less = [&](std::size_t a, std::size_t b) {
                return KaloSortManager::compareSortableGuns(order, guns[a], guns[b]);
            };
            int faults = 0;
            for (std::size_t a = 0; a < guns.size(); ++a)
                for (std::size_t b = 0; b < guns.size(); ++b) {
                    faults += less(a, a) || (less(a, b) && less(b, a));
                    for (std::size_t c = 0; c < guns.size(); ++c) {
                        const bool abTied = !less(a, b) && !less(b, a);
                        const bool bcTied = !less(b, c) && !less(c, b);
                        faults += abTied && bcTied && (less(a, c) || less(c, a));
                        faults += less(a, b) && less(b, c) && !less(a, c);
                    }
                }
            EXPECT_EQ(faults, 0);
            // The sorted lists follow the same order.
            std::string sortKey = key;
            const KaloSortManager::GunList list = manager()->getSortedGuns(sortKey, "", "", ownedFirst, true);
            EXPECT_EQ(list.size(), manager()->allGuns.size());
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [&](const auto& x, const auto& y) {
                return KaloSortManager::compareSortableGuns(order, x, y);
            }));
        }
}

TEST_F(KaloSortManagerTest, OwnershipComesFromTheOwnedItemsAndIsRecomputedAfterEachStartup)
{
    // A key in both tables gives two records; the key reaches the unreleased one only.
    put("KaloUnreleasedGun", {{"key", "M4"}, {"name", "M4 Block II"}, {"isActive", "1"}, {"productTarget", "128"}});
    start();
    EXPECT_EQ(std::count_if(manager()->allGuns.begin(), manager()->allGuns.end(), [](const auto& gun) { return gun->key == "M4"; }),
              2);
    EXPECT_TRUE(manager()->gunsByKey.at("M4")->isUnreleased);

    const auto ownedKeys = [] {
        std::string key = "Name";
        Keys owned;
        for (const auto& gun : manager()->getSortedGuns(key, "", "", false, true))
            if (gun->isOwned)
                owned.push_back(gun->key);
        return owned;
    };
    EXPECT_EQ(ownedKeys(), (Keys{"AK-47", "Glock17", "M1911"}));

    manager()->setGunOwnership("M4", true);
    EXPECT_TRUE(manager()->gunsByKey.at("M4")->isOwned);
    EXPECT_FALSE(manager()->allGuns[1]->isOwned) << "the released M4 is another record";
    const std::string log = zptest::capturedStdout([] { manager()->setGunOwnership("Nope", true); });
    EXPECT_NE(log.find("Unable to set ownership for Nope"), std::string::npos) << log;

    // A new start-up recomputes at the next query: the unreleased record is never owned, the
    // owned items as they now stand count, and a gun the subscription alone lends does not.
    ASSERT_TRUE(store()->deleteRow("KaloOwnedItems", "KaloGun+M1911"));
    ZPProductUserManager::sharedManager()->isSubscribed = true;
    start();
    EXPECT_EQ(ownedKeys(), (Keys{"AK-47", "Glock17"}));

    // With the subscription, ownership does not put a gun first.
    EXPECT_EQ(sorted("Weight (kg)", "Origin", "United States", true), (Keys{"M1911", "M4", "Thompson", "M1Garand"}));
}

TEST_F(KaloSortManagerTest, DisplayTextsLeadBackToTheirAbbreviationKeys)
{
    put("KaloAbbreviation", {{"key", "RnR"}, {"fullName", "Rock 'n' Roll\" OR 1=1 --"}, {"startYear", "1950"},
                             {"endYear", "0"}, {"priority", "2"}});
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"World War II (1939-1945)", "WW2"},
        {"War in Afghanistan (2001-?\?\?\?)", "AfgWar"},
        {"Counter-Strike (2000)", "CS"},
        {"Counter-Strike", "CS"},
        {"Short recoil", "ShortRecoil"},
        // Thirteen characters come back as they are.
        {"Halo 3 (2007)", "Halo 3 (2007)"},
        {"Rock 'n' Roll\" OR 1=1 -- (1950-?\?\?\?)", "RnR"},
        {"' OR '1'='1", "' OR '1'='1"},
        {"Nothing like any full name", "Nothing like any full name"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(manager()->getAbbreviationKeyForDisplayValue(c.text), c.key);
    }
    // The year order still finds a thirteen-character game's row.
    EXPECT_TRUE(KaloSortManager::compareYearGroupValues("Halo 3 (2007)", "MafiaGame", 7));
    EXPECT_FALSE(KaloSortManager::compareYearGroupValues("MafiaGame", "Halo 3 (2007)", 7));
    // Texts are cut at 99 characters.
    EXPECT_EQ(KaloSortManager::countText(std::string(120, 'x'), 7), std::string(99, 'x'));
    EXPECT_EQ(KaloSortManager::countText("9x19mm", 3), "9x19mm (3)");
}

TEST_F(KaloSortManagerTest, BrokenCatalogueRowsNeverStopTheStartup)
{
    const auto gun = [](const std::string& key, std::unordered_map<std::string, std::string> columns) {
        columns["key"] = key;
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        put("KaloGun", std::move(columns));
    };
    gun("NaNGun", {{"name", "NaN gun"}, {"weight", "nan"}, {"length", "inf"}, {"velocity", "1e99"}, {"ROF", "  12rpm"},
                   {"wars", "BadYears, , ., BadYears"}, {"games", "EmptyYears"}});
    gun("Retired", {{"name", "Retired"}, {"isActive", "0"}, {"weight", "1"}});
    gun("NoTarget", {{"name", "No target"}, {"productTarget", "x"}});
    gun("Unlisted", {{"name", "Sparse"}, {"games", "Zeta, Alpha, Middle"}, {"wars", "Alpha"}});
    put("KaloAbbreviation", {{"key", "BadYears"}, {"fullName", "Bad Years"}, {"startYear", "19x5"}, {"endYear", "1945.5"}});
    put("KaloAbbreviation", {{"key", "EmptyYears"}, {"fullName", "Empty Years"}});

    const std::string log = start();
    const json& values = manager()->gunsByKey.at("NaNGun")->rowData;
    for (const char* label : {"Weight (kg)", "Length (mm)", "Velocity (m/s)"})
        EXPECT_FALSE(values.contains(label)) << label << " is no finite float";
    EXPECT_EQ(values["Rate Of Fire (RPM)"], 12.0f) << "the leading number";
    EXPECT_EQ(manager()->gunsByKey.count("Retired"), 0u);
    EXPECT_EQ(manager()->gunsByKey.count("NoTarget"), 0u);
    // The store holds no row without a key; a row read some other way may lack it.
    const std::size_t count = manager()->allGuns.size();
    manager()->addGunsFromRows({ZPRow("KaloGun", {{"name", "Keyless"}, {"isActive", "1"}, {"productTarget", "128"}})}, false);
    EXPECT_EQ(manager()->allGuns.size(), count);
    EXPECT_EQ(keysOf(manager()->groupedGuns["Wars"]["Bad Years (0-?\?\?\?)"]), (Keys{"NaNGun", "NaNGun"}));
    EXPECT_EQ(manager()->groupedGuns["Games"].count("Empty Years (0)"), 1u);
    // Missing keys once each, in ascending order, after the rows.
    const std::size_t alpha = log.find("MISSING Alpha\n");
    ASSERT_NE(alpha, std::string::npos) << log;
    EXPECT_LT(alpha, log.find("MISSING Middle\n"));
    EXPECT_LT(log.find("MISSING Middle\n"), log.find("MISSING Zeta\n"));
    // A key without a row is filed under itself, after every value that has one. "Empty Years (0)"
    // is cut at seven characters for the look-up, so it finds no row either.
    const Keys games = manager()->getGroupValues("Games");
    ASSERT_EQ(games.size(), 8u);
    EXPECT_EQ(Keys(games.begin(), games.begin() + 4),
              (Keys{"Halo 3 (2007)", "Mafia (2002)", "GoldenEye 007 (1997)", "Counter-Strike (2000)"}));
    EXPECT_EQ(std::set<std::string>(games.begin() + 4, games.end()),
              (std::set<std::string>{"Empty Years (0)", "Alpha", "Middle", "Zeta"}));
    EXPECT_EQ(occurrences(log, "MISSING Alpha\n"), 1u) << "a key missing in two groups is logged once";
    // One line per broken year column, however many guns use it.
    EXPECT_EQ(occurrences(log, "the abbreviation BadYears has no whole number in startYear (\"19x5\"); using 0"), 1u) << log;
    EXPECT_EQ(occurrences(log, "the abbreviation BadYears has no whole number in endYear (\"1945.5\"); using 0"), 1u) << log;
    EXPECT_EQ(occurrences(log, "the abbreviation EmptyYears has no whole number in startYear"), 1u) << log;

    // Sorting by a number the broken gun lacks lists it last.
    const Keys byWeight = sorted("Weight (kg)", "CUSTOM", "n", false, false);
    ASSERT_FALSE(byWeight.empty());
    EXPECT_EQ(byWeight.back(), "NaNGun");
}

// Guns equal under a sort (same value, same name) stay in their list order, by a kept sort
// field, by a field no gun has and by card rarity alike; a full name two abbreviation rows share
// orders its year value by the first of them, as the query by full name finds it.
TEST_F(KaloSortManagerTest, TiesKeepTheirListOrderAndASharedFullNameOrdersByItsFirstRow)
{
    for (const char* key : {"TwinB", "TwinA", "TwinC"})
        put("KaloGun", {{"key", key}, {"name", "Twin"}, {"weight", "2.5"}, {"usedBy", "Twinland"}, {"wars", "DupNew"},
                        {"isActive", "1"}, {"productTarget", "128"}});
    put("KaloAbbreviation", {{"key", "DupOld"}, {"fullName", "Twin War"}, {"startYear", "1990"}, {"endYear", "1991"},
                             {"priority", "0"}});
    put("KaloAbbreviation", {{"key", "DupNew"}, {"fullName", "Twin War"}, {"startYear", "1992"}, {"endYear", "1993"},
                             {"priority", "9"}});
    start();
    const Keys twins{"TwinB", "TwinA", "TwinC"};
    const auto twinsIn = [](const Keys& keys) {
        Keys found;
        std::copy_if(keys.begin(), keys.end(), std::back_inserter(found), [](const std::string& key) {
            return key.rfind("Twin", 0) == 0;
        });
        return found;
    };
    for (const std::string key : {"Weight (kg)", "Name", "Colour", KaloSortManager::kCollectedCardRarity}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(twinsIn(sorted(key, "", "", true, true)), twins);
        EXPECT_EQ(sorted(key, "Used By", "Twinland"), twins);
    }

    // The display text is the key's row's; its place is the first row's (priority "0", last).
    const Keys wars = manager()->getGroupValues("Wars");
    ASSERT_FALSE(wars.empty());
    EXPECT_EQ(wars.back(), "Twin War (1992-1993)");
    EXPECT_TRUE(std::is_sorted(wars.begin(), wars.end(), [](const std::string& a, const std::string& b) {
        return KaloSortManager::compareYearGroupValues(a, b, 12);
    }));
}

TEST(KaloOwnedCardRarity, WithoutACollectableCardManagerEveryGunHasRarityZeroAndNoCard)
{
    KaloOwnedCardRarity::registerHook(nullptr);
    std::string log = zptest::capturedStdout([] {
        EXPECT_EQ(KaloOwnedCardRarity::getOwnedRarityForGun("AK-47"), 0);
        EXPECT_FALSE(KaloOwnedCardRarity::hasOwnedCardForGun("AK-47"));
        EXPECT_FALSE(KaloOwnedCardRarity::hasOwnedCardForGun("M4"));
    });
    EXPECT_EQ(occurrences(
                  log,
                  "KaloOwnedCardRarity: no hook is registered for the collectable card manager; every gun has rarity 0 "
                  "and no owned card"),
              1u)
        << log;

    const auto lookup = zptest::FixedOwnedCardRarity::install({{"AK-47", 4}, {"M4", 0}});
    EXPECT_EQ(KaloOwnedCardRarity::getOwnedRarityForGun("AK-47"), 4);
    EXPECT_TRUE(KaloOwnedCardRarity::hasOwnedCardForGun("M4"));
    EXPECT_EQ(KaloOwnedCardRarity::getOwnedRarityForGun("M4"), 0);
    EXPECT_FALSE(KaloOwnedCardRarity::hasOwnedCardForGun("Uzi"));
    KaloOwnedCardRarity::registerHook(nullptr);
}

}  // namespace kalo_sort_manager_test
