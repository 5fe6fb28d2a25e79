// The skin editor screen on its bundled layout: the swatch palette, the panel switches and
// their debounce on the virtual clock, the tools and sliders, the stored default paint, the
// pattern pinch limits, and what the hub reads back and hands in.

#include "SkinEditorTestKit.h"

#include <cmath>

#include "Customisation/CustomColorScreen.h"
#include "Foundation/ZPMath.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestFiles.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeSlider.h"

using namespace skin_editor_kit;
using nlohmann::json;

namespace {

// Zone skins hold their numbers as bytes.
constexpr float kByte = 1.0f / 255.0f;

// Fixture for the tests that drive an opened editor with the bundle unchanged. Its helpers send an
// activity by name, as a layout node would, and compute the expected colour of a generated swatch.
class SkinEditorScreenTest : public SkinEditorScene {
protected:
    // No sending node is passed. A JSON null, the default, goes out as an empty NodeActivityData,
    // so a test cannot use this helper to send null as a value.
    static bool activity(SkinEditorScreen* editor, const std::string& name, const json& value = json())
    {
        if (value.is_null())
            return editor->handleNodeActivity(name, nullptr, NodeActivityData());
        return editor->handleNodeActivity(name, nullptr, NodeActivityData::ofJSON(value));
    }
    // Goes through ZPMath, so a swatch comparison checks the hue, saturation and brightness chosen
    // for a position, not the conversion itself. The colour is opaque.
    static zcore::Vec4 hsp(float h, float s, float p)
    {
        float r = 0, g = 0, b = 0;
        ZPMath::HSPtoRGB(h, s, p, &r, &g, &b);
        return zcore::Vec4(r, g, b, 1.0f);
    }
};

TEST_F(SkinEditorScreenTest, TheSwatchesAreTenGreysThenThePaletteFileThenFourHundredEightyColours)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    const json palette = editor->paintColors;
    ASSERT_TRUE(palette.is_array()) << "the bundle's PaintColors.json";
    const std::vector<std::shared_ptr<SwatchItem>>& items = editor->currentPanel.items;
    // Fatal on mismatch, because the lines below index straight into the list. The 480 are 30 hues
    // by 4 saturations by 4 brightnesses.
    ASSERT_EQ(items.size(), 10u + palette.size() + 480u);
    EXPECT_EQ(editor->currentPanel.panelType, 1);
    EXPECT_EQ(editor->currentPanel.tab, 0);
    EXPECT_FLOAT_EQ(items[0]->color.x, 1.0f) << "white first";
    EXPECT_FLOAT_EQ(items[9]->color.x, 0.0f) << "black last";
    EXPECT_FLOAT_EQ(items[10]->color.x, palette[0][0].get<float>());
    EXPECT_FLOAT_EQ(items[10]->color.z, palette[0][2].get<float>());
    EXPECT_FLOAT_EQ(items[10]->color.w, 1.0f);
    // Hue varies fastest, then saturation, then brightness, both falling from 1. Offset 37 is the
    // second run of 30, so saturation 0.75 and hue 7/29. Offset 479 is 3 * 120 + 3 * 30 + 29: last
    // brightness, last saturation, last hue, with brightness 0.25 - 0.17 = 0.08.
    struct Case {
        size_t offset;  // within the generated colours
        float h, s, p;
    };
    // Brightness 0.25 b - 0.17 with the single-precision constant, saturation 0.25 s, hue h / 29.
    for (const Case& c : {Case{0, 0.0f, 1.0f, 1.0f - 0.17f}, Case{29, 1.0f, 1.0f, 1.0f - 0.17f},
                          Case{30 + 7, 7.0f / 29.0f, 0.75f, 1.0f - 0.17f}, Case{479, 1.0f, 0.25f, 0.25f - 0.17f}}) {
        SCOPED_TRACE(c.offset);
        const zcore::Vec4 want = hsp(c.h, c.s, c.p);
        const zcore::Vec4 got = items[10 + palette.size() + c.offset]->color;
        // Compared bit for bit, so a generator working in double precision, or with its terms in
        // another order, could fail here though the colour looks the same.
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        // Generated swatches carry no key.
        EXPECT_TRUE(items[10 + palette.size() + c.offset]->key.empty());
    }
    EXPECT_EQ(editor->paintMode, SkinEditorScreen::Paint);
}

