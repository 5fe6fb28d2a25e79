// Choosing a pattern in the skin editor on the headless surface: the editor opened on the demo
// pistol over its bundled layout (the skin editor's scene), the demo patterns installed by the start-up scan with their
// rows signed as the server sends them, the real installer checking them at a tap, the real
// orb, sliders, popups and favourites store.

#include "SkinEditorTestKit.h"

#include <map>
#include <cmath>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/KaloFavoriteMaterialManager.h"
#include "Customisation/SkinColorSchemes.h"
#include "Customisation/SkinEditorScreen.h"
#include "Foundation/ZPMath.h"
#include "ObjectStore/ZPFileManager.h"
#include "Items/ZPItem.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ShownTexts.h"
#include "TestHttpsServer.h"
#include "TestZip.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Skinning/ZoneSkinValue.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeSlider.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace {

using json = nlohmann::json;

// Opens the editor on the demo pistol with TigerStripe owned, and gives the tests and the fixtures
// derived from it a common way to work. A test calls the editor's tap handlers directly, runs some
// frames so that popups and the orb catch up, and then compares root() with what it was before.
// Refusals are read from the popup title, the message box or the fading text, depending on which
// part refuses.
class PatternSelectionTest : public skin_editor_kit::SkinEditorScene {
protected:
    void SetUp() override
    {
        SkinEditorScene::SetUp();
        if (HasFatalFailure())
            return;
        signGun("DemoPistol");
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/patterns.json"));
        for (const auto& [table, rows] : content["tables"].items())
            for (const json& row : rows)
                ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        // Signing works on a row already in the store, looked up by table and key, so it has to
        // follow the loop that stores the rows. A row changed after this would need signing again.
        for (const json& row : content["tables"]["KaloPattern"])
            ASSERT_TRUE(zptest::signStoredRow("KaloPattern", row["key"])) << row["key"];
        own("TigerStripe");
        editor = openOnDemoPistol();
        // The tests use the orb and both sliders without checking them, so a layout that lacks one
        // stops here instead of crashing later.
        ASSERT_TRUE(editor->skinOrb && editor->glossSlider && editor->transparencySlider);
        ASSERT_TRUE(root());
    }

    static void own(const std::string& pattern)
    {
        put("KaloOwnedItems", {{"key", "KaloPattern+" + pattern}, {"itemType", "KaloPattern"}, {"itemKey", pattern},
                               {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "2"}});
    }

    // The orb returns a copy of its root, so a value taken earlier does not follow later changes.
    // Call this again after each tap.
    std::shared_ptr<ZoneSkinValue> root() const { return editor->skinOrb->getRootSkinValue(); }

    SkinEditorScreen* editor = nullptr;
};

TEST_F(PatternSelectionTest, APatternThePlayerLacksIsExplainedAndNothingChanges)
{
    put("KaloPattern", {{"key", "Chat"}, {"name", "Chat Camo"}, {"category", "Discord"}, {"isActive", "1"},
                        {"productTarget", "128"}, {"dateModified", "3"}});
    ASSERT_TRUE(zptest::signStoredRow("KaloPattern", "Chat"));
    struct Case {
        const char* key;
        const char* discordID;
        const char* title;  // as the popup shows it, in capitals
    };
    // A linked sign-up does not help with Woodland, which needs its card. For Chat the id "1234"
    // does not count as linked and the offer still appears, while "123456789" is accepted further
    // down.
    const Case cases[] = {
        {"Woodland", "", "WOODLAND CARD REQUIRED"},
        {"Woodland", "123456789", "WOODLAND CARD REQUIRED"},
        {"Chat", "", "UNLOCK FOR FREE"},
        {"Chat", "1234", "UNLOCK FOR FREE"},
    };
    // The flattened JSON is a snapshot by value, so comparing it later shows a change in any part
    // of the skin that is written out, nested zones included.
    const json before = root()->flatten();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.discordID);
        ZPProductUserManager::sharedManager()->discordID = c.discordID;
        editor->patternButtonTappedWithKey(c.key);
        frames(30);
        EXPECT_EQ(zptest::easyPopupTitle(), c.title);
        EXPECT_EQ(root()->flatten(), before);
        // The popup is taken away, and given frames to go, so that the title read in the next case
        // is that of its own popup.
        ZPEasyPopupScreen::screen()->removeCurrentPopup();
        frames(30);
    }
    // Once the sign-up is linked the free pattern is the player's own; this one has no
    // package to install, which the installer reports.
    ZPProductUserManager::sharedManager()->discordID = "123456789";
    editor->patternButtonTappedWithKey("Chat");
    frames(30);
    // An empty title means no popup is up: the ownership check has passed and the failure comes
    // from the installer, through the message box instead.
    EXPECT_EQ(zptest::easyPopupTitle(), "");
    EXPECT_EQ(root()->flatten(), before);
    // Calling back() on an empty vector is undefined, so the test has to stop here when no message
    // was shown.
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "Error");
    EXPECT_EQ(services.messageBox->shown.back().message, "Failed to load pattern dependency");
}

