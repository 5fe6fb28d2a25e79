// The emblem editor over its bundled layout, with the loopback game server's emblem content in
// the store, the clan's ownership from the server's "GetClanOwnershipTable" and the real
// collection viewer, tab bar and emblem nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanEmblems/EmblemEditorScreen.h"
#include "EmblemScreensKit.h"
#include "Networking/ZPServerCommand.h"
#include "PlayerStore.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTab.h"

namespace emblem_editor_screen_test {

using json = nlohmann::json;
using Keys = std::vector<std::string>;

class EmblemEditorScreenTest : public zptest::emblems::EmblemScreensFixture {
protected:
    EmblemEditorScreen* editor() { return EmblemEditorScreen::screen(); }
    ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

    // The player in the Night Owls, who own Backing_Shield 2, Border_Ring 1 and Icon_Owl 3.
    void inClan()
    {
        joinClan(1, nightOwls(1));
        if (HasFatalFailure())
            return;
        syncTables();
    }
    void openForClan(const Keys& keys)
    {
        EmblemEditorScreen::startWithImages(keys, [this](Keys handed) { done.push_back(handed); });
        ASSERT_TRUE(waitForServer());
        settle();
        ASSERT_TRUE(shown("EmblemEditorScreen"));
    }
    void openForNewClan(const Keys& keys)
    {
        EmblemEditorScreen::startWithImagesForNewClan(keys, [this](Keys handed) { done.push_back(handed); });
        settle();
        ASSERT_TRUE(shown("EmblemEditorScreen"));
    }
    void tap(const std::string& activity)
    {
        EXPECT_TRUE(editor()->handleNodeActivity(activity, nullptr, NodeActivityData())) << activity;
    }
    // Selects the tab with this title and taps it, then lets the viewer rebuild.
    void chooseTab(const std::string& title)
    {
        auto tabs = editor()->typedNodeNamed<NodeTab>("TabBar", "test", true);
        ASSERT_NE(tabs, nullptr);
        const auto& titles = tabs->getTitles();
        const auto found = std::find(titles.begin(), titles.end(), title);
        ASSERT_NE(found, titles.end()) << title;
        tabs->selectTab(static_cast<int>(found - titles.begin()));
        tap("tabTapped");
        rebuild();
    }
    // Long enough for the viewer's transition, which rebuilds the list halfway through.
    void rebuild() { frames(60); }
    int indexOf(const std::string& key)
    {
        const Keys& list = editor()->displayedList();
        const auto found = std::find(list.begin(), list.end(), key);
        return found == list.end() ? -1 : static_cast<int>(found - list.begin());
    }
    void tapKey(const std::string& key)
    {
        const int index = indexOf(key);
        ASSERT_GE(index, 0) << key << " is not listed";
        editor()->itemWasTapped(index, 0, index, editor()->collectionViewer.get());
    }
    bool rendered(const std::string& name)
    {
        auto node = editor()->nodeNamed(name, false, nullptr);
        return node && node->getRenderEnabled();
    }
    Keys previewKeys()
    {
        auto emblem = editor()->typedNodeNamed<NodeEmblem>("Emblem", "test", true);
        return emblem ? emblem->getLayerKeys() : Keys{"<none>"};
    }
    // A cell of the layout's "Layers" type filled for the key of the list on screen.
    NodeVector cellFor(const std::string& key)
    {
        const int index = indexOf(key);
        EXPECT_GE(index, 0) << key << " is not listed";
        auto viewer = editor()->collectionViewer;
        if (index < 0 || !viewer)
            return {};
        NodeVector nodes = viewer->getFreeNode("Layers");
        editor()->populateCellWithItem(index, 0, index, "Layers", nodes, viewer.get());
        return nodes;
    }
    // Lines the editor logged with its developer alerts while the step ran.
    static int alertCount(const std::string& log, const std::string& text)
    {
        const std::string line = "EmblemEditorScreen: " + text + "\n";
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }

