// The loadouts screen over its bundled layout with the real screen manager, card manager and
// store: the rows it builds in both modes from the stored designs (wildcards and letter case
// in gun keys, damaged designs, numbers past the count), its titles, the close button, picking
// a loadout and the "PreviewChanged" that follows, and saving a design given from elsewhere
// (save only, the first-save message once, a number the card refuses).

#include "GunCardScreenKit.h"

#include <vector>

#include "Collection/GunCardScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "GameConfiguration.h"
#include "LabelSight.h"
#include "ShownTexts.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeTouch.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace loadouts_screen_test {

using nlohmann::json;

// Hears "PreviewChanged" while loaded, under the loadouts screen.
class PreviewListener : public ZPScreen {
public:
    PreviewListener()
    {
        baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SortScreen");
        screenLayer = 5.0f;
        // Only the names listed here are asked for, so a different notification sent while this
        // screen is up should not show in heard.
        notificationsWhileLoaded = {LoadoutsScreen::kPreviewChanged};
    }
    // Name and payload are joined into one string, so a single comparison checks both, as in
    // "PreviewChanged {"gun":"Rifle"}".
    void gotScreenNotification(const std::string& name, json& data) override { heard.push_back(name + " " + data.dump()); }
    std::vector<std::string> heard;
};

// Tests put their rows in the store first, then call startCards(), and only then open the screen.
// The helpers below keep to that split: ownGun and putDesign write rows, openToSelect and activity
// drive the screen, and label and boxOf look nodes up in it.
class LoadoutsScreenTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void SetUp() override
    {
        GunCardScreenScene::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before anything else is used.
        if (HasFatalFailure())
            return;
        // The first-save message depends on this stored key. A "ran" left by an earlier run would
        // keep the message from appearing on the save to row 4 in the saving test.
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(LoadoutsScreen::kFirstSaveKey);
    }

    // A catalogue gun the player owns with its card row (slots, active loadout) and designs.
    void ownGun(const std::string& key, const std::string& name, int slots, int active)
    {
        // A usable gun takes three writes: the signed catalogue row, the ownership and the card
        // row. The card row starts with needsSynced "0", so a test can see a pick turn it to "1".
        putSignedGun(key, {{"name", name}, {"versionAvailable", "7"}});
        putOwned(key);
        put("KaloOwnedCards", {{"key", key}, {"card", key}, {"dateModified", "1"},
                               {"loadoutSlots", std::to_string(slots)}, {"xLocation", "0"}, {"yLocation", "0"},
                               {"activeLoadout", std::to_string(active)}, {"medal", "0"}, {"needsSynced", "0"},
                               {"syncRetriesRemaining", "2"}});
    }
    // The row key is the gun key, "--" and the loadout number, as in "Rifle--2". The design is
    // stored as the text given, without parsing, which is what lets a test store a damaged one.
    static void putDesign(const std::string& rowKey, const std::string& loadout)
    {
        put("KaloLoadouts", {{"key", rowKey}, {"cardAndLoadout", rowKey}, {"loadout", loadout},
                             {"dateModified", "1"}, {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
    }
    // A small design that carries its name under "N", the field the saving test reads back from
    // the store.
    static std::string named(const std::string& gun, const std::string& name)
    {
        return json{{"T", "KaloGun"}, {"K", gun}, {"N", name}, {"M", json::array()}}.dump();
    }
    // The assertion returns from this helper only; the calling test is marked failed but runs on.
    static void startCards() { ASSERT_TRUE(KaloCardManager::sharedManager()->startup()); }

    // The check is an EXPECT because gtest's ASSERT macros need a function returning void, and
    // this one hands back the screen.
    LoadoutsScreen* openToSelect(const std::string& key)
    {
        LoadoutsScreen* loadouts = LoadoutsScreen::screen();
        loadouts->showToSelectLoadout(key);
        settle();
        EXPECT_TRUE(shown("LoadoutsScreen"));
        return loadouts;
    }
    // Stands in for a tap by giving the screen the activity name directly. The result is passed on
    // because tests check it: closing answers true, picking a row answers false.
    static bool activity(ZPScreen* screen, const std::string& name)
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData());
    }
    // Null when there is no such node or it is not a text label, so a test can use it to show that
    // a row has no name.
    static std::shared_ptr<NodeTextLabel> label(LoadoutsScreen* screen, const std::string& name)
    {
        return std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
    }
    // The row box holding the node, or null.
    static std::shared_ptr<NodeBase> boxOf(const std::shared_ptr<NodeBase>& node)
    {
        return node ? node->getParent().lock() : nullptr;
    }
    std::vector<std::string> messageTitles() const { return zptest::messageBoxTitles(*services.messageBox); }
};