TEST_F(PatternSelectionTest, AnOwnedPatternBecomesTheRootWithItsDefaultColoursAndTheSliders)
{
    // The sliders are set before the tap because a new root pattern takes its gloss and its
    // transparency from them.
    editor->glossSlider->setCurrentStatus(0.4f);
    editor->transparencySlider->setCurrentStatus(0.9f);
    editor->patternButtonTappedWithKey("TigerStripe");
    frames(5);
    const std::shared_ptr<ZoneSkinValue> pattern = root();
    EXPECT_EQ(pattern->type, ZoneSkinType::Pattern);
    EXPECT_EQ(pattern->subtype, PatternSubtype::Texture);
    EXPECT_EQ(pattern->patternKey, "TigerStripe");
    // The orb hands out copies written in whole 1/255 steps.
    EXPECT_NEAR(pattern->shine, 0.4f, 0.5f / 255.0f);
    // 0.9 times 255 is 229.5, which has to be stored as 229 or 230. Either is half a step off,
    // which is just what the tolerance allows; 0.4 gives 102 exactly.
    EXPECT_NEAR(pattern->alpha, 0.9f, 0.5f / 255.0f);
    // The scale of 14 belongs to a pattern used as the root. The same kind of tap with a zone
    // selected gives a scale of 1.
    EXPECT_FLOAT_EQ(pattern->patternScaleX, 14.0f);
    EXPECT_FLOAT_EQ(pattern->patternScaleY, 14.0f);
    ASSERT_EQ(pattern->subZones.size(), 2u);
    // The zones take their colours from the package's defaults, here 214, 128 and 38 out of 255.
    // Their alpha and shine are full: the slider values went to the pattern itself, not to its
    // zones.
    const ZoneSkinValue& first = *pattern->subZones.at("1");
    EXPECT_EQ(first.type, ZoneSkinType::Color);
    EXPECT_FLOAT_EQ(first.red, 214.0f / 255.0f);
    EXPECT_FLOAT_EQ(first.green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(first.blue, 38.0f / 255.0f);
    EXPECT_FLOAT_EQ(first.alpha, 1.0f);
    EXPECT_FLOAT_EQ(first.shine, 1.0f);
    EXPECT_FLOAT_EQ(pattern->subZones.at("2")->red, 28.0f / 255.0f);
}

TEST_F(PatternSelectionTest, AGradientLoopsAsItsPackageSaysAndAPatternWithoutDefaultsIsNotApplied)
{
    editor->patternButtonTappedWithKey("SunsetFade");
    frames(5);
    EXPECT_EQ(root()->patternKey, "SunsetFade");
    EXPECT_EQ(root()->subtype, PatternSubtype::Gradient);
    EXPECT_TRUE(root()->loops);
    EXPECT_EQ(root()->subZones.size(), 2u);

    const json before = root()->flatten();
    // PlainWeave has no default colours, so makeDefaultPatternSkin returns null and the tap leaves
    // SunsetFade as the root.
    editor->patternButtonTappedWithKey("PlainWeave");
    frames(5);
    EXPECT_EQ(root()->flatten(), before);
    EXPECT_EQ(editor->makeDefaultPatternSkin("PlainWeave"), nullptr);
}

TEST_F(PatternSelectionTest, DefaultColoursThatAreNotFourNumbersLeaveTheirZoneOut)
{
    // A package the content server sent with broken default colours.
    const std::string data = "PackageData:\n  DefaultColors:\n    \"1\": [10, 20, 30, 255]\n    \"2\": [10, 20]\n"
                             "    \"3\": \"red\"\n    \"4\": [1, 2, x, 4]\n";
    // The file is written to storage and then registered under TigerStripe's resource id, so the
    // next reading of that pattern's data finds these colours. Zone 1 is well formed, zone 2 has
    // two numbers, zone 3 is a text and zone 4 has a letter among its numbers.
    zptest::writeFile(ZPFileManager::getStoragePathForFile("KaloPattern+TigerStripe+Data.yaml"), data);
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloPattern+TigerStripe", false,
                                                        "KaloPattern+TigerStripe+Data.yaml"));
    std::shared_ptr<ZoneSkinValue> pattern;
    // A value that cannot be read as a number must cost its own zone alone. An exception leaving
    // this call would lose the good zone as well.
    ASSERT_NO_THROW(pattern = editor->makeDefaultPatternSkin("TigerStripe"));
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->subZones.size(), 1u);
    EXPECT_FLOAT_EQ(pattern->subZones.at("1")->blue, 30.0f / 255.0f);
}

