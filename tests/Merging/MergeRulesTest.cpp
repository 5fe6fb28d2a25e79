// The merge rules over the real store: the query texts, counting per entry, row, group and
// over all groups, and the eligible card lists, with the entries that must be refused.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "GameConfiguration.h"
#include "Merging/KaloMergeRules.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace merge_rules_test {

using nlohmann::json;

// One row of the owned table in short form, so that the cases can list a whole collection inline.
struct Owned {
    const char* card;
    int count;
    bool locked;
};

// Fixture that runs the rules against a real store built from the app's own object configuration.
// SetUp() writes a small fixed catalogue; a test then replaces the owned cards with own(), writes
// merges and groups where it needs them, and compares counts that can be worked out by hand from
// the copies listed.
class MergeRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        // An ASSERT, as the tests have no meaning without the configuration; when it fails, gtest
        // does not run the test body.
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
        // A and B of set S1, C1 of S2, Q of a set whose key holds a double quote, N named "NULL",
        // U on an item without a gun row.
        putCard("A", "S1", "V1", "G1", "1", "Alpha", "AK-47");
        putCard("B", "S1", "V1", "G1", "3", "Bravo", "AK-47");
        putCard("C1", "S2", "V2", "G2", "4", "Charlie", "M4");
        putCard("Q", "Q\"uote", "V1", "G1", "0", "Quebec", "M4");
        putCard("N", "S3", "V3", "G3", "0", "NULL", "M4");
        putCard("U", "S3", "V3", "G3", "0", "Uniform", "NoSuchGun");
        // Guns exist for two item keys. U's item has no row here, so the left join gives it NULL
        // in the gun columns while the card itself stays in the result.
        put("KaloGun", {{"key", "AK-47"}, {"gunType", "Rifle"}, {"isActive", "1"}, {"productTarget", "128"}});
        put("KaloGun", {{"key", "M4"}, {"gunType", "Carbine"}, {"isActive", "1"}, {"productTarget", "128"}});
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    // A failed ASSERT in this helper marks the test as failed but returns from the helper alone,
    // so the calling test carries on.
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns))));
    }
    static void putCard(const std::string& key, const std::string& set, const std::string& variant,
                        const std::string& group, const std::string& rarity, const std::string& name,
                        const std::string& item)
    {
        put("KaloCollectableCards", {{"key", key},
                                     {"name", name},
                                     {"isActive", "1"},
                                     {"productTarget", "128"},
                                     {"itemType", "KaloGun"},
                                     {"itemKey", item},
                                     {"rarity", rarity},
                                     {"setKey", set},
                                     {"variantKey", variant},
                                     {"groupKey", group}});
    }
    // Replaces every owned card with these.
    static void own(const std::vector<Owned>& cards)
    {
        // The collection is emptied first because the cases of one test share the store: a card
        // left from the case before would be added to the next total.
        for (const ZPRow& row : store()->getPackagesForType("KaloOwnedCollectableCards"))
            ASSERT_TRUE(store()->deleteRow("KaloOwnedCollectableCards", row["key"]));
        for (const Owned& owned : cards)
            put("KaloOwnedCollectableCards", {{"key", owned.card},
                                              {"card", owned.card},
                                              {"count", std::to_string(owned.count)},
                                              {"locked", owned.locked ? "1" : "0"}});
    }
    // The source is stored as the text given, without a check, which lets tests store broken JSON
    // such as "[{". The defaults make an active merge that counts in badges.
    static void putMerge(const std::string& key, const std::string& source, const std::string& notify = "1",
                         const std::string& active = "1")
    {
        put("KaloMerge", {{"key", key},
                          {"source", source},
                          {"showNotifications", notify},
                          {"isActive", active},
                          {"productTarget", "128"}});
    }
    static void putGroup(const std::string& key, const std::string& merges, const std::string& active = "1")
    {
        put("KaloMergeGroup", {{"key", key}, {"merges", merges}, {"isActive", active}, {"productTarget", "128"}});
    }

    // Declared before `services`, so it is constructed first and destroyed last; the store is
    // ready before SetUp() writes to it.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    // Kept as a member so that tests can read which message boxes were shown.
    zptest::FakeServices services;
};

// The joins every query shares, at the count queries' indent.
const std::string kCountFrom =
    "\nFROM\n    KaloOwnedCollectableCards\n    INNER JOIN KaloCollectableCards ON KaloOwnedCollectableCards.card = "
    "KaloCollectableCards.key\n    LEFT JOIN KaloGun ON KaloCollectableCards.itemKey = KaloGun.\"key\"";

