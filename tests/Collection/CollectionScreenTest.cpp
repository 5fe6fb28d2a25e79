// The gun collection over its bundled layout on the headless surface, with the real screen
// manager and transitions, the real collection viewer, the real object store holding the game
// server's demo catalogue and the virtual clock that runs the viewer's 0.75 s rebuilds.

#include "../Home/HomeScreenKit.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Home/HomeLinksSetup.h"
#include "Home/TestScreen.h"
#include "Collection/CollectionScreen.h"
#include "Collection/CollectionSetup.h"
#include "Collection/FilterScreen.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloSortManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloSortableGun.h"
#include "FixedOwnedCardRarity.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPFont.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextMultiLine.h"

namespace collection_screen_test {

using nlohmann::json;
using Keys = std::vector<std::string>;

Keys keysOf(const std::vector<std::shared_ptr<KaloSortableGun>>& guns)
{
    Keys keys;
    for (const auto& gun : guns)
        keys.push_back(gun->key);
    return keys;
}

std::string textOfNode(const std::shared_ptr<NodeBase>& node)
{
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
    return label ? label->getText() : "<no label>";
}

class CollectionScreenTest : public zptest::home::HomeScreenFixture {
protected:
    // The cards are sized by the bundle's preview types.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    void SetUp() override
    {
        HomeScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The rows as the game server sends them.
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/collection.json"));
        for (const auto& [table, rows] : content["tables"].items())
            for (const json& row : rows)
                ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(row, table)) << row.dump();
        zptest::capturedStdout([] { KaloSortManager::sharedManager()->startup(); });
        CollectionLinks& links = CollectionScreen::links();
        links.showCardsToCollect = [this](const std::string& key) { calls.push_back("showCardsToCollect:" + key); };
        links.showUnlockAllGuns = [this](const std::string& key) { calls.push_back("showUnlockAllGuns:" + key); };
        links.showKnowledgeBase = [this](const std::string& section) { calls.push_back("showKnowledgeBase:" + section); };
    }

    void TearDown() override
    {
        CollectionScreen::links() = CollectionLinks();
        // The next test starts from a new collection with its initial settings.
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        KaloOwnedCardRarity::registerHook(nullptr);
        HomeScreenFixture::TearDown();
    }

    CollectionScreen* showCollection()
    {
        CollectionScreen* collection = CollectionScreen::screen();
        collection->show();
        settle();
        EXPECT_TRUE(shown("CollectionScreen"));
        return collection;
    }

    static std::shared_ptr<NodeCollectionViewer> viewerOf(CollectionScreen& collection)
    {
        return collection.typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "test");
    }

    // Frames until the viewer's rebuild has run and its transition ended.
    void rebuild(CollectionScreen& collection)
    {
        std::shared_ptr<NodeCollectionViewer> viewer = viewerOf(collection);
        ASSERT_NE(viewer, nullptr);
        for (int i = 0; i < 90 && viewer->transitionActive; ++i)
            frame();
        frame();
        EXPECT_FALSE(viewer->transitionActive);
    }

    // The nodes of the placed cells of a cell type, by flat index.
    static std::map<int, NodeVector> cellsOfType(CollectionScreen& collection, const std::string& cellType)
    {
        std::map<int, NodeVector> cells;
        for (const auto& [index, placed] : viewerOf(collection)->activeCells)
            if (placed.cellType == cellType)
                cells[index] = placed.nodes;
        return cells;
    }

    // An empty stack and a new collection with its initial settings, as after a lifecycle reset.
    void startOver()
    {
        zptest::capturedStdout([&] {
            ZPScreen::hideAll();
            settle();
            screens->reset();
            ZPScreen::hideAll();
            settle();
        });
    }

    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow(table, std::move(columns))));
    }

    static bool renders(CollectionScreen& collection, const std::string& nodeName)
    {
        std::shared_ptr<NodeBase> node = collection.nodeNamed(nodeName, false, nullptr);
        return node && node->getRenderEnabled();
    }
};

} // namespace collection_screen_test

using namespace collection_screen_test;