TEST_F(PatternSelectionTest, AFavouriteNeedsEveryPatternItNestsOwned)
{
    // Tiger stripes with woodland nested in zone 2: the player owns only the first.
    auto favorite = std::make_shared<ZoneSkinValue>(
        json::parse(R"({"P": "TigerStripe", "S": 128, "A": 200,
                        "Z": {"1": [255, 0, 0], "2": {"P": "Woodland", "Z": {"1": [0, 255, 0]}}}})"),
        nullptr);
    // The store holds no other pattern favourite at this point, so this one has index 0, which the
    // taps below use.
    KaloFavoriteMaterialManager::sharedManager()->addFavoritePattern(favorite);
    const json before = root()->flatten();
    editor->patternFavoriteTappedWithIndex(0);
    frames(5);
    EXPECT_EQ(root()->flatten(), before);
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "Pattern Not Owned");
    EXPECT_EQ(services.messageBox->shown.back().message, "You must own the pattern to use a pattern in this favorite");

    // Ownership is looked up at the tap: the same stored favourite works now without being added
    // again.
    own("Woodland");
    editor->patternFavoriteTappedWithIndex(0);
    frames(5);
    // The keys are gathered from the nested zones too, which is how Woodland inside zone 2 is
    // found. The result is a set, so their order plays no part.
    EXPECT_EQ(root()->getPatternKeys(), (std::unordered_set<std::string>{"TigerStripe", "Woodland"}));
    // Here the values flow the other way than for a plain pattern: the favourite's own S of 128
    // and A of 200 move the sliders, to about 0.50 and 0.78.
    EXPECT_NEAR(editor->glossSlider->getCurrentStatus(), 128.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(editor->transparencySlider->getCurrentStatus(), 200.0f / 255.0f, 1e-5f);
}

TEST_F(PatternSelectionTest, TheRandomiseButtonTakesTheFiveSchemesInTurnOverTheRootPatternsZones)
{
    // A plain colour root has no zones: nothing happens and no scheme is used up.
    const json plain = root()->flatten();
    editor->randomizeColors();
    EXPECT_EQ(root()->flatten(), plain);
    // The value -1 means that no scheme has been used yet, so the first press that does something
    // takes scheme 0.
    EXPECT_EQ(skin_color_schemes::lastSchemeUsed(), -1);

    // In the five-number colours the fourth is the shine and the fifth the alpha, 77 and 128 here.
    // Four plain colour zones come out of this skin: 1 and 2 of the root, and 1 and 2 of the
    // pattern nested in zone 3, which is not itself a colour.
    editor->skinOrb->setSelectedSkinValueTo(
        std::make_shared<ZoneSkinValue>(
            json::parse(R"({"P": "TigerStripe", "Z": {"1": [255, 0, 0, 77, 128], "2": [0, 255, 0, 77, 128],
                            "3": {"P": "Woodland", "Z": {"1": [0, 0, 255, 77, 128], "2": [9, 9, 9, 77, 128]}}}})"),
            nullptr),
        false);
    // Which HSP components every zone shares after each scheme (hue, saturation, brightness).
    struct Shared {
        bool hue, saturation, brightness;
    };
    // There are five schemes but six rows. The sixth press wraps round to scheme 0, since 5 % 5 is
    // 0, so the last row repeats the first.
    const Shared schemes[] = {{false, true, true}, {true, false, true}, {false, false, false},
                              {true, false, false}, {true, true, false}, {false, true, true}};
    for (int press = 0; press < 6; ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        editor->randomizeColors();
        EXPECT_EQ(skin_color_schemes::lastSchemeUsed(), press % 5);
        // Read from the orb's own root rather than from the copy root() returns, whose colours are
        // rounded to 1/255 steps. That rounding could exceed the tolerance of 0.001 used below.
        std::vector<std::shared_ptr<ZoneSkinValue>> zones = editor->skinOrb->rootSkinValue->getAllColorZones();
        ASSERT_EQ(zones.size(), 4u);
        // A bright, saturated colour leaves the RGB cube and is clamped, so its HSP is not the
        // one it was made from: such zones are not compared.
        const auto clamped = [](const ZoneSkinValue& zone) {
            for (const float c : {zone.red, zone.green, zone.blue})
                if (c <= 1e-4f || c >= 1.0f - 1e-4f)
                    return true;
            return false;
        };
        // A negative h0 marks that no zone has been taken as the reference yet. The first zone
        // that is not clamped sets all three values, and the later ones are compared with it.
        float h0 = -1, s0 = 0, p0 = 0;
        for (const auto& zone : zones) {
            // The schemes change the colour alone: alpha and shine must come through unchanged.
            // This is checked before the clamped zones are skipped, so it holds for all four.
            EXPECT_FLOAT_EQ(zone->alpha, 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(zone->shine, 77.0f / 255.0f);
            if (clamped(*zone))
                continue;
            float h = 0, s = 0, p = 0;
            ZPMath::RGBtoHSP(zone->red, zone->green, zone->blue, &h, &s, &p);
            if (h0 < 0) {
                h0 = h;
                s0 = s;
                p0 = p;
            }
            if (schemes[press].hue) {
                EXPECT_NEAR(h, h0, 1e-3);
            }
            if (schemes[press].saturation) {
                EXPECT_NEAR(s, s0, 1e-3);
            }
            if (schemes[press].brightness) {
                EXPECT_NEAR(p, p0, 1e-3);
            }
        }
    }
    EXPECT_EQ(editor->favoriteButtonKind, 0);
}

}  // namespace

