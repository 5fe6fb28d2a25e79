// The rarity stats popup over its bundled layout: modal, closed only by its back button, and
// the gun picker's one look per process after more than three seconds on the picker, which
// shows it once while the settings keep its mark.

#include "../Screens/BundledScreensKit.h"

#include "Cards/RarityStatsPopupScreen.h"
#include "FakeServices.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeActivityData.h"

namespace rarity_stats_popup_test {

class RarityStatsPopupScreenTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        EnginePopupsFixture::SetUp();
    }
    static RarityStatsPopupScreen* popup() { return RarityStatsPopupScreen::screen(); }

    zptest::FakeServices services;
};

// Seconds add up over the picker's steps; only a sum past three seconds looks, and only once.
TEST_F(RarityStatsPopupScreenTest, TheGunPickerShowsThePopupOnceAfterMoreThanThreeSeconds)
{
    EXPECT_FALSE(RarityStatsPopupScreen::showGunRarityTutorialIfDue(1.5f));
    EXPECT_FALSE(RarityStatsPopupScreen::showGunRarityTutorialIfDue(1.5f)) << "exactly three seconds";
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("HasShownGunRarityTutorial"));
    EXPECT_TRUE(RarityStatsPopupScreen::showGunRarityTutorialIfDue(0.25f));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    settle();
    EXPECT_TRUE(shown("RarityStatsPopupScreen"));
    // Kept and saved before it showed: a later launch reads it from the file.
    ZPEnvironmentManager later;
    EXPECT_TRUE(later.getValueForKey<bool>("HasShownGunRarityTutorial", false));

    // Modal: touches never reach the screens below; other activities leave it up.
    EXPECT_FALSE(popup()->passesTouchesThrough);
    EXPECT_EQ(popup()->screenLayer, 50.1f);
    EXPECT_FALSE(popup()->handleNodeActivity("doneTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("RarityStatsPopupScreen"));
    EXPECT_TRUE(popup()->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("RarityStatsPopupScreen"));

    // Once per process, even with the mark gone.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey("HasShownGunRarityTutorial");
    EXPECT_FALSE(RarityStatsPopupScreen::showGunRarityTutorialIfDue(10.0f));
    settle();
    EXPECT_FALSE(shown("RarityStatsPopupScreen"));
}

// A mark from an earlier run: the one look finds it and shows nothing.
TEST_F(RarityStatsPopupScreenTest, AMarkFromAnEarlierRunShowsNothing)
{
    ZPEnvironmentManager::sharedManager()->setData(false, "HasShownGunRarityTutorial", Persistent);
    EXPECT_FALSE(RarityStatsPopupScreen::showGunRarityTutorialIfDue(3.5f));
    settle();
    EXPECT_FALSE(shown("RarityStatsPopupScreen"));
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->getValueForKey<bool>("HasShownGunRarityTutorial", true))
        << "the value is left as it was";
}

}  // namespace rarity_stats_popup_test