// The exact text is compared, line breaks included. A query comes in two parts, with the filter
// conditions to be placed between them: the head ends in an open AND and the tail closes the inner
// SELECT.
TEST_F(MergeRulesTest, CountQueriesHaveTheirThreeExactShapes)
{
    struct Case {
        const char* name;
        const char* entry;
        bool duplicatesOnly;
        std::string head;
        std::string tail;
    };
    // Match selects the form with a breakdown column, and ForceFullMatch then adds the GROUP BY.
    // ForceFullMatch without Match changes nothing, as the third case shows, and an entry that is
    // not an object gets the plain total. Counting spare copies replaces count by count - 1 in
    // whichever form is used.
    const std::vector<Case> cases = {
        {"grouped by the match", R"({"Match": "ID", "ForceFullMatch": true})", false,
         "\nSELECT SUM(count) as card_count,\nbreakdown\n\nFROM\n(\nSELECT\n    KaloOwnedCollectableCards.card,\n"
         "KaloOwnedCollectableCards.count,KaloCollectableCards.key as breakdown " +
             kCountFrom + "\nWHERE breakdown != \"NULL\" AND KaloOwnedCollectableCards.count > 0 AND\n",
         ") GROUP BY breakdown;"},
        {"matched total of spare copies", R"({"Match": "name", "ForceFullMatch": false})", true,
         "\nSELECT SUM(count) as card_count\n\nFROM\n(\nSELECT\n    KaloOwnedCollectableCards.card,\n"
         "(KaloOwnedCollectableCards.count - 1) as count,KaloCollectableCards.name as breakdown " +
             kCountFrom + "\nWHERE breakdown != \"NULL\" AND KaloOwnedCollectableCards.count > 0 AND\n",
         ");"},
        {"plain total", R"({"Set": "S1", "ForceFullMatch": true})", false,
         "\nSELECT SUM(count) as card_count\nFROM\n(\n\nSELECT\n    KaloOwnedCollectableCards.card,\n"
         "KaloOwnedCollectableCards.count\n" +
             kCountFrom + "\nWHERE KaloOwnedCollectableCards.count > 0 AND\n",
         ");"},
        {"not an object", "7", true,
         "\nSELECT SUM(count) as card_count\nFROM\n(\n\nSELECT\n    KaloOwnedCollectableCards.card,\n"
         "(KaloOwnedCollectableCards.count - 1) as count\n" +
             kCountFrom + "\nWHERE KaloOwnedCollectableCards.count > 0 AND\n",
         ");"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [head, tail] = buildMergeCountQuery(json::parse(c.entry), c.duplicatesOnly);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(tail, c.tail);
    }
}

// The listing counterpart has a head alone. It too ends in an open AND, so a caller must append at
// least one condition to obtain a valid statement.
TEST_F(MergeRulesTest, ListingQueriesHaveTheirExactHeads)
{
    EXPECT_EQ(buildEligibleCardsQuery(json::parse(R"({"Set": "S1"})")),
              "\n    SELECT\n        KaloOwnedCollectableCards.card,\n        KaloOwnedCollectableCards.count\n    FROM\n"
              "        KaloOwnedCollectableCards\n        INNER JOIN KaloCollectableCards ON "
              "KaloOwnedCollectableCards.card = KaloCollectableCards.key\n        LEFT JOIN KaloGun ON "
              "KaloCollectableCards.itemKey = KaloGun.\"key\"\n    WHERE\n            KaloOwnedCollectableCards.count "
              "> 0 AND\n    ");
    EXPECT_EQ(buildEligibleCardsQuery(json::parse(R"({"Match": "ID"})")),
              "\n        SELECT\n            KaloOwnedCollectableCards.card,\n            "
              "KaloOwnedCollectableCards.count,\n        KaloCollectableCards.key as breakdown \n        FROM\n"
              "                KaloOwnedCollectableCards\n                INNER JOIN KaloCollectableCards ON "
              "KaloOwnedCollectableCards.card = KaloCollectableCards.key\n                LEFT JOIN KaloGun ON "
              "KaloCollectableCards.itemKey = KaloGun.\"key\"\n        WHERE breakdown != \"NULL\" AND\n        "
              "KaloOwnedCollectableCards.count > 0 AND\n        ");
}

// `first` goes in and comes out: it tells whether a condition still has to be written without a
// leading AND, and it is cleared as soon as one is written.
TEST_F(MergeRulesTest, FilterConditionsJoinWithAndAfterTheFirstAndWriteValuesByType)
{
    struct Case {
        const char* entry;
        bool first;
        const char* conditions;
    };
    // Limit is a flat list read in threes of column, operator and value, so six items make two
    // conditions. Texts are quoted with inner double quotes doubled, whole numbers are written
    // plainly, fractions with six decimals, and booleans as TRUE or FALSE. "ID" stands for the
    // card's key column. A null Limit adds no condition.
    const std::vector<Case> cases = {
        {R"({"Set": "S1", "Variant": "V1", "Group": "G1"})", true,
         "KaloCollectableCards.setKey = \"S1\" AND KaloCollectableCards.variantKey = \"V1\" AND "
         "KaloCollectableCards.groupKey = \"G1\""},
        {R"({"Group": "G1"})", false, " AND KaloCollectableCards.groupKey = \"G1\""},
        {R"({"Limit": ["KaloCollectableCards.rarity", ">=", 3, "ID", "=", "C1"]})", true,
         "KaloCollectableCards.rarity >= 3 AND KaloCollectableCards.key = \"C1\""},
        {R"({"Limit": ["name", "LIKE", "A%", "KaloGun.damage", "<", 1.5, "KaloOwnedCollectableCards.locked", "!=", true]})",
         true,
         "KaloCollectableCards.name LIKE \"A%\" AND KaloGun.damage < 1.500000 AND KaloOwnedCollectableCards.locked != "
         "TRUE"},
        {R"({"Limit": ["KaloCollectableCards.rarity", "<=", -2, "KaloCollectableCards.isAward", "=", false]})", true,
         "KaloCollectableCards.rarity <= -2 AND KaloCollectableCards.isAward = FALSE"},
        {R"({"Set": "a\"b", "Limit": null})", true, "KaloCollectableCards.setKey = \"a\"\"b\""},
        {R"({"Quantity": 3})", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // A copy in each round, because the function changes the flag through a reference and the
        // case is const.
        bool first = c.first;
        EXPECT_EQ(buildMergeFilterConditions(json::parse(c.entry), first), c.conditions);
        // The flag may remain true in one situation: it was true before and the entry had no
        // filter to write.
        EXPECT_EQ(first, c.first && std::string(c.conditions).empty());
    }
    std::string sql = "x";
    bool first = true;
    appendMergeCondition(sql, "a", first);
    appendMergeCondition(sql, "b", first);
    EXPECT_EQ(sql, "xa AND b");
}

