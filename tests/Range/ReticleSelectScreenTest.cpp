// The range reticle picker over its bundled layout, opened from the lobby against the loopback
// game server: which reticle goes to which section and in what order, the cells, the balances,
// the three kinds of tap and a purchase through the store's confirmation.
#include "RangeLobbyKit.h"

#include <algorithm>
#include <set>

#include "Range/ReticleSelectScreen.h"
#include "SceneGraph/NodeActivityData.h"
#include "Store/ReticleConfirmPurchaseScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace reticle_select_test {

using namespace range_lobby_kit;

json reticleRow(const std::string& key, const std::string& name, const std::string& isFree, const std::string& price,
                const char* howToGet = ".", const char* active = "1")
{
    json row = {{"key", key}, {"name", name}, {"dateModified", 1}, {"isActive", active}, {"productTarget", "128"},
                {"versionAvailable", "1"}, {"isFree", isFree}, {"price", price}, {"scale", "1"}};
    if (howToGet)
        row["howToGet"] = howToGet;
    return row;
}

json ownedRow(const std::string& reticle)
{
    return {{"key", "KaloReticle+" + reticle}, {"name", reticle}, {"dateModified", 2}, {"isActive", "1"},
            {"productTarget", "128"}, {"itemType", "KaloReticle"}, {"itemKey", reticle}, {"isFree", "0"}, {"rarity", "0"}};
}

// Besides the shipped three (Cross Dot free, Red Ring for 25, Gold Chevron won in events).
LobbyContent reticleContent()
{
    LobbyContent content;
    content.tables["KaloReticle"] = json::array({
        reticleRow("FreeAlpha", "Alpha", "1", "0"),
        reticleRow("OwnedBeta", "beta", "0", "40"),
        reticleRow("OwnedGamma", "Gamma", "0", "0"),
        reticleRow("OwnedGold", "Gold", "0", "0"),
        reticleRow("OwnedGoldStar", "Gold Star", "0", "0"),
        reticleRow("FreeTrue", "Free True", "true", "0"),
        reticleRow("FreeZeroOne", "Free 01", "01", "0"),
        reticleRow("FreeBlank", "Free Blank", "1 ", "0", ""),
        reticleRow("Sale50", "Fifty", "0", "50"),
        reticleRow("Sale200", "Two Hundred", "0", "200"),
        reticleRow("Sale100", "Hundred", "0", "100"),
        reticleRow("Sale12abc", "Twelve", "0", "12abc"),
        reticleRow("Negative", "Negative", "0", "-5", "Win a contest."),
        reticleRow("ZeroAbc", "Zero abc", "0", "0abc"),
        reticleRow("NoNumber", "No Number", "0", "abc"),
        reticleRow("NoHint", "No Hint", "0", "abc", nullptr),
        reticleRow("Retired", "Retired", "1", "0", ".", "0"),
    });
    content.tables["KaloOwnedItems"] = json::array({ownedRow("OwnedBeta"), ownedRow("OwnedGamma"), ownedRow("OwnedGold"),
                                                    ownedRow("OwnedGoldStar")});
    return content;
}

class ReticleSelectScreenTest : public RangePickerFixture {
protected:
    LobbyContent content() const override { return reticleContent(); }

    ReticleSelectScreen* openPicker()
    {
        openLobby(false);
        EXPECT_TRUE(lobby->handleNodeActivity("changeReticlePressed", nullptr, NodeActivityData()));
        ReticleSelectScreen* picker = ReticleSelectScreen::screen();
        EXPECT_TRUE(framesUntil([&] { return shown("ReticleSelectScreen") && picker->isScreenLoaded(); }));
        settle();
        return picker;
    }

    static std::vector<std::string> keys(const std::vector<ZPRow>& rows)
    {
        std::vector<std::string> out;
        for (const ZPRow& row : rows)
            out.push_back(row["key"]);
        return out;
    }

    // The keys of the list that are among these, in the list's order.
    static std::vector<std::string> only(const std::vector<std::string>& list, const std::vector<std::string>& among)
    {
        std::vector<std::string> out;
        for (const std::string& key : list)
            if (std::find(among.begin(), among.end(), key) != among.end())
                out.push_back(key);
        return out;
    }


    // The texts of the cells now placed, by node name.
    static std::set<std::string> placedTexts(ReticleSelectScreen& picker, const std::string& name)
    {
        std::set<std::string> texts;
        for (const auto& found : picker.allNodesNamed(name)) {
            if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(found))
                texts.insert(label->getText());
            else if (const auto button = std::dynamic_pointer_cast<NodeButton>(found))
                texts.insert(button->getText());
        }
        return texts;
    }
};

}  // namespace reticle_select_test