    std::vector<Keys> done;
};

// The sets from the ownership list and the free rows: the first record of a component counts,
// maxRarity -1 owns the component but no variant, only rows that exist become keys, a row
// without "isFree" is free and malformed entries are skipped with an alert.
TEST_F(EmblemEditorScreenTest, OwnershipComesFromTheListThenTheFreeRowsFirstRecordWinning)
{
    syncTables();
    // Icon_Bolt_0 loses its "isFree" text (free); Icon_Skull_0 is made free but unusable.
    ZPRow bolt = store()->getPackageForType("KaloEmblemLayer", "Icon_Bolt_0");
    ASSERT_TRUE(bolt.exists);
    bolt["isFree"] = "";
    ASSERT_TRUE(store()->setRowValue(bolt));
    ZPRow skull = store()->getPackageForType("KaloEmblemLayer", "Icon_Skull_0");
    skull["isFree"] = "1";
    skull["isActive"] = "0";
    ASSERT_TRUE(store()->setRowValue(skull));

    editor()->ownershipList = json::parse(R"([
        {"type": "KaloEmblemLayer", "item": "Icon_Star", "maxRarity": 1},
        {"type": "KaloEmblemLayer", "item": "Icon_Star", "maxRarity": 4},
        {"type": "KaloEmblemLayer", "item": "Border_Stars", "maxRarity": -1},
        {"type": "KaloEmblemLayer", "item": "Icon_Owl", "maxRarity": 2},
        {"type": "KaloEmblemLayer", "item": "Badge_Crown", "maxRarity": 2000000000},
        {"type": "KaloGun", "item": "Icon_Lantern", "maxRarity": 5},
        {"type": "KaloEmblemLayer", "item": 7, "maxRarity": 5},
        {"type": "KaloEmblemLayer", "item": "Icon_Lantern", "maxRarity": "5"},
        "Icon_Lantern"])");
    testing::internal::CaptureStdout();
    editor()->buildLayerLists();
    const std::string log = testing::internal::GetCapturedStdout();

    struct Case {
        const char* key;
        bool owned;
    };
    const std::vector<Case> cases = {
        {"Icon_Star_0", true},       {"Icon_Star_1", true},       {"Icon_Star_2", false},  // first entry wins
        {"Border_Stars_0", false},                                                           // maxRarity -1
        {"Icon_Owl_2", true},        {"Icon_Owl_3", false},                                  // list before the free row
        {"Badge_Crown_5", true},                                                             // only rows that exist
        {"Icon_Lantern_0", false},                                                           // other type, bad entries
        {"Icon_Bolt_0", true},       {"Icon_Bolt_1", false},                                 // no isFree: free
        {"Backing_Shield_0", true},  {"Backing_Shield_1", false},                            // free row at 0
        {"Icon_Skull_0", false},                                                             // unusable free row
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor()->ownedKeys.count(c.key) == 1, c.owned) << c.key;
    for (const char* item : {"Icon_Star", "Border_Stars", "Icon_Owl", "Badge_Crown", "Icon_Bolt", "Backing_Shield"})
        EXPECT_EQ(editor()->ownedItems.count(item), 1u) << item;
    EXPECT_EQ(editor()->ownedItems.count("Icon_Lantern"), 0u);
    EXPECT_EQ(editor()->ownedItems.count("Badge_Crown_6"), 0u);
    EXPECT_EQ(alertCount(log, "an emblem ownership entry without a text item and a whole maxRarity is skipped"), 2);
    EXPECT_EQ(alertCount(log, "an ownership entry that is no object is skipped"), 1);

    // Upgrade lists hold every variant of an owned component, owned lists only the owned ones.
    const Keys borders = editor()->upgradeLists["Border"];
    EXPECT_NE(std::find(borders.begin(), borders.end(), "Border_Stars_3"), borders.end());
    const Keys ownedBorders = editor()->ownedLists["Border"];
    EXPECT_EQ(std::find(ownedBorders.begin(), ownedBorders.end(), "Border_Stars_3"), ownedBorders.end());
}