// The first load takes the V11 layout, builds the two templates far to the left, lists every
// released gun (owned first, as the configuration says, then by name) in small cells cloned from
// the templates under one header cell, and fills the cells with the gun names as info texts.
TEST_F(CollectionScreenTest, TheFirstLoadShowsSmallCellsOfReleasedGunsUnderOneHeaderCell)
{
    CollectionScreen* collection = showCollection();
    ASSERT_NE(collection->baseResourceInfo, nullptr);
    EXPECT_EQ(collection->baseResourceInfo->getBaseResourceID(), "KaloMenu+V11_CollectionScreen");
    ASSERT_NE(collection->smallCardTemplate, nullptr);
    ASSERT_NE(collection->largeCardTemplate, nullptr);
    EXPECT_EQ(collection->smallCardTemplate->getTransformation().position.x, -100000.0f);
    EXPECT_EQ(collection->largeCardTemplate->getTransformation().position.x, -100000.0f);

    const GunCollectionState& applied = collection->appliedState;
    EXPECT_EQ(applied.cellType, "CollectionSmall");
    EXPECT_FALSE(applied.showUnreleased);
    EXPECT_FALSE(applied.rarityMode);
    EXPECT_EQ(applied.sortKey, "");
    // The bundle's demo pistol is a released gun too.
    EXPECT_EQ(keysOf(applied.guns), (Keys{"AK-47", "Glock17", "M1911", "DemoPistol", "FAL", "Kar98k", "M1Garand", "M4",
                                          "MP5", "RangeBurstRifle", "RangeLauncher", "RangePumpShotgun", "SPAS12",
                                          "Thompson", "Uzi"}));
    std::shared_ptr<NodeCollectionViewer> viewer = viewerOf(*collection);
    ASSERT_EQ(viewer->sections.size(), 2u);
    EXPECT_EQ(viewer->sections[0].cellType, "TotalCollected");
    EXPECT_EQ(viewer->sections[0].itemCount, 1);
    EXPECT_EQ(viewer->sections[1].cellType, "CollectionSmall");
    EXPECT_EQ(viewer->sections[1].itemCount, 15);

    const auto cells = cellsOfType(*collection, "CollectionSmall");
    ASSERT_FALSE(cells.empty());
    for (const auto& [index, nodes] : cells) {
        SCOPED_TRACE(index);
        ASSERT_GE(nodes.size(), 7u);
        ASSERT_NE(nodes[1], nullptr);
        EXPECT_EQ(nodes[1]->getName(), "CardBack");
        EXPECT_EQ(nodes[1]->getTransformation().position.x, 0.0f) << "the clone is moved into its cell";
        EXPECT_EQ(nodes[1]->getParent().lock(), nodes[0]);
        const std::string expectedName = applied.guns[static_cast<size_t>(index - 1)]->name;
        EXPECT_EQ(textOfNode(nodes[4]), expectedName) << "sorted by Name: the name is the info text";
        EXPECT_EQ(textOfNode(nodes[5]), "");
    }
    const auto header = cellsOfType(*collection, "TotalCollected");
    ASSERT_EQ(header.size(), 1u);
    const NodeVector& nodes = header.begin()->second;
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(textOfNode(nodes[2]), "3/15");
    EXPECT_EQ(textOfNode(nodes[3]), "20%");
    auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[1]);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getProgressPercent(), 3.0f / 15.0f);
    EXPECT_TRUE(renders(*collection, "Checkmark")) << "unreleased guns start hidden";
    EXPECT_FALSE(renders(*collection, "RarityCheckmark"));
}