// The same screen in the default window (1792 x 828), drawn by real GLES2 on Mesa.
class LoadoutsCaptionSightTest : public LoadoutsScreenTest {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the size is known by the time
    // the scene is built.
    LoadoutsCaptionSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
};

// Gun "M_4" has six slots with number 2 active. Rows 0, 1 and 3 have designs of their own, and the
// other designs stored here are decoys that must not show up in any row.
TEST_F(LoadoutsScreenTest, RowsComeFromTheCountAndTheGunsOwnDesignsInBothModes)
{
    // "_" would match any letter and LIKE ignores case: neither gun's rows may reach the other.
    ownGun("M_4", "M-Four", 6, 2);
    // As a LIKE pattern "M_4" also matches "MX4", so a loose query would put "Not mine" into row
    // 4.
    ownGun("MX4", "MX Four", 6, 0);
    putDesign("M_4--0", named("M_4", "Tiger"));
    // A readable design without "N": row 1 must look like the rows that have no design at all.
    putDesign("M_4--1", json{{"T", "KaloGun"}, {"K", "M_4"}, {"M", json::array()}}.dump());
    // The text breaks off after a key, so it cannot be parsed. Row 3 then has no name label and no
    // button, and brings up the error box.
    putDesign("M_4--3", "{\"T\": \"KaloGun\", \"K\"");
    putDesign("M_4--9", named("M_4", "Past the count"));
    putDesign("MX4--4", named("MX4", "Not mine"));
    // A lookup that ignored case would name row 5 "Other case"; the next decoy, "x5", would reach
    // the same row if its letter were skipped.
    putDesign("m_4--5", named("m_4", "Other case"));
    putDesign("M_4--x5", named("M_4", "Not a number"));
    startCards();

    struct Case {
        bool save;
        std::vector<std::string> names;  // per row 0..5, "" for no name label
        std::string button;              // the node of every row but the active one and the damaged one
    };
    const std::vector<Case> cases = {
        {false, {"Tiger", "CLICK HERE TO EDIT NAME", "CLICK HERE TO EDIT NAME", "", "CLICK HERE TO EDIT NAME",
                 "CLICK HERE TO EDIT NAME"},
         "LoadoutSelect"},
        {true, {"Tiger", "unnamed", "unnamed", "", "unnamed", "unnamed"}, "SaveSelect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save ? "save mode" : "select mode");
        // Both modes must report the damaged design once, so the boxes of the previous mode are
        // dropped before the count.
        services.messageBox->shown.clear();
        LoadoutsScreen* loadouts = LoadoutsScreen::screen();
        if (c.save)
            loadouts->showToSaveItem("M_4", std::make_shared<ZPItem>("KaloGun", "M_4"), false, nullptr);
        else
            loadouts->showToSelectLoadout("M_4");
        settle();
        ASSERT_TRUE(loadouts->isScreenLoaded());

        EXPECT_EQ(loadouts->allNodesNamed("Box").size(), 6u);
        for (int n = 0; n < 6; ++n) {
            SCOPED_TRACE("row " + std::to_string(n));
            const std::shared_ptr<NodeTextLabel> name = label(loadouts, "Name" + std::to_string(n));
            if (c.names[n].empty()) {
                EXPECT_FALSE(name) << "a damaged design keeps only its box and preview";
                continue;
            }
            ASSERT_TRUE(name);
            EXPECT_EQ(name->getText(), c.names[n]);
            const bool placeholder = c.names[n] == "CLICK HERE TO EDIT NAME";
            // Only the select-mode placeholder is faint. The "unnamed" of save mode is drawn at
            // full alpha like a real name.
            EXPECT_FLOAT_EQ(name->getColor().w, placeholder ? 0.4f : 1.0f);
        }
        EXPECT_FALSE(label(loadouts, "Name9")) << "past the count";
        EXPECT_EQ(messageTitles(), std::vector<std::string>{"Error"}) << "once, for the damaged design";
        EXPECT_EQ(services.messageBox->shown.front().message.value_or(""), "Invalid Gun Data Found");

        // Rows run down from the top with the layout's 12-unit gap between them.
        const auto boxes = loadouts->allNodesNamed("Box");
        // The y axis points up, so the upper row minus the lower one is positive: one row's height
        // plus the gap.
        const float step = boxes[0]->getTransformation().position.y - boxes[1]->getTransformation().position.y;
        EXPECT_GT(step, 12.0f);
        // Row 4 lies beyond the damaged row 3, so four equal steps also show that the damaged row
        // keeps its full place in the list.
        EXPECT_NEAR(boxes[4]->getTransformation().position.y, boxes[0]->getTransformation().position.y - 4 * step, 0.01f);

        const auto buttons = loadouts->allNodesNamed(c.button);
        const auto checks = loadouts->allNodesNamed("SelectCheck");
        const auto active = loadouts->allNodesNamed("TextLabel");
        if (c.save) {
            // Six rows less the damaged one. The active row can be saved over, so it keeps its
            // button here, while in select mode it gives it up for the check mark and four are
            // left.
            EXPECT_EQ(buttons.size(), 5u) << "every row but the damaged one";
            EXPECT_TRUE(checks.empty());
            ASSERT_EQ(active.size(), 1u);
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(active[0])->getText(), "current.active(loadout)");
            // The active loadout is 2, so its marker must share a parent box with "Name2".
            EXPECT_EQ(boxOf(active[0]), boxOf(label(loadouts, "Name2")));
            EXPECT_TRUE(loadouts->allNodesNamed("Touch").empty()) << "no renaming in save mode";
        } else {
            EXPECT_EQ(buttons.size(), 4u) << "every row but the active and the damaged one";
            ASSERT_EQ(checks.size(), 1u);
            EXPECT_EQ(boxOf(checks[0]), boxOf(label(loadouts, "Name2")));
            EXPECT_TRUE(active.empty());
            const auto touches = loadouts->allNodesNamed("Touch");
            // One for each row with a name label, which again leaves out row 3.
            ASSERT_EQ(touches.size(), 5u);
            EXPECT_EQ(std::dynamic_pointer_cast<NodeTouch>(touches[0])->getTouchHandler(), "Delegate('NameTouch0')");
        }
        for (const auto& button : buttons)
            EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(button)->getText(), c.save ? "SAVE HERE" : "SELECT");
        // The next mode opens the same screen object, so it has to be fully unloaded first.
        loadouts->hide();
        settle();
        EXPECT_FALSE(loadouts->isScreenLoaded());
    }
}