// The three expected columns are the same entry under different flags: all copies, copies beyond
// the first of each card, and copies of unlocked cards.
TEST_F(MergeRulesTest, EntryCountsFollowCopiesFlagsMatchesAndFilters)
{
    struct Case {
        const char* name;
        std::vector<Owned> owned;
        const char* entry;
        int plain;       // (false, false)
        int spare;       // (true, false)
        int unlocked;    // (false, true)
    };
    // The count is the whole part of copies divided by quantity, and a forced match divides per
    // value before adding. With A 2 and B 2 at quantity 3, forcing gives 0 + 0, while the plain
    // sum gives 4 / 3 = 1. With A 7 and B 2, forcing gives 2 + 0. On the gun type, A 2 and B 1 are
    // both rifles and make 3 / 3 = 1, while U's nine copies have no type and drop out. Quantity 0
    // yields 0 instead of a division by zero.
    const std::vector<Case> cases = {
        {"3 copies of quantity 2", {{"A", 3, false}}, R"({"Quantity": 2})", 1, 1, 1},
        {"one copy has no spare", {{"A", 1, false}}, R"({})", 1, 0, 1},
        {"a locked card", {{"A", 2, true}}, R"({"Quantity": 1})", 2, 1, 0},
        {"forced match keeps values apart", {{"A", 2, false}, {"B", 2, false}},
         R"({"Match": "ID", "ForceFullMatch": true, "Quantity": 3})", 0, 0, 0},
        {"a match without force sums", {{"A", 2, false}, {"B", 2, false}}, R"({"Match": "ID", "Quantity": 3})", 1, 0,
         1},
        {"forced match of one value", {{"A", 7, false}, {"B", 2, false}},
         R"({"Match": "ID", "ForceFullMatch": true, "Quantity": 3})", 2, 2, 2},
        {"forced match on a gun column skips a card without a gun", {{"A", 2, false}, {"B", 1, false}, {"U", 9, false}},
         R"({"Match": "KaloGun.gunType", "ForceFullMatch": true, "Quantity": 3})", 1, 0, 1},
        {"a name of NULL is never eligible", {{"N", 4, false}, {"A", 1, false}}, R"({"Match": "name"})", 1, 0, 1},
        {"nothing owned matches", {{"A", 5, false}}, R"({"Set": "Elsewhere"})", 0, 0, 0},
        {"nothing owned matches a match", {{"A", 5, false}}, R"({"Set": "Elsewhere", "Match": "ID"})", 0, 0, 0},
        {"quantity 0", {{"A", 5, false}}, R"({"Quantity": 0})", 0, 0, 0},
        {"set variant and group", {{"A", 2, false}, {"C1", 5, false}, {"Q", 4, false}},
         R"({"Set": "S1", "Variant": "V1", "Group": "G1"})", 2, 1, 2},
        {"a set key holding a double quote", {{"A", 2, false}, {"Q", 4, false}}, R"({"Set": "Q\"uote"})", 4, 3, 4},
        {"limit on rarity", {{"A", 2, false}, {"B", 1, false}, {"C1", 1, false}},
         R"({"Limit": ["KaloCollectableCards.rarity", ">=", 3]})", 2, 0, 2},
        {"limit on the card key", {{"A", 2, false}, {"C1", 3, false}}, R"({"Limit": ["ID", "=", "C1"]})", 3, 2, 3},
        {"limit on the lock", {{"A", 2, true}, {"B", 3, false}},
         R"({"Limit": ["KaloOwnedCollectableCards.locked", "=", true]})", 2, 1, 0},
        {"an entry that is not an object admits every card", {{"A", 2, false}, {"C1", 3, false}}, "5", 5, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own(c.owned);
        const json entry = json::parse(c.entry);
        EXPECT_EQ(countMergesForEntry(entry, false, false), c.plain);
        EXPECT_EQ(countMergesForEntry(entry, true, false), c.spare);
        EXPECT_EQ(countMergesForEntry(entry, false, true), c.unlocked);
    }
    // None of these entries is faulty, so none may raise a message, including those that match
    // nothing.
    EXPECT_TRUE(services.messageBox->shown.empty());
}