// Each control changes only the pending settings and starts the viewer's rebuild, which takes
// them over; cells and sections follow the applied settings only once it has run.
TEST_F(CollectionScreenTest, ControlsChangeThePendingSettingsAndTheRebuildAppliesThem)
{
    CollectionScreen* collection = showCollection();
    struct Step {
        const char* name;
        std::function<void(CollectionScreen&)> act;
        std::function<void(const GunCollectionState&)> check;
        Keys firstGuns;
        size_t gunCount;
    };
    const Step steps[] = {
        {"large cards", [](CollectionScreen& c) { c.toggleCardSize(); },
         [](const GunCollectionState& s) { EXPECT_EQ(s.cellType, "CollectionLarge"); }, {"AK-47", "Glock17"}, 15},
        {"sorted by barrel length, key kept as shown", [](CollectionScreen& c) { c.setSortField("Barrel Length (mm)"); },
         [](const GunCollectionState& s) { EXPECT_EQ(s.sortKey, "Barrel Length (mm)"); }, {"Glock17", "M1911", "AK-47"},
         15},
        {"unreleased shown", [](CollectionScreen& c) { c.toggleShowUnreleased(); },
         [](const GunCollectionState& s) { EXPECT_TRUE(s.showUnreleased); }, {"Glock17", "M1911", "AK-47"}, 18},
        {"unreleased hidden again", [](CollectionScreen& c) { c.toggleShowUnreleased(); },
         [](const GunCollectionState& s) { EXPECT_FALSE(s.showUnreleased); }, {"Glock17", "M1911", "AK-47"}, 15},
        {"a caliber filter shows unreleased guns too",
         [](CollectionScreen& c) { c.setFilter("Caliber", KaloSortManager::countText("5.56x45mm", 2)); },
         [](const GunCollectionState& s) {
             EXPECT_EQ(s.filterGroup, "Caliber");
             EXPECT_TRUE(s.showUnreleased);
         },
         {"M4", "Vektor"}, 2},
        {"clearing keeps unreleased guns shown", [](CollectionScreen& c) { c.clearFilter(); },
         [](const GunCollectionState& s) {
             EXPECT_EQ(s.filterGroup, "");
             EXPECT_EQ(s.filterValue, "");
             EXPECT_TRUE(s.showUnreleased);
         },
         {"Glock17", "M1911", "AK-47"}, 18},
        {"two quick changes, one rebuild",
         [](CollectionScreen& c) {
             c.toggleCardSize();
             c.setSortField("Type");
         },
         [](const GunCollectionState& s) {
             EXPECT_EQ(s.cellType, "CollectionSmall");
             EXPECT_EQ(s.sortKey, "Type");
         },
         {}, 18},
        {"rarity mode", [](CollectionScreen& c) { c.toggleRarityMode(); },
         [](const GunCollectionState& s) { EXPECT_TRUE(s.rarityMode); }, {}, 18},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const GunCollectionState before = collection->appliedState;
        step.act(*collection);
        step.check(collection->pendingState);
        EXPECT_EQ(keysOf(collection->appliedState.guns), keysOf(before.guns)) << "nothing applied before the rebuild";
        EXPECT_EQ(collection->appliedState.cellType, before.cellType);
        EXPECT_TRUE(viewerOf(*collection)->transitionActive);
        rebuild(*collection);
        step.check(collection->appliedState);
        const Keys keys = keysOf(collection->appliedState.guns);
        EXPECT_EQ(keys.size(), step.gunCount);
        for (size_t i = 0; i < step.firstGuns.size() && i < keys.size(); ++i)
            EXPECT_EQ(keys[i], step.firstGuns[i]) << i;
        const auto& sections = viewerOf(*collection)->sections;
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[1].cellType, collection->appliedState.cellType);
        EXPECT_EQ(sections[1].itemCount, static_cast<int>(step.gunCount));
        EXPECT_EQ(sections[0].itemCount, collection->appliedState.rarityMode ? 5 : 1);
    }
}