using namespace reticle_select_test;

// Free means "isFree" exactly "1"; owned means a "KaloReticle+<key>" owned row; the rest with a
// price above 0 is for sale (the leading number of the text counts, "12abc" is 12), and the
// others, a price text without a number among them, go last in the store's order. Owned by
// name from Z to A in byte order (the longer of two names sharing a start first), for sale by
// price from the highest; an inactive reticle is nowhere.
TEST_F(ReticleSelectScreenTest, ReticlesGoToTheirSectionsInOrder)
{
    ReticleSelectScreen* picker = openPicker();
    EXPECT_TRUE(shown("TargetRangePrepScreen")) << "the lobby stays under the picker";
    EXPECT_EQ(keys(picker->ownedReticles),
              (std::vector<std::string>{"OwnedBeta", "OwnedGoldStar", "OwnedGold", "OwnedGamma", "CrossDot", "FreeAlpha"}));
    // The shipped store's reticles are listed too; the test's keep their places among them.
    EXPECT_EQ(only(keys(picker->forSaleReticles), {"Sale200", "Sale100", "Sale50", "RedRing", "Sale12abc"}),
              (std::vector<std::string>{"Sale200", "Sale100", "Sale50", "RedRing", "Sale12abc"}));
    EXPECT_TRUE(std::is_sorted(picker->forSaleReticles.begin(), picker->forSaleReticles.end(), [](const ZPRow& a, const ZPRow& b) {
        return ReticleSelectScreen::priceOf(a) > ReticleSelectScreen::priceOf(b);
    }));
    const std::vector<std::string> expectedOthers = {"FreeTrue", "FreeZeroOne", "FreeBlank", "Negative", "ZeroAbc", "NoNumber", "GoldChevron"};
    std::vector<std::string> others = only(keys(picker->otherReticles), expectedOthers);
    std::sort(others.begin(), others.end());
    std::vector<std::string> sortedOthers = expectedOthers;
    std::sort(sortedOthers.begin(), sortedOthers.end());
    EXPECT_EQ(others, sortedOthers);
    for (const ZPRow& row : picker->otherReticles)
        EXPECT_LE(ReticleSelectScreen::priceOf(row), 0) << row["key"];
    for (const auto& list : {picker->ownedReticles, picker->forSaleReticles, picker->otherReticles})
        EXPECT_EQ(only(keys(list), {"Retired"}), std::vector<std::string>{}) << "an inactive reticle is nowhere";

    const auto viewer = picker->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->sections.size(), 3u);
    const struct {
        const char* type;
        const char* title;
        std::size_t count;
    } sections[] = {{"Owned", "OWNED", picker->ownedReticles.size()},
                    {"Unowned", "FOR SALE", picker->forSaleReticles.size()},
                    {"Owned", "OTHER RETICLES", picker->otherReticles.size()}};
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(viewer->sections[s].cellType, sections[s].type) << s;
        EXPECT_EQ(viewer->sections[s].title, sections[s].title) << s;
        EXPECT_EQ(viewer->sections[s].itemCount, static_cast<int>(sections[s].count)) << s;
    }

    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    EXPECT_EQ(text(*picker, "CoinsValue"), std::to_string(user->goldCoins));
    EXPECT_EQ(text(*picker, "RubiesValue"), std::to_string(user->rubies));

    // The owned cells carry the names; the sale cells' buttons the price texts as stored.
    const std::set<std::string> titles = placedTexts(*picker, "ReticleTitle");
    for (const char* name : {"beta", "Gold Star", "Gold", "Gamma", "Cross Dot", "Alpha"})
        EXPECT_TRUE(titles.count(name)) << name;
    viewer->setPositionToSection(1);
    settle();
    const std::set<std::string> prices = placedTexts(*picker, "BuyReticleButton");
    for (const char* price : {"200", "100", "50", "25", "12abc"})
        EXPECT_TRUE(prices.count(price)) << price;
}

