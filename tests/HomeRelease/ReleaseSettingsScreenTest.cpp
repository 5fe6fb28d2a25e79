// The settings screen as a release build has it (KALOVEX_DEBUG_MENU off): this program links
// the release's developer-menu unit in place of the menu, so taps on the hidden area, however
// many, open nothing.
#include "../Screens/BundledScreensKit.h"

#include "Home/AppSettingsScreen.h"
#include "SceneGraph/NodeActivityData.h"

namespace release_settings_screen_test {

class ReleaseSettingsScreenTest : public zptest::screens::EnginePopupsFixture {};

TEST_F(ReleaseSettingsScreenTest, TapsOnTheHiddenAreaOpenNothing)
{
    AppSettingsScreen* settings = AppSettingsScreen::screen();
    settings->showWithTransition(ZPTransitionType::LayDown);
    settle();
    ASSERT_TRUE(shown("AppSettingsScreen"));
    const std::vector<std::string> before = stackNames();
    std::shared_ptr<NodeBase> area = settings->nodeNamed("DebugMenuTouch", false, nullptr);
    ASSERT_TRUE(area) << "the layout keeps its hidden area";
    for (int tap = 0; tap < 30; ++tap) {
        EXPECT_FALSE(settings->handleNodeActivity("openDebugMenu", area, NodeActivityData()));
        frame();
    }
    settle();
    EXPECT_EQ(stackNames(), before);
    EXPECT_FALSE(shown("ZPInputScreen"));
    EXPECT_FALSE(shown("ZPMultiSelectScreen"));
}

}  // namespace release_settings_screen_test