// An entry the client cannot read safely allows nothing and lists nothing, where its filters
// would otherwise be dropped or its text would run as SQL; two kinds tell the player.
TEST_F(MergeRulesTest, UnusableEntriesAllowNoMergesAndListNoCards)
{
    // Four copies of each card make sure that an entry whose filter were dropped would count above
    // 0 and be noticed.
    own({{"A", 4, false}, {"B", 4, false}, {"C1", 4, false}});
    struct Case {
        const char* entry;
        const char* playerMessage;  // "" for a developer alert
    };
    // The first four have a Limit list that is incomplete, is no list, or holds a value of a type
    // that cannot be written; these reach the player. The others go to the log: fields of a wrong
    // type, a quantity too large for an integer, and column or operator texts outside the accepted
    // ones. A bare "rarity" is refused although a bare "name" is accepted elsewhere in these
    // tests.
    const std::vector<Case> cases = {
        {R"({"Set": "S1", "Limit": ["ID", "="]})", "Illegal Filtering. This should not be possible"},
        {R"({"Limit": "ID"})", "Illegal Filtering. This should not be possible"},
        {R"({"Limit": ["ID", "=", null]})", "Illegal Filtering. Bad type. This should not be possible"},
        {R"({"Limit": ["ID", "=", ["C1"]]})", "Illegal Filtering. Bad type. This should not be possible"},
        {R"({"Quantity": "2"})", ""},
        {R"({"Quantity": 1e300})", ""},
        {R"({"ForceFullMatch": "yes", "Match": "ID"})", ""},
        {R"({"Match": 7})", ""},
        {R"({"Set": 5})", ""},
        {R"({"Variant": null})", ""},
        {R"({"Group": ["G1"]})", ""},
        {R"({"Limit": {"ID": "C1"}})", ""},
        {R"({"Limit": [5, "=", "C1"]})", ""},
        {R"({"Limit": ["ID", 5, "C1"]})", ""},
        {R"({"Match": "KaloCollectableCards.key) OR (1 = 1"})", ""},
        {R"({"Match": "rarity"})", ""},
        {R"({"Match": "sqlite_master.name"})", ""},
        {R"({"Limit": ["KaloCollectableCards.rarity", "= 1 OR 1 =", 1]})", ""},
        {R"({"Limit": ["KaloCollectableCards.rarity", "IS NOT", 1]})", ""},
        {R"({"Limit": ["KaloCollectableCards.rarity + 0", "=", 1]})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Cleared in each round so that the expected two messages are those of this entry's two
        // calls.
        services.messageBox->shown.clear();
        const json entry = json::parse(c.entry);
        // Starts at -1, and the card map below with a sentinel entry, so that the expected 0 and
        // empty map must have come from the calls.
        int merges = -1;
        std::unordered_map<std::string, int32_t> cards = {{"sentinel", 1}};
        const std::string out = zptest::capturedStdout([&] {
            merges = countMergesForEntry(entry, false, false);
            cards = getEligibleCards(entry, false, false);
        });
        EXPECT_EQ(merges, 0);
        EXPECT_TRUE(cards.empty());
        // The problem text must be there in both groups, whether or not a message box appears.
        EXPECT_FALSE(getMergeEntryProblem(entry).empty());
        if (*c.playerMessage) {
            ASSERT_EQ(services.messageBox->shown.size(), 2u) << "once per call";
            EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), c.playerMessage);
            EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "ERROR");
        } else {
            EXPECT_TRUE(services.messageBox->shown.empty());
            EXPECT_NE(out.find("KaloMergeRules: unusable source entry"), std::string::npos) << out;
        }
    }
    // An unusable quantity reads as 0, not as the default of 1 that a missing one gets.
    EXPECT_EQ(getMergeQuantity(json::parse(R"({"Quantity": "2"})")), 0);
}