// Every layer's lists start with "None", then byte order (capitals before small letters),
// whatever order the rows came in; rows of other layers get their own list without "None";
// a row whose rarity cannot be read is left out.
TEST_F(EmblemEditorScreenTest, ListsStartWithNoneThenByteOrder)
{
    syncTables();
    ZPRow templateRow = store()->getPackageForType("KaloEmblemLayer", "Icon_Owl_0");
    ASSERT_TRUE(templateRow.exists);
    for (const char* key : {"Icon_owl_0", "Icon_B_0", "Icon_Ba_0", "Wing_Left_0"}) {
        ZPRow row = templateRow;
        row["key"] = key;
        row["layer"] = std::string(key).rfind("Wing", 0) == 0 ? "Wing" : "Icon";
        row["isFree"] = "0";
        ASSERT_TRUE(store()->setRowValue(row)) << key;
    }
    // A rarity that is no whole number leaves its row out, with an alert.
    ZPRow bolt = store()->getPackageForType("KaloEmblemLayer", "Icon_Bolt_5");
    bolt["rarity"] = "5x";
    ASSERT_TRUE(store()->setRowValue(bolt));
    editor()->ownershipList = nullptr;
    testing::internal::CaptureStdout();
    editor()->buildLayerLists();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alertCount(log, "the emblem component Icon_Bolt_5 has no whole rarity and is left out"), 1);
    const Keys& icons = editor()->allLists["Icon"];
    EXPECT_EQ(std::find(icons.begin(), icons.end(), "Icon_Bolt_5"), icons.end());
    ASSERT_GE(icons.size(), 5u);
    EXPECT_EQ(icons[0], "None");
    EXPECT_EQ(icons[1], "Icon_B_0");
    EXPECT_EQ(icons[2], "Icon_Ba_0");
    EXPECT_EQ(icons[3], "Icon_Bolt_0");
    EXPECT_EQ(icons.back(), "Icon_owl_0");
    EXPECT_TRUE(std::is_sorted(icons.begin() + 1, icons.end()));
    EXPECT_EQ(editor()->allLists["Wing"], (Keys{"Wing_Left_0"}));
    for (const char* layer : {"Effect", "Icon", "Badge", "Border", "Backing"}) {
        EXPECT_EQ(editor()->ownedLists[layer].front(), "None") << layer;
        EXPECT_EQ(editor()->upgradeLists[layer].front(), "None") << layer;
    }
    // No ownership list, or a reply that is a single value: only the free components are owned.
    EXPECT_EQ(editor()->ownedLists["Icon"], (Keys{"None", "Icon_Owl_0"}));
    editor()->ownershipList = "Icon_Star";
    testing::internal::CaptureStdout();
    editor()->buildLayerLists();
    const std::string scalarLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alertCount(scalarLog, "the ownership list is neither a list nor null; the clan owns only free components"), 1);
    EXPECT_EQ(editor()->ownedLists["Icon"], (Keys{"None", "Icon_Owl_0"}));
}

// Placing keys: a later key of a layer wins, a key without a row is "Bad layer", and
// everything goes back in slot order Effect, Icon, Badge, Border, Backing.
TEST_F(EmblemEditorScreenTest, KeysArePlacedByLayerAndHandedBackInSlotOrder)
{
    syncTables();
    testing::internal::CaptureStdout();
    openForNewClan({"Backing_Shield_0", "Icon_Star_0", "No_Such_0", "Icon_Owl_0", "Effect_Glow_0"});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alertCount(log, "Bad layer (No_Such_0)"), 1);
    EXPECT_EQ(editor()->layerSlots,
              (std::array<std::string, 5>{"Effect_Glow_0", "Icon_Owl_0", "", "", "Backing_Shield_0"}));
    EXPECT_EQ(previewKeys(), (Keys{"Effect_Glow_0", "Icon_Owl_0", "Backing_Shield_0"}));
    tap("backButtonTapped");
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], (Keys{"Effect_Glow_0", "Icon_Owl_0", "Backing_Shield_0"}));
    EXPECT_FALSE(shown("EmblemEditorScreen"));

    openForNewClan({});
    EXPECT_TRUE(previewKeys().empty());
    tap("backButtonTapped");
    settle();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].empty());
}

