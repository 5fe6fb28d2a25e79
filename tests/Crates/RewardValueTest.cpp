/*
 * Tests the reward value built from a server reply: how its JSON is read, how its crate row is
 * found in the object store, how one reward is folded into another, and which actions write
 * amounts on screen. Reading and folding share two rules: amounts stay within int32, and a crate
 * without a row is logged but is not fatal. A reward looks its crate up while it is built, so a
 * test puts crate rows in the store first, or leaves them out to get the alert. The action
 * builders are static and need no reward.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Crates/KaloReward.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "LoggedLines.h"
#include "ObjectStoreFixture.h"
#include "SceneGraph/NodeBase.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace reward_value_test {

using nlohmann::json;
using Counts = std::unordered_map<std::string, std::int32_t>;
using Keys = std::vector<std::string>;
using zptest::rewards::loggedLines;

// Rewards over the app's own store configuration, with the crates a test puts in it.
class RewardValueTest : public ::testing::Test {
protected:
    // Opens the store before the test body with its output captured, so that nothing printed while
    // opening turns up among the lines a test compares.
    void SetUp() override { zptest::capturedStdout([] { zptest::ObjectStoreFixture::store(); }); }

    // Writing a key that is already there changes its row, which the tests use to rename a crate.
    static void putCrate(const std::string& key, const std::string& name)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("KaloCrate", {{"key", key}, {"name", name}, {"isActive", "1"}})));
    }

    // Each call builds a new reward and with it a new crate lookup. Text that is not valid JSON
    // throws in json::parse, before the reward code runs.
    static std::shared_ptr<KaloReward> reward(const std::string& text)
    {
        return std::make_shared<KaloReward>(json::parse(text));
    }


    // Constructed anew for each test, before SetUp opens the store.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
};

}  // namespace reward_value_test

using namespace reward_value_test;

TEST_F(RewardValueTest, AGotRewardCommandFillsEveryFieldAndLooksItsCrateUp)
{
    // Two crates, so that a lookup by the given name can be told from the default one.
    putCrate("DailyCrate", "Daily");
    putCrate("GoldCrate", "Gold");
    // An entry with the number 0, such as G1, is kept, and lists keep their order and their
    // repeats.
    const auto full = reward(R"({"command": "GotReward", "isSilent": true, "totalGoldCoins": 40, "goldCoins": 30,
        "clanCoins": 5, "totalClanCoins": 6, "totalEventCurrency": 7, "message": "Well done", "crate": "GoldCrate",
        "KaloGun": {"G1": 0, "G2": 120}, "KaloAttachment": {"A": 1}, "KaloProfileBanner": {"B": 0},
        "KaloProfileTitle": {"T": 0}, "KaloPattern": {"P": 3}, "newStickers": {"S": 2},
        "KaloSticker": ["S", "S"], "KaloCollectableCards": ["x", "y", "x"], "ExchangedCards": ["z"],
        "totalRubies": 9.7, "KaloCollectableAvatars": {"Hydra": 20}, "KaloReticle": {"R": true}})");
    EXPECT_TRUE(full->isSilent);
    EXPECT_EQ(full->totalGoldCoins, 40);
    EXPECT_EQ(full->goldCoins, 30);
    EXPECT_EQ(full->clanCoins, 5);
    EXPECT_EQ(full->totalClanCoins, 6);
    EXPECT_EQ(full->totalEventCurrency, 7);
    EXPECT_EQ(full->totalRubies, 9) << "a fraction is cut toward zero";
    EXPECT_EQ(full->message, "Well done");
    EXPECT_EQ(full->crate, "GoldCrate");
    EXPECT_TRUE(full->crateRow.exists);
    EXPECT_EQ(full->crateRow["name"], "Gold");
    // Maps are compared whole, so a missing or an extra entry fails as well as a wrong number.
    EXPECT_EQ(full->guns, (Counts{{"G1", 0}, {"G2", 120}}));
    EXPECT_EQ(full->attachments, (Counts{{"A", 1}}));
    EXPECT_EQ(full->profileBanners, (Counts{{"B", 0}}));
    EXPECT_EQ(full->profileTitles, (Counts{{"T", 0}}));
    EXPECT_EQ(full->patterns, (Counts{{"P", 3}}));
    EXPECT_EQ(full->newStickers, (Counts{{"S", 2}}));
    EXPECT_EQ(full->collectableAvatars, (Counts{{"Hydra", 20}}));
    EXPECT_EQ(full->reticles, (Counts{{"R", 1}})) << "true reads as 1";
    EXPECT_EQ(full->stickers, (Keys{"S", "S"}));
    EXPECT_EQ(full->collectableCards, (Keys{"x", "y", "x"}));
    EXPECT_EQ(full->exchangedCards, (Keys{"z"}));

    const auto coins = reward(R"({"goldCoins": 50, "totalGoldCoins": 50})");
    EXPECT_EQ(coins->goldCoins, 50);
    EXPECT_EQ(coins->crate, "DailyCrate");
    EXPECT_EQ(coins->crateRow["name"], "Daily") << "the default crate is looked up too";
    EXPECT_TRUE(coins->guns.empty() && coins->stickers.empty() && coins->collectableCards.empty());
    // Coins are amounts, not items, so a reward of coins alone reports that it has none.
    EXPECT_TRUE(coins->hasNoItems());
}

TEST_F(RewardValueTest, AMissingCrateIsAlertedAndAValueThatIsNoObjectGivesTheDefaults)
{
    // Valid JSON that has no members to read: an array, a string and null.
    for (const char* text : {R"([1, 2])", R"("GotReward")", "null"}) {
        SCOPED_TRACE(text);
        std::shared_ptr<KaloReward> plain;
        // No crate was put in the store, so the default lookup fails and gives the single line;
        // the shape of the value itself is not logged.
        EXPECT_EQ(loggedLines([&] { plain = reward(text); }),
                  std::vector<std::string>{"KaloReward KaloReward: Crate DailyCrate not found."});
        EXPECT_EQ(plain->crate, "DailyCrate");
        // The crate keeps its name although there is no row, so the name alone does not tell
        // whether the crate was found.
        EXPECT_FALSE(plain->crateRow.exists);
        EXPECT_EQ(plain->goldCoins, 0);
        EXPECT_FALSE(plain->isSilent);
        EXPECT_TRUE(plain->hasNoItems());
    }
}

// Server JSON of the wrong type keeps the member's default with one alert; nothing throws out
// of the reply handler.
TEST_F(RewardValueTest, AMemberOfTheWrongTypeKeepsItsDefaultWithOneAlert)
{
    // Without this row the missing crate would log a second line and break the count of one.
    putCrate("DailyCrate", "Daily");
    struct Case {
        const char* json;
        const char* key;
    };
    // Types are read strictly: 1 is not taken for a bool, and a null that is present is not
    // treated as absent. One bad entry discards its whole map or list, so the good G1 goes with
    // the bad G2, and card x with the number 2.
    const std::vector<Case> cases = {
        {R"({"goldCoins": "50"})", "goldCoins"},       {R"({"isSilent": 1})", "isSilent"},
        {R"({"message": 5})", "message"},              {R"({"crate": ["GoldCrate"]})", "crate"},
        {R"({"KaloGun": ["G1"]})", "KaloGun"},         {R"({"KaloGun": {"G1": 1, "G2": "x"}})", "KaloGun"},
        {R"({"KaloCollectableCards": ["x", 2]})", "KaloCollectableCards"},
        {R"({"ExchangedCards": "x"})", "ExchangedCards"}, {R"({"totalRubies": null})", "totalRubies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::shared_ptr<KaloReward> read;
        // The reward is assigned inside the logged call, so the result and its log come from the
        // same construction.
        const std::vector<std::string> lines = loggedLines([&] { EXPECT_NO_THROW(read = reward(c.json)); });
        // A throw would leave the pointer null, so stop here instead of dereferencing it.
        ASSERT_NE(read, nullptr);
        // A case holds a single member and that one is bad, so the same set of defaults fits all
        // the cases.
        EXPECT_EQ(read->goldCoins, 0);
        EXPECT_FALSE(read->isSilent);
        EXPECT_EQ(read->message, "");
        EXPECT_EQ(read->crate, "DailyCrate");
        EXPECT_TRUE(read->guns.empty()) << "a bad entry never leaves half a map";
        EXPECT_TRUE(read->collectableCards.empty() && read->exchangedCards.empty());
        EXPECT_EQ(read->totalRubies, 0);
        ASSERT_EQ(lines.size(), 1u) << "one alert";
        // rfind with position 0 can match only at the start of the line, so this checks a prefix.
        EXPECT_EQ(lines[0].rfind(std::string("KaloReward KaloReward: \"") + c.key + "\" has the wrong type", 0), 0u)
            << lines[0];
    }
    // The members beside a bad one are read as usual.
    const auto mixed = reward(R"({"goldCoins": "many", "totalGoldCoins": 12, "KaloReticle": {"R": 0}})");
    EXPECT_EQ(mixed->totalGoldCoins, 12);
    EXPECT_EQ(mixed->reticles, (Counts{{"R", 0}}));
}

TEST_F(RewardValueTest, MergingSumsAmountsKeepsTheEarlierClanCoinsAndSilenceAndAppendsLists)
{
    putCrate("DailyCrate", "Daily");
    putCrate("GoldCrate", "Gold");
    const auto earlier = reward(R"({"totalGoldCoins": 100, "goldCoins": 10, "clanCoins": 3, "totalClanCoins": 3,
        "totalRubies": 1, "totalEventCurrency": 2, "message": "first", "KaloGun": {"a": 2, "b": 1},
        "newStickers": {"s": 1}, "KaloCollectableCards": ["x"], "KaloSticker": ["s1"], "ExchangedCards": ["e1"]})");
    const auto later = reward(R"({"totalGoldCoins": 40, "goldCoins": 4, "clanCoins": 5, "totalClanCoins": 5,
        "isSilent": true, "totalRubies": 2, "totalEventCurrency": 3, "KaloGun": {"a": 1}, "KaloReticle": {"r": 0},
        "newStickers": {"s": 2, "t": 1}, "KaloCollectableCards": ["y", "x"], "KaloSticker": ["s2"],
        "ExchangedCards": ["e2"], "crate": "GoldCrate"})");
    // Only the earlier reward's values are checked, since it takes the later one in. Amounts add
    // up, 100 + 40 and 10 + 4, and map entries add by key: gun a gets 2 + 1, and sticker t is new.
    earlier->mergeWith(later);
    EXPECT_EQ(earlier->totalGoldCoins, 140);
    EXPECT_EQ(earlier->goldCoins, 14);
    EXPECT_EQ(earlier->totalRubies, 3);
    EXPECT_EQ(earlier->totalEventCurrency, 5);
    // Clan coins are not summed: 3 stays 3 and does not become 8.
    EXPECT_EQ(earlier->clanCoins, 3);
    EXPECT_EQ(earlier->totalClanCoins, 3);
    // A silent later reward does not silence an earlier one that is to be shown.
    EXPECT_FALSE(earlier->isSilent);
    EXPECT_EQ(earlier->message, "first") << "a later reward without a message keeps the earlier one";
    EXPECT_EQ(earlier->guns, (Counts{{"a", 3}, {"b", 1}}));
    // A key found only in the later reward is added even when its number is 0.
    EXPECT_EQ(earlier->reticles, (Counts{{"r", 0}}));
    EXPECT_EQ(earlier->newStickers, (Counts{{"s", 3}, {"t", 1}}));
    // Lists are appended without removing repeats, so card x appears twice.
    EXPECT_EQ(earlier->collectableCards, (Keys{"x", "y", "x"}));
    EXPECT_EQ(earlier->stickers, (Keys{"s1", "s2"}));
    EXPECT_EQ(earlier->exchangedCards, (Keys{"e1", "e2"}));
    EXPECT_EQ(earlier->crate, "GoldCrate");
    EXPECT_EQ(earlier->crateRow["name"], "Gold") << "a later crate re-reads its row";

    // Built with a crate that exists, so its construction logs nothing. The name is changed
    // afterwards, which leaves the lookup during the merge as the one that fails.
    const auto lost = reward(R"({"message": "second", "crate": "GoldCrate"})");
    lost->crate = "LostCrate";
    EXPECT_EQ(loggedLines([&] { earlier->mergeWith(lost); }),
              std::vector<std::string>{"KaloReward KaloReward: Crate LostCrate not found."});
    EXPECT_EQ(earlier->message, "second");
    // After a failed lookup the name and the row differ: the name is the new one, the row is still
    // GoldCrate's.
    EXPECT_EQ(earlier->crate, "LostCrate");
    EXPECT_EQ(earlier->crateRow["name"], "Gold") << "a missing row keeps the row it had";

    // A null reward is accepted and changes nothing.
    earlier->mergeWith(nullptr);
    EXPECT_EQ(earlier->totalGoldCoins, 140);
}

// Amounts near the int32 limits stay there when merged, as the parser keeps them when read,
// instead of wrapping to the other sign.
TEST_F(RewardValueTest, MergedAmountsStopAtTheInt32LimitsAsReadAmountsDo)
{
    putCrate("DailyCrate", "Daily");
    // Apart from the event currency, the starting values sit at or just inside the limits
    // 2147483647 and -2147483648, in single amounts and in map entries alike.
    const auto earlier = reward(R"({"totalGoldCoins": 2147483000, "goldCoins": 2147483647, "totalRubies": -2147483000,
        "totalEventCurrency": 5, "KaloGun": {"a": 2147483647}, "KaloPattern": {"p": -2147483648}})");
    const auto later = reward(R"({"totalGoldCoins": 99999999999, "goldCoins": 1, "totalRubies": -1000,
        "totalEventCurrency": -8, "KaloGun": {"a": 2147483647}, "KaloPattern": {"p": -1}})");
    EXPECT_EQ(later->totalGoldCoins, 2147483647) << "the parser's clamp";
    earlier->mergeWith(later);
    EXPECT_EQ(earlier->totalGoldCoins, 2147483647);
    // 2147483647 + 1 would wrap to -2147483648 in 32 bits.
    EXPECT_EQ(earlier->goldCoins, 2147483647);
    // -2147483000 - 1000 is -2147484000, which is below the minimum of -2147483648.
    EXPECT_EQ(earlier->totalRubies, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(earlier->totalEventCurrency, -3) << "sums within the range are plain sums";
    // Map entries are limited one by one, at both ends: gun a stays at the maximum and pattern p,
    // at the minimum with -1 added, stays at the minimum.
    EXPECT_EQ(earlier->guns, (Counts{{"a", 2147483647}}));
    EXPECT_EQ(earlier->patterns, (Counts{{"p", std::numeric_limits<std::int32_t>::min()}}));
}

// Rewards of one crate share its row while the store is unchanged; every way the row changes
// is seen by the next reward built.
TEST_F(RewardValueTest, EachRewardSeesTheCrateRowAsTheStoreHoldsItThen)
{
    ZPZephrinObjectManager* store = zptest::ObjectStoreFixture::store();
    // Builds a new reward at each call, because a reward keeps the row it found when it was built.
    const auto nameNow = [] { return reward(R"({"crate": "GoldCrate"})")->crateRow["name"]; };
    putCrate("GoldCrate", "Gold");
    EXPECT_EQ(nameNow(), "Gold");
    // The second read of an unchanged store is where a shared row would be used again; it has to
    // give the same name.
    EXPECT_EQ(nameNow(), "Gold");

    putCrate("GoldCrate", "Golden");
    EXPECT_EQ(nameNow(), "Golden") << "a row written by the app";
    // This write gives the key as "ID" inside a JSON record and names the table separately. A row
    // kept from the earlier write has to give way here too.
    ASSERT_TRUE(store->setRowValue(json{{"ID", "GoldCrate"}, {"name", "Shiny"}}, "KaloCrate"));
    EXPECT_EQ(nameNow(), "Shiny") << "a record merged in from the server";

    // Both directions matter: a write of the open transaction has to be seen, and the rollback has
    // to undo a name that a reward has already read.
    store->beginTransaction();
    putCrate("GoldCrate", "Draft");
    EXPECT_EQ(nameNow(), "Draft") << "a write of the open transaction";
    store->rollbackTransaction();
    EXPECT_EQ(nameNow(), "Shiny") << "the write rolled back";

    // The deletion must not leave the earlier row in use for rewards built after it.
    ASSERT_TRUE(store->deleteRow("KaloCrate", "GoldCrate"));
    std::shared_ptr<KaloReward> removed;
    EXPECT_EQ(loggedLines([&] { removed = reward(R"({"crate": "GoldCrate"})"); }),
              std::vector<std::string>{"KaloReward KaloReward: Crate GoldCrate not found."});
    EXPECT_FALSE(removed->crateRow.exists) << "the row removed";

    // The same key is written again after a failed lookup, so a remembered miss would be noticed.
    putCrate("GoldCrate", "Back");
    EXPECT_EQ(nameNow(), "Back");
    // Empties the store as a whole, with no write or deletion aimed at this row.
    ASSERT_TRUE(store->reopenFromTemplate());
    std::shared_ptr<KaloReward> fresh;
    // The alert for the missing crate is expected here; it is captured and not compared.
    loggedLines([&] { fresh = reward(R"({"crate": "GoldCrate"})"); });
    EXPECT_FALSE(fresh->crateRow.exists) << "the store emptied";
}

// A fold looks the crate row up as the store holds it at the fold, not as the later reward
// found it when it was built: a sync between the two (a renamed or removed crate) is seen.
TEST_F(RewardValueTest, AFoldReadsTheCrateRowAsTheStoreHoldsItAtTheFold)
{
    putCrate("DailyCrate", "Daily");
    putCrate("GoldCrate", "Gold");
    const auto earlier = reward(R"({"crate": "DailyCrate"})");
    // Both are built while the row still says Gold, so each carries a row that is out of date by
    // the time it is merged.
    const auto renamed = reward(R"({"crate": "GoldCrate"})");
    const auto removed = reward(R"({"crate": "GoldCrate"})");
    ASSERT_EQ(renamed->crateRow["name"], "Gold");

    putCrate("GoldCrate", "Golden");
    // The name has to come from the store at this moment, not from the Gold row that the later
    // reward holds.
    earlier->mergeWith(renamed);
    EXPECT_EQ(earlier->crateRow["name"], "Golden") << "the row written since the later reward was built";

    ASSERT_TRUE(zptest::ObjectStoreFixture::store()->deleteRow("KaloCrate", "GoldCrate"));
    // The later reward still holds a row that existed, but the fold goes by the store and finds
    // none.
    EXPECT_EQ(loggedLines([&] { earlier->mergeWith(removed); }),
              std::vector<std::string>{"KaloReward KaloReward: Crate GoldCrate not found."})
        << "a crate gone since the later reward was built is reported";
    EXPECT_EQ(earlier->crateRow["name"], "Golden") << "and the row it had stays";
}

TEST_F(RewardValueTest, OnlyGunsPartsPatternsAvatarsBannersTitlesStickersAndCardsCountAsItems)
{
    // Keeps the alert for a missing default crate out of the loop.
    putCrate("DailyCrate", "Daily");
    struct Case {
        const char* json;
        bool noItems;
    };
    // What counts is that an entry exists, not its number: a gun with 0 is an item, an empty
    // sticker list is not. Reticles, new stickers, exchanged cards and plain amounts leave the
    // reward without items.
    const std::vector<Case> cases = {
        {R"({})", true},
        {R"({"KaloReticle": {"r": 0}})", true},
        {R"({"newStickers": {"s": 1}})", true},
        {R"({"ExchangedCards": ["x"], "totalRubies": 5, "totalEventCurrency": 2, "clanCoins": 9})", true},
        {R"({"KaloGun": {"g": 0}})", false},
        {R"({"KaloAttachment": {"a": 0}})", false},
        {R"({"KaloPattern": {"p": 0}})", false},
        {R"({"KaloCollectableAvatars": {"v": 0}})", false},
        {R"({"KaloProfileBanner": {"b": 0}})", false},
        {R"({"KaloProfileTitle": {"t": 0}})", false},
        {R"({"KaloSticker": ["s"]})", false},
        {R"({"KaloCollectableCards": ["c"]})", false},
        {R"({"KaloSticker": []})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(reward(c.json)->hasNoItems(), c.noItems);
    }
}

TEST_F(RewardValueTest, TheCountUpStepsAtMostThirtyTimesAndAlwaysEndsOnTheTotal)
{
    // The action addresses its target by node ID, so a real node is needed to supply one.
    auto node = std::make_shared<NodeBase>(json::parse(R"({"Name": "CoinsValue"})"), "CoinsValue", nullptr, "", "");
    struct Case {
        int start;
        int amount;
        std::vector<std::string> values;
    };
    // The first value is the start plus 1, and the expected steps fit the amount divided by 30 in
    // whole numbers, with 1 as the least. For 100 the step is 3, so the values run 1, 4, 7 and on
    // to 100.
    std::vector<std::string> byThree;
    for (int v = 1; v <= 100; v += 3)
        byThree.push_back(std::to_string(v));
    // The total is written once more at the end, even when the steps have already landed on it.
    byThree.push_back("100");
    // 25 divided by 30 is 0 in whole numbers, so the step is 1.
    std::vector<std::string> byOne;
    for (int v = 1001; v <= 1025; ++v)
        byOne.push_back(std::to_string(v));
    byOne.push_back("1025");
    // An amount of 0 or less has no steps and writes only the total: 7 + 0 gives 7, and 7 - 3
    // gives 4.
    const std::vector<Case> cases = {
        {100, 5, {"101", "102", "103", "104", "105", "105"}},
        {0, 100, byThree},
        {1000, 25, byOne},
        {7, 0, {"7"}},
        {7, -3, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.amount));
        const json action = KaloReward::constructCountUpAction(c.start, c.amount, node);
        EXPECT_EQ(action["Fork"], true);
        std::vector<std::string> values;
        for (const json& step : action["Series"]) {
            const json& set = step["BasicSetText"];
            EXPECT_EQ(set["Nodes"], json::array({node->getNodeID()}));
            // JSON numbers are held as double, and 0.05 as a double differs from 0.05f, so the
            // value is read back as a float before the comparison.
            EXPECT_EQ(set["Duration"].get<float>(), 0.05f);
            values.push_back(set["PropertyValue"].get<std::string>());
        }
        EXPECT_EQ(values, c.values);
    }
    // From 1 in steps of 2 the values run to 59, which makes 30 of them. They stop short of 60, so
    // the closing total is needed and is the 31st.
    EXPECT_EQ(KaloReward::constructCountUpAction(0, 60, node)["Series"].size(), 31u) << "steps of 2 from 60";
}

TEST_F(RewardValueTest, TheTextActionsWriteIntoTheirNamedNodesAndAwardTypesNameTheirTables)
{
    struct Case {
        json action;
        const char* node;
        const char* text;
    };
    // Coins and clan coins write into the same node, @CoinText, so the text of one replaces the
    // other's.
    const std::vector<Case> cases = {
        {KaloReward::constructCoinTextAction(12), "@CoinText", "+12 Coins"},
        {KaloReward::constructClanCoinTextAction(3), "@CoinText", "+3 Clan Coins"},
        {KaloReward::constructRubyTextAction(25), "@RubyText", "+25 Rubies"},
        {KaloReward::constructDuplicateCardsTextAction(4), "@DuplicateCardsText", "+4 Duplicate Cards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both sides are compared as parsed JSON: the order of members does not matter, but an
        // extra member fails.
        EXPECT_EQ(c.action, json::parse(std::string(R"({"BasicSetText": {"Nodes": [")") + c.node +
                                        R"("], "PropertyValue": ")" + c.text + R"("}})"));
    }
    // The position in this list is the type number. It is not the numbering of the guaranteed list
    // in RewardDefinitionTest.cpp: an avatar is 3 here and 7 there, a title 6 here and 10 there.
    const std::vector<std::string> names = {"KaloGun", "KaloAttachment", "KaloPattern", "KaloCollectableAvatars",
                                            "KaloReticle", "KaloProfileBanner", "KaloProfileTitle"};
    for (int type = 0; type < 7; ++type)
        EXPECT_EQ(KaloReward::getAwardTypeName(type), names[type]) << type;
    // The numbers just outside 0 to 6, on either side, give an empty name.
    EXPECT_EQ(KaloReward::getAwardTypeName(7), "");
    EXPECT_EQ(KaloReward::getAwardTypeName(-1), "");
}
