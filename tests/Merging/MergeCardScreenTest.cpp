// The merge card screen over its bundled layout on the headless surface, opened from the home
// screen's merge button: which groups it lists and in what order, each cell's texts, badge and
// previews, a tapped group and the back button. The badges count over the real store.

#include "../Home/HomeScreenKit.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "Home/HomeLinksSetup.h"
#include "Merging/MergeCardScreen.h"
#include "TestFiles.h"
#include "TextCount.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace merge_card_screen_test {

using Columns = std::unordered_map<std::string, std::string>;

// Fills the real store with cards, owned copies, merges and groups, then opens the list from the
// home screen and reads its records and cells. Each group is built to differ in one respect, such
// as its priority, its product, its active flag or cards that cannot be parsed, so its presence or
// absence shows which rule applied. The links of the merge card screen are static, so TearDown
// puts them back. The last test stays on the home screen, whose badge adds up merges from the same
// rows.
class MergeCardScreenTest : public zptest::home::HomeScreenFixture {
protected:
    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        // The rows below need the store, so a fatal failure in the base SetUp must end this method
        // as well.
        if (HasFatalFailure())
            return;
        for (const char* card : {"C1", "C2", "C3", "C4"})
            put("KaloCollectableCards", {{"key", card}, {"name", card}, {"setKey", "Frontier"}, {"variantKey", "T1"},
                                         {"groupKey", "G1"}, {"itemType", "KaloGun"}, {"rarity", "0"}});
        // Seven copies of C1: three merges of two spare copies; C2's pair is locked.
        put("KaloOwnedCollectableCards", {{"key", "C1"}, {"card", "C1"}, {"count", "7"}, {"locked", "0"}});
        put("KaloOwnedCollectableCards", {{"key", "C2"}, {"card", "C2"}, {"count", "2"}, {"locked", "1"}});
        put("KaloMerge", {{"key", "Pairs"}, {"source", R"([{"Set": "Frontier", "Quantity": 2}])"},
                          {"showNotifications", "1"}});
        // No card here belongs to the set Elsewhere, so a group that has only this merge can show
        // no badge.
        put("KaloMerge", {{"key", "Nothing"}, {"source", R"([{"Set": "Elsewhere"}])"}, {"showNotifications", "1"}});
        // Default has the highest priority of all, so its absence from the list cannot be a matter
        // of order.
        group("Default", "100", R"(["C1"])", R"(["Pairs"])");
        group("Low", "5", R"(["C1", "C2"])", R"(["Pairs"])");
        group("High", "20", R"(["C1", "C2", "C3", "C4"])", R"(["Nothing"])");
        // The priority is stored as text and written with decimals here; the list test expects it
        // to come out as 7.
        group("Mid", "7.000000", "[]", "[]");
        group("Inactive", "50", "[]", R"(["Pairs"])", {{"isActive", "0"}});
        group("OtherProduct", "50", "[]", R"(["Pairs"])", {{"productTarget", "1"}});
        // The number 7 among the card keys makes this list unreadable as a list of strings, which
        // is what produces the logged parse failure.
        group("BadCards", "50", R"(["C1", 7])", R"(["Pairs"])");
    }
    void TearDown() override
    {
        // A test installs a link that captures one of its local variables by reference, so the
        // link must not outlive that test.
        MergeCardScreen::links() = MergeCardLinks();
        HomeScreenFixture::TearDown();
    }

    static void put(const std::string& table, Columns columns)
    {
        // emplace leaves an existing key alone, so a caller that passes its own isActive or
        // productTarget, as Inactive and OtherProduct do, keeps it.
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static void group(const std::string& key, const std::string& priority, const std::string& cards,
                      const std::string& merges, Columns more = {})
    {
        // Assigning here overwrites, so the arguments win over the same keys in more; only other
        // columns can be set through it.
        more["key"] = key;
        more["name"] = key + " merges";
        more["description"] = "Trade in " + key + " cards.";
        more["priority"] = priority;
        more["cards"] = cards;
        more["merges"] = merges;
        put("KaloMergeGroup", std::move(more));
    }

    // Opens the screen the way the player does, from the home screen's merge button.
    MergeCardScreen* openFromHome()
    {
        HomeLinksSetup::install();
        // The home screen is shown before the capture starts, so log holds only what opening the
        // merge list prints.
        HomeScreenV2* home = showHome();
        log += zptest::capturedStdout([&] {
            EXPECT_TRUE(activity(*home, "mergeTapped"));
            // The transition is read right after the tap, before settle lets it run.
            EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
            settle();
        });
        EXPECT_TRUE(shown("MergeCardScreen"));
        return MergeCardScreen::screen();
    }
    static std::shared_ptr<NodeCollectionViewer> viewerOf(MergeCardScreen& screen)
    {
        return screen.typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test", false);
    }

    std::string log;
};