TEST_F(LoadoutsScreenTest, RowsAreTheLargerOfTheFreeSlotsAndTheCardsSlots)
{
    ownGun("Rifle", "Rifle", 6, 0);
    startCards();
    struct Case {
        std::string freeSlots;
        int rows;
    };
    // The card took the free slots as its minimum at start-up; a later configuration can hold
    // more, and one without a number falls back to the card manager's minimum.
    const std::vector<Case> cases = {{"3", 6}, {"8", 8}, {"\"many\"", 6}};
    // With six slots on the card, 3 free slots give max(3, 6) = 6 rows and 8 give max(8, 6) = 8.
    // The quoted "many" is valid JSON but no number, and ends at 6 as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeSlots);
        // Loaded after startCards(), so the card keeps the slots it has and only the screen sees
        // the new number.
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument(c.freeSlots)));
        LoadoutsScreen* loadouts = openToSelect("Rifle");
        EXPECT_EQ(loadouts->allNodesNamed("Box").size(), static_cast<std::size_t>(c.rows));
        loadouts->hide();
        settle();
    }
}

TEST_F(LoadoutsScreenTest, TheTitleNamesTheGunWhenItHasAName)
{
    ownGun("Rifle", "Rifle Nine", 6, 0);
    ownGun("Nameless", "", 6, 0);
    startCards();
    struct Case {
        std::string key;
        bool save;
        std::string title;
    };
    // A gun with an empty name and a key without any row must both get the general title, not one
    // with a gap where the name belongs.
    const std::vector<Case> cases = {
        {"Rifle", false, "SELECT Rifle Nine LOADOUT"}, {"Rifle", true, "SAVE Rifle Nine LOADOUT"},
        {"Nameless", false, "SELECT YOUR LOADOUT"},    {"Nameless", true, "SAVE LOADOUT"},
        {"NoSuchGun", false, "SELECT YOUR LOADOUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (c.save ? " save" : " select"));
        LoadoutsScreen* loadouts = LoadoutsScreen::screen();
        if (c.save)
            loadouts->showToSaveItem(c.key, std::make_shared<ZPItem>("KaloGun", c.key), false, nullptr);
        else
            loadouts->showToSelectLoadout(c.key);
        settle();
        const auto title = std::dynamic_pointer_cast<NodeTextLabel>(loadouts->titleLabel);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->getText(), c.title);
        loadouts->hide();
        settle();
    }
}