// A row's count is the total over its source entries, so it can be larger than the number of
// complete merges the row allows.
TEST_F(MergeRulesTest, RowsSumTheirEntriesAndReportWhatCannotBeRead)
{
    own({{"A", 5, false}, {"C1", 3, false}});
    // S1 has 5 copies at quantity 2, which gives 2; the second entry has no quantity, counts as 1
    // and gives 3. From spare copies it is 4 / 2 = 2 and 2 / 1 = 2.
    putMerge("TwoEntries", R"([{"Set": "S1", "Quantity": 2}, {"Set": "S2"}])");
    putMerge("NotJSON", "[{");
    // Valid JSON, but not a list: it counts 0 and takes a different path from the unreadable text
    // above.
    putMerge("NullSource", "null");
    EXPECT_EQ(countMergesForRow("TwoEntries", false, false), 2 + 3) << "the sum, not the least";
    EXPECT_EQ(countMergesForRow("TwoEntries", true, false), 2 + 2);
    EXPECT_EQ(countMergesForRow("NullSource", false, false), 0);

    struct Case {
        const char* key;
        const char* error;
    };
    for (const Case& c : {Case{"NotJSON", "Invalid data found for merge row. Contact support"},
                          Case{"Absent", "Failed to find source row for key Absent"}}) {
        SCOPED_TRACE(c.key);
        // Errors come back as a JSON string in place of the list, so a caller has to check for an
        // array before reading entries.
        EXPECT_EQ(getMergeSource(c.key), json(c.error));
        int merges = -1;
        const std::string out = zptest::capturedStdout([&] { merges = countMergesForRow(c.key, false, false); });
        EXPECT_EQ(merges, 0);
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
    }
    EXPECT_EQ(getMergeSource("TwoEntries"), json::parse(R"([{"Set": "S1", "Quantity": 2}, {"Set": "S2"}])"));
}

// The merges differ in one property at a time, which shows what a group leaves out: a missing row,
// a merge without notifications and an inactive one.
TEST_F(MergeRulesTest, GroupsCountTheirNotifyingUsableMergesAndAllGroupsTheUsableGroups)
{
    own({{"A", 5, false}, {"C1", 3, false}});
    putMerge("Pairs", R"([{"Set": "S1", "Quantity": 2}])");               // 2, spare 2
    putMerge("Quiet", R"([{"Set": "S2"}])", "0");                          // 3, not in badges
    putMerge("Off", R"([{"Set": "S2"}])", "1", "0");                       // inactive
    putMerge("Singles", R"([{"Set": "S2"}])");                             // 3, spare 2
    // The unusable keys stand between the two that count, so the result also proves that the loop
    // goes on after them.
    putGroup("Main", R"(["Pairs", "Missing", "Quiet", "Off", "Singles"])");
    putGroup("Second", R"(["Singles"])");
    putGroup("Inactive", R"(["Pairs"])", "0");
    // One element that is not a text makes the whole list unreadable; Pairs in front of it is not
    // counted either.
    putGroup("BadList", R"(["Pairs", 5])");

    std::string out = zptest::capturedStdout([&] { EXPECT_EQ(countMergesForGroup("Main", false, false), 2 + 3); });
    // The searched text has to match the logged one letter by letter, spelling included.
    EXPECT_NE(out.find("MergeGroup referenced non-existant merge Missing"), std::string::npos) << out;
    EXPECT_EQ(countMergesForGroup("Main", true, true), 2 + 2);
    EXPECT_EQ(countMergesForRow("Quiet", false, false), 3) << "the row still counts itself";
    EXPECT_EQ(countMergesForGroup("Inactive", false, false), 2) << "the group's own usability plays no part";
    EXPECT_EQ(countMergesForGroup("NoSuchGroup", false, false), 0);
    out = zptest::capturedStdout([&] { EXPECT_EQ(countMergesForGroup("BadList", false, false), 0); });
    EXPECT_NE(out.find("Bas YAML for row BadList"), std::string::npos) << out;

    // Main gives 2 + 2 and Second gives 2, so a merge listed in two groups counts in both. The
    // inactive group and the one with the unreadable list add nothing. The capture keeps their log
    // lines out of the test output.
    zptest::capturedStdout([&] { EXPECT_EQ(countAllMerges(true, true), (2 + 2) + 2); });
}