TEST_F(MergeCardScreenTest, HomeOpensTheUsableGroupsButDefaultByPriority)
{
    MergeCardScreen* screen = openFromHome();
    // Only BadCards has cards that fail to parse, so one message is expected.
    EXPECT_EQ(zptest::countOf(log, "Failed to parse card images JSON"), 1u) << log;
    ASSERT_NE(screen->baseResourceInfo, nullptr);
    EXPECT_EQ(screen->baseResourceInfo->getBaseResourceID(), "KaloMenu+MergeCardScreen");
    EXPECT_FALSE(screen->passesTouchesThrough);
    EXPECT_TRUE(screen->unloadOnStop);
    EXPECT_FLOAT_EQ(screen->screenLayer, 10.0f);

    std::vector<std::string> keys;
    for (const MergeGroupRecord& group : screen->mergeGroups)
        keys.push_back(group.key);
    // FrontierMerges is the group shipped with the app (priority 10).
    EXPECT_EQ(keys, (std::vector<std::string>{"High", "FrontierMerges", "Mid", "Low"}));
    EXPECT_FLOAT_EQ(screen->mergeGroups[2].priority, 7.0f);
    EXPECT_EQ(screen->mergeGroups[3].cards, (std::vector<std::string>{"C1", "C2"}));

    auto viewer = viewerOf(*screen);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->sections.size(), 1u);
    EXPECT_EQ(viewer->sections[0].cellType, "Set");
    EXPECT_EQ(viewer->sections[0].itemCount, 4);
}

TEST_F(MergeCardScreenTest, CellsShowTextsTheBadgeOfPossibleMergesAndUpToThreePreviews)
{
    MergeCardScreen* screen = openFromHome();
    auto viewer = viewerOf(*screen);
    ASSERT_NE(viewer, nullptr);
    struct Case {
        int item;
        const char* name;
        const char* description;
        bool badge;
        const char* badgeText;  // null: left as the layout made it
        std::vector<bool> previews;
    };
    const std::vector<Case> cases = {
        {0, "High merges", "Trade in High cards.", false, nullptr, {true, true, true}},
        {1, "Frontier merges", "Trade spare Frontier cards for a card of a higher tier.", false, nullptr,
         {true, true, true}},
        {2, "Mid merges", "Trade in Mid cards.", false, nullptr, {false, false, false}},
        {3, "Low merges", "Trade in Low cards.", true, "3", {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test before at() would throw for a cell that was not made.
        ASSERT_EQ(viewer->activeCells.count(c.item), 1u);
        const NodeVector& nodes = viewer->activeCells.at(c.item).nodes;
        // The checks below rely on the cell's node order: name at 1, description at 2, badge at 3,
        // badge text at 4 and the previews from 5 to 7.
        ASSERT_EQ(nodes.size(), 8u);
        EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(nodes[1])->getText(), c.name);
        auto description = std::dynamic_pointer_cast<NodeTextMultiLine>(nodes[2]);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->getText(), c.description);
        EXPECT_EQ(nodes[3]->getName(), "MergeBadge");
        // A badge without merges is not switched off but moved 10000 to the side, and its text
        // keeps the layout's 0.
        EXPECT_FLOAT_EQ(nodes[3]->getTransformation().offset.x, c.badge ? 0.0f : 10000.0f);
        const std::string badgeText = std::dynamic_pointer_cast<NodeTextLabel>(nodes[4])->getText();
        if (c.badgeText)
            EXPECT_EQ(badgeText, c.badgeText);
        else
            EXPECT_EQ(badgeText, "0");
        for (std::size_t k = 0; k < 3; ++k) {
            auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodes[5 + k]);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->getRenderEnabled(), c.previews[k]) << "preview " << k + 1;
        }
    }
    auto first = std::dynamic_pointer_cast<NodeWebImage>(viewer->activeCells.at(3).nodes[5]);
    EXPECT_NE(first->getImageURL().find("KaloCollectableCards+C1"), std::string::npos) << first->getImageURL();
}

TEST_F(MergeCardScreenTest, ATappedGroupOpensItsMergeGroupAndBackPicksTheScreenUp)
{
    MergeCardScreen* screen = openFromHome();
    // The home links installed so far do not include the one for the merge group screen, so a tap
    // on Low, the last of the four groups, only logs a message.
    std::string out = zptest::capturedStdout([&] { screen->itemWasTapped(3, 0, 3, nullptr); });
    EXPECT_EQ(zptest::countOf(
                  out, "MergeCardScreen: no link is installed for the merge group screen; group Low is not opened."),
              1u)
        << out;

    std::vector<std::pair<std::string, bool>> opened;
    MergeCardScreen::links().downloadAndShowMergeGroup = [&opened](const std::string& key, bool showNow) {
        opened.emplace_back(key, showNow);
    };
    screen->itemWasTapped(0, 0, 0, nullptr);
    screen->itemWasTapped(1, 0, 1, nullptr);
    // The list has four groups, so 4 is just past its end and -1 just before its start. Neither
    // tap may call the link.
    screen->itemWasTapped(4, 0, 4, nullptr);
    screen->itemWasTapped(-1, 0, -1, nullptr);
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{"High", false}, {"FrontierMerges", false}}));
    EXPECT_TRUE(shown("MergeCardScreen")) << "the list stays while the group's package installs";

    // This activity belongs to the home screen, and the merge list must report it as not handled.
    EXPECT_FALSE(activity(*screen, "mergeTapped"));
    EXPECT_TRUE(activity(*screen, "backButtonTapped"));
    // Closing undoes the opening: the screen was laid down by the home button and is picked up
    // again by back.
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("MergeCardScreen"));
}

TEST_F(MergeCardScreenTest, TheHomeBadgeCountsEveryUsableGroupsSpareUnlockedMerges)
{
    HomeLinksSetup::install();
    HomeScreenV2* home = showHome();
    // Default 3, Low 3, Inactive and OtherProduct not usable, BadCards 3; High, Mid and the
    // shipped FrontierMerges (whose merge rows this store lacks) none.
    EXPECT_EQ(textOf(*home, "MergeBadgeText"), "9");
    EXPECT_FLOAT_EQ(offsetXOf(*home, "MergeBadge"), 0.0f);
}

}  // namespace merge_card_screen_test
