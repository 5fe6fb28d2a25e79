// The customise hub over its skin editor as the player sees them in the default window
// (1792 x 828), drawn by real GLES2 on Mesa over the bundled layouts: the hub's editor tabs and
// the skin editor's tab labels read at 3:1 in the shown tab's red and in the others' grey, and
// the panel buttons keep their captions at least 12 px high.

#include "SkinEditorTestKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LabelSight.h"
#include "Screens/ZPScreenDescription.h"

namespace customise_sight_test {

using namespace skin_editor_kit;
using nlohmann::json;

class CustomiseSightTest : public SkinEditorScene {
protected:
    CustomiseSightTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }

    // Opens the hub on the demo pistol as the gun card does and waits for the skin editor's
    // preview.
    SkinEditorScreen* openHub()
    {
        CustomizeGunScreen::startCustomizeWithItem(
            std::make_shared<ZPItem>("KaloGun", "DemoPistol"), "SAVE", nullptr, [](std::shared_ptr<ZPItem>) {},
            [](std::shared_ptr<ZPItem>) {}, json());
        SkinEditorScreen* editor = waitForPreview();
        EXPECT_TRUE(shown("CustomizeGunScreen") && shown("SkinEditorScreen"));
        return editor;
    }

    // The labels of the screen that the last frame drew inside the view, by node name.
    json drawnLabels(const std::string& screen)
    {
        json labels = json::object();
        const json description = json::parse(ZPScreenDescription::describeShownScreens(surfaceWidth, surfaceHeight));
        for (const json& shown : description["screens"])
            if (shown.value("screen", "") == screen)
                for (const json& label : shown["labels"])
                    labels[label.value("node", "")] = label;
        return labels;
    }

    void expectReads(ZPScreen& screen, const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::shared_ptr<NodeBase> label = screen.nodeNamed(name, false, nullptr);
        ASSERT_TRUE(label);
        const zptest::LabelSight sight = zptest::labelSight(
            *label, [&] { frame(0.0); }, surfaceWidth, surfaceHeight);
        EXPECT_GT(sight.changed, 0) << "hidden";
        EXPECT_GE(sight.contrast, 3.0);
    }
};

}  // namespace customise_sight_test

using namespace customise_sight_test;

TEST_F(CustomiseSightTest, TheHubsEditorTabsReadInTheShownTabsColourAndTheOthers)
{
    openHub();
    CustomizeGunScreen* hub = CustomizeGunScreen::screen();
    // The paint tab is shown (red), the other two greyed.
    for (const char* name : {"PaintButton_Text", "AttachButton_Text", "StickerButton_Text"})
        expectReads(*hub, name);
}

TEST_F(CustomiseSightTest, TheSkinEditorsTabLabelsReadAndThePanelButtonsKeepTwelvePixels)
{
    SkinEditorScreen* editor = openHub();
    frame(0.0);
    const json drawn = drawnLabels("SkinEditorScreen");
    // Both tab rows: the shown tab red, the others grey; those drawn inside the window.
    int checked = 0;
    for (const char* name : {"SwatchesButton_Text", "FavoriteColorsButton_Text", "CustomButton_Text", "ActiveButton_Text",
                             "PatternsButton_Text", "FavoritePatternsButton_Text", "CategoriesButton_Text",
                             "SearchButton_Icon", "OwnedButton_Text"})
        if (drawn.contains(name)) {
            expectReads(*editor, name);
            ++checked;
        }
    EXPECT_GE(checked, 6) << drawn.dump();
    for (const char* name : {"ColorPanelButton_Text", "PatternPanelButton_Text", "MetalPanelButton_Text"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(drawn.contains(name)) << drawn.dump();
        EXPECT_GE(drawn[name].value("pixelHeight", 0.0), 12.0) << "shrunk to fit its button";
    }
}