// What one entry's own query of the documented shape gives, its filter texts written into the
// statement: entries, rows and groups must agree with it.
int countByOwnQuery(const json& entry, bool duplicatesOnly, bool unlockedOnly)
{
    // Has to come before the query is built, because the entry's filter texts become part of the
    // SQL statement.
    if (!getMergeEntryProblem(entry).empty())
        return 0;
    const auto [head, tail] = buildMergeCountQuery(entry, duplicatesOnly);
    std::string sql = head;
    bool first = true;
    // Gives the head's open AND its condition, whatever the entry contains. For spare copies it
    // leaves out cards with a single copy, whose count - 1 would be 0.
    appendMergeCondition(sql, duplicatesOnly ? "KaloOwnedCollectableCards.count > 1" : "KaloOwnedCollectableCards.count > 0",
                         first);
    if (unlockedOnly)
        appendMergeCondition(sql, "KaloOwnedCollectableCards.locked = FALSE", first);
    // The flag is already cleared at this point, so the entry's conditions begin with AND and can
    // follow the fixed ones directly.
    sql += buildMergeFilterConditions(entry, first) + tail;
    const std::vector<ZPRow> rows =
        ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL("KaloOwnedCollectableCards", sql);
    // In SQL a SUM over no rows still returns one row holding NULL, while a grouped query returns
    // no row at all; both mean nothing to merge.
    if (rows.empty() || rows[0]["card_count"] == "NULL")
        return 0;
    const int quantity = getMergeQuantity(entry);
    int merges = 0;
    // Each group is divided on its own before adding. Rows whose breakdown reads "NULL" are passed
    // over, and the test for quantity 0 stands before the division.
    for (const ZPRow& row : rows)
        if (!(row.has("breakdown") && row["breakdown"] == "NULL") && quantity != 0)
            merges += std::stoi(row["card_count"]) / quantity;
    return merges;
}