// The bar's labels and marks follow the controls: the card-size switch's colours, the sort
// label in capitals, the filter label, the search button's faces and the two check marks.
TEST_F(CollectionScreenTest, TheBarFollowsTheControls)
{
    CollectionScreen* collection = showCollection();
    auto colorOf = [&](const char* name) { return collection->nodeNamed(name, false, nullptr)->getColor(); };
    // The size not chosen keeps a name that reads: dark on its grey, never grey on grey.
    const zcore::Vec4 chosenBackground(1, 1, 1, 1), otherColour(0.6f, 0.6f, 0.6f, 1), chosenText(0.69f, 0.137f, 0.137f, 1),
        otherText(0.2f, 0.2f, 0.22f, 1);
    EXPECT_EQ(colorOf("BigCardText"), otherText);

    collection->toggleCardSize();
    EXPECT_EQ(colorOf("BigCardBackgorund"), chosenBackground);
    EXPECT_EQ(colorOf("SmallCardBackground"), otherColour);
    EXPECT_EQ(colorOf("BigCardText"), chosenText);
    EXPECT_EQ(colorOf("SmallCardText"), otherText);
    collection->toggleCardSize();
    EXPECT_EQ(collection->pendingState.cellType, "CollectionSmall");
    EXPECT_EQ(colorOf("SmallCardBackground"), chosenBackground);
    EXPECT_EQ(colorOf("SmallCardText"), chosenText);
    EXPECT_EQ(colorOf("BigCardBackgorund"), otherColour);
    EXPECT_EQ(colorOf("BigCardText"), otherText);

    collection->setSortField("Barrel Length (mm)");
    EXPECT_EQ(textOf(*collection, "SortText"), "BARREL LENGTH (MM)");
    EXPECT_TRUE(renders(*collection, "SortText"));
    EXPECT_FALSE(renders(*collection, "SortDefaultText"));

    collection->toggleRarityMode();
    EXPECT_TRUE(renders(*collection, "RarityCheckmark"));
    collection->toggleRarityMode();
    EXPECT_FALSE(renders(*collection, "RarityCheckmark"));

    EXPECT_TRUE(renders(*collection, "SearchIcon"));
    EXPECT_FALSE(renders(*collection, "XIcon"));
    collection->setFilter("Caliber", "9mm (35)");
    EXPECT_EQ(textOf(*collection, "FilterText"), "9MM (35)") << "no abbreviation's name: the value in capitals";
    EXPECT_TRUE(renders(*collection, "FilterText"));
    EXPECT_FALSE(renders(*collection, "FilterDefaultText"));
    EXPECT_FALSE(renders(*collection, "SearchIcon"));
    EXPECT_TRUE(renders(*collection, "XIcon"));
    EXPECT_FALSE(renders(*collection, "Checkmark")) << "a filter lists unreleased guns";

    // While a filter is set the search button clears it, the filter screen's choice included.
    FilterScreen::screen()->selectedGroup = "Caliber";
    EXPECT_TRUE(collection->handleNodeActivity("searchButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(FilterScreen::screen()->selectedGroup, "");
    EXPECT_EQ(collection->pendingState.filterGroup, "");
    EXPECT_EQ(textOf(*collection, "FilterText"), "FILTER");
    EXPECT_FALSE(renders(*collection, "FilterText"));
    EXPECT_TRUE(renders(*collection, "FilterDefaultText"));
    EXPECT_TRUE(renders(*collection, "SearchIcon"));
    EXPECT_FALSE(renders(*collection, "XIcon"));
    EXPECT_FALSE(renders(*collection, "Checkmark")) << "ending the filter leaves unreleased guns shown";
    EXPECT_TRUE(collection->pendingState.showUnreleased);

    EXPECT_FALSE(collection->handleNodeActivity("noSuchActivity", nullptr, NodeActivityData()));
}

// The search popup matches the typed text against the gun names in memory, unreleased guns
// included; a text no name contains says so and keeps the settings.
TEST_F(CollectionScreenTest, SearchSetsANameFilterOnlyWhenAGunMatches)
{
    struct Case {
        const char* text;
        const char* button;
        const char* filterValue; // null: the settings stay
        Keys guns;
        bool noGunsPopup;
    };
    const Case cases[] = {
        {"ak", "button2", "ak", {"AK-47", "AK-12"}, false},
        {"xm", "button2", "xm", {"XM7"}, false},
        {"'; DROP TABLE KaloGun; --", "button2", nullptr, {}, true},
        {"zzz", "button2", nullptr, {}, true},
        {"ak", "button1", nullptr, {}, false},
        {"", "button2", nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.button);
        CollectionScreen* collection = showCollection();
        const Keys before = keysOf(collection->appliedState.guns);
        EXPECT_TRUE(collection->handleNodeActivity("searchButtonTapped", nullptr, NodeActivityData()));
        settle();
        ASSERT_TRUE(shown("ZPInputScreen"));
        ZPInputScreen* form = ZPInputScreen::screen();
        EXPECT_EQ(form->title, "FIND GUN");
        EXPECT_EQ(form->fieldTitles, Keys{"All or Part of a Gun Name"});
        EXPECT_EQ(form->buttonTexts, (Keys{"CANCEL", "SEARCH"}));
        auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
        ASSERT_NE(field, nullptr);
        field->setText(c.text);
        form->handleNodeActivity(c.button, nullptr, NodeActivityData());
        settle();
        EXPECT_EQ(shown("ZPEasyPopupScreen"), c.noGunsPopup);
        if (c.noGunsPopup) {
            EXPECT_EQ(textOf(*ZPEasyPopupScreen::screen(), "TitleLabel"), "NO GUNS FOUND");
            auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
                ZPEasyPopupScreen::screen()->nodeNamed("ContentText", false, nullptr));
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->getText(),
                      "No gun was found using your search term \"" + ZPInputScreen::sanitizeString(c.text) + "\"");
        }
        rebuild(*collection);
        if (c.filterValue) {
            EXPECT_EQ(collection->appliedState.filterGroup, "CUSTOM");
            EXPECT_EQ(collection->appliedState.filterValue, c.filterValue);
            EXPECT_EQ(keysOf(collection->appliedState.guns), c.guns);
            EXPECT_TRUE(renders(*collection, "XIcon"));
        } else {
            EXPECT_EQ(collection->pendingState.filterGroup, "");
            EXPECT_EQ(keysOf(collection->appliedState.guns), before);
        }
        startOver();
    }
}

