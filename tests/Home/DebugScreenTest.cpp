// The debug screen: its layer from the settings, and a menu package shown on its own, a second
// one loaded afresh after the first was hidden.
#include "../Screens/BundledScreensKit.h"

#include <nlohmann/json.hpp>

#include "Home/DebugScreen.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "TextCount.h"

namespace debug_screen_test {

using json = nlohmann::json;

// Checks how the debug screen gets its layer from the temporary settings and how it changes from
// one menu package to another. There is a single shared screen: screenForLayout() chooses the
// package and returns that same object, and show() brings it up, so the pointer from the first
// call also serves for the second layout.
class DebugScreenTest : public zptest::screens::EnginePopupsFixture {};

TEST_F(DebugScreenTest, TheLayerComesFromTheSettingsAndAnythingButANumberGivesNine)
{
    struct Case {
        const char* name;
        const char* stored;  // JSON text; null: nothing stored
        float layer;
        bool logged;
    };
    // A text counts only if all of it is a number: "70" gives 70, while "70x" gives 9 and not 70.
    // An absent value gives 9 as well, but silently; the log line is kept for stored values that
    // can't be used.
    const std::vector<Case> cases = {
        {"absent", nullptr, 9.0f, false},     {"70", "70", 70.0f, false},       {"12.5", "12.5", 12.5f, false},
        {"text 70", "\"70\"", 70.0f, false},  {"text word", "\"top\"", 9.0f, true}, {"text 70x", "\"70x\"", 9.0f, true},
        {"empty text", "\"\"", 9.0f, true},   {"true", "true", 9.0f, true},     {"object", "{}", 9.0f, true},
    };
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before stored, so that a row without a value really finds none.
        environment->removeDataForKey(DebugScreenConstants::kLayerKey, Temporary);
        if (c.stored)
            environment->setData(json::parse(c.stored), DebugScreenConstants::kLayerKey, Temporary);
        float layer = 0.0f;
        const std::string log = zptest::capturedStdout([&] { layer = DebugScreen::layerFromSettings(); });
        EXPECT_FLOAT_EQ(layer, c.layer);
        EXPECT_EQ(zptest::countOf(log, "DebugScreen: Debug_Screen_Layer is not a number"), c.logged ? 1u : 0u) << log;
    }
    environment->setData(json(70), DebugScreenConstants::kLayerKey, Temporary);
    EXPECT_FLOAT_EQ(DebugScreen::screen()->screenLayer, 70.0f);
}

TEST_F(DebugScreenTest, EachMenuTestShowsItsOwnLayoutAndOnlyTheBackButtonLeaves)
{
    DebugScreen* debug = DebugScreen::screenForLayout("KaloMenu+HomeSortScreen");
    EXPECT_EQ(debug, DebugScreen::screen());
    debug->show();
    settle();
    ASSERT_TRUE(shown("DebugScreen"));
    EXPECT_TRUE(debug->coversScreensBelow);
    EXPECT_FALSE(debug->passesTouchesThrough);
    EXPECT_TRUE(debug->nodeNamed("HotButton", false, nullptr));
    // The popup's own activities mean nothing here.
    EXPECT_FALSE(debug->handleNodeActivity("hotButtonTapped", nullptr, NodeActivityData()));
    EXPECT_TRUE(debug->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    frame();
    EXPECT_FALSE(shown("DebugScreen"));
    // Being hidden is not enough. The screen has to drop its nodes too, or HotButton could still
    // be found once the second package is shown.
    EXPECT_FALSE(debug->isScreenLoaded());

    DebugScreen::screenForLayout("KaloMenu+V3_AppSettingsScreen")->show();
    settle();
    ASSERT_TRUE(shown("DebugScreen"));
    EXPECT_TRUE(debug->nodeNamed("MusicVolumeSlider", false, nullptr));
    EXPECT_FALSE(debug->nodeNamed("HotButton", false, nullptr));
}

}  // namespace debug_screen_test