namespace {

// The browser's cells and taps on the same scene.
class MaterialBrowserScreenTest : public PatternSelectionTest {
protected:
    // Rebuilds the viewer from the pending panel, as the middle of a transition does.
    void showPending()
    {
        // Loading a list changes nothing on screen by itself. The reload makes the viewer ask the
        // editor for its collection, which turns the pending panel into the current one, and the
        // frames after it let the cells be placed.
        editor->scrollSelector->reloadItems(true, false, true);
        frames(3);
    }
    // The cells in view by item index.
    std::map<int, NodeVector> cells() const
    {
        std::map<int, NodeVector> placed;
        // The node lists are copied out into a map ordered by item index, so a test can look up a
        // cell with the same index it uses in currentPanel.items.
        for (const auto& [index, cell] : editor->scrollSelector->activeCells)
            placed[index] = cell.nodes;
        return placed;
    }
    static std::string text(const std::shared_ptr<NodeBase>& node)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
        // A node that is not a label gives a text no test expects, so a wrong cell layout shows up
        // as a failed comparison instead of a null pointer.
        return label ? label->getText() : "(not a label)";
    }
};

TEST_F(MaterialBrowserScreenTest, APanelSwitchShowsTheNewPanelHalfwayThroughTheTransitionAndKeepsTheCategory)
{
    editor->loadPatternCategory("Camouflage");
    showPending();
    ASSERT_EQ(editor->currentPanel.panelType, 2);
    const std::size_t camouflage = editor->currentPanel.items.size();
    ASSERT_GT(camouflage, 0u);

    editor->showPanel(3, 0);
    EXPECT_EQ(editor->pendingPanel.panelType, 3);
    // Ten frames in, the transition has not reached its middle. The sixty that follow take it past
    // that point, so together the two checks bound the moment of the swap.
    frames(10);
    EXPECT_EQ(editor->currentPanel.panelType, 2) << "the old cells stay until the middle of the transition";
    frames(60);
    EXPECT_EQ(editor->currentPanel.panelType, 3);
    EXPECT_EQ(editor->currentPanel.items.size(), 5u);

    // Back on the category tab, the category is loaded again.
    editor->showPanel(2, 2);
    frames(70);
    EXPECT_EQ(editor->currentPanel.panelType, 2);
    EXPECT_EQ(editor->currentPanel.tab, 2);
    // showPanel was given a panel and a tab but no category, so the name must have been remembered
    // while the metals were shown.
    EXPECT_EQ(editor->currentPanel.query, "Camouflage");
    EXPECT_EQ(editor->currentPanel.items.size(), camouflage);
}

TEST_F(MaterialBrowserScreenTest, TheTabLabelsShowTheSelectedTabAndATabWithoutALabelChangesNone)
{
    const zcore::Vec4 selected(0.69f, 0.137f, 0.137f, 1.0f);
    const zcore::Vec4 other(0.35f, 0.35f, 0.35f, 1.0f);
    const std::vector<std::pair<const char*, int>> patternLabels = {{"PatternsButton_Text", 0},
                                                                    {"FavoritePatternsButton_Text", 1},
                                                                    {"CategoriesButton_Text", 2},
                                                                    {"SearchButton_Icon", 3},
                                                                    {"OwnedButton_Text", 5}};
    const std::vector<std::pair<const char*, int>> colourLabels = {
        {"SwatchesButton_Text", 0}, {"FavoriteColorsButton_Text", 1}, {"CustomButton_Text", 4}, {"ActiveButton_Text", 6}};
    const auto colourOf = [this](const char* label) { return editor->nodeNamed(label, false, nullptr)->getColor(); };
    // The order matters: tab 0 comes last, so its label is the selected one when tab 7, which has
    // no label, is set after the loop.
    for (const int tab : {3, 5, 0}) {
        SCOPED_TRACE("pattern tab " + std::to_string(tab));
        editor->setPatternTab(tab);
        for (const auto& [label, labelTab] : patternLabels)
            EXPECT_EQ(colourOf(label), labelTab == tab ? selected : other) << label;
    }
    editor->setPatternTab(7);
    // The tab itself is stored even without a label to colour, so patternTab and the label shown
    // as selected can differ.
    EXPECT_EQ(editor->patternTab, 7);
    for (const auto& [label, labelTab] : patternLabels)
        EXPECT_EQ(colourOf(label), labelTab == 0 ? selected : other) << label;

    editor->setColorTab(6);
    EXPECT_EQ(editor->colorTab, 6);
    for (const auto& [label, labelTab] : colourLabels)
        EXPECT_EQ(colourOf(label), labelTab == 6 ? selected : other) << label;
}