// The header's count, percent (truncated) and bar over the released guns; with none at all the
// bar stays empty and the labels read 0/0 and 0%.
TEST_F(CollectionScreenTest, TheHeaderCountsOwnedReleasedGunsAndSurvivesNone)
{
    struct Case {
        const char* name;
        int released;
        int owned;
        const char* count;
        const char* percent;
        float progress;
    };
    const Case cases[] = {
        {"412 guns, 37 owned", 412, 37, "37/412", "8%", 37.0f / 412.0f},
        {"no released gun", 0, 0, "0/0", "0%", 0.0f},
        {"all owned", 3, 3, "3/3", "100%", 1.0f},
    };
    KaloSortManager* manager = KaloSortManager::sharedManager();
    std::string name = "Name";
    manager->getSortedGuns(name, "", "", false, false);
    const KaloSortManager::GunList catalogue = manager->allGuns;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaloSortManager::GunList guns;
        for (int i = 0; i < c.released; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "G%03d", i);
            auto gun = std::make_shared<KaloSortableGun>(key, false, json{{"Name", key}}, i < c.owned);
            gun->name = key;
            guns.push_back(gun);
        }
        // An unreleased gun never counts.
        guns.push_back(std::make_shared<KaloSortableGun>("U1", true, json{{"Name", "U1"}}, false));
        manager->allGuns = guns;
        manager->ownershipDirty = false;
        CollectionScreen* collection = showCollection();
        const auto header = cellsOfType(*collection, "TotalCollected");
        ASSERT_EQ(header.size(), 1u);
        const NodeVector& nodes = header.begin()->second;
        EXPECT_EQ(textOfNode(nodes[2]), c.count);
        EXPECT_EQ(textOfNode(nodes[3]), c.percent);
        auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[1]);
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getProgressPercent(), c.progress);
        startOver();
    }
    manager->allGuns = catalogue;
    manager->ownershipDirty = true;
    EXPECT_EQ(CollectionScreen::percentText(37, 412), "8%");
    EXPECT_EQ(CollectionScreen::percentText(5, 0), "0%");
}

// Rarity mode has five header cells, Common to Legendary, each counting the guns held with a
// card of that rarity or higher; a header tap opens the knowledge base only in rarity mode.
TEST_F(CollectionScreenTest, RarityModeHasFiveHeaderCellsWithoutMythical)
{
    zptest::FixedOwnedCardRarity::install({{"AK-47", 4}, {"M1911", 2}, {"Glock17", 0}, {"M4", 5}});
    CollectionScreen* collection = showCollection();
    collection->itemWasTapped(0, 0, 0, viewerOf(*collection).get());
    EXPECT_TRUE(calls.empty()) << "a header tap in normal mode does nothing";
    collection->toggleRarityMode();
    rebuild(*collection);
    const auto header = cellsOfType(*collection, "TotalCollectedWithRarity");
    ASSERT_EQ(header.size(), 5u);
    const char* counts[] = {"4/15", "3/15", "3/15", "2/15", "2/15"};
    const char* percents[] = {"26%", "20%", "20%", "13%", "13%"};
    int rarity = 0;
    for (const auto& [index, nodes] : header) {
        SCOPED_TRACE(rarity);
        EXPECT_EQ(index, rarity);
        ASSERT_EQ(nodes.size(), 6u);
        EXPECT_EQ(textOfNode(nodes[2]), counts[rarity]);
        EXPECT_EQ(textOfNode(nodes[3]), percents[rarity]);
        EXPECT_EQ(nodes[4]->getSprite(), KaloRarity::RarityCardSprites[static_cast<size_t>(rarity)]);
        EXPECT_EQ(textOfNode(nodes[5]), "Guns Unlocked With " + KaloRarity::RarityNames[static_cast<size_t>(rarity)] + "+");
        auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[1]);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getFillColor(), KaloRarity::RarityColors[static_cast<size_t>(rarity)]);
        ++rarity;
    }
    collection->itemWasTapped(2, 0, 2, viewerOf(*collection).get());
    EXPECT_EQ(calls, Keys{"showKnowledgeBase:Card Rarity"});
}