// Tabs and filters take effect when the viewer rebuilds: until then taps and cells use the
// list on screen, and tapping a box twice before the rebuild does not restart it.
TEST_F(EmblemEditorScreenTest, TabsAndFiltersTakeEffectAtTheViewersRebuild)
{
    inClan();
    ASSERT_FALSE(HasFatalFailure());
    openForClan({"Icon_Owl_3"});
    auto viewer = editor()->collectionViewer;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(editor()->activeLists, &editor()->upgradeLists) << "an existing clan starts with upgrades shown";
    EXPECT_TRUE(rendered("Checkmark2"));
    EXPECT_FALSE(rendered("Checkmark"));
    EXPECT_EQ(viewer->totalItems, static_cast<int>(editor()->upgradeLists["Icon"].size()));

    tap("unownedTouched");
    EXPECT_TRUE(rendered("Checkmark"));
    EXPECT_TRUE(viewer->transitionActive);
    EXPECT_EQ(editor()->activeLists, &editor()->upgradeLists) << "not before the rebuild";
    frames(3);
    const float clock = viewer->transitionClock;
    ASSERT_GT(clock, 0.0f);
    tap("unownedTouched");
    EXPECT_FALSE(rendered("Checkmark"));
    EXPECT_FLOAT_EQ(viewer->transitionClock, clock) << "the second tap restarts nothing";
    tap("unownedTouched");
    EXPECT_FLOAT_EQ(viewer->transitionClock, 0.0f) << "a real change restarts it";
    rebuild();
    EXPECT_EQ(editor()->activeLists, &editor()->allLists);
    EXPECT_EQ(viewer->totalItems, static_cast<int>(editor()->allLists["Icon"].size()));

    // A title in capitals names its layer title-cased; the list changes only at the rebuild.
    auto tabs = editor()->typedNodeNamed<NodeTab>("TabBar", "test", true);
    ASSERT_NE(tabs, nullptr);
    tabs->selectTab(4);
    tap("tabTapped");
    EXPECT_EQ(editor()->currentLayer, "Backing");
    EXPECT_EQ(editor()->displayedLayer, "Icon");
    rebuild();
    EXPECT_EQ(editor()->displayedLayer, "Backing");
    EXPECT_EQ(viewer->totalItems, static_cast<int>(editor()->allLists["Backing"].size()));

    tap("unownedTouched");
    tap("upgradesTouched");
    rebuild();
    EXPECT_EQ(editor()->activeLists, &editor()->ownedLists);
    EXPECT_EQ(editor()->displayedList(), (Keys{"None", "Backing_Shield_0", "Backing_Shield_1", "Backing_Shield_2"}));
    EXPECT_FALSE(editor()->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
}

// The cells: "None" shows no badge, name or lock; an unowned variant of an owned component
// wears the upgrade arrow, a component the clan has nothing of the padlock; effect cells show
// the effect over the other four slots.
TEST_F(EmblemEditorScreenTest, CellsShowOwnershipAndEffectsOverTheCurrentDesign)
{
    inClan();
    ASSERT_FALSE(HasFatalFailure());
    openForClan({"Backing_Shield_2", "Icon_Owl_3", "Border_Ring_1"});
    tap("unownedTouched");
    rebuild();
    auto viewer = editor()->collectionViewer;
    ASSERT_NE(viewer, nullptr);
    struct Look {
        const char* key;
        bool rarityShown;
        const char* name;
        bool lockShown;
        const char* lockSprite;
        float rarityAlpha;
    };
    const std::vector<Look> looks = {
        {"None", false, "", false, "", 1.0f},
        {"Icon_Owl_3", true, "Owl", false, "", 1.0f},
        {"Icon_Owl_4", true, "Owl", true, "upgradeArrow", 0.35f},
        {"Icon_Bolt_0", true, "Bolt", true, "locked", 0.35f},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.key);
        const NodeVector cell = cellFor(look.key);
        ASSERT_GE(cell.size(), 6u);
        auto layer = std::dynamic_pointer_cast<NodeEmblem>(cell[1]);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getLayerKeys(), (Keys{look.key}));
        EXPECT_EQ(cell[2]->getRenderEnabled(), look.rarityShown);
        EXPECT_FLOAT_EQ(cell[2]->getColor().w, look.rarityAlpha);
        auto name = std::dynamic_pointer_cast<NodeTextLabel>(cell[3]);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getText(), look.name);
        EXPECT_EQ(cell[4]->getRenderEnabled(), look.lockShown);
        if (look.lockShown) {
            EXPECT_EQ(cell[4]->getSprite(), look.lockSprite);
        }
        EXPECT_FLOAT_EQ(cell[5]->getColor().w, look.lockShown ? 0.35f : 0.12f);
    }
    EXPECT_EQ(cellFor("Icon_Owl_3")[2]->getSprite(), "epic_card");

    chooseTab("EFFECT");
    EXPECT_EQ(std::dynamic_pointer_cast<NodeEmblem>(cellFor("None")[1])->getLayerKeys(), (Keys{"None"}));
    auto effect = std::dynamic_pointer_cast<NodeEmblem>(cellFor("Effect_Sparks_2")[1]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getLayerKeys(), (Keys{"Icon_Owl_3", "Border_Ring_1", "Backing_Shield_2", "Effect_Sparks_2"}));
}

