// The crate helper over the real object store: a crate's contents and name from its row, the
// crate of a placement tier, the crate's preview node, its "You Receive:" lines in their fixed
// order and the label list built from them.

#include "CrateOddsKit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloRarityHelpers.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/KaloCrateDataHelper.h"
#include "Crates/KaloRewardDefinition.h"
#include "LoggedLines.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace crate_data_helper_test {

using nlohmann::json;
using Colour = KaloCrateDataHelper::LineColour;
using zptest::rewards::loggedLines;

// The log line ends with the crate key and a full stop, which the test appends: for the key
// Nowhere it closes with "invalid data key Nowhere."
const char* const kMissingAlert = "KaloCrateDataHelper createCrateConfigData: Tried to create crate config data with "
                                  "invalid data key ";

class CrateDataHelperTest : public crate_odds_kit::CrateOddsScene {
protected:
    // The scene's SetUp loads what this returns, so the contest tiers are in place before a test
    // body runs. There are three crates against four percentages, so the valid award indexes are 0
    // to 2.
    std::string configuration() override
    {
        std::string document = zptest::gameConfigurationDocument();
        // This text must occur in the base document exactly as written. If it did not, find would
        // give npos and replace would throw std::out_of_range before any test ran.
        const std::string from = R"("Percentile": {"RewardPercent": []})";
        document.replace(document.find(from), from.size(),
                         R"("Percentile": {"RewardPercent": [1, 5, 10, 25], "RewardCrate": ["GoldCrate", "SilverCrate", "BronzeCrate"]})");
        return document;
    }

    // The name is derived from the key, so Plain is called "Plain Name". Writing the same key
    // again replaces the row, which the sticker flag cases rely on.
    static void putCrate(const std::string& key, const std::string& reward, const std::string& isStickerPack = "0")
    {
        put("KaloCrate", {{"key", key}, {"name", key + " Name"}, {"reward", reward}, {"isStickerPack", isStickerPack}});
    }

    // Parallel lists: entry i of each belongs to the same reward line, so the three must keep
    // equal lengths.
    struct Lines {
        std::vector<std::string> names;
        std::vector<std::string> quantities;
        std::vector<Colour> colours;
    };
    // Starts from empty lists because the helper appends to what it is given.
    static Lines linesOf(const std::string& crateKey)
    {
        Lines lines;
        KaloCrateDataHelper::getCrateRewardLines(crateKey, lines.names, lines.quantities, lines.colours);
        return lines;
    }
    // Turns the game's rarity colour into the helper's own colour type, so that expected and
    // actual lists compare with ==.
    static Colour rarityColour(int rarity)
    {
        const zcore::Vec4 colour = getRarityColor(rarity);
        return {colour.x, colour.y, colour.z, colour.w};
    }

    // A node of a loaded layout to hang nodes under.
    std::shared_ptr<NodeBase> parentNode()
    {
        // The popup serves just as a source of a real layout node, so it is opened with no
        // definition. It has to settle before its "Window" node is looked up.
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(nullptr, false, false, 0, "");
        settle();
        return CollectableProbabilitiesPopupScreen::screen()->nodeNamed("Window", false, nullptr);
    }
    // Looks at direct children only and keeps their order. The list test depends on that order to
    // pair each quantity with its name.
    static std::vector<std::shared_ptr<NodeTextLabel>> labelsUnder(const std::shared_ptr<NodeBase>& parent)
    {
        std::vector<std::shared_ptr<NodeTextLabel>> labels;
        for (const auto& child : parent->getChildren())
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                labels.push_back(label);
        return labels;
    }
    // Positions are stored as text with a unit, such as "22.000000%PT", and so are compared as
    // text.
    static std::string yOf(const std::shared_ptr<NodeBase>& node)
    {
        return node->getNodeData()["Transformation"]["Position"]["Y"].get<std::string>();
    }
};