// The first panel switch is taken (the player's first tap on a panel does something); after a
// taken one, switches within 0.7 s are answered false.
TEST_F(SkinEditorScreenTest, PanelSwitchesAreTakenAtMostOnceEverySevenTenthsOfASecond)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    struct Step {
        double wait;
        const char* activity;
        bool taken;
        int panelType;
    };
    // Waits add up from the previous step, taken or not. Metal is taken at 0; the tries at 0.3 and
    // 0.6 are refused; 0.71 is taken. A refused try therefore does not restart the 0.7 s, or the
    // one at 0.71 would fail too. The second round repeats this closer to the limit: 0.69 refused,
    // 0.71 taken.
    const Step steps[] = {
        {0.0, "metalPanelSelected", true, 3},      {0.3, "colorPanelSelected", false, 3},
        {0.3, "patternPannelSelected", false, 3},  {0.11, "colorPanelSelected", true, 1},
        {0.69, "patternPannelSelected", false, 1}, {0.02, "patternPannelSelected", true, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.activity) + " after " + std::to_string(step.wait));
        clock->advance(step.wait);
        EXPECT_EQ(activity(editor, step.activity), step.taken);
        // A refused switch must also leave the pending panel as it was, so the expected type
        // repeats the last one taken.
        EXPECT_EQ(editor->pendingPanel.panelType, step.panelType);
    }
}

TEST_F(SkinEditorScreenTest, ToolsSlidersAndHintsAnswerAsTheLayoutExpects)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    struct Tool {
        const char* activity;
        int mode;
    };
    // Paint comes last because the editor opens in that mode; only after another tool does its
    // button have something to change.
    for (const Tool& t : {Tool{"eraserButtonTapped", SkinEditorScreen::Eraser},
                          Tool{"eyeDropperButtonTapped", SkinEditorScreen::EyeDropper},
                          Tool{"paintButtonTapped", SkinEditorScreen::Paint}}) {
        SCOPED_TRACE(t.activity);
        EXPECT_TRUE(activity(editor, t.activity));
        EXPECT_EQ(editor->paintMode, t.mode);
    }
    EXPECT_TRUE(activity(editor, "setGlossWithValue", 0.25));
    // The value is held as a byte: 0.25 * 255 = 63.75 has no exact byte, so the result may be off
    // by up to one step.
    EXPECT_NEAR(editor->skinOrb->getRootSkinValue()->shine, 0.25f, kByte);
    EXPECT_TRUE(activity(editor, "setTransparencyWithValue", 0.6));
    EXPECT_NEAR(editor->skinOrb->getRootSkinValue()->alpha, 0.6f, kByte);
    EXPECT_EQ(editor->favoriteButtonKind, 0);
    // The hint names get the same false as a name that does not exist.
    for (const char* hint : {"helpMoveTouched", "helpScaleTouched", "helpRotateTouched", "randomizeColorsButtonTapped",
                             "noSuchActivity"})
        EXPECT_FALSE(activity(editor, hint)) << hint;
    EXPECT_TRUE(activity(editor, "backgroundTapped"));
}