// A new clan previews only what it owns; with upgrades shown, a free component's unowned
// variant only brings the fading text.
TEST_F(EmblemEditorScreenTest, ANewClanPreviewsOnlyOwnedComponents)
{
    syncTables();
    openForNewClan({"Icon_Owl_0"});
    EXPECT_EQ(editor()->activeLists, &editor()->ownedLists);
    EXPECT_FALSE(rendered("Checkmark2"));
    EXPECT_EQ(editor()->displayedList(), (Keys{"None", "Icon_Owl_0"}));
    tap("upgradesTouched");
    rebuild();
    EXPECT_EQ(indexOf("Icon_Star_0"), -1) << "no part of Icon_Star is owned";
    tapKey("Icon_Owl_2");
    EXPECT_EQ(fadingText(), "You can preview unowned emblems after you create your clan");
    EXPECT_EQ(editor()->layerSlots[1], "Icon_Owl_0");
    EXPECT_FALSE(shown("EmblemUpgradeBuyScreen"));
    tapKey("None");
    EXPECT_EQ(editor()->layerSlots[1], "");
    EXPECT_TRUE(previewKeys().empty());
}

// An unowned component put in with the unowned filter on: the indicator shows, and the back
// button asks; "BACK" stays, "DISCARD CHANGE" hands back the opening keys.
TEST_F(EmblemEditorScreenTest, AnUnownedDesignIsQuestionedAndDiscardHandsBackTheOpeningKeys)
{
    inClan();
    ASSERT_FALSE(HasFatalFailure());
    const Keys opening = {"Icon_Owl_3", "Backing_Shield_2"};
    openForClan(opening);
    tap("unownedTouched");
    rebuild();
    tapKey("Icon_Star_2");
    EXPECT_EQ(editor()->layerSlots[1], "Icon_Star_2");
    EXPECT_TRUE(rendered("UnownedIndicator"));
    EXPECT_EQ(previewKeys(), (Keys{"Icon_Star_2", "Backing_Shield_2"}));

    tap("backButtonTapped");
    settle();
    EXPECT_EQ(popupTitle(), "UNOWNED EMBLEM USED");
    pressPopupButton(0);
    settle();
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(shown("EmblemEditorScreen"));

    tap("backButtonTapped");
    settle();
    pressPopupButton(1);
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], opening);
    EXPECT_FALSE(shown("EmblemEditorScreen"));
}