TEST_F(MaterialBrowserScreenTest, PatternCellsDimTheLockedOnesAndShowTheirIcons)
{
    // The card makes Woodland something the player can still get, so it is listed as locked. The
    // manager is started again below, after this row is in the store.
    put("KaloCollectableCards", {{"key", "WoodlandCard"}, {"name", "Woodland"}, {"isActive", "1"},
                                 {"productTarget", "128"}, {"itemType", "KaloPattern"}, {"itemKey", "Woodland"},
                                 {"rarity", "1"}, {"setKey", "S"}, {"variantKey", "V"}, {"groupKey", "G"}});
    ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    const float lockedAlpha = editor->templateNamed("PatternLockedAlpha").get<float>();
    for (const bool videos : {false, true}) {
        SCOPED_TRACE(videos ? "unlocked with videos" : "unlocked with cards");
        editor->patternsUnlockedWithVideos = videos;
        editor->loadPatterns();
        // Twice: a reused cell drops the picture of its previous pattern.
        showPending();
        showPending();
        const std::map<int, NodeVector> placed = cells();
        // As many cells as items means that the whole list is in view, so the loop below checks
        // every pattern and not just the first screenful.
        ASSERT_EQ(placed.size(), editor->currentPanel.items.size());
        for (const auto& [index, nodes] : placed) {
            const SwatchItem& item = *editor->currentPanel.items[static_cast<std::size_t>(index)];
            SCOPED_TRACE(item.key);
            // The nodes are found by position: 1 is the name, 2 and 3 are the two lock icons and 4
            // is the picture. The count is asserted first because those indexes would otherwise
            // run past the end.
            ASSERT_EQ(nodes.size(), 5u);
            EXPECT_EQ(nodes[1]->getName(), "TextForPattern");
            EXPECT_EQ(text(nodes[1]), item.name);
            EXPECT_EQ(nodes[4]->getName(), "Pattern-" + item.key);
            EXPECT_TRUE(std::dynamic_pointer_cast<NodeWebImage>(nodes[4]));
            EXPECT_EQ(item.isLocked, item.key == "Woodland");
            const float alpha = item.isLocked ? lockedAlpha : 1.0f;
            EXPECT_FLOAT_EQ(nodes[1]->getColor().w, alpha);
            EXPECT_FLOAT_EQ(nodes[4]->getColor().w, alpha);
            for (const std::size_t icon : {std::size_t(2), std::size_t(3)}) {
                EXPECT_EQ(nodes[icon]->getRenderEnabled(), item.isLocked);
                if (item.isLocked) {
                    // The way of unlocking changes just the icon, a play sign for videos and a
                    // lock for cards. Which patterns are locked, and how dim they are, stays the
                    // same in both passes.
                    EXPECT_EQ(nodes[icon]->getSprite(), videos ? "play-01" : "lockIcon");
                }
            }
        }
    }
}

TEST_F(MaterialBrowserScreenTest, AMetalAboveTheGunsBestCardNeedsACardUnlessThePlayerSubscribes)
{
    // The pass without a subscription comes first because it must leave the root as it was. The
    // second pass then really changes the root to Gold.
    for (const bool subscribed : {false, true}) {
        SCOPED_TRACE(subscribed ? "subscribed" : "not subscribed");
        ZPProductUserManager::sharedManager()->isSubscribed = subscribed;
        editor->loadMetals();
        showPending();
        std::map<std::string, NodeVector> byKey;
        // Cells are numbered by their place in the list. Filing them under the metal's key lets
        // the checks below name a metal without relying on the order.
        for (const auto& [index, nodes] : cells())
            byKey[editor->currentPanel.items[static_cast<std::size_t>(index)]->key] = nodes;
        ASSERT_EQ(byKey.size(), 5u);
        for (const auto& [key, nodes] : byKey) {
            SCOPED_TRACE(key);
            ASSERT_EQ(nodes.size(), 7u);
            EXPECT_EQ(nodes[6]->getName(), "MaterialImage");
            EXPECT_EQ(text(nodes[2]), key);
            EXPECT_TRUE(nodes[2]->getRenderEnabled());
            EXPECT_FALSE(nodes[1]->getRenderEnabled());
            // The demo pistol has no card: every metal above common needs one.
            EXPECT_EQ(nodes[5]->getRenderEnabled(), !subscribed && key != "Steel");
        }
        if (!subscribed) {
            // Node 5 is the mark that a card is needed, tinted with the colour of the metal's
            // rarity: Gunmetal has rarity 1 and takes entry 1. Prismatic, at rarity 5, does not
            // use its table entry.
            EXPECT_EQ(byKey["Gunmetal"][5]->getColor(), KaloRarity::RarityColors[1]);
            EXPECT_NE(byKey["Prismatic"][5]->getColor(), KaloRarity::RarityColors[5]);
        }

        const json before = root()->flatten();
        int gold = 0;
        // Finds Gold's place in the list, since a tap is reported by index and not by key. The
        // loop has no bound of its own and relies on Gold being among the listed metals.
        while (editor->currentPanel.items[static_cast<std::size_t>(gold)]->key != "Gold")
            ++gold;
        editor->itemWasTapped(gold, 0, gold, editor->scrollSelector.get());
        frames(30);
        if (subscribed) {
            EXPECT_EQ(root()->type, ZoneSkinType::Material);
            EXPECT_EQ(root()->materialKey, "Gold");
        } else {
            EXPECT_EQ(zptest::easyPopupTitle(), "EPIC CARD REQUIRED");
            EXPECT_EQ(root()->flatten(), before);
            ZPEasyPopupScreen::screen()->removeCurrentPopup();
            frames(30);
        }
    }
}

