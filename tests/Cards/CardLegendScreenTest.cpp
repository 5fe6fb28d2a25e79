// The card legend over its bundled layout: the values of one card (rarity in its colour,
// series, global count, owned count, set and picture), what stays as laid out when the store
// lacks something, a second showing after the first, and a key without a card.

#include "CardScreensKit.h"

#include "Cards/CardLegendScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloRarityHelpers.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace card_legend_test {

using card_screens_kit::json;

// Fixture whose helpers reach the legend through its static screen(). show() and close() work as a
// pair: the legend that one showing leaves open must be closed before the next key is shown.
class CardLegendScreenTest : public card_screens_kit::CardScreensScene {
protected:
    static CardLegendScreen* legend() { return CardLegendScreen::screen(); }
    static std::shared_ptr<NodeTextLabel> label(const std::string& name)
    {
        // The result is null both when no node has the name and when the node is no text label, so
        // callers check it first.
        return std::dynamic_pointer_cast<NodeTextLabel>(legend()->nodeNamed(name, false, nullptr));
    }
    static std::string text(const std::string& name)
    {
        const auto found = label(name);
        return found ? found->getText() : "<none>";
    }
    void show(const std::string& key)
    {
        CardLegendScreen::showScreenForCardKey(key);
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
        settle();
        ASSERT_TRUE(shown("CardLegendScreen"));
    }
    void close()
    {
        EXPECT_TRUE(activity(legend(), "backButtonTapped"));
        settle();
        EXPECT_FALSE(shown("CardLegendScreen"));
    }
};

// One showing per row, each after the last one closed: only the row's own values show.
TEST_F(CardLegendScreenTest, TheLegendShowsTheCardsOwnValues)
{
    // Members left out here get the kit's own values, which the table below expects as "TradedAway
    // Name", "G1" and "Frontier Set".
    putCard("Legend4", {{"name", "Golden Eagle"}, {"rarity", "4"}, {"groupKey", "Series 2"}});
    putCard("Common0", {{"name", "Plain Jane"}, {"rarity", "0"}});
    putCard("TradedAway", {{"rarity", "3"}});
    putCard("OddRarity", {{"rarity", "9"}, {"setKey", "Nowhere"}});
    putCard("WordRarity", {{"rarity", "rare"}});
    putOwned("Legend4", "3");
    putOwned("TradedAway", "0");
    // The first number of a list is the one shown, 250 for Legend4. An empty list and a key that
    // isn't listed both show "0".
    KaloCollectableCardManager::setGlobalCardCounts(json::parse(R"({"Legend4": [250, 10, 8], "Common0": []})"));

    struct Case {
        const char* key;
        const char* name;
        const char* rarity;  // "-": the layout's text
        int rarityIndex;
        const char* series;
        const char* global;
        const char* owned;
        const char* set;
    };
    // The order matters: the rows without a known rarity follow Epic, so a text or colour left
    // over from the previous card would show. Rarity "9" and the word "rare" both leave "-", and
    // so does the set key "Nowhere".
    for (const Case& c : {
             Case{"Legend4", "Golden Eagle", "Legendary", 4, "Series 2", "250", "3", "Frontier Set"},
             Case{"Common0", "Plain Jane", "Common", 0, "G1", "0", "0", "Frontier Set"},
             Case{"TradedAway", "TradedAway Name", "Epic", 3, "G1", "0", "0", "Frontier Set"},
             Case{"OddRarity", "OddRarity Name", "-", -1, "G1", "0", "0", "-"},
             Case{"WordRarity", "WordRarity Name", "-", -1, "G1", "0", "0", "Frontier Set"},
         }) {
        SCOPED_TRACE(c.key);
        show(c.key);
        EXPECT_EQ(text("GunNameLabel"), c.name);
        EXPECT_EQ(text("RarityValue"), c.rarity);
        const auto rarity = label("RarityValue");
        ASSERT_TRUE(rarity);
        if (c.rarityIndex >= 0)
            EXPECT_EQ(rarity->getColor(), getRarityColor(c.rarityIndex));
        else
            EXPECT_EQ(rarity->getColor(), zcore::Vec4(1, 1, 1, 1)) << "the layout's colour";
        EXPECT_EQ(text("SeriesValue"), c.series);
        EXPECT_EQ(text("GlobalCountValue"), c.global);
        EXPECT_EQ(text("OwnedValue"), c.owned);
        EXPECT_EQ(text("SetValue"), c.set);
        const auto picture = std::dynamic_pointer_cast<NodeWebImage>(legend()->nodeNamed("Card", false, nullptr));
        ASSERT_TRUE(picture);
        // Only the part of the address that names the card is compared.
        EXPECT_NE(picture->getImageURL().find(std::string("KaloCollectableCards+") + c.key), std::string::npos)
            << picture->getImageURL();
        close();
    }
}

TEST_F(CardLegendScreenTest, AKeyWithoutACardAlertsAndKeepsTheLayout)
{
    // The legend has to open inside the capture, since the alert is logged while it is being
    // shown.
    std::string log = zptest::capturedStdout([&] { show("NoSuchCard"); });
    EXPECT_NE(log.find("Card not found"), std::string::npos) << log;
    EXPECT_EQ(text("GunNameLabel"), "");
    EXPECT_EQ(text("OwnedValue"), "-");
    EXPECT_EQ(legend()->screenLayer, 55.0f);
    EXPECT_FALSE(legend()->passesTouchesThrough);
    // A tap on the card goes unhandled, and the legend is still up after settling. The back button
    // is what closes it.
    EXPECT_FALSE(activity(legend(), "cardTapped"));
    settle();
    EXPECT_TRUE(shown("CardLegendScreen"));
    close();
}

}  // namespace card_legend_test