TEST_F(CrateDataHelperTest, TheContentsComeFromTheRowWithTheStickerFlagOfTheRowAlone)
{
    // The reward claims to be a sticker pack while the row's own flag stays at the default "0",
    // which sets the two sources against each other.
    putCrate("Plain", R"({"Guns": 1, "Rubies": 2, "IsStickerPack": true})");
    putCrate("Sticker", R"({"CommonStickers": 3})", "1");
    struct Case {
        const char* isStickerPack;
        bool expected;
    };
    // The flag counts only as the exact text "1": neither "true" nor "01" turns it on.
    for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"", false}, Case{"0", false}}) {
        SCOPED_TRACE(c.isStickerPack);
        putCrate("Flagged", R"({"CommonStickers": 3})", c.isStickerPack);
        const auto definition = KaloCrateDataHelper::createCrateConfigData("Flagged");
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->isStickerPack, c.expected);
        EXPECT_EQ(definition->commonStickers, 3);
    }
    const auto plain = KaloCrateDataHelper::createCrateConfigData("Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->gunCount, 1);
    EXPECT_EQ(plain->rubies, 2);
    EXPECT_FALSE(plain->isStickerPack) << "the row's flag overrides the reward's";
    EXPECT_EQ(KaloCrateDataHelper::getCrateName("Plain"), "Plain Name");
    // An unknown crate still gets a name to show, the fixed text "NotFound", and not an empty
    // string.
    EXPECT_EQ(KaloCrateDataHelper::getCrateName("Nowhere"), "NotFound");
}

// A missing row and a reward that is not a JSON object both give no definition, with the alert,
// and no lines; nothing throws.
TEST_F(CrateDataHelperTest, AMissingOrBrokenCrateGivesNoDefinitionAndNoLines)
{
    // Three ways to have no usable reward: an object that is never closed, valid JSON that is an
    // array, and no text at all. "Nowhere" in the loop adds the crate without a row.
    putCrate("Broken", R"({"Guns": 1)");
    putCrate("Listed", R"([1, 2])");
    putCrate("Blank", "");
    for (const char* key : {"Nowhere", "Broken", "Listed", "Blank"}) {
        SCOPED_TRACE(key);
        // Starts as a real object, so the null checked below must have come from the call and not
        // from the initial value.
        std::shared_ptr<KaloRewardDefinition> definition = std::make_shared<KaloRewardDefinition>(json::object());
        const std::vector<std::string> log =
            loggedLines([&] { definition = KaloCrateDataHelper::createCrateConfigData(key); });
        EXPECT_EQ(definition, nullptr);
        EXPECT_NE(std::find(log.begin(), log.end(), std::string(kMissingAlert) + key + "."), log.end());
        const Lines lines = linesOf(key);
        EXPECT_TRUE(lines.names.empty() && lines.quantities.empty() && lines.colours.empty());
    }
}

TEST_F(CrateDataHelperTest, LinesComeInTheFixedOrderWithTheirPluralsQuantitiesAndColours)
{
    putCrate("Mixed", R"({"Rubies": 2, "Guns": 1})");
    putCrate("OneRuby", R"({"Rubies": 1, "GoldCoins": 1})");
    // The counts are chosen to run 1, 2, 3 and so on in the expected line order, with 500 coins as
    // the exception, so a swapped pair shows up in the quantities as well as in the names.
    putCrate("All", R"({"CommonStickers": 10, "UncommonStickers": 9, "RareStickers": 8, "EpicStickers": 7,
                        "LegendaryStickers": 6, "GoldCoins": 500, "Rubies": 4, "Patterns": 3, "Attachments": 2,
                        "Guns": 1, "ClanCoins": 50})");
    const Colour white{1, 1, 1, 1};
    const Colour red{1, 0.2f, 0.2f, 1};
    const Colour gold{1, 0.902f, 0.475f, 1};

    const Lines mixed = linesOf("Mixed");
    EXPECT_EQ(mixed.names, (std::vector<std::string>{"Gun", "Rubies"})) << "whatever the JSON order";
    EXPECT_EQ(mixed.quantities, (std::vector<std::string>{"1x", "2x"}));
    EXPECT_EQ(mixed.colours, (std::vector<Colour>{white, red}));

    // A count of 1 takes the singular label. The texts are matched to the letter, so "Rubie" is
    // the expected spelling here, and the colour does not depend on the count.
    const Lines one = linesOf("OneRuby");
    EXPECT_EQ(one.names, (std::vector<std::string>{"Rubie", "Coin"}));
    EXPECT_EQ(one.colours, (std::vector<Colour>{red, gold}));

    const Lines all = linesOf("All");
    EXPECT_EQ(all.names, (std::vector<std::string>{"Gun", "Attachments", "Patterns", "Rubies", "Coins",
                                                   "Legendary Stickers", "Epic Stickers", "Rare Stickers",
                                                   "Uncommon Stickers", "Common Stickers"}))
        << "clan coins are not a line";
    EXPECT_EQ(all.quantities, (std::vector<std::string>{"1x", "2x", "3x", "4x", "500x", "6x", "7x", "8x", "9x", "10x"}));
    // The five sticker lines take their colours from the rarity table, from 4 for legendary down
    // to 0 for common; the lines before them use fixed colours.
    EXPECT_EQ(all.colours, (std::vector<Colour>{white, white, white, red, gold, rarityColour(4), rarityColour(3),
                                                rarityColour(2), rarityColour(1), rarityColour(0)}));

    // The lists are appended to.
    Lines twice = linesOf("Mixed");
    // The second call adds its two lines after the two already there. A caller that reuses its
    // lists must clear them first.
    KaloCrateDataHelper::getCrateRewardLines("OneRuby", twice.names, twice.quantities, twice.colours);
    EXPECT_EQ(twice.names, (std::vector<std::string>{"Gun", "Rubies", "Rubie", "Coin"}));
}