TEST_F(MaterialBrowserScreenTest, TheStarAddsTheRootAsAFavouriteAndRemovesTheOneItRefersTo)
{
    KaloFavoriteMaterialManager* favorites = KaloFavoriteMaterialManager::sharedManager();
    const auto star = [this] { return editor->nodeNamed("AddFavoriteButton", false, nullptr)->getSprite(); };
    editor->loadFavoriteColors();
    showPending();
    ASSERT_EQ(editor->currentPanel.tab, 1);
    EXPECT_TRUE(cells().empty());

    // A colour root on the favourite colours tab: added, and the viewer shows it at once.
    const std::shared_ptr<ZoneSkinValue> colour = root();
    editor->toggleFavorite();
    frames(3);
    ASSERT_EQ(favorites->getFavoriteColorCount(), 1);
    // A favourite colour keeps the shine in its fourth component, where a colour would usually
    // have its alpha.
    EXPECT_EQ(favorites->getFavoriteColorForIndex(0),
              zcore::Vec4(colour->red, colour->green, colour->blue, colour->shine));
    // Kind 1 stands for a favourite colour, 2 for a favourite pattern and 0 for none. Together
    // with favoriteIndex it tells the next press which favourite to remove.
    EXPECT_EQ(editor->favoriteButtonKind, 1);
    EXPECT_EQ(editor->favoriteIndex, 0);
    EXPECT_EQ(star(), "star");
    EXPECT_EQ(cells().size(), 1u);

    // Pressed again it removes that favourite.
    editor->toggleFavorite();
    frames(3);
    EXPECT_EQ(favorites->getFavoriteColorCount(), 0);
    EXPECT_EQ(editor->favoriteButtonKind, 0);
    EXPECT_EQ(star(), "starOutline");
    EXPECT_TRUE(cells().empty());

    // A pattern root goes to the favourite patterns; a tapped favourite pattern sets the star
    // even when the player may not use it, so the next press removes it.
    editor->patternButtonTappedWithKey("TigerStripe");
    frames(3);
    editor->toggleFavorite();
    ASSERT_EQ(favorites->getFavoritePatternCount(), 1);
    EXPECT_EQ(favorites->getFavoritePatternForIndex(0)->patternKey, "TigerStripe");
    EXPECT_EQ(editor->favoriteButtonKind, 2);
    // Adding the favourite has already set the star. It is cleared here so that the kind of 2
    // checked after the tap can come from the tap alone.
    editor->clearFavoriteButton();
    // Uses the row key that own() writes, now with isActive 0, so the player no longer owns
    // TigerStripe when the favourite is tapped.
    put("KaloOwnedItems", {{"key", "KaloPattern+TigerStripe"}, {"isActive", "0"}, {"productTarget", "128"}});
    editor->loadFavoritePatterns();
    showPending();
    editor->itemWasTapped(0, 0, 0, editor->scrollSelector.get());
    EXPECT_EQ(editor->favoriteButtonKind, 2);
    EXPECT_EQ(editor->favoriteIndex, 0);
    editor->toggleFavorite();
    EXPECT_EQ(favorites->getFavoritePatternCount(), 0);
}

}  // namespace