// Sorting by the collected card rarity puts the gun's name in the info label and leaves the
// name label empty; a sort field's value goes to the info label under the name.
TEST_F(CollectionScreenTest, CellTextsFollowTheSortField)
{
    CollectionScreen* collection = showCollection();
    struct Case {
        const char* sortKey;
        const char* akInfo;
        const char* akName;
    };
    const Case cases[] = {{"COLLECTED CARD RARITY", "AK-47", ""}, {"Caliber", "7.62x39mm", "AK-47"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortKey);
        collection->setSortField(c.sortKey);
        rebuild(*collection);
        const Keys keys = keysOf(collection->appliedState.guns);
        const auto at = std::find(keys.begin(), keys.end(), "AK-47");
        ASSERT_NE(at, keys.end());
        const int flat = 1 + static_cast<int>(at - keys.begin());
        const auto cells = cellsOfType(*collection, "CollectionSmall");
        ASSERT_EQ(cells.count(flat), 1u);
        EXPECT_EQ(textOfNode(cells.at(flat)[4]), c.akInfo);
        EXPECT_EQ(textOfNode(cells.at(flat)[5]), c.akName);
    }
}

// A gun the player owns, or one without a catalogue row, opens its gun card; an unowned gun
// opens the gold pass offer while the gold pass unlocks cards, else the cards that unlock it.
TEST_F(CollectionScreenTest, GunTapsOpenTheCardOrTheWayToObtainTheGun)
{
    struct Case {
        const char* gun;
        bool goldPassUnlocks;
        const char* call; // null: the gun card opens
    };
    // The owned gun has its card row, so opening it asks the server for nothing.
    put("KaloOwnedCards", {{"key", "AK-47"}, {"card", "AK-47"}, {"dateModified", "1700000000.5"}, {"loadoutSlots", "6"},
                           {"xLocation", "0"}, {"yLocation", "0"}, {"activeLoadout", "0"}, {"needsSynced", "0"},
                           {"syncRetriesRemaining", "2"}});
    const Case cases[] = {
        {"AK-47", true, nullptr},
        {"XM7", true, nullptr},
        {"M4", true, "showUnlockAllGuns:M4"},
        {"M4", false, "showCardsToCollect:M4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gun) + (c.goldPassUnlocks ? " gold pass unlocks" : ""));
        loadConfiguration("{}", c.goldPassUnlocks ? "" : R"(, "GoldPassUnlocksCards": false)");
        CollectionScreen* collection = showCollection();
        collection->toggleShowUnreleased();
        rebuild(*collection);
        const Keys keys = keysOf(collection->appliedState.guns);
        const auto at = std::find(keys.begin(), keys.end(), c.gun);
        ASSERT_NE(at, keys.end());
        calls.clear();
        GunCardScreen::screen()->gunKey.clear();
        collection->itemWasTapped(0, 1, static_cast<int>(at - keys.begin()), viewerOf(*collection).get());
        if (c.call) {
            EXPECT_EQ(calls, Keys{c.call});
            EXPECT_EQ(GunCardScreen::screen()->gunKey, "");
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(GunCardScreen::screen()->gunKey, c.gun);
        }
        startOver();
    }
}

// While a covering screen lies on top only the heavy resources go and the next load does not
// build the templates again: they stay, and a cell type first needed afterwards still gets its
// clones; a template that is gone all the same is rebuilt by the first cell that needs it.
TEST_F(CollectionScreenTest, CellsAreClonedAfterCoverUncoverAndScroll)
{
    for (const bool dropTemplates : {false, true}) {
        SCOPED_TRACE(dropTemplates ? "the templates gone" : "the templates kept");
        CollectionScreen* collection = showCollection();
        TestScreen::screen()->show();
        settle();
        EXPECT_FALSE(collection->isScreenLoaded()) << "covered: the heavy resources are unloaded";
        collection->unloadAll();
        EXPECT_NE(collection->nodeController, nullptr) << "a heavy-only unload keeps the tree";
        EXPECT_NE(collection->largeCardTemplate, nullptr) << "and the templates";
        if (dropTemplates)
            collection->largeCardTemplate.reset();
        TestScreen::screen()->hide();
        settle();
        ASSERT_TRUE(collection->isScreenLoaded());
        collection->toggleCardSize();
        rebuild(*collection);
        std::shared_ptr<NodeCollectionViewer> viewer = viewerOf(*collection);
        for (float position : {0.0f, 900.0f, 1800.0f}) {
            SCOPED_TRACE(position);
            viewer->setPosition(position);
            frames(2);
            const auto cells = cellsOfType(*collection, "CollectionLarge");
            ASSERT_FALSE(cells.empty());
            for (const auto& [index, nodes] : cells) {
                ASSERT_GE(nodes.size(), 7u) << index;
                ASSERT_NE(nodes[1], nullptr) << index;
                EXPECT_EQ(nodes[1]->getName(), "CardBack");
                EXPECT_EQ(textOfNode(nodes[4]), collection->appliedState.guns[static_cast<size_t>(index - 1)]->name);
            }
        }
        ASSERT_NE(collection->largeCardTemplate, nullptr);
        EXPECT_EQ(collection->largeCardTemplate->getTransformation().position.x, -100000.0f);
        startOver();
    }
}

// Called without a layout, the sort and filter settings are recorded for the next rebuild and
// no node is touched.
TEST_F(CollectionScreenTest, SortAndFilterWithoutALayoutOnlyRecordTheSettings)
{
    CollectionScreen* collection = CollectionScreen::screen();
    ASSERT_EQ(collection->nodeController, nullptr);
    collection->setSortField("Type");
    collection->setFilter("Caliber", KaloSortManager::countText("9x19mm", 3));
    EXPECT_EQ(collection->pendingState.sortKey, "Type") << "kept as shown, not in capitals";
    EXPECT_EQ(collection->pendingState.filterGroup, "Caliber");
    EXPECT_TRUE(collection->pendingState.showUnreleased);
    EXPECT_EQ(collection->nodeController, nullptr);

    collection->show();
    settle();
    EXPECT_EQ(collection->appliedState.sortKey, "Type");
    EXPECT_EQ(keysOf(collection->appliedState.guns).size(), 3u) << "the three 9x19mm guns";
}

// "/TrainingConfig/SortByOwned" that is no boolean sorts owned guns nowhere special, with one
// alert line, and the rebuild goes on. (A configuration without the key is refused whole when
// it loads, so a missing key never reaches the collection.)
TEST_F(CollectionScreenTest, AnUnusableSortByOwnedSortsByNameWithOneAlert)
{
    struct Case {
        const char* name;
        json value;
        bool ownedFirst;
        size_t lines;
    };
    const Case cases[] = {
        {"a text", "yes", false, 1},
        {"a number", 1, false, 1},
        {"true", true, true, 0},
        {"false", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json document = json::parse(zptest::gameConfigurationDocument());
        document["TrainingConfig"]["SortByOwned"] = c.value;
        ZPProductConfigManager::sharedManager()->reset();
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
        CollectionScreen* collection = nullptr;
        const std::string log = zptest::capturedStdout([&] { collection = showCollection(); });
        EXPECT_EQ(zptest::countOf(log, "SortByOwned"), c.lines) << log;
        const Keys keys = keysOf(collection->appliedState.guns);
        ASSERT_EQ(keys.size(), 15u);
        EXPECT_EQ(keys[0], "AK-47");
        EXPECT_EQ(keys[1], c.ownedFirst ? "Glock17" : "DemoPistol") << "Glock 17 is owned; Demo Pistol is next by name";
        startOver();
    }
}

// A modified collectable card of a gun sets the gun's ownership and rebuilds the sections; one
// of an attachment changes no ownership but still rebuilds; ownership rows only refill cells.
TEST_F(CollectionScreenTest, StoreUpdatesRebuildOrRefill)
{
    CollectionScreen* collection = showCollection();
    std::shared_ptr<NodeCollectionViewer> viewer = viewerOf(*collection);
    put("KaloCollectableCards", {{"key", "card-attachment"}, {"itemType", "KaloAttachment"}, {"itemKey", "Scope"}});
    json keys = json::array({"card-attachment"});
    collection->gotZephrinObjectUpdateForType("KaloOwnedCollectableCards", keys);
    EXPECT_TRUE(viewer->transitionActive) << "an attachment card still rebuilds";
    rebuild(*collection);
    EXPECT_EQ(textOfNode(cellsOfType(*collection, "TotalCollected").begin()->second[2]), "3/15");

    put("KaloOwnedItems", {{"key", "KaloGun+M4"}, {"itemType", "KaloGun"}, {"itemKey", "M4"}, {"isActive", "1"},
                           {"productTarget", "128"}, {"dateModified", "3"}});
    put("KaloCollectableCards", {{"key", "card-m4"}, {"itemType", "KaloGun"}, {"itemKey", "M4"}});
    keys = json::array({"no-such-card", "card-m4"});
    collection->gotZephrinObjectUpdateForType("KaloOwnedCollectableCards", keys);
    rebuild(*collection);
    EXPECT_EQ(textOfNode(cellsOfType(*collection, "TotalCollected").begin()->second[2]), "4/15")
        << "the card after the missing one is still handled";

    json owned = json::array({"KaloGun+M4"});
    collection->gotZephrinObjectUpdateForType("KaloOwnedItems", owned);
    EXPECT_FALSE(viewer->transitionActive) << "only a refill";
    EXPECT_TRUE(viewer->activeCells.empty()) << "the cells wait to be filled again";
    frame();
    EXPECT_FALSE(viewer->activeCells.empty());

    // A new preview of a gun refills the cells; a notification without a gun does nothing.
    json noGun = json::object();
    collection->gotScreenNotification("PreviewChanged", noGun);
    EXPECT_FALSE(viewer->activeCells.empty());
    json gun = {{"gun", "AK-47"}};
    collection->gotScreenNotification("PreviewChanged", gun);
    EXPECT_TRUE(viewer->activeCells.empty());
}

// The home screen's guns button slides the collection in over it, and the collection's back
// button slides the home screen back.
TEST_F(CollectionScreenTest, HomeOpensTheCollectionAndBackReturnsHome)
{
    CollectionSetup::install();
    HomeLinksSetup::install();
    HomeScreenV2* home = showHome();
    EXPECT_TRUE(activity(*home, "gunsTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    settle();
    EXPECT_TRUE(shown("CollectionScreen"));
    EXPECT_FALSE(shown("HomeScreenV2"));
    CollectionScreen* collection = CollectionScreen::screen();
    EXPECT_TRUE(collection->isScreenLoaded());
    EXPECT_TRUE(activity(*collection, "backButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideRightReplace);
    settle();
    EXPECT_TRUE(shown("HomeScreenV2"));
    EXPECT_FALSE(shown("CollectionScreen"));
}

// Opening the collection reaches its tutorial trigger, and the one for collections above 1000
// points only from 1001; leaving it puts the text alpha a dragged viewer lowered back to 1.
TEST_F(CollectionScreenTest, StartReachesItsTriggersAndStopRestoresTheTextAlpha)
{
    struct Case {
        int points;
        bool above1000;
    };
    for (const Case& c : {Case{1000, false}, Case{1001, true}}) {
        SCOPED_TRACE(c.points);
        ZPProductUserManager::sharedManager()->points = c.points;
        const std::string log = zptest::capturedStdout([&] { showCollection(); });
        EXPECT_EQ(zptest::countOf(log, "REACHED TRIGGER: GunCollectionOpened\n"), 1u) << log;
        EXPECT_EQ(zptest::countOf(log, "REACHED TRIGGER: GunCollectionOpenedWith1000"), c.above1000 ? 1u : 0u) << log;
        ZPFont::setGlobalTextAlpha(0.4f);
        CollectionScreen::screen()->hide();
        settle();
        EXPECT_FLOAT_EQ(ZPFont::getGlobalTextAlpha(), 1.0f);
        startOver();
    }
}