TEST_F(LoadoutsScreenTest, PickingALoadoutStoresItAndEveryLaterStopAnnouncesThePreview)
{
    ownGun("Rifle", "Rifle", 6, 0);
    startCards();
    // Shown before the other screens, so it is already loaded when the first announcement is sent.
    auto listener = std::make_unique<PreviewListener>();
    listener->show();
    settle();

    // The gun card opens the loadouts of its gun.
    GunCardScreen* card = GunCardScreen::showScreenForGunKey("Rifle", true);
    settle();
    EXPECT_TRUE(activity(card, "loadoutsButtonTapped"));
    settle();
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    ASSERT_TRUE(shown("LoadoutsScreen"));
    EXPECT_EQ(loadouts->cardKey, "Rifle");

    // The number at the end of the activity is the row picked; the checks below follow that 3 into
    // the stored row and into the card held in memory.
    EXPECT_FALSE(activity(loadouts, "SelectTouchAt3"));
    settle();
    EXPECT_FALSE(shown("LoadoutsScreen"));
    EXPECT_TRUE(loadouts->loadoutSelected);
    const ZPRow owned = row("KaloOwnedCards", "Rifle");
    EXPECT_EQ(owned["activeLoadout"], "3");
    EXPECT_EQ(owned["needsSynced"], "1");
    EXPECT_EQ(KaloCardManager::sharedManager()->getCardForKey("Rifle")->getActiveLoadout(), 3);
    // Comparing the whole vector proves exactly one announcement, neither missing nor doubled.
    EXPECT_EQ(listener->heard, std::vector<std::string>{"PreviewChanged {\"gun\":\"Rifle\"}"});

    // Closing without a pick still announces it, since the flag stays set; the index resets.
    loadouts->loadoutIndex = 4;
    // The returned pointer is not needed, as it is the same screen that loadouts already points
    // to.
    openToSelect("Rifle");
    EXPECT_TRUE(activity(loadouts, "closeButtonTapped"));
    settle();
    EXPECT_FALSE(shown("LoadoutsScreen"));
    // Opening must clear the 4 set above, or a close without a pick would leave an old index for
    // the caller to read.
    EXPECT_EQ(loadouts->loadoutIndex, -1);
    EXPECT_EQ(listener->heard.size(), 2u);
    // The listener belongs to this test and is destroyed at its end, so it is taken off the screen
    // stack and settled first.
    listener->hide();
    settle();
}