// An unowned variant of an owned component opens the upgrade screen; its completion fetches
// the ownership again and reloads: the slots stay, the tab and filters return to defaults.
TEST_F(EmblemEditorScreenTest, TheUpgradeScreensCompletionReloadsWithTheNewOwnership)
{
    inClan();
    ASSERT_FALSE(HasFatalFailure());
    openForClan({"Icon_Owl_3", "Border_Ring_1"});
    tapKey("Icon_Owl_4");
    settle();
    ASSERT_TRUE(shown("EmblemUpgradeBuyScreen"));
    EXPECT_EQ(EmblemUpgradeBuyScreen::screen()->emblemKey, "Icon_Owl_4");
    EXPECT_EQ(editor()->layerSlots[1], "Icon_Owl_3") << "the layer is not changed";
    const auto onDone = EmblemUpgradeBuyScreen::screen()->onDone;
    ASSERT_TRUE(onDone);
    EmblemUpgradeBuyScreen::screen()->hide();
    settle();

    chooseTab("BORDER");
    tap("upgradesTouched");
    rebuild();
    ASSERT_EQ(editor()->displayedLayer, "Border");
    // The clan bought Icon_Owl 4 meanwhile.
    server->logic().withStore([&](zpgameserver::PlayerStore& s) {
        s.execute("UPDATE emblems_owned SET max_rarity = 4 WHERE clan_key = ? AND base_key = ?",
                  {zptest::clans::kClanID, "Icon_Owl"});
    });
    onDone();
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(editor()->ownedKeys.count("Icon_Owl_4"), 1u);
    EXPECT_EQ(editor()->currentLayer, "Icon");
    EXPECT_EQ(editor()->displayedLayer, "Icon");
    EXPECT_FALSE(editor()->showUnowned);
    EXPECT_TRUE(editor()->showUpgrades);
    EXPECT_TRUE(rendered("Checkmark2"));
    EXPECT_EQ(editor()->getSelectedLayerKeys(), (Keys{"Icon_Owl_3", "Border_Ring_1"}));
    EXPECT_EQ(previewKeys(), (Keys{"Icon_Owl_3", "Border_Ring_1"}));
}

// Opening failures: a player in no clan gets the server's error and no editor; a screen shown
// without an opening hides itself with the alert.
TEST_F(EmblemEditorScreenTest, FailedOpeningsShowNoEditor)
{
    server->logic().withStore([&](zpgameserver::PlayerStore& s) {
        zpgameserver::clan_directory::ensureMembers(s, server->logic().content(), player, 0);
        zpgameserver::clan_directory::setMembership(s, player, {"", 0}, 0);
    });
    EmblemEditorScreen::startWithImages({"Icon_Owl_0"}, [this](Keys handed) { done.push_back(handed); });
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_FALSE(shown("EmblemEditorScreen"));
    ASSERT_FALSE(messageBoxTitles().empty());
    EXPECT_EQ(messageBoxTitles().back(), "ERROR");
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    editor()->onDone = nullptr;
    testing::internal::CaptureStdout();
    editor()->showWithTransition(ZPTransitionType::LayDown);
    settle();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(shown("EmblemEditorScreen"));
    EXPECT_EQ(alertCount(log, "Must start screen with static initializer"), 1);
    EXPECT_TRUE(done.empty());
}

}  // namespace emblem_editor_screen_test