TEST_F(MergeRulesTest, EntriesCountedTogetherAgreeWithEachEntrysOwnQuery)
{
    // Keys and sets with an apostrophe and with LIKE's wildcards, which must match only
    // themselves outside LIKE.
    putCard("O'Brien", "S'1", "V1", "G1", "2", "Oscar", "AK-47");
    // Both cards of this set carry an apostrophe in card key and set key, which would end a text
    // quoted with single quotes too early.
    putCard("O'Neil", "S'1", "V2", "G1", "5", "Olive", "M4");
    // "S%_" read as a pattern would also match the set SX_, so a set compared by pattern would
    // wrongly take in Px2. With LIKE, "P_2" must match both P_2 and Px2, because there the
    // underscore is a wildcard.
    putCard("P%1", "S%_", "V1", "G4", "1", "Papa", "AK-47");
    putCard("P_2", "S%_", "V2", "G4", "4", "Peter", "M4");
    putCard("Px2", "SX_", "V1", "G4", "3", "Pixie", "NoSuchGun");
    own({{"A", 3, false}, {"B", 2, true}, {"C1", 1, false}, {"Q", 4, false}, {"N", 4, false}, {"U", 9, false},
         {"O'Brien", 2, false}, {"O'Neil", 2, true}, {"P_2", 3, true}});
    // Counts that are not whole numbers make totals that are not either, each cut on its own.
    put("KaloOwnedCollectableCards", {{"key", "P%1"}, {"card", "P%1"}, {"count", "3.5"}, {"locked", "0"}});
    // Shows why the cut matters: in set S%_ the counts 3.5 and 3 add up to 6.5, cut to 6, which
    // makes three merges at quantity 2. Forced by card, 3.5 is cut to 3 and each card makes one
    // merge, two in all.
    put("KaloOwnedCollectableCards", {{"key", "Px2"}, {"card", "Px2"}, {"count", "4.5"}, {"locked", "0"}});
    // Several filters appear in plain, matched and forced form, so results mixed up between
    // entries of the same filter would show. The list also holds entries that must add 0 without
    // disturbing their neighbours: quantity 0, a set nobody has, a column that does not exist and
    // an incomplete Limit.
    const std::vector<const char*> entries = {
        R"({"Quantity": 3})",
        R"({"Set": "S'1", "Quantity": 3})",
        R"({"Set": "S'1", "Match": "ID", "ForceFullMatch": true, "Quantity": 3})",
        R"({"Set": "S'1", "Match": "ID", "Quantity": 3})",
        R"({"Set": "S%_", "Quantity": 2})",
        R"({"Set": "S%_", "Match": "ID", "ForceFullMatch": true, "Quantity": 2})",
        R"({"Set": "S%_", "Match": "ID", "Quantity": 2})",
        R"({"Limit": ["ID", "LIKE", "P_2"]})",
        R"({"Limit": ["ID", "LIKE", "P%"], "Quantity": 2})",
        R"({"Limit": ["ID", "LIKE", "P%"], "Match": "ID", "ForceFullMatch": true, "Quantity": 2})",
        R"({"Limit": ["ID", "=", "O'Brien"]})",
        R"({"Match": "KaloGun.gunType", "ForceFullMatch": true, "Quantity": 3})",
        R"({"Match": "name", "ForceFullMatch": true})",
        R"({"Limit": ["KaloCollectableCards.rarity", ">=", 3, "KaloOwnedCollectableCards.locked", "=", false]})",
        R"({"Limit": ["KaloCollectableCards.rarity", "<", 1.5], "Quantity": 2})",
        R"({"Quantity": 0})",
        "7",
        R"({"Set": "Q\"uote", "Variant": "V1", "Group": "G1"})",
        R"({"Set": "Nowhere", "Match": "ID", "ForceFullMatch": true})",
        R"({"Limit": ["KaloGun.noSuchColumn", "=", 1]})",
        R"({"Set": "S1", "Limit": ["ID", "="]})",
    };
    // All four share one set but differ in matching, quantity or further filters, so each needs
    // its own total even where the set condition is the same.
    const std::vector<const char*> sameSet = {
        R"({"Set": "S%_", "Quantity": 2})",
        R"({"Set": "S%_", "Match": "ID", "ForceFullMatch": true, "Quantity": 2})",
        R"({"Set": "S%_", "Variant": "V2"})",
        R"({"Set": "S%_", "Limit": ["ID", "LIKE", "P_%"], "Quantity": 3})",
    };
    json all = json::array();
    for (const char* entry : entries)
        all.push_back(json::parse(entry));
    json same = json::array();
    for (const char* entry : sameSet)
        same.push_back(json::parse(entry));
    // One row holds the whole list, so a single call has to count entries of different shapes
    // together.
    putMerge("All", all.dump());
    putMerge("SameSet", same.dump());
    // A group of both rows, one of them twice.
    putGroup("Everything", R"(["All", "SameSet", "SameSet"])");

    // Goes through the four combinations of the two flags over the same store contents.
    for (const bool duplicatesOnly : {false, true})
        for (const bool unlockedOnly : {false, true}) {
            SCOPED_TRACE(std::string(duplicatesOnly ? "spare" : "all") + (unlockedOnly ? " unlocked" : ""));
            // The misspelt column's store errors are logged.
            const std::string out = zptest::capturedStdout([&] {
                int allTotal = 0;
                for (const json& entry : all) {
                    SCOPED_TRACE(entry.dump());
                    const int expected = countByOwnQuery(entry, duplicatesOnly, unlockedOnly);
                    // The entry alone is checked first; the row and group totals below then rest
                    // on sums of the same reference values.
                    EXPECT_EQ(countMergesForEntry(entry, duplicatesOnly, unlockedOnly), expected);
                    allTotal += expected;
                }
                int sameTotal = 0;
                for (const json& entry : same)
                    sameTotal += countByOwnQuery(entry, duplicatesOnly, unlockedOnly);
                // Guards against agreement by emptiness: if both ways returned 0, the comparisons
                // would pass without proving anything.
                EXPECT_GT(allTotal, 0);
                EXPECT_GT(sameTotal, 0);
                EXPECT_EQ(countMergesForRow("All", duplicatesOnly, unlockedOnly), allTotal);
                EXPECT_EQ(countMergesForRow("SameSet", duplicatesOnly, unlockedOnly), sameTotal);
                // SameSet stands twice in the group and has to count twice, so a group does not
                // merge repeated keys.
                EXPECT_EQ(countMergesForGroup("Everything", duplicatesOnly, unlockedOnly), allTotal + 2 * sameTotal);
            });
            // The captured log is printed after a failure, where it helps to find the cause, and
            // is otherwise dropped.
            if (HasFailure())
                std::cout << out;
        }
}

// A filter text is a value, never a column name: a set key that names a column compares with
// the key, not with that column.
TEST_F(MergeRulesTest, AFilterTextThatNamesAColumnIsStillAText)
{
    // Z belongs to the set whose key is the word "name", and Y's set key equals its own name. Were
    // the filter text taken for the column, Y would match with 5 copies and Z would not; as a text
    // it finds Z with 2.
    putCard("Z", "name", "V1", "G1", "1", "Zed", "AK-47");
    putCard("Y", "Yan", "V1", "G1", "1", "Yan", "AK-47");
    own({{"Z", 2, false}, {"Y", 5, false}});
    const json entry = json::parse(R"({"Set": "name"})");
    EXPECT_EQ(countMergesForEntry(entry, false, false), 2);
    // Puts the same question through the row count. The second entry compares the variant with the
    // word, fits no card and adds 0.
    putMerge("ByName", json::array({entry, json::parse(R"({"Limit": ["KaloCollectableCards.variantKey", "=", "name"]})")}).dump());
    EXPECT_EQ(countMergesForRow("ByName", false, false), 2);
    EXPECT_EQ(getEligibleCards(entry, false, false), (std::unordered_map<std::string, int32_t>{{"Z", 2}}));
}

