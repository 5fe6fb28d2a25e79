// The card part of a reward read from its JSON: the members and their defaults, the card list in
// force per period (with the periods of no length and the looping list without entries), the
// base variant percentages and the extra draws' rows and texts over the real object store.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "FakeServices.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace card_reward_definition_test {

using nlohmann::json;
using Entry = std::unordered_map<std::string, std::string>;

// One day in milliseconds, 24 * 60 * 60 * 1000, the unit of the dates and separations below. It is
// a double, as are the times it is combined with.
constexpr double kDay = 86400000.0;

// GoogleTest builds a new fixture object for each test, so both members are set up again before
// every test body.
class CardRewardDefinitionTest : public ::testing::Test {
protected:
    // The text must be valid JSON, or json::parse throws before the constructor runs. Valid JSON
    // of the wrong shape does reach the constructor.
    static KaloCollectableCardRewardDefinition make(const std::string& text)
    {
        return KaloCollectableCardRewardDefinition(json::parse(text));
    }

    // Members are built in the order of declaration and destroyed in reverse, so the store's
    // configuration is in place before the services are installed and outlives them.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services = zptest::FakeServices::install();
};

TEST_F(CardRewardDefinitionTest, TheMembersComeFromTheirKeysAndKeepTheirDefaultsOtherwise)
{
    const KaloCollectableCardRewardDefinition full = make(R"({
        "Count": 5, "DateSeparation": 604800000, "DateStart": 1600000000000, "DateLoop": true,
        "BaseGroup": "G0", "BaseSet": "S0", "Group": "G1", "Set": "S1",
        "CardList": ["CardA", "CardB"],
        "BaseVariantPercent": {"Base": 3},
        "VariantChance": [{"Gold": 10}],
        "VariantChanceCardLock": {"Gold": "CardA"},
        "DateCardList": [{"a": "CardA", "b": "CardB"}]})");
    // The two texts have no key in the definition above, so these are the defaults of the class.
    EXPECT_EQ(full.guaranteedText, "GUARANTEED");
    EXPECT_EQ(full.placeholderText, "Placeholder Text");
    EXPECT_EQ(full.count, 5);
    // The random cards are what "Count" leaves after the listed ones: 5 - 2 = 3.
    EXPECT_EQ(full.randomCount, 3);
    EXPECT_DOUBLE_EQ(full.dateSeparation, 604800000.0);
    EXPECT_DOUBLE_EQ(full.dateStart, 1600000000000.0);
    EXPECT_TRUE(full.dateLoop);
    EXPECT_EQ(full.baseGroup + full.baseSet + full.group + full.set, "G0S0G1S1");
    EXPECT_EQ(full.cardList, (std::vector<std::string>{"CardA", "CardB"}));
    // The member holds the share of the sum and not the weight as read: 3 out of 3 is 100.
    EXPECT_FLOAT_EQ(full.baseVariantPercent.at("Base"), 100.0f);
    ASSERT_EQ(full.variantChance.size(), 1u);
    EXPECT_EQ(full.variantChance[0].at("Gold"), 10);
    EXPECT_EQ(full.variantChanceCardLock.at("Gold"), "CardA");
    ASSERT_EQ(full.dateCardList.size(), 1u);
    EXPECT_EQ(full.dateCardList[0], (Entry{{"a", "CardA"}, {"b", "CardB"}}));

    // Without "CardList" every card is a random one; members of the wrong type keep their
    // defaults, wrong elements are left out, and a definition that is no object is empty.
    struct Case {
        const char* name;
        const char* definition;
        int count;
        int randomCount;
        std::size_t cards;
        bool dateLoop;
        std::size_t periods;
    };
    // In the wrong elements, the 7 is dropped from the card list, so one of the 2 cards stays
    // random. The 3 is dropped from the periods, while {"a": 1} stays as a period without members.
    // That keeps the number of periods, and so the place of later ones, independent of bad
    // members.
    for (const Case& c : {Case{"no card list", R"({"Count": 4})", 4, 4, 0, false, 0},
                          Case{"wrong types", R"({"Count": "4", "DateLoop": 1, "CardList": "CardA", "DateCardList": {}})",
                               0, 0, 0, false, 0},
                          Case{"wrong elements", R"({"Count": 2, "CardList": ["CardA", 7], "DateCardList": [3, {"a": 1}]})",
                               2, 1, 1, false, 1},
                          Case{"not an object", R"(["Count", 3])", 0, 0, 0, false, 0}}) {
        SCOPED_TRACE(c.name);
        const std::string log = zptest::capturedStdout([&] {
            const KaloCollectableCardRewardDefinition read = make(c.definition);
            EXPECT_EQ(read.count, c.count);
            EXPECT_EQ(read.randomCount, c.randomCount);
            EXPECT_EQ(read.cardList.size(), c.cards);
            EXPECT_EQ(read.dateLoop, c.dateLoop);
            // This has to be an ASSERT because element 0 is read next. It leaves only the lambda,
            // so the log check after it still runs.
            ASSERT_EQ(read.dateCardList.size(), c.periods);
            if (c.periods) {
                EXPECT_TRUE(read.dateCardList[0].empty()) << "a member that is no text is left out";
            }
        });
        // rfind with position 0 tests for a prefix. The case names therefore decide which rows
        // must log, and renaming a "wrong ..." row would drop its check.
        if (std::string(c.name).rfind("wrong", 0) == 0) {
            EXPECT_NE(log.find("KaloCollectableCardRewardDefinition: "), std::string::npos) << log;
        }
    }
}

