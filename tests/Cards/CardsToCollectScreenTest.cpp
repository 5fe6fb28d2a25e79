// The cards-to-collect screen over its bundled layout: which cards each section lists and in
// which order, the rarity icons, the popup for a gun without cards, the swap with an active
// gun card screen and the tap to a card's own screen.

#include "CardScreensKit.h"

#include <string>
#include <vector>

#include "Cards/CollectableCardScreen.h"
#include "Cards/CardsToCollectScreen.h"
#include "Collection/GunCardScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace cards_to_collect_test {

class CardsToCollectScreenTest : public card_screens_kit::CardScreensScene {
protected:
    CardsToCollectScreen* open(const std::string& gun)
    {
        CardsToCollectScreen::showScreenForGun(gun);
        settle();
        return CardsToCollectScreen::screen();
    }
    static std::vector<std::string> keysOf(const std::vector<ZPRow>& rows)
    {
        std::vector<std::string> keys;
        for (const ZPRow& r : rows)
            keys.push_back(r["key"]);
        return keys;
    }
    static std::string popupTitle()
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(
            ZPEasyPopupScreen::screen()->nodeNamed("TitleLabel", false, nullptr));
        return label ? label->getText() : "";
    }
};

}  // namespace cards_to_collect_test

using namespace cards_to_collect_test;

// A card with a copy is collected, one with a "0" count or none is not, an inactive card is
// not listed; both lists run from the highest rarity, each section holds its list and the
// cells show the rarity badges ("general_card" for a rarity the table lacks).
TEST_F(CardsToCollectScreenTest, SectionsHoldCollectedAndMissingCardsHighestRarityFirst)
{
    putGun("M9", {{"name", "Beretta m9"}});
    putCard("Low", {{"itemKey", "M9"}, {"rarity", "1"}});
    putCard("ZeroCount", {{"itemKey", "M9"}, {"rarity", "4"}});
    putCard("NeverOwned", {{"itemKey", "M9"}, {"rarity", "3"}});
    putCard("Switched", {{"itemKey", "M9"}, {"rarity", "5"}, {"isActive", "0"}});
    putCard("Odd", {{"itemKey", "M9"}, {"rarity", "9"}});
    putCard("OtherGun", {{"itemKey", "AK-47"}, {"rarity", "5"}});
    putOwned("Low", "2");
    putOwned("ZeroCount", "0");
    putOwned("Switched", "1");
    putOwned("Odd", "1");

    CardsToCollectScreen* screen = open("M9");
    ASSERT_TRUE(shown("CardsToCollectScreen"));
    EXPECT_EQ(keysOf(screen->collectedCards), (std::vector<std::string>{"Odd", "Low"}));
    EXPECT_EQ(keysOf(screen->uncollectedCards), (std::vector<std::string>{"ZeroCount", "NeverOwned"}));
    auto header = std::dynamic_pointer_cast<NodeTextLabel>(screen->headerLabel);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->getText(), "BERETTA M9");

    std::vector<NodeCollectionSection> sections;
    NodeNameLists cellNames, titleNames;
    screen->getCollectionDetails(sections, cellNames, titleNames, screen->collectionViewer.get());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "COLLECTED");
    EXPECT_EQ(sections[0].itemCount, 2);
    EXPECT_EQ(sections[1].title, "UNCOLLECTED");
    EXPECT_EQ(sections[1].cellType, "CollectionSmall");
    EXPECT_EQ(cellNames["CollectionSmall"], (std::vector<std::string>{"CardWebImage", "CardRarityIcon"}));
    EXPECT_TRUE(titleNames.empty());

    // The viewer filled its cells: one badge per card, the odd rarity on the grey one.
    std::vector<std::string> badges;
    for (const auto& icon : screen->allNodesNamed("CardRarityIcon"))
        badges.push_back(icon->getSprite());
    std::sort(badges.begin(), badges.end());
    EXPECT_EQ(badges, (std::vector<std::string>{"epic_card", "general_card", "legendary_card", "uncommon_card"}));

    struct Case {
        const char* rarity;
        const char* sprite;
    };
    for (const Case& c : {Case{"0", "common_card"}, Case{"5", "mythical_card"}, Case{"6", "general_card"},
                          Case{"-1", "general_card"}, Case{"rare", "general_card"}, Case{"", "general_card"}}) {
        SCOPED_TRACE(c.rarity);
        EXPECT_EQ(CardsToCollectScreen::raritySpriteFor(c.rarity), c.sprite);
    }

    // A tap on the first uncollected card opens its own screen.
    screen->itemWasTapped(2, 1, 0, screen->collectionViewer.get());
    settle();
    EXPECT_TRUE(shown("CollectableCardScreen"));
}

// Without any card row the popup comes instead; with only inactive cards the screen opens
// with no section; opened from an active gun card screen the two are swapped.
TEST_F(CardsToCollectScreenTest, NoCardsGiveThePopupAndAnActiveGunCardIsSwappedOut)
{
    putGun("Bare");
    open("Bare");
    EXPECT_FALSE(shown("CardsToCollectScreen"));
    EXPECT_TRUE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(popupTitle(), "NO CARDS FOR THIS GUN");
    ZPEasyPopupScreen::screen()->removeCurrentPopup();
    settle();

    putGun("Retired");
    putCard("RetiredCard", {{"itemKey", "Retired"}, {"isActive", "0"}});
    CardsToCollectScreen* screen = open("Retired");
    EXPECT_TRUE(shown("CardsToCollectScreen"));
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cellNames, titleNames;
    screen->getCollectionDetails(sections, cellNames, titleNames, nullptr);
    EXPECT_TRUE(sections.empty());
    EXPECT_TRUE(activity(screen, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("CardsToCollectScreen"));

    putCard("M4Card", {{"itemKey", "M4"}});
    putGun("M4");
    GunCardScreen::showScreenForGunKey("M4", true);
    settle();
    ASSERT_TRUE(shown("GunCardScreen"));
    const std::string log = zptest::capturedStdout([&] { open("M4"); });
    EXPECT_TRUE(shown("CardsToCollectScreen"));
    EXPECT_FALSE(shown("GunCardScreen")) << "slid out";
    EXPECT_EQ(log.find("no link is installed for the gold pass offer screen"), std::string::npos)
        << "the gun card was active: the offer screen is not asked about";
    screen->hide();
    settle();
    const std::string elsewhere = zptest::capturedStdout([&] { open("M4"); });
    EXPECT_NE(
        elsewhere.find(
            "CardsToCollectScreen: no link is installed for the gold pass offer screen; it is taken as not showing."),
        std::string::npos)
        << elsewhere;
    EXPECT_TRUE(shown("CardsToCollectScreen"));
}