// An owned reticle becomes the lobby's (stored, shown) and the picker closes; one for sale opens
// the purchase confirmation over the picker; any other shows how to get it (or that it is not
// collected, or an empty text for an empty or absent hint); past a section's end nothing happens.
TEST_F(ReticleSelectScreenTest, EachSectionAnswersATapItsOwnWay)
{
    ReticleSelectScreen* picker = openPicker();
    const auto indexOf = [](const std::vector<ZPRow>& rows, const std::string& key) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]["key"] == key)
                return static_cast<int>(i);
        return -1;
    };
    const struct {
        const char* key;
        const char* hint;
    } others[] = {{"GoldChevron", "Finish an event's range game in first place."},
                  {"NoNumber", "You have not collected this Reticle"},
                  {"FreeBlank", ""},
                  {"NoHint", ""},
                  {"ZeroAbc", "You have not collected this Reticle"}};
    for (const auto& c : others) {
        SCOPED_TRACE(c.key);
        picker->itemWasTapped(0, 2, indexOf(picker->otherReticles, c.key), nullptr);
        EXPECT_EQ(fadingText(), c.hint);
    }
    picker->itemWasTapped(0, 0, static_cast<int>(picker->ownedReticles.size()), nullptr);
    picker->itemWasTapped(0, 1, -1, nullptr);
    settle();
    EXPECT_TRUE(shown("ReticleSelectScreen"));

    picker->itemWasTapped(0, 1, indexOf(picker->forSaleReticles, "Sale100"), nullptr);
    settle();
    EXPECT_TRUE(shown("ReticleConfirmPurchaseScreen"));
    EXPECT_EQ(ReticleConfirmPurchaseScreen::screen()->reticleKey, "Sale100");
    EXPECT_TRUE(shown("ReticleSelectScreen")) << "the picker stays under the confirmation";
    ReticleConfirmPurchaseScreen::screen()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();

    picker->itemWasTapped(0, 0, indexOf(picker->ownedReticles, "OwnedGoldStar"), nullptr);
    settle();
    EXPECT_FALSE(shown("ReticleSelectScreen"));
    EXPECT_EQ(lobby->activeReticleKey, "OwnedGoldStar");
    EXPECT_EQ(env()->getValueForKey<std::string>(TargetRangePrepScreen::kReticleKey, ""), "OwnedGoldStar");
    EXPECT_EQ(text(*lobby, "ReticleLabel"), "Gold Star");

    // Without the lobby the choice is refused, and the picker closes all the same.
    closeLobby();
    picker->showWithTransition(ZPTransitionType::LayDown);
    ASSERT_TRUE(framesUntil([&] { return picker->isScreenLoaded(); }));
    picker->itemWasTapped(0, 0, indexOf(picker->ownedReticles, "OwnedBeta"), nullptr);
    settle();
    EXPECT_FALSE(shown("ReticleSelectScreen"));
    EXPECT_EQ(env()->getValueForKey<std::string>(TargetRangePrepScreen::kReticleKey, ""), "OwnedGoldStar");
}

// A reticle bought from the picker: the server charges it, the lobby takes it as its reticle,
// and the confirmation closes the picker too; the next opening lists it as owned.
TEST_F(ReticleSelectScreenTest, ABoughtReticleBecomesTheLobbysAndIsOwnedAtTheNextOpening)
{
    TargetRangePrepScreen::install();
    ReticleSelectScreen* picker = openPicker();
    const int rubies = ZPProductUserManager::sharedManager()->rubies;
    int index = -1;
    for (std::size_t i = 0; i < picker->forSaleReticles.size(); ++i)
        if (picker->forSaleReticles[i]["key"] == "RedRing")
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    picker->itemWasTapped(0, 1, index, nullptr);
    settle();
    ASSERT_TRUE(shown("ReticleConfirmPurchaseScreen"));
    ReticleConfirmPurchaseScreen::screen()->handleNodeActivity("buyButtonTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    ASSERT_TRUE(framesUntil([&] { return !shown("ReticleConfirmPurchaseScreen"); }));
    settle();
    EXPECT_FALSE(shown("ReticleSelectScreen"));
    EXPECT_TRUE(shown("TargetRangePrepScreen"));
    EXPECT_EQ(lobby->activeReticleKey, "RedRing");
    EXPECT_EQ(env()->getValueForKey<std::string>(TargetRangePrepScreen::kReticleKey, ""), "RedRing");
    EXPECT_EQ(ZPProductUserManager::sharedManager()->rubies, rubies - 25);

    EXPECT_TRUE(lobby->handleNodeActivity("changeReticlePressed", nullptr, NodeActivityData()));
    ASSERT_TRUE(framesUntil([&] { return shown("ReticleSelectScreen") && picker->isScreenLoaded(); }));
    const std::vector<std::string> owned = keys(picker->ownedReticles);
    EXPECT_EQ(std::count(owned.begin(), owned.end(), "RedRing"), 1);
    const std::vector<std::string> forSale = keys(picker->forSaleReticles);
    EXPECT_EQ(std::count(forSale.begin(), forSale.end(), "RedRing"), 0);
}