namespace {

// Zones picked on the real orb: taps handed to it as its touch area hands them.
class PatternIntoZoneTest : public PatternSelectionTest {
protected:
    void orbTouch(int state, zcore::Vec2 world)
    {
        // The screen point the orb's camera maps onto the world point (the mapping is affine).
        const auto camera = editor->nodeController->getTransform();
        // transformTouchPoints changes its arguments in place. The lambda takes them by value, so
        // the caller's numbers stay as they are and the changed copies are returned.
        const auto mapped = [&camera](float x, float y) {
            camera->transformTouchPoints(x, y);
            return zcore::Vec2(x, y);
        };
        // An affine mapping is fixed by where it sends the origin and the two unit steps: a screen
        // point (x, y) lands on o + x * ex + y * ey.
        const zcore::Vec2 o = mapped(0, 0);
        const zcore::Vec2 ex = mapped(1, 0) - o;
        const zcore::Vec2 ey = mapped(0, 1) - o;
        const zcore::Vec2 w = world - o;
        // Solves that equation for x and y by Cramer's rule, which needs a determinant other than
        // zero. With o (10, 20), ex (2, 0), ey (0, 4) and the world point (14, 28), w is (4, 8)
        // and det is 8, so the touch is at (2, 2). Mapped forward, that gives (14, 28) again.
        const float det = ex.x * ey.y - ex.y * ey.x;
        TouchInformation touch;
        touch.touchState = state;
        touch.location = zcore::Vec2((w.x * ey.y - w.y * ey.x) / det, (ex.x * w.y - ex.y * w.x) / det);
        editor->skinOrb->handleNodeActivity("touchEvent", nullptr, NodeActivityData::ofTouch(touch));
    }
    // Opens the orb and taps the middle of the arc of the zone path.
    bool selectZone(const std::vector<std::string>& path)
    {
        const std::shared_ptr<NodeOrbControl> orb = editor->skinOrb;
        if (!orb->isActive())
            orb->goActive();
        // Waits for the arcs to be built, but for 240 frames at most, so an orb that never gets
        // there leads to a failed test and not to an endless loop.
        for (int i = 0; i < 240 && orb->getArcState() != NodeOrbControl::Built; ++i)
            frame();
        // The arcs grow into place after they are built.
        frames(60);
        for (const auto& ring : orb->getRings())
            for (const auto& arc : ring) {
                if (arc->zonePath != path)
                    continue;
                // The tap goes to the middle of the arc, away from its edges. Radii of 2 and 4 at
                // 10 pixels per unit give 30 pixels; angles of 0 and 90 degrees give 45, turned
                // into radians for the cosine and sine.
                const float radius = (arc->getMinRadius() + arc->getMaxRadius()) * 0.5f * orb->getPixelsPerUnit();
                const float angle = (arc->getMinAngle() + arc->getMaxAngle()) * 0.5f * 3.14159265f / 180.0f;
                const zcore::Vec3 centre = orb->getTransformation().position;
                const zcore::Vec2 at(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
                orbTouch(TouchInformation::TouchDown, at);
                orbTouch(TouchInformation::TouchUp, at);
                frame();
                // Finding the arc is not enough: the orb must also report the path as selected. A
                // path with no arc falls through the loops and gives false.
                return orb->getSelectedPath() == path;
            }
        return false;
    }
    static std::string fadingText()
    {
        // The popup's node can be null, in which case the text is empty and a comparison with a
        // message fails cleanly.
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : std::string();
    }
};

TEST_F(PatternIntoZoneTest, APatternGoesIntoAZoneOfTheRootAtScaleOneWithFullGlossButNoDeeper)
{
    // Woodland is owned here so that a refusal further down cannot come from the ownership check.
    own("Woodland");
    editor->patternButtonTappedWithKey("TigerStripe");
    frames(5);
    ASSERT_TRUE(selectZone({"1"}));
    EXPECT_EQ(editor->skinOrb->getSelectedDepth(), 1);
    // The slider is moved away from full on purpose. The nested pattern must still get a shine of
    // 1, unlike a root pattern, which takes the slider's value.
    editor->glossSlider->setCurrentStatus(0.3f);
    editor->patternButtonTappedWithKey("Woodland");
    frames(5);
    const std::shared_ptr<ZoneSkinValue> nested = root()->subZones.at("1");
    EXPECT_EQ(root()->patternKey, "TigerStripe");
    EXPECT_EQ(nested->patternKey, "Woodland");
    EXPECT_FLOAT_EQ(nested->patternScaleX, 1.0f);
    EXPECT_FLOAT_EQ(nested->patternScaleY, 1.0f);
    EXPECT_FLOAT_EQ(nested->shine, 1.0f);
    EXPECT_EQ(nested->subZones.size(), 3u);

    // A zone of the nested pattern is two deep: refused.
    ASSERT_TRUE(selectZone({"1", "2"}));
    const json before = root()->flatten();
    editor->patternButtonTappedWithKey("TigerStripe");
    frames(5);
    EXPECT_EQ(fadingText(), "You can only nest skins to a depth of 2");
    EXPECT_EQ(root()->flatten(), before);
}

TEST_F(PatternIntoZoneTest, AGradientTakesOnlyColoursIntoItsZones)
{
    editor->patternButtonTappedWithKey("SunsetFade");
    frames(5);
    // The gradient's zones are keyed from "0", while those of the texture patterns used here start
    // at "1".
    ASSERT_TRUE(selectZone({"0"}));
    const json before = root()->flatten();
    // TigerStripe is owned and the selected zone is one deep, so neither ownership nor depth
    // explains the refusal; the gradient root does.
    editor->patternButtonTappedWithKey("TigerStripe");
    frames(5);
    EXPECT_EQ(fadingText(), "You can only assign colors into gradients");
    EXPECT_EQ(root()->flatten(), before);
}

}  // namespace

namespace {

// A pattern the device does not have yet: the real installer fetches its archives from a
// loopback content server before the pattern goes into the orb.
class PatternDownloadTest : public PatternSelectionTest {
protected:
    void SetUp() override
    {
        // The loopback server has its own certificate, so the network code must be given the
        // matching CA file before anything is fetched from it, or the connections would be
        // refused.
        ZPNetworkThread::setCAFile(server.caFile());
        PatternSelectionTest::SetUp();
        if (HasFatalFailure())
            return;
        ZPZephrinObjectConfig::setCDNPathOverride(server.url("/packages/"));
        // The row offers version 1 and names no installed version, which makes the installer fetch
        // the package at the tap.
        put("KaloPattern", {{"key", "Remote"}, {"name", "Remote Camo"}, {"category", "Camouflage"},
                            {"versionAvailable", "1"}, {"pixelsPerMillimeter", "4"}, {"isActive", "1"},
                            {"productTarget", "128"}, {"dateModified", "3"}});
        ASSERT_TRUE(zptest::signStoredRow("KaloPattern", "Remote"));
        // Without ownership the tap would end at the ownership check and never reach the
        // installer.
        own("Remote");
        const std::string shared = server.folder() + "/shared.zip";
        // The archive with scale 0 holds the data that is the same for every sprite scale, here
        // the default colours that makeDefaultPatternSkin needs.
        zptest::writeZip(shared, {{"Data.yaml", "PackageData:\n  DefaultColors:\n    \"1\": [0, 128, 255, 255]\n"}});
        server.serveFile("/packages/KaloPattern+Remote+PackageV1@ZP0X.zip", shared, {});
        // One archive per sprite scale is served, so the test does not depend on the scale the
        // device picks. They all hold the same TigerStripe picture, stored under the name that
        // fits the scale.
        for (const int n : {1, 2, 4, 8, 16}) {
            const std::string file = server.folder() + "/sheet" + std::to_string(n) + ".zip";
            zptest::writeZip(file, {{"SpriteMap@ZP" + std::to_string(n) + "X.png",
                                     zptest::readFile(zptest::builtBundleDir() +
                                                      "/Packages/KaloPattern+TigerStripe+SpriteMap@ZP1X.png")}});
            server.serveFile("/packages/KaloPattern+Remote+PackageV1@ZP" + std::to_string(n) + "X.zip", file, {20});
        }
    }
    void TearDown() override
    {
        // The path is a static setting that outlives the test. It is cleared so that later tests
        // do not look for packages on a server that has gone.
        ZPZephrinObjectConfig::setCDNPathOverride("");
        PatternSelectionTest::TearDown();
    }