TEST_F(LoadoutsScreenTest, SavingStoresTheDesignAndTellsTheCaller)
{
    ownGun("Rifle", "Rifle", 6, 0);
    startCards();
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    auto design = std::make_shared<ZPItem>(json::parse(named("Rifle", "Blue Steel")), nullptr);
    std::vector<json> answers;
    // Captures answers by reference, so the vector has to outlive every save that may still call
    // back.
    auto callback = [&](json answer) { answers.push_back(answer); };

    // Save only: the caller hears at once, with the index set, and nothing becomes active.
    loadouts->showToSaveItem("Rifle", design, true, callback);
    settle();
    EXPECT_FALSE(loadouts->nodeNamed("BackButton", false, nullptr)) << "save mode has no way back";
    EXPECT_TRUE(activity(loadouts, "closeButtonTapped"));
    settle();
    EXPECT_TRUE(shown("LoadoutsScreen")) << "closing is ignored in save mode";
    EXPECT_FALSE(activity(loadouts, "SelectTouchAt2"));
    // Checked before any further frame runs, which proves that the callback came from within the
    // tap itself.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], json(""));
    EXPECT_EQ(loadouts->loadoutIndex, 2);
    EXPECT_EQ(json::parse(row("KaloLoadouts", "Rifle--2")["loadout"]).value("N", ""), "Blue Steel");
    // The design went to number 2, but the active loadout is still the 0 the card started with.
    EXPECT_EQ(row("KaloOwnedCards", "Rifle")["activeLoadout"], "0");
    settle();
    EXPECT_FALSE(shown("LoadoutsScreen"));

    // Saved and selected: the first such save ever says so, later ones do not.
    for (int n : {4, 5}) {
        SCOPED_TRACE(n);
        services.messageBox->shown.clear();
        answers.clear();
        loadouts->showToSaveItem("Rifle", design, false, callback);
        settle();
        activity(loadouts, "SelectTouchAt" + std::to_string(n));
        EXPECT_TRUE(answers.empty()) << "the caller hears after the fade";
        // Waits at most 120 frames and stops at the first answer, so a callback that never comes
        // fails the size check below instead of hanging the test.
        for (int i = 0; i < 120 && answers.empty(); ++i)
            frame();
        settle();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], json(""));
        EXPECT_FALSE(shown("LoadoutsScreen"));
        EXPECT_EQ(row("KaloOwnedCards", "Rifle")["activeLoadout"], std::to_string(n));
        EXPECT_TRUE(row("KaloLoadouts", "Rifle--" + std::to_string(n)).exists);
        // Row 4 is the first save that also selects. The save-only one to row 2 came earlier and
        // must not have used up the message.
        EXPECT_EQ(messageTitles(), n == 4 ? std::vector<std::string>{"Loadout Saved"} : std::vector<std::string>{});
    }
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(LoadoutsScreen::kFirstSaveKey), json("ran"));

    // A number the card refuses stores nothing and is not reported as saved.
    services.messageBox->shown.clear();
    answers.clear();
    loadouts->showToSaveItem("Rifle", design, true, callback);
    settle();
    // The card has six slots, so 40 is out of range. The answer is an object with "error", the
    // index stays -1, and no "Rifle--40" row may appear.
    activity(loadouts, "SelectTouchAt40");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].is_object() && answers[0].contains("error")) << answers[0].dump();
    EXPECT_EQ(loadouts->loadoutIndex, -1);
    EXPECT_FALSE(row("KaloLoadouts", "Rifle--40").exists);
    EXPECT_EQ(messageTitles(), std::vector<std::string>{"Error"});
    EXPECT_TRUE(shown("LoadoutsScreen")) << "another row can still take the design";
}

TEST_F(LoadoutsCaptionSightTest, AnUnnamedRowsFaintCaptionReadsAtThreeToOneOnItsRow)
{
    // Four rows with a design only for number 1, so rows 0 and 2 show the placeholder, row 0 being
    // the active one as well.
    ownGun("AK", "AK-47", 4, 0);
    putDesign("AK--1", named("AK", "Desert Dawn"));
    startCards();
    LoadoutsScreen* loadouts = openToSelect("AK");
    // The caption is white at 40 %: only a dark row lets it reach 3:1.
    for (const char* name : {"Name0", "Name2"}) {
        SCOPED_TRACE(name);
        const std::shared_ptr<NodeTextLabel> caption = label(loadouts, name);
        ASSERT_TRUE(caption);
        ASSERT_EQ(caption->getDrawText(), "CLICK HERE TO EDIT NAME");
        const zptest::LabelSight sight = zptest::labelSight(
            *caption, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        // Some pixels must differ because of the label, otherwise the contrast below would say
        // nothing about the caption.
        EXPECT_GT(sight.changed, 0);
        // By the WCAG formula, white at 40 % over black gives about 3.7:1, but over mid grey only
        // about 1.9:1, so a lighter row colour fails here.
        EXPECT_GE(sight.contrast, 3.0);
    }
}

} // namespace loadouts_screen_test