TEST_F(CrateDataHelperTest, TheTierCrateIsReadFromTheContestConfigurationWithinItsRange)
{
    struct Case {
        int index;
        const char* expected;
    };
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int as a
    // literal. It checks that the range test holds at the far negative end too.
    for (const Case& c : {Case{0, "GoldCrate"}, Case{2, "BronzeCrate"}, Case{3, ""}, Case{-1, ""},
                          Case{-2147483647 - 1, ""}}) {
        SCOPED_TRACE(c.index);
        std::string key;
        const std::vector<std::string> log =
            loggedLines([&] { key = KaloCrateDataHelper::getRewardCrateForAwardIndex(c.index); });
        EXPECT_EQ(key, c.expected);
        // The first character of "" is the terminating zero, so an empty expected key calls for
        // exactly one message and a real key for none.
        EXPECT_EQ(std::count(log.begin(), log.end(), "Attempted to get an out of range award index"),
                  *c.expected ? 0 : 1);
    }
}

TEST_F(CrateDataHelperTest, ThePreviewIsAWebImageOfTheCratePackageNamedForTheCrateWhenUnnamed)
{
    const std::shared_ptr<NodeBase> parent = parentNode();
    ASSERT_TRUE(parent);
    std::string name;
    // The name goes in empty and by reference: the helper builds one from the crate key, gives it
    // to the node and hands it back through the same variable.
    const auto unnamed = KaloCrateDataHelper::createCratePreview("DailyCrate", parent, name);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(name, "CratePreviewDailyCrate") << "written back";
    EXPECT_EQ(unnamed->getName(), "CratePreviewDailyCrate");
    // The node holds its parent weakly, so the pointer is locked before it is compared.
    EXPECT_EQ(unnamed->getParent().lock(), parent);
    // The whole node data is compared, so an extra or missing setting fails as well. The preview
    // names its item as table and key joined by a plus sign.
    EXPECT_EQ(unnamed->getNodeData(),
              json::parse(R"({"ItemPreview": "KaloCrate+DailyCrate", "UseItemSize": true,
                              "Transformation": {"Scale": ["100BY100%RPS", "100BY100%RPS", 1]}})"));

    std::string given = "Picture";
    const auto named = KaloCrateDataHelper::createCratePreview("DailyCrate", parent, given);
    ASSERT_TRUE(named);
    EXPECT_EQ(given, "Picture");
    EXPECT_EQ(named->getName(), "Picture");

    // With no parent the helper must return before it makes up a name, otherwise this string would
    // have been filled in.
    std::string none;
    EXPECT_EQ(KaloCrateDataHelper::createCratePreview("DailyCrate", nullptr, none), nullptr);
    EXPECT_EQ(none, "") << "nothing happens without a parent";
}

