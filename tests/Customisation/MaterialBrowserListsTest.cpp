// The skin editor's material browser lists against the real object store: the game server's
// demo catalogue, cards and patterns, a few more pattern rows for the edge cases, the new
// player's owned items and cards, and the real favourites store. What the loaders build into
// the pending panel, and what the viewer is told when it asks for its collection.

#include "../Cards/CardCatalogueKit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Contests/KaloContest.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/KaloFavoriteMaterialManager.h"
#include "Customisation/SkinEditorScreen.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZoneSkinValue.h"

namespace {

using Listing = std::map<std::string, bool>;  // pattern key -> shown locked

// Fills the store with the demo patterns and a few rows of its own, then hands each test the skin
// editor. The editor's loaders write their result into pendingPanel, which the tests read back
// through pending() for keys and lock states or pendingKeys() for order. The contest link and the
// store are shared state, so TearDown puts the link back before the base class cleans up.
class MaterialBrowserListsTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // looked for here. Without this the rows below would go into a store that was not set up.
        if (HasFatalFailure())
            return;
        const nlohmann::json content = card_catalogue_kit::contentFile("patterns.json");
        for (const auto& [table, rows] : content["tables"].items())
            for (const nlohmann::json& row : rows)
                ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        // Names with the search's special characters, a free pattern, one with a card only,
        // and one the player cannot get at all.
        putPattern("BobsCamo", "Bob's Camo", "Camouflage");
        putPattern("SnakeXSkin", "SnakeXSkin", "Reptiles");
        putPattern("Wool", "100% Wool", "Textures");
        putPattern("SnakeSkin", "Snake_Skin", "Discord");
        putPattern("HiddenCamo", "Hidden Camo", "Camouflage");
        // The last argument makes the row inactive. The player is also given this pattern below,
        // so its isActive value is what keeps it out of the lists, not a lack of ownership.
        putPattern("Retired", "Retired Camo", "Camouflage", "0");
        ownPattern("BobsCamo");
        ownPattern("SnakeXSkin");
        ownPattern("Retired");
        // This card names Wool as its item but the player does not hold it, which is why Wool is
        // listed as locked rather than left out as HiddenCamo is. The row has to be in before the
        // card manager starts.
        putCard("WoolCard", {{"itemType", "KaloPattern"}, {"itemKey", "Wool"}});
        ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
        editor = SkinEditorScreen::screen();
    }
    void TearDown() override
    {
        // The link is global and a test may have filled it with a lambda that refers to one of its
        // own local variables. Left in place, it would point at a dead variable when the next
        // contest list is loaded.
        customisationContestLinks() = CustomisationContestLinks();
        CardCatalogueTest::TearDown();
    }

    static void putPattern(const std::string& key, const std::string& name, const std::string& category,
                           const std::string& active = "1")
    {
        put("KaloPattern", {{"key", key}, {"name", name}, {"category", category}, {"tags", "demo"},
                            {"isActive", active}, {"productTarget", "128"}, {"dateModified", "3"}});
    }
    // The row key is the item type and the item key joined by a plus sign, such as
    // "KaloPattern+BobsCamo". The type and key are also stored apart.
    static void ownPattern(const std::string& key)
    {
        put("KaloOwnedItems", {{"key", "KaloPattern+" + key}, {"itemType", "KaloPattern"}, {"itemKey", key},
                               {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "2"}});
    }

    // The map sorts by key and folds duplicates, so comparing two listings checks which patterns
    // are shown and whether they are locked, but not their order.
    Listing pending() const
    {
        Listing listing;
        for (const auto& item : editor->pendingPanel.items)
            listing[item->key] = item->isLocked;
        return listing;
    }
    // Keeps the panel's order and any duplicates, for the tests where order matters.
    std::vector<std::string> pendingKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& item : editor->pendingPanel.items)
            keys.push_back(item->key);
        return keys;
    }

    SkinEditorScreen* editor = nullptr;
};