// The stored default paint: five numbers give the orb and both sliders; anything else the
// built-in paint, which is not written back. Making the orb inactive stores a colour root.
TEST_F(SkinEditorScreenTest, TheDefaultPaintComesFromTheSettingsAndAColourRootIsStoredOnLeaving)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    struct Case {
        const char* name;
        json stored;
        std::vector<float> paint;
    };
    const std::vector<float> builtIn = {0.2f, 0.5f, 0.95f, 0.75f, 0.7f};
    // Only a list of exactly five numbers counts. One wrong element discards the whole list, with
    // no mixing of stored and built-in values.
    for (const Case& c : {Case{"five numbers", json::array({1, 0, 0, 0.5, 0.2}), {1, 0, 0, 0.5f, 0.2f}},
                          Case{"absent", json(), builtIn}, Case{"a string", json("red"), builtIn},
                          Case{"an empty list", json::array(), builtIn}, Case{"an empty object", json::object(), builtIn},
                          Case{"four numbers", json::array({1, 0, 0, 1}), builtIn},
                          Case{"a word among numbers", json::array({1, 0, "x", 1, 1}), builtIn}}) {
        SCOPED_TRACE(c.name);
        // The environment manager is shared, so each case first clears what the case before it
        // stored. For the absent case nothing is written afterwards, and the key must still be
        // missing once the default has been read.
        environment->removeAllDataForKey(SkinEditorScreen::kDefaultColorKey);
        if (!c.stored.is_null())
            environment->setData(c.stored, SkinEditorScreen::kDefaultColorKey, 2);
        EXPECT_EQ(SkinEditorScreen::storedDefaultColor(), c.paint);
        if (c.stored.is_null()) {
            EXPECT_FALSE(environment->doesDataExistForKey(SkinEditorScreen::kDefaultColorKey)) << "not written back";
        }
    }

    // Stored before the editor opens, since the orb and sliders are expected to show it straight
    // after opening. The order is red, green, blue, alpha, shine.
    environment->setData(json::array({1, 0, 0, 0.5, 0.2}), SkinEditorScreen::kDefaultColorKey, 2);
    SkinEditorScreen* editor = openOnDemoPistol();
    const std::shared_ptr<ZoneSkinValue> root = editor->skinOrb->getRootSkinValue();
    EXPECT_EQ(root->type, ZoneSkinType::Color);
    EXPECT_FLOAT_EQ(root->red, 1.0f);
    EXPECT_NEAR(root->alpha, 0.5f, kByte);
    EXPECT_NEAR(root->shine, 0.2f, kByte);
    // The sliders keep the float itself, so 0.5 is matched closely here, while the root's alpha
    // can only be 127/255 or 128/255.
    EXPECT_FLOAT_EQ(editor->transparencySlider->getCurrentStatus(), 0.5f);
    EXPECT_FLOAT_EQ(editor->glossSlider->getCurrentStatus(), 0.2f);
    EXPECT_FALSE(editor->backgroundTouch->getTouchEnabled()) << "enabled only while the orb is active";

    // The vector's fourth part is the alpha and the second argument the shine; they come back as
    // stored elements 3 and 4.
    editor->setOrbColor(zcore::Vec4(0.0f, 1.0f, 0.0f, 0.8f), 0.3f);
    editor->orbBecameInactive();
    const json stored = environment->getDataForKey(SkinEditorScreen::kDefaultColorKey);
    ASSERT_TRUE(stored.is_array());
    EXPECT_FLOAT_EQ(stored[1].get<float>(), 1.0f);
    EXPECT_NEAR(stored[3].get<float>(), 0.8f, kByte);
    EXPECT_NEAR(stored[4].get<float>(), 0.3f, kByte);
    // A metal at the root leaves the stored default alone.
    editor->skinOrb->setSelectedSkinValueTo(std::make_shared<ZoneSkinValue>(json{{"M", "Gold"}}, nullptr), false);
    editor->orbBecameInactive();
    // Compares the whole list with the one saved from the green root, so any write for the metal
    // would show.
    EXPECT_EQ(environment->getDataForKey(SkinEditorScreen::kDefaultColorKey), stored);
}

TEST_F(SkinEditorScreenTest, ASwatchRaisesTheTransparencyToThirtyFivePercent)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    // Starts below the minimum, so the swatch has something to raise. The swatch's own alpha of 1
    // is not taken over: the result is 0.35.
    editor->transparencySlider->setCurrentStatus(0.1f);
    editor->selectColor(zcore::Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(editor->transparencySlider->getCurrentStatus(), 0.35f);
    EXPECT_NEAR(editor->skinOrb->getRootSkinValue()->alpha, 0.35f, kByte);
    EXPECT_FLOAT_EQ(editor->skinOrb->getRootSkinValue()->blue, 1.0f);
}