TEST_F(CardRewardDefinitionTest, ThePeriodOfTheTimeChoosesTheCardListInForce)
{
    const std::string periods = R"([{"a": "Week0"}, {"a": "Week1"}, {"a": "Week2"}])";
    // The separation and the time are in milliseconds, and alert says whether the lookup itself
    // must log.
    struct Case {
        const char* name;
        double separation;
        bool loop;
        const char* list;
        double time;
        const char* expected;  // "" for none
        bool alert;
    };
    const double week = 7 * kDay;
    // The period is the whole number of separations since the start. Day 10 gives 10 / 7 = 1, so
    // Week1. Day 21 gives 3, one past the last of the three: without a loop there is no entry,
    // with one 3 % 3 = 0 gives Week0. Day 52 gives 7, and 7 % 3 = 1 gives Week1. A loop doesn't
    // reach back before the start. An empty list is silent without a loop but alerts with one.
    const std::vector<Case> cases = {
        {"day 10", week, false, periods.c_str(), 10 * kDay, "Week1", false},
        {"the first instant", week, false, periods.c_str(), 0.0, "Week0", false},
        {"the last instant of week 2", week, false, periods.c_str(), 21 * kDay - 1, "Week2", false},
        {"day 21 without a loop", week, false, periods.c_str(), 21 * kDay, "", false},
        {"day 21 looping", week, true, periods.c_str(), 21 * kDay, "Week0", false},
        {"day 52 looping", week, true, periods.c_str(), 52 * kDay, "Week1", false},
        {"before the start", week, true, periods.c_str(), -1.0, "", false},
        {"an empty list", week, false, "[]", 3 * kDay, "", false},
        // Mended: these divided, or took a remainder, by zero.
        {"no period length", 0.0, true, periods.c_str(), 3 * kDay, "", true},
        {"a negative period length", -week, false, periods.c_str(), 3 * kDay, "", true},
        {"an empty looping list", week, true, "[]", 3 * kDay, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the start at 0, each case's time is also its distance from the start.
        const json definition = {{"DateStart", 0.0},
                                 {"DateSeparation", c.separation},
                                 {"DateLoop", c.loop},
                                 {"DateCardList", json::parse(c.list)}};
        const KaloCollectableCardRewardDefinition reward(definition);
        Entry found;
        // The entry is declared outside the lambda so that it outlives the capture.
        const std::string log = zptest::capturedStdout([&] { found = reward.getDateCardListEntryForTime(c.time); });
        // The first character is the terminating zero for "", which stands for no entry.
        if (*c.expected) {
            EXPECT_EQ(found, (Entry{{"a", c.expected}}));
        } else {
            EXPECT_TRUE(found.empty());
        }
        // Comparing with the flag checks both ways: the alert must appear where expected and be
        // absent elsewhere. The prefix with the method's name sets it apart from what the
        // constructor logs.
        EXPECT_EQ(log.find("KaloCollectableCardRewardDefinition getDateCardListEntryForTime: ") != std::string::npos,
                  c.alert)
            << log;
    }

    // Periods count from the start, not from 1970.
    const KaloCollectableCardRewardDefinition late(json::parse(
        R"({"DateStart": 1000000, "DateSeparation": 604800000, "DateCardList": [{"a": "Week0"}, {"a": "Week1"}]})"));
    // One millisecond before the start. Counted from 0, this time would fall into Week0 instead of
    // giving nothing.
    EXPECT_TRUE(late.getDateCardListEntryForTime(999999).empty());
    EXPECT_EQ(late.getDateCardListEntryForTime(1000000 + 8 * kDay), (Entry{{"a", "Week1"}}));
}

TEST_F(CardRewardDefinitionTest, BaseWeightsBecomePercentagesWithTwoDecimals)
{
    struct Case {
        const char* name;
        const char* weights;
        std::vector<std::pair<std::string, std::string>> texts;
    };
    // Each text is the weight over the sum of all weights: 1, 1 and 2 add up to 4, so C gets 2 / 4
    // = 50.00%. Thirds are rounded to the nearest hundredth, so 66.666... becomes 66.67. When the
    // sum is 0 every variant reads 0.00%, even with weights of 2 and -2.
    const std::vector<Case> cases = {
        {"1, 1 and 2", R"({"A": 1, "B": 1, "C": 2})", {{"A", "25.00%"}, {"B", "25.00%"}, {"C", "50.00%"}}},
        {"eighths", R"({"A": 0.125, "B": 0.875})", {{"A", "12.50%"}, {"B", "87.50%"}}},
        {"thirds", R"({"A": 1, "B": 2})", {{"A", "33.33%"}, {"B", "66.67%"}}},
        // Mended: a sum of 0 divided by zero.
        {"all zero", R"({"A": 0, "B": 0})", {{"A", "0.00%"}, {"B", "0.00%"}}},
        {"cancelling out", R"({"A": 2, "B": -2})", {{"A", "0.00%"}, {"B", "0.00%"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nested braces hold one pair of a string and a value, which nlohmann::json turns into
        // an object with that single member.
        const KaloCollectableCardRewardDefinition reward(json{{"BaseVariantPercent", json::parse(c.weights)}});
        for (const auto& [variant, text] : c.texts)
            EXPECT_EQ(reward.getBaseCardVariantPercentDisplayString(variant), text) << variant;
    }
    const KaloCollectableCardRewardDefinition reward(json::parse(R"({"BaseVariantPercent": {"A": 1, "B": 1, "C": 2}})"));
    EXPECT_FLOAT_EQ(reward.baseVariantPercent.at("C"), 50.0f);
    // Starting from "unset" shows that the empty text was returned by the call and is not just the
    // initial value.
    std::string text = "unset";
    const std::string log =
        zptest::capturedStdout([&] { text = reward.getBaseCardVariantPercentDisplayString("Missing"); });
    EXPECT_EQ(text, "");
    EXPECT_NE(log.find("KaloCollectableCardRewardDefinition getBaseCardVariantPercentDisplayString: Cannot find data "
                       "for variant with key Missing."),
              std::string::npos)
        << log;
}

TEST_F(CardRewardDefinitionTest, ExtraDrawsGiveOneRowAndOneTextEachInOrder)
{
    // The draws name variants by key, and getChanceVariantRows() looks them up in this shared
    // store, so the rows must be in it before the cases run.
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const char* variant : {"A", "B"})
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloCollectableSetVariant", {{"key", variant},
                                                                           {"name", std::string("Variant ") + variant},
                                                                           {"isActive", "1"},
                                                                           {"productTarget", "128"},
                                                                           {"dateModified", "1"}})));
    struct Case {
        const char* name;
        const char* draws;
        std::vector<std::string> texts;
        std::vector<std::string> rows;  // the row's name, "" for a missing variant
    };
    // Odds of 1 mean guaranteed. A variant's first draw shows how many such draws it has, and its
    // later ones show the placeholder: A, A, B:50 gives "2x GUARANTEED", "Placeholder Text",
    // "1:50". Only draws of exactly 1 are counted, so A with 5, 1 and 0 gives "1x GUARANTEED"
    // first, although that draw's own odds are 5. A variant without a guaranteed draw shows "1:"
    // and its number, also for 0 and -3. Objects with two members or none add neither a text nor a
    // row.
    const std::vector<Case> cases = {
        {"two guaranteed and one in fifty", R"([{"A": 1}, {"A": 1}, {"B": 50}])",
         {"2x GUARANTEED", "Placeholder Text", "1:50"}, {"Variant A", "Variant A", "Variant B"}},
        {"an object of two members counts for nothing", R"([{"A": 2, "B": 3}, {"B": 1}, {}])", {"1x GUARANTEED"},
         {"Variant B"}},
        {"the variant's first draw carries its guaranteed count", R"([{"A": 5}, {"A": 1}, {"A": 0}])",
         {"1x GUARANTEED", "Placeholder Text", "Placeholder Text"},
         {"Variant A", "Variant A", "Variant A"}},
        {"odds of 0 or below", R"([{"B": 0}, {"B": -3}])", {"1:0", "1:-3"}, {"Variant B", "Variant B"}},
        {"a variant the store lacks", R"([{"Gone": 20}, {"A": 1}])", {"1:20", "1x GUARANTEED"}, {"", "Variant A"}},
        {"none", "[]", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaloCollectableCardRewardDefinition reward(json{{"VariantChance", json::parse(c.draws)}});
        EXPECT_EQ(reward.getChanceDisplayStrings(), c.texts);
        std::vector<std::string> names;
        // A variant the store lacks still takes its place as a row that doesn't exist, so row and
        // text of the same index belong to the same draw.
        for (const ZPRow& row : reward.getChanceVariantRows())
            names.push_back(row.exists ? row["name"] : "");
        EXPECT_EQ(names, c.rows);
    }
}

}  // namespace card_reward_definition_test