TEST_F(MergeRulesTest, EligibleCardsListFullOwnedCountsOfEachEntry)
{
    // Q has an owned row with count 0, which must not appear in any list; B is locked and has a
    // single copy.
    own({{"A", 3, false}, {"B", 1, true}, {"C1", 2, false}, {"Q", 0, false}});
    using Cards = std::unordered_map<std::string, int32_t>;
    EXPECT_EQ(getEligibleCards(json::object(), false, false), (Cards{{"A", 3}, {"B", 1}, {"C1", 2}}))
        << "no condition: every owned card";
    EXPECT_EQ(getEligibleCards(json::object(), false, true), (Cards{{"A", 3}, {"C1", 2}}));
    // A forced match does not change the listing: the cards of all values come back in one map,
    // and separating them by value is left to the caller.
    EXPECT_EQ(getEligibleCards(json::parse(R"({"Match": "ID", "ForceFullMatch": true})"), false, false),
              (Cards{{"A", 3}, {"B", 1}, {"C1", 2}}));
    // Asking for duplicates has no effect on the listing beyond a log line. A keeps its 3 and B is
    // listed with its single copy, although neither 3 nor 1 is a spare count.
    Cards spare;
    const std::string out =
        zptest::capturedStdout([&] { spare = getEligibleCards(json::parse(R"({"Set": "S1"})"), true, false); });
    EXPECT_EQ(spare, (Cards{{"A", 3}, {"B", 1}})) << "full counts: callers keep a last copy";
    EXPECT_NE(out.find("only Duplicates not implemented"), std::string::npos);

    // The third entry is a bare number, which filters nothing and therefore admits every unlocked
    // owned card.
    const json source = json::parse(R"([{"Set": "S1", "Quantity": 2}, {"Limit": ["ID", "=", "C1"]}, 4])");
    // Pools follow the order of the source entries. They are independent of each other: C1 appears
    // with both copies in the second and in the third, so a caller that fills several entries has
    // to keep track of copies already used.
    const std::vector<GroupOwnedCardCount> pools = getEligibleCardsPerEntry(source, false, true);
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0].quantity, 2);
    EXPECT_EQ(pools[0].cardCounts, (Cards{{"A", 3}}));
    EXPECT_EQ(pools[1].quantity, 1);
    EXPECT_EQ(pools[1].cardCounts, (Cards{{"C1", 2}}));
    EXPECT_EQ(pools[2].cardCounts, (Cards{{"A", 3}, {"C1", 2}}));
    // A text in place of the list, the form getMergeSource() uses for its errors, gives no pools.
    EXPECT_TRUE(getEligibleCardsPerEntry(json("error"), false, false).empty());
}

TEST_F(MergeRulesTest, SmallReadersOfEntries)
{
    // The result has one element per entry, in the same order, so it can be indexed along with the
    // source. An entry gets "" unless its Match is a text and its ForceFullMatch is the boolean
    // true; the text "true" does not count.
    EXPECT_EQ(getForcedMatchKeys(json::parse(R"([{"Match": "ID", "ForceFullMatch": true}, {"Match": "ID"},
        {"ForceFullMatch": true}, {"Match": "KaloGun.gunType", "ForceFullMatch": true},
        {"Match": "ID", "ForceFullMatch": "true"}, {"Match": 3, "ForceFullMatch": true}, 7])")),
              (std::vector<std::string>{"ID", "", "", "KaloGun.gunType", "", "", ""}));
    struct Case {
        const char* entry;
        int quantity;
    };
    // A missing quantity, or an entry that is not an object, means 1. A fraction is cut, not
    // rounded, so 2.7 gives 2, and an explicit 0 stays 0.
    for (const Case& c : {Case{R"({"Quantity": 3})", 3}, Case{R"({})", 1}, Case{"[1]", 1}, Case{R"({"Quantity": 2.7})", 2},
                          Case{R"({"Quantity": 0})", 0}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(getMergeQuantity(json::parse(c.entry)), c.quantity);
    }
    // The two short names are expanded to full columns, and a name that already has its table
    // passes through unchanged.
    EXPECT_EQ(getMatchColumn("ID"), "KaloCollectableCards.key");
    EXPECT_EQ(getMatchColumn("name"), "KaloCollectableCards.name");
    EXPECT_EQ(getMatchColumn("KaloGun.gunType"), "KaloGun.gunType");
}

}  // namespace merge_rules_test