// The cases run one after another on the same editor, so each also shows that a loader replaces
// the items of the one before instead of adding to them.
TEST_F(MaterialBrowserListsTest, EachPatternTabListsOwnedCardAndFreePatternsAndLocksTheOnesNotOwned)
{
    // Owned: TigerStripe, DesertCamo and GoldCamo (their cards), SunsetFade and PlainWeave (owned
    // rows), BobsCamo, SnakeXSkin.
    // Locked: Woodland, UrbanCamo and Wool (a card to collect), SnakeSkin (free with the social
    // sign-up).
    // Never: HiddenCamo (nothing unlocks it), Retired (not active).
    struct Case {
        const char* name;
        void (*load)(SkinEditorScreen&);
        int tab;
        Listing expected;
    };
    // A search reads the name and the tags but not the category: "CAMO" leaves out TigerStripe and
    // Woodland although both are in Camouflage. The special characters must match as themselves.
    // As a wildcard, "_" would also find SnakeXSkin, and "%" would find every usable pattern
    // instead of just "100% Wool".
    const Case cases[] = {
        {"all", [](SkinEditorScreen& e) { e.loadPatterns(); }, 0,
         {{"TigerStripe", false}, {"Woodland", true}, {"BobsCamo", false}, {"SunsetFade", false},
          {"PlainWeave", false}, {"Wool", true}, {"SnakeSkin", true}, {"SnakeXSkin", false},
          {"DesertCamo", false}, {"GoldCamo", false}, {"UrbanCamo", true}}},
        {"owned", [](SkinEditorScreen& e) { e.loadOwnedPatterns(); }, 5,
         {{"TigerStripe", false}, {"BobsCamo", false}, {"SunsetFade", false}, {"PlainWeave", false},
          {"SnakeXSkin", false}, {"DesertCamo", false}, {"GoldCamo", false}}},
        {"category", [](SkinEditorScreen& e) { e.loadPatternCategory("Camouflage"); }, 2,
         {{"TigerStripe", false}, {"Woodland", true}, {"BobsCamo", false}, {"DesertCamo", false},
          {"GoldCamo", false}, {"UrbanCamo", true}}},
        {"category named in another case", [](SkinEditorScreen& e) { e.loadPatternCategory("camouflage"); }, 2, {}},
        {"category with a quote", [](SkinEditorScreen& e) { e.loadPatternCategory("x' OR '1'='1"); }, 2, {}},
        {"search, case-blind", [](SkinEditorScreen& e) { e.searchPatterns("CAMO"); }, 3,
         {{"BobsCamo", false}, {"DesertCamo", false}, {"GoldCamo", false}, {"UrbanCamo", true}}},
        {"search in the tags", [](SkinEditorScreen& e) { e.searchPatterns("jungle"); }, 3, {{"TigerStripe", false}}},
        {"search for a quote", [](SkinEditorScreen& e) { e.searchPatterns("'"); }, 3, {{"BobsCamo", false}}},
        {"search for a percent sign", [](SkinEditorScreen& e) { e.searchPatterns("%"); }, 3, {{"Wool", true}}},
        {"search for an underscore", [](SkinEditorScreen& e) { e.searchPatterns("_"); }, 3, {{"SnakeSkin", true}}},
        {"search for the escape character", [](SkinEditorScreen& e) { e.searchPatterns("!"); }, 3, {}},
        {"search that tries to end the clause", [](SkinEditorScreen& e) { e.searchPatterns("' OR 1=1 --"); }, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load(*editor);
        EXPECT_EQ(pending(), c.expected);
        EXPECT_EQ(editor->pendingPanel.panelType, 2);
        EXPECT_EQ(editor->pendingPanel.tab, c.tab);
    }
    // The panel keeps the text of the last search as it was typed, with no escaping added.
    EXPECT_EQ(editor->pendingPanel.query, "' OR 1=1 --");
}

TEST_F(MaterialBrowserListsTest, TheAllPatternsTabPutsCamouflageFirstThenTheCategoriesDescending)
{
    editor->loadPatterns();
    const std::vector<std::string> keys = pendingKeys();
    // Stops the test on a wrong count, because the ranges below step six places into the vector
    // and would run past the end of a shorter one.
    ASSERT_EQ(keys.size(), 11u);
    std::vector<std::string> categories;
    for (const std::string& key : keys)
        categories.push_back(store()->getPackageForType("KaloPattern", key)["category"]);
    // Six of the eleven patterns are in Camouflage. In a plain descending order that category
    // would come last, after Discord, so its place at the front is a rule of its own. Order inside
    // a category is not checked.
    EXPECT_EQ(std::vector<std::string>(categories.begin(), categories.begin() + 6),
              std::vector<std::string>(6, "Camouflage"));
    EXPECT_EQ(std::vector<std::string>(categories.begin() + 6, categories.end()),
              (std::vector<std::string>{"Textures", "Textures", "Reptiles", "Gradients", "Discord"}));
}

// The eleven listed patterns fall into five categories. They come in ascending order here, with no
// special place for Camouflage; it is first merely because of its letter.
TEST_F(MaterialBrowserListsTest, CategoriesAreTheDistinctCategoriesOfUsableRowsInByteOrder)
{
    EXPECT_EQ(editor->getPatternCategories(),
              (std::vector<std::string>{"Camouflage", "Discord", "Gradients", "Reptiles", "Textures"}));
}

TEST_F(MaterialBrowserListsTest, AContestLimitsTheAllOwnedAndCategoryListsButNotTheSearch)
{
    editor->contest = std::make_shared<KaloContest>("Contest-1765756800");
    // Until the contests area fills the link, a contest allows no pattern.
    editor->loadPatterns();
    EXPECT_EQ(pending(), Listing{});

    std::vector<std::string> asked;
    // Stands in for the contests area: it notes which contest was asked about and returns three
    // pattern rows. Being on this list does not unlock a pattern, so Woodland still shows as
    // locked below.
    customisationContestLinks().patternLimitRowsForContest = [&asked](const std::shared_ptr<KaloContest>& contest) {
        asked.push_back(contest->contestKey);
        return store()->getPackagesForTypeWhereIn("KaloPattern", "key", {"Woodland", "PlainWeave", "BobsCamo"});
    };
    editor->loadPatterns();
    EXPECT_EQ(pending(), (Listing{{"Woodland", true}, {"BobsCamo", false}, {"PlainWeave", false}}));
    editor->loadOwnedPatterns();
    EXPECT_EQ(pending(), (Listing{{"BobsCamo", false}, {"PlainWeave", false}}));
    editor->loadPatternCategory("Camouflage");
    EXPECT_EQ(pending(), (Listing{{"Woodland", true}, {"BobsCamo", false}}));
    EXPECT_EQ(editor->getPatternCategories(), (std::vector<std::string>{"Camouflage", "Textures"}));
    // TigerStripe is not among the contest's three rows, yet the search finds it.
    editor->searchPatterns("Tiger");
    EXPECT_EQ(pending(), (Listing{{"TigerStripe", false}}));
    // One call each from the all, owned and category lists and from getPatternCategories makes
    // four. The search made none, and the first loadPatterns ran before the link was filled.
    EXPECT_EQ(asked, std::vector<std::string>(4, "Contest-1765756800"));
}

TEST_F(MaterialBrowserListsTest, MetalsComeByPriorityWithTheirRarityAndAreNeverFilteredByOwnership)
{
    // The rarity "rare" is not a number and is read as 0, which the expected list shows. Priority
    // 1 puts this metal last, since the highest priority comes first.
    put("ZPMaterial", {{"key", "Odd"}, {"name", "Odd"}, {"rarity", "rare"}, {"priority", "1"}, {"isActive", "1"},
                       {"productTarget", "128"}, {"R", "0.1"}, {"G", "0.1"}, {"B", "0.1"}, {"S", "1"}});
    put("ZPMaterial", {{"key", "Off"}, {"name", "Off"}, {"rarity", "0"}, {"priority", "4"}, {"isActive", "0"},
                       {"productTarget", "128"}});
    editor->loadMetals();
    std::vector<std::pair<std::string, int>> metals;
    for (const auto& item : editor->pendingPanel.items)
        metals.emplace_back(item->key, item->rarity);
    EXPECT_EQ(metals, (std::vector<std::pair<std::string, int>>{
                          {"Steel", 0}, {"Gunmetal", 1}, {"Copper", 2}, {"Gold", 3}, {"Prismatic", 5}, {"Odd", 0}}));
    EXPECT_EQ(editor->pendingPanel.items.front()->name, "Steel");
    EXPECT_EQ(editor->pendingPanel.panelType, 3);
}

// Priorities as the server writes them ("10.000000") order by value, and one at -20000 is
// below the list's floor of -10000.
TEST_F(MaterialBrowserListsTest, MetalsOrderByPriorityAsNumbers)
{
    // The rows go in through setRowValue so that the priorities are JSON numbers. Compared as
    // text, "5" would rank above "10" and GoldFive would come before Iron.
    for (const auto& [key, priority] : {std::pair{"Iron", 10}, std::pair{"GoldFive", 5}, std::pair{"Sunk", -20000}})
        ASSERT_TRUE(store()->setRowValue(nlohmann::json{{"key", key}, {"name", key}, {"rarity", 0}, {"priority", priority},
                                                        {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", 4}},
                                         "ZPMaterial"));
    editor->loadMetals();
    std::vector<std::string> listed;
    for (const auto& item : editor->pendingPanel.items)
        if (item->key == "Iron" || item->key == "GoldFive" || item->key == "Sunk")
            listed.push_back(item->key);
    EXPECT_EQ(listed, (std::vector<std::string>{"Iron", "GoldFive"}));
}

TEST_F(MaterialBrowserListsTest, ActiveColoursAreTheEditedSkinsColoursAtFullAlpha)
{
    editor->loadActiveColors();
    EXPECT_TRUE(editor->pendingPanel.items.empty());
    // Three zones hold two different colours, red twice and blue once, so two swatches are
    // expected. With no edited skin, as just above, the list is empty.
    editor->editedSkin = std::make_shared<ItemSkinValue>(
        nlohmann::json::parse(R"({"Z": {"0-1": [255, 0, 0], "0-2": [0, 0, 255], "0-3": [255, 0, 0]}})"),
        nullptr);
    editor->loadActiveColors();
    std::vector<std::vector<float>> colours;
    for (const auto& item : editor->pendingPanel.items)
        colours.push_back({item->color.x, item->color.y, item->color.z, item->color.w});
    // Sorting makes the comparison independent of the order in which the editor gathers the
    // colours. Blue (0, 0, 1, 1) then comes before red (1, 0, 0, 1).
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<std::vector<float>>{{0, 0, 1, 1}, {1, 0, 0, 1}}));
    EXPECT_EQ(editor->pendingPanel.tab, 6);
}

TEST_F(MaterialBrowserListsTest, TheViewerIsToldOneSectionPerPanelAndTabAndGetsThePendingPanel)
{
    KaloFavoriteMaterialManager* favorites = KaloFavoriteMaterialManager::sharedManager();
    // Two favourite colours, one favourite pattern and three pending items give three different
    // counts, so the cell count tells where a tab takes its number from.
    favorites->addFavoriteColor(zcore::Vec4(1, 0, 0, 1));
    favorites->addFavoriteColor(zcore::Vec4(0, 1, 0, 1));
    auto pattern = std::make_shared<ZoneSkinValue>();
    pattern->patternKey = "TigerStripe";
    favorites->addFavoritePattern(pattern);

    struct Case {
        int panelType;
        int tab;
        const char* cellType;  // "" for no section
        int cells;
    };
    // The favourite tabs, 1/1 and 2/1, count the favourites store. Colour tabs 2 and 4 still get a
    // section, but with no cells, whereas panel types 0 and 4 get no section at all. An unlisted
    // pattern tab such as 9 is treated like the ordinary pattern lists.
    const Case cases[] = {
        {1, 0, "Color", 3}, {1, 1, "Color", 2},   {1, 4, "Color", 0},   {1, 6, "Color", 3},
        {1, 2, "Color", 0}, {2, 0, "Pattern", 3}, {2, 1, "FavoritePattern", 1}, {2, 2, "Pattern", 3},
        {2, 3, "Pattern", 3}, {2, 5, "Pattern", 3}, {2, 9, "Pattern", 3}, {3, 0, "Metal", 3},
        {0, 0, "", 0},      {4, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.panelType) + "/" + std::to_string(c.tab));
        editor->pendingPanel = MaterialPanel{{std::make_shared<SwatchItem>(), std::make_shared<SwatchItem>(),
                                              std::make_shared<SwatchItem>()},
                                             "query", c.tab, c.panelType};
        std::vector<NodeCollectionSection> sections;
        NodeNameLists cellNames;
        NodeNameLists titleNames;
        editor->getCollectionDetails(sections, cellNames, titleNames, nullptr);
        // The items are shared pointers, so equality means the current panel holds the very same
        // swatches, not equal copies.
        EXPECT_EQ(editor->currentPanel.items, editor->pendingPanel.items);
        EXPECT_EQ(editor->currentPanel.query, "query");
        EXPECT_EQ(editor->currentPanel.tab, c.tab);
        EXPECT_EQ(editor->currentPanel.panelType, c.panelType);
        EXPECT_TRUE(cellNames.empty() && titleNames.empty());
        if (std::string(c.cellType).empty()) {
            EXPECT_TRUE(sections.empty());
            // There is no section to look at in this case, and reading sections[0] of an empty
            // vector would be undefined.
            continue;
        }
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].cellType, c.cellType);
        EXPECT_EQ(sections[0].itemCount, c.cells);
    }
}

}  // namespace
