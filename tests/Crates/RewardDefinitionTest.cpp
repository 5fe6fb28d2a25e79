/*
 * Checks how a pack's JSON definition is read and which two summaries are derived from it: the
 * list of guaranteed contents, and the line naming the rarest card the pack may also hold. The
 * definition carries only variant keys and odds, so both summaries look the rarities up in the
 * object store, which the fixture fills before the test body runs. A test parses a small
 * definition, calls a summary and compares the result, and where a variant can't be resolved it
 * compares the logged lines too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Crates/KaloRewardDefinition.h"
#include "LoggedLines.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace reward_definition_test {

using nlohmann::json;
using Entries = std::vector<GuaranteedRewardEntry>;
using zptest::rewards::loggedLines;

// Definitions over the app's store configuration, with set variants of the rarities a test
// names: "R<rarity>a", "R<rarity>b".
class RewardDefinitionTest : public ::testing::Test {
protected:
    // The store's output while it opens is captured so that it does not mix with the test's own. A
    // failed ASSERT in putVariant ends only that call, not the whole set-up.
    void SetUp() override
    {
        zptest::capturedStdout([] {
            // Rarities 0 to 5 have names; 7 stands for one beyond them.
            for (int rarity : {0, 1, 2, 3, 4, 5, 7})
                for (const char* suffix : {"a", "b"})
                    putVariant("R" + std::to_string(rarity) + suffix, std::to_string(rarity));
            // A rarity given as text, for the path where it can't be read as a whole number.
            putVariant("Odd", "rare");
        });
    }

    static void putVariant(const std::string& key, const std::string& rarity)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("KaloCollectableSetVariant", {{"key", key}, {"rarity", rarity}, {"isActive", "1"}})));
    }

    static std::shared_ptr<KaloRewardDefinition> definition(const std::string& text)
    {
        return std::make_shared<KaloRewardDefinition>(json::parse(text));
    }

    // Built before SetUp runs and destroyed after the test, so the store SetUp writes to already
    // has this configuration.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
};

}  // namespace reward_definition_test

using namespace reward_definition_test;

TEST_F(RewardDefinitionTest, TheFieldsAreReadWithTheirDefaultsAndThePreviewFollowsTheImage)
{
    // An empty object is a valid definition. The card part is then a null pointer rather than an
    // empty one, and both summaries have to cope with that null.
    const auto empty = definition("{}");
    EXPECT_EQ(empty->goldCoins + empty->clanCoins + empty->rubies + empty->gunCount + empty->attachmentCount +
                  empty->patternCount + empty->legendaryStickers + empty->epicStickers + empty->rareStickers +
                  empty->uncommonStickers + empty->commonStickers,
              0);
    EXPECT_EQ(empty->imageKey, "");
    EXPECT_EQ(empty->previewImageKey, "");
    EXPECT_EQ(empty->cards, nullptr);
    EXPECT_TRUE(empty->makeGuaranteedList().empty());
    EXPECT_EQ(empty->getMightContainText(), "");

    const auto full = definition(R"({"GoldCoins": 100, "ClanCoins": 5, "Rubies": 8, "Guns": 1, "Attachments": 2,
        "Patterns": 3, "LegendaryStickers": 1, "EpicStickers": 2, "RareStickers": 3, "UncommonStickers": 4,
        "CommonStickers": 5.9, "ImageKey": "PackImage", "FromSheet": "Sheet1", "Other": true,
        "ItemList": ["KaloProfileTitle+Ace"], "Cards": {"Count": 3}})");
    EXPECT_EQ(full->goldCoins, 100);
    EXPECT_EQ(full->clanCoins, 5);
    EXPECT_EQ(full->rubies, 8);
    EXPECT_EQ(full->gunCount, 1);
    EXPECT_EQ(full->attachmentCount, 2);
    EXPECT_EQ(full->patternCount, 3);
    EXPECT_EQ(full->legendaryStickers, 1);
    EXPECT_EQ(full->epicStickers, 2);
    EXPECT_EQ(full->rareStickers, 3);
    EXPECT_EQ(full->uncommonStickers, 4);
    EXPECT_EQ(full->commonStickers, 5) << "a fraction is cut toward zero";
    EXPECT_EQ(full->imageKey, "PackImage");
    EXPECT_EQ(full->previewImageKey, "PackImage") << "no preview of its own";
    EXPECT_EQ(full->fromSheet, "Sheet1");
    EXPECT_EQ(full->itemList, std::vector<std::string>{"KaloProfileTitle+Ace"});
    ASSERT_NE(full->cards, nullptr);
    EXPECT_EQ(full->cards->count, 3);
    EXPECT_EQ(full->definition["Other"], true) << "the whole definition is kept";
    EXPECT_EQ(definition(R"({"ImageKey": "A", "PreviewImageKey": "B"})")->previewImageKey, "B");

    // A wrong type costs only its own member: the amount falls back to 0 with one logged line
    // instead of an exception.
    const std::vector<std::string> lines =
        loggedLines([&] { EXPECT_EQ(definition(R"({"GoldCoins": "lots", "Rubies": 4})")->goldCoins, 0); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"GoldCoins\" has the wrong type"), std::string::npos) << lines[0];
}

TEST_F(RewardDefinitionTest, TheGuaranteedListCountsGuaranteedVariantsByRarityAndOneItem)
{
    struct Case {
        const char* json;
        Entries entries;
    };
    // An entry is a type, a count and a name. Type 0 is the cards left over, and rarity r gives
    // type r + 1: with a count of 5, two guaranteed rarity 2 variants give {3, 2} and leave {0,
    // 3}. When nothing is left, as with a count of 1 and two guaranteed variants, there is no type
    // 0 entry. The item list adds one entry: Ace is taken and Hydra behind it is not, while the
    // gun and the three-part banner key are passed over.
    const std::vector<Case> cases = {
        {R"({"Cards": {"Count": 5, "VariantChance": [{"R2a": 1}, {"R2b": 1}]}})", {{0, 3, ""}, {3, 2, ""}}},
        {R"({"Cards": {"Count": 1, "VariantChance": [{"R3a": 1}, {"R3b": 1}]}})", {{4, 2, ""}}},
        // A variant named twice counts twice; odds other than 1 and objects of two members count
        // for nothing; the cards given outright leave the remaining count.
        {R"({"Cards": {"Count": 6, "CardList": ["x"], "VariantChance": [{"R0a": 1}, {"R0a": 1}, {"R5a": 4},
            {"R4a": 1, "R4b": 1}]}})",
         {{0, 3, ""}, {1, 2, ""}}},
        // A rarity beyond the six names stays in the remaining count.
        {R"({"Cards": {"Count": 4, "VariantChance": [{"R7a": 1}, {"R5b": 1}]}})", {{0, 3, ""}, {6, 1, ""}}},
        {R"({"Rubies": 50, "ItemList": ["KaloProfileTitle+Ace", "KaloCollectableAvatars+Hydra"]})",
         {{8, 50, ""}, {10, 1, "Ace"}}},
        {R"({"ItemList": ["KaloGun+G1", "KaloProfileBanner+B+C", "KaloProfileBanner+Stripes"]})", {{9, 1, "Stripes"}}},
        {R"({"ItemList": ["KaloCollectableAvatars+Hydra"], "Rubies": 0, "Cards": {"Count": 2}})",
         {{0, 2, ""}, {7, 1, "Hydra"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Vector equality checks the order too: leftover cards come before a rarity or an item,
        // and rubies before an item.
        EXPECT_EQ(definition(c.json)->makeGuaranteedList(), c.entries);
    }
}

TEST_F(RewardDefinitionTest, AMissingOrUnreadableVariantIsReportedAndSkipped)
{
    // Only R1a resolves, so it alone is taken from the count of 3 and leaves 2; the two failed
    // lookups stay among the leftover cards.
    const auto pack = definition(R"({"Cards": {"Count": 3, "VariantChance": [{"Gone": 1}, {"Odd": 1}, {"R1a": 1}]}})");
    Entries list;
    const std::vector<std::string> lines = loggedLines([&] { list = pack->makeGuaranteedList(); });
    EXPECT_EQ(list, (Entries{{0, 2, ""}, {2, 1, ""}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Did not find variant row Gone");
    EXPECT_EQ(lines[1], "KaloRewardDefinition: variant Odd has no whole-number rarity (rare)");

    // The text does its own lookup, with its own wording for a missing variant, and goes on to the
    // next one, so R2a still supplies the name.
    const auto chances = definition(R"({"Cards": {"VariantChance": [{"Gone": 10}, {"R2a": 10}]}})");
    std::string text;
    EXPECT_EQ(loggedLines([&] { text = chances->getMightContainText(); }),
              std::vector<std::string>{"Unable to find variant Gone"});
    EXPECT_EQ(text, "Chest Might Contain Rare Card");
}

TEST_F(RewardDefinitionTest, TheExtraCardTextNamesTheRarestVariantWithOddsBelowOneInTwentyFive)
{
    struct Case {
        const char* chances;
        const char* text;
    };
    // Odds above 1 and below 25 make a candidate: in the fifth case 25 is too long and 1 is a
    // guarantee, which leaves R1a at 24. The highest rarity wins. "Additional" appears when that
    // same variant is also guaranteed: R3a at 20 and at 1 qualifies, but a guaranteed R3b does not
    // count for R3a. Rarity 0 gives no text, and neither does an object of two members.
    const std::vector<Case> cases = {
        {R"([{"R2a": 10}, {"R3a": 20}])", "Chest Might Contain Epic Card"},
        {R"([{"R2a": 10}, {"R3a": 20}, {"R3a": 1}])", "Might Contain an Additional Epic Card"},
        {R"([{"R2a": 10}, {"R3a": 20}, {"R2a": 1}])", "Chest Might Contain Epic Card"},
        {R"([{"R0a": 5}, {"R0b": 2}])", ""},
        {R"([{"R4a": 25}, {"R5a": 1}, {"R1a": 24}])", "Chest Might Contain Uncommon Card"},
        {R"([{"R3a": 3}, {"R3b": 4}, {"R3b": 1}])", "Chest Might Contain Epic Card"},
        {R"([{"R5a": 2, "R5b": 2}])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chances);
        EXPECT_EQ(definition(std::string(R"({"Cards": {"VariantChance": )") + c.chances + "}}")->getMightContainText(),
                  c.text);
    }
}

// The names stop at Mythical: a rarer variant gets no text (with an alert), never "None".
TEST_F(RewardDefinitionTest, AnExtraCardRarerThanMythicalHasNoText)
{
    // R7a still wins over R4a, and the result does not fall back to R4a's name.
    const auto pack = definition(R"({"Cards": {"VariantChance": [{"R4a": 5}, {"R7a": 5}]}})");
    // Starts as something other than the expected empty string, so the check proves that the call
    // returned one.
    std::string text = "unset";
    const std::vector<std::string> lines = loggedLines([&] { text = pack->getMightContainText(); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(lines, std::vector<std::string>{"KaloRewardDefinition getMightContainText: rarity 7 of variant R7a has "
                                              "no name"});
}