namespace card_reward_definition_test {

// The dated cards and the base variants as the store holds them: the entry in force gives its
// card rows, none gives no rows, and the base variants give their rows.
TEST_F(CardRewardDefinitionTest, TheDatedCardsAndTheBaseVariantsComeFromTheStore)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const char* card : {"CardA", "CardB", "CardC"})
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloCollectableCards", {{"key", card},
                                                                     {"name", card},
                                                                     {"isActive", "1"},
                                                                     {"productTarget", "128"},
                                                                     {"dateModified", "1"}})));
    // "Gone" is weighted in the definition below but deliberately not stored here.
    for (const char* variant : {"Base", "Gold"})
        ASSERT_TRUE(store->setRowValue(ZPRow("KaloCollectableSetVariant", {{"key", variant},
                                                                           {"isActive", "1"},
                                                                           {"productTarget", "128"},
                                                                           {"dateModified", "1"}})));
    // With a start of 1000 and a separation of 1000, the first entry holds from 1000 to 1999 and
    // the second from 2000 to 2999. CardA stands in the first entry under two members.
    const KaloCollectableCardRewardDefinition reward(json::parse(R"({
        "DateStart": 1000, "DateSeparation": 1000,
        "DateCardList": [{"first": "CardA", "second": "CardB", "again": "CardA"}, {"only": "CardC"}],
        "BaseVariantPercent": {"Base": 3, "Gold": 1, "Gone": 1}})"));
    // Sorting makes the comparison independent of the order of the rows. Duplicates are kept, so a
    // card returned twice would still fail.
    const auto keysOf = [](const std::vector<ZPRow>& rows) {
        std::vector<std::string> keys;
        for (const ZPRow& row : rows)
            keys.push_back(row["key"]);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // (1500 - 1000) / 1000 is 0, the first entry. Its three members give two rows, because CardA
    // counts once.
    EXPECT_EQ(keysOf(reward.getCollectableCardsForTime(1500)), (std::vector<std::string>{"CardA", "CardB"}));
    EXPECT_EQ(keysOf(reward.getCollectableCardsForTime(2000)), (std::vector<std::string>{"CardC"}));
    // 999 lies before the start, and 3000 gives period 2 of a list that ends at 1 and doesn't
    // loop. Neither time has an entry, so there are no rows.
    EXPECT_TRUE(reward.getCollectableCardsForTime(999).empty());
    EXPECT_TRUE(reward.getCollectableCardsForTime(3000).empty());
    // Unlike the rows of the extra draws, a base variant missing from the store is left out
    // altogether.
    EXPECT_EQ(keysOf(reward.getBaseVariantRows()), (std::vector<std::string>{"Base", "Gold"}));
    EXPECT_TRUE(KaloCollectableCardRewardDefinition(json::object()).getBaseVariantRows().empty());
}

}  // namespace card_reward_definition_test