    // As a member, the server is running before SetUp asks for its address and is destroyed after
    // TearDown, so it outlasts the editor's use of it.
    zptest::TestHttpsServer server;
};

TEST_F(PatternDownloadTest, ATappedPatternIsInstalledFirstAndThenGoesIntoTheOrb)
{
    const json before = root()->flatten();
    editor->patternButtonTappedWithKey("Remote");
    EXPECT_EQ(root()->flatten(), before) << "nothing changes before the packages are in";
    // The install finishes through work on the main thread, so the test has to keep pumping that
    // thread while it waits. The limit of ten seconds turns a stuck download into a failure.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([] { return ZPPackageDependencyInstaller::activeInstallCount() == 0; },
                                            std::chrono::seconds(10)));
    frames(2);
    EXPECT_NE(store()->getPackageForType("KaloPattern", "Remote")["versionInstalled"], "");
    EXPECT_EQ(root()->patternKey, "Remote");
    // Checked before at() is used below, which throws for a missing key. The green of 128 can be
    // traced to the list [0, 128, 255, 255] in the served archive.
    ASSERT_EQ(root()->subZones.count("1"), 1u);
    EXPECT_FLOAT_EQ(root()->subZones.at("1")->green, 128.0f / 255.0f);
}

TEST_F(PatternDownloadTest, AFailedDownloadSaysSoAndLeavesTheOrbAsItWas)
{
    // Replaces the replies from SetUp with a 404 for the shared archive, number 0, and for the
    // five scales, so the install fails whichever one is asked for first.
    for (const int n : {0, 1, 2, 4, 8, 16})
        server.setReply("/packages/KaloPattern+Remote+PackageV1@ZP" + std::to_string(n) + "X.zip", {404, "", {}});
    const json before = root()->flatten();
    editor->patternButtonTappedWithKey("Remote");
    // The count of active installs goes back to zero after a failure too, so the same wait serves
    // both outcomes.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([] { return ZPPackageDependencyInstaller::activeInstallCount() == 0; },
                                            std::chrono::seconds(10)));
    frames(2);
    EXPECT_EQ(root()->flatten(), before);
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "Error");
    EXPECT_EQ(services.messageBox->shown.back().message, "Failed to load pattern dependency");
}

}  // namespace