// Line i sits at 22 % + i steps from the top, the step 0.8 / n up to 0.16; every quantity label
// is "Quantity" and every name label "Name".
TEST_F(CrateDataHelperTest, TheLabelListStepsItsLinesEvenlyUnderYouReceive)
{
    putCrate("Two", R"({"Guns": 2, "Rubies": 1})");
    // Nine lines are enough to bring the step below its cap.
    putCrate("Nine", R"({"Guns": 1, "Attachments": 1, "Patterns": 1, "Rubies": 1, "GoldCoins": 1,
                         "LegendaryStickers": 1, "EpicStickers": 1, "RareStickers": 1, "UncommonStickers": 1})");
    putCrate("Empty", R"({"ClanCoins": 5})");
    struct Case {
        const char* crate;
        std::vector<std::string> ys;
    };
    // Two lines would give 0.8 / 2 = 0.4, so the cap of 0.16 applies: 22, then 38. Nine give 0.8 /
    // 9, about 8.89 %: 22, 30.89, 39.78 and on to 93.11. The uneven last digits are float
    // rounding, so even a reordering of the sum could change these texts.
    for (const Case& c : {Case{"Two", {"22.000000%PT", "38.000000%PT"}},
                          Case{"Nine",
                               {"22.000000%PT", "30.888887%PT", "39.777775%PT", "48.666664%PT", "57.555557%PT",
                                "66.444443%PT", "75.333336%PT", "84.222221%PT", "93.111107%PT"}}}) {
        SCOPED_TRACE(c.crate);
        const std::shared_ptr<NodeBase> parent = parentNode();
        ASSERT_TRUE(parent);
        // The window may already hold labels of its own or of an earlier round. They are counted
        // now and cut off the front below, which works because new children come last.
        const std::size_t before = labelsUnder(parent).size();
        KaloCrateDataHelper::createCrateRewardList(c.crate, parent);
        std::vector<std::shared_ptr<NodeTextLabel>> labels = labelsUnder(parent);
        labels.erase(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(before));
        // One heading and two labels a line: 5 for two lines, 19 for nine. The fixed indexes below
        // would run past the end if this did not hold.
        ASSERT_EQ(labels.size(), 1 + 2 * c.ys.size());
        EXPECT_EQ(labels[0]->getName(), "TopLabel");
        EXPECT_EQ(labels[0]->getText(), "You Receive:");
        EXPECT_EQ(yOf(labels[0]), "4.000000%PT");
        EXPECT_EQ(labels[0]->getNodeData()["Transformation"]["Position"]["X"], "47.5%PL");
        Lines lines = linesOf(c.crate);
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& quantity = labels[1 + 2 * i];
            const auto& name = labels[2 + 2 * i];
            EXPECT_EQ(quantity->getName(), "Quantity");
            EXPECT_EQ(name->getName(), "Name");
            EXPECT_EQ(yOf(quantity), c.ys[i]);
            EXPECT_EQ(yOf(name), c.ys[i]);
            EXPECT_EQ(quantity->getText(), lines.quantities[i]);
            EXPECT_EQ(name->getText(), lines.names[i]);
            EXPECT_EQ(quantity->getNodeData()["Color"], json::parse("[1, 1, 1, 1]"));
            const json colour = name->getNodeData()["Color"];
            // The loop reads four components, so the size has to be settled first.
            ASSERT_EQ(colour.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(colour[k].get<float>(), lines.colours[i][k]);
            EXPECT_EQ(quantity->getNodeData()["TextAlignment"], 2);
            EXPECT_EQ(name->getNodeData()["TextAlignment"], 0);
        }
        CollectableProbabilitiesPopupScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
        settle();
    }
    const std::shared_ptr<NodeBase> parent = parentNode();
    const std::size_t before = parent->getChildren().size();
    // A crate with nothing but clan coins and a crate without a row both yield no lines, and then
    // even the "You Receive:" heading is left out.
    KaloCrateDataHelper::createCrateRewardList("Empty", parent);
    KaloCrateDataHelper::createCrateRewardList("Nowhere", parent);
    EXPECT_EQ(parent->getChildren().size(), before) << "no line, no label";
}

}  // namespace crate_data_helper_test