TEST_F(SkinEditorScreenTest, PinchingTheWholeGunPatternStaysBetweenSixAndTwoThousand)
{
    SkinEditorScreen* editor = openOnDemoPistol();
    editor->skinOrb->setOrbToSkinValue(std::make_shared<ZoneSkinValue>(json{{"T", 1}, {"P", "DemoCamo"}}, nullptr),
                                       false);
    ZPMultiTouchInformation gesture;
    struct Case {
        float scale, angle, expected;
    };
    // The cases build on each other and must stay in this order. The scale starts at 14: 14 * 2 =
    // 28, then 28 * 1000 is held at 2000, then 2000 * 0.0001 = 0.2 is held at 6.
    for (const Case& c : {Case{2.0f, 10.0f, 28.0f}, Case{1000.0f, 5.0f, 2000.0f}, Case{0.0001f, 0.0f, 6.0f}}) {
        gesture.deltaScale = c.scale;
        gesture.deltaAngle = c.angle;
        editor->multiTouchUpdated(gesture);
        EXPECT_FLOAT_EQ(editor->skinOrb->rootSkinValue->patternScaleX, c.expected) << c.scale;
        EXPECT_FLOAT_EQ(editor->skinOrb->rootSkinValue->patternScaleY, c.expected) << c.scale;
    }
    // Angles add up across the updates: 10 + 5 + 0.
    EXPECT_FLOAT_EQ(editor->skinOrb->rootSkinValue->patternRotation, 15.0f);
    EXPECT_TRUE(editor->multiTouchBegan({}));
    // A colour at the root has nothing to pinch.
    editor->setOrbColor(zcore::Vec4(1, 0, 0, 1), 1.0f);
    gesture.deltaScale = 3.0f;
    editor->multiTouchUpdated(gesture);
    // 14 is the scale of a fresh value, not the 6 left by the last pinch; had the gesture applied,
    // it would read 42.
    EXPECT_FLOAT_EQ(editor->skinOrb->rootSkinValue->patternScaleX, 14.0f);
}

TEST_F(SkinEditorScreenTest, TheHubReadsThePaintedGunBackAndHandsInStatesOnceThePreviewIsUp)
{
    // Fetched without being opened on an item, so there is no skinner for the skin handed in next.
    SkinEditorScreen* editor = SkinEditorScreen::screen();
    auto skin = std::make_shared<ItemSkinValue>();
    editor->setEditedSkin(skin);
    EXPECT_NE(editor->editedSkin, skin) << "no skinner yet: ignored";

    SkinEditorScreen::showForItem(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), nullptr, json{{"Source", "card"}});
    EXPECT_EQ(editor->screenData.value("Source", ""), "card");
    editor = openOnDemoPistol();
    ASSERT_TRUE(editor->skinner);
    skin->zones["1-1"] = std::make_shared<ZoneSkinValue>(json{{"T", 0}, {"R", 255}, {"G", 0}, {"B", 0}}, nullptr);
    editor->setEditedSkin(skin);
    // Compares pointers: the editor holds the very object handed in, not a copy.
    EXPECT_EQ(editor->editedSkin, skin);
    // Read from the item's node tree rather than from editedSkin, which shows that the paint
    // reached the displayed gun.
    const std::shared_ptr<ItemSkinValue> written = editor->getSkinnedItem()->getUnifiedSkinFromTree();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->zones.count("1-1"), 1u);
    EXPECT_FLOAT_EQ(written->zones["1-1"]->red, 1.0f);

    // Sets a callback first, so finding it empty after the unload proves it was cleared.
    CustomColorScreen::screen()->colorCallback = [](const zcore::Vec3&, bool) {};
    editor->hide();
    settle();
    editor->unloadAll();
    EXPECT_FALSE(CustomColorScreen::screen()->colorCallback);
    EXPECT_TRUE(editor->screenData.is_null());
    EXPECT_EQ(editor->editedSkin, skin) << "the painted gun stays for the hub";
}

}  // namespace

namespace {

// A palette file that does not parse is taken as missing: the greys and the generated colours.
class SkinEditorBadPaletteTest : public SkinEditorScene {
protected:
    // The base class runs first, and the broken file is written after it so that it replaces any
    // palette put there. The text breaks off inside the second colour.
    void addPackages(const std::string& packages) override
    {
        SkinEditorScene::addPackages(packages);
        zptest::writeFile(bundleDir + "/PaintColors.json", "[[0.85, 0.1, 0.1], [0.9");
    }
};

TEST_F(SkinEditorBadPaletteTest, APaletteFileThatDoesNotParseLeavesTheBuiltInSwatches)
{
    SkinEditorScreen* editor = nullptr;
    // The screen is fetched inside the capture because the message is printed while it loads.
    const std::string log = zptest::capturedStdout([&] { editor = SkinEditorScreen::screen(); });
    EXPECT_NE(log.find("SkinEditorScreen: PaintColors.json does not parse"), std::string::npos) << log;
    // The complete first colour is dropped too: a broken file gives no partial palette.
    EXPECT_TRUE(editor->paintColors.is_null());
    // Called directly, as the editor is not opened here; the result is read from the pending
    // panel. 10 greys + 480 generated = 490.
    editor->buildSwatchPanel();
    EXPECT_EQ(editor->pendingPanel.items.size(), 490u);
}

}  // namespace
