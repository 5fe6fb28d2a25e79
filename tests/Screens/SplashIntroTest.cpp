// The logo splash's fade state machine and logo sheet, and the intro screen's activities.

#include "App/AppDelegate.h"
#include "ScreenTestKit.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPIntroScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPLogoSplashScreen.h"

namespace {

using namespace zptest::screens;

// Steps the logo splash by hand through FadingIn, Shown, FadingOut and Finished, and calls the
// intro's activity handler directly. Set-up leaves the splash shown, so a test begins in the
// fade-in. One helper counts the fixed steps a state really lasts, the other works out the
// expected count from the time limit, and the tests compare the two. Blocks and preLoadFinished()
// have to be set before the state that uses them ends.
class SplashTest : public ScreenManagerFixture {
protected:
    void SetUp() override
    {
        ScreenManagerFixture::SetUp();
        setupProductManager();
        splash = ZPLogoSplashScreen::screen();
        splash->show();
    }

    // Fixed steps until the state changes (at most limit); the number of steps taken.
    int stepsUntilStateLeaves(int state, int limit = 1000)
    {
        // The step that changes the state is counted too. A state that is not current gives 0, and
        // one that does not end gives the limit instead of an endless loop.
        int steps = 0;
        while (splash->splashState == state && steps < limit) {
            splash->advanceByTime(ZPScreenManagerConstants::FixedStep);
            ++steps;
        }
        return steps;
    }

    // The first number of fixed steps whose summed time (in float, as the splash adds it)
    // exceeds the limit.
    static int stepsToExceed(float limit)
    {
        // Dividing the limit by the step could be one off, because repeated float addition rounds.
        // Reaching the limit is not enough, it must be passed: a limit of 0 gives 1 step.
        float sum = 0.0f;
        int steps = 0;
        while (sum <= limit) {
            sum += ZPScreenManagerConstants::FixedStep;
            ++steps;
        }
        return steps;
    }

    ZPLogoSplashScreen* splash = nullptr;
};

TEST_F(SplashTest, TheLogoFadesInHoldsUntilPreLoadingEndsAndFadesOut)
{
    const float step = ZPScreenManagerConstants::FixedStep;
    int fadedIn = 0;
    int fadedOut = 0;
    splash->fadeInFinishedBlock = [&] { ++fadedIn; };
    splash->fadeOutFinishedBlock = [&] { ++fadedOut; };
    splash->advanceByTime(step);
    EXPECT_EQ(splash->logoAlpha, 0.0f) << "the first drawn frame is transparent";
    // The 1 is the step already taken above for the transparent first frame.
    const int fadeIn = 1 + stepsUntilStateLeaves(ZPLogoSplashScreen::FadingIn);
    EXPECT_EQ(fadedIn, 1);
    EXPECT_EQ(fadeIn, stepsToExceed(ZPLogoSplashScreen::FadeTime));

    // Five seconds of pre-loading: the logo stays fully up.
    for (int i = 0; i < 300; ++i)
        splash->advanceByTime(step);
    EXPECT_EQ(splash->splashState, ZPLogoSplashScreen::Shown);
    EXPECT_EQ(splash->logoAlpha, 1.0f);
    // Only sets the condition for leaving; the state itself changes in the following
    // advanceByTime.
    splash->preLoadFinished();
    splash->advanceByTime(step);
    EXPECT_EQ(splash->splashState, ZPLogoSplashScreen::FadingOut) << "the fade-out begins on the next step";

    const int fadeOut = stepsUntilStateLeaves(ZPLogoSplashScreen::FadingOut);
    EXPECT_EQ(splash->splashState, ZPLogoSplashScreen::Finished);
    EXPECT_EQ(fadedOut, 1);
    EXPECT_EQ(fadeOut, stepsToExceed(ZPLogoSplashScreen::FadeTime));
    EXPECT_GT(splash->logoAlpha, 0.0f) << "the last fade-out value is not exactly 0";
}

TEST_F(SplashTest, WithPreLoadingDoneTheShownStateLastsJustOverHalfASecond)
{
    splash->preLoadFinished();
    stepsUntilStateLeaves(ZPLogoSplashScreen::FadingIn);
    const int shown = stepsUntilStateLeaves(ZPLogoSplashScreen::Shown);
    EXPECT_EQ(shown, stepsToExceed(ZPLogoSplashScreen::MinimumShownTime));
}

TEST_F(SplashTest, AFadeOutBlockThatHidesEverythingSurvivesTheSplashUnloading)
{
    int ran = 0;
    splash->preLoadFinished();
    // hideAll() unloads the splash, which empties this very block while it is still running. The
    // count is therefore raised first, and the splash must call the block in a way that outlives
    // the emptying.
    splash->fadeOutFinishedBlock = [&] {
        ++ran;
        ZPScreen::hideAll();
    };
    stepsUntilStateLeaves(ZPLogoSplashScreen::FadingIn);
    stepsUntilStateLeaves(ZPLogoSplashScreen::Shown);
    stepsUntilStateLeaves(ZPLogoSplashScreen::FadingOut);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(splash->isScreenActive());
    EXPECT_FALSE(splash->isScreenLoaded()) << "unloaded on stop";
    EXPECT_FALSE(splash->fadeOutFinishedBlock) << "its blocks are emptied";

    // Shown again on an empty stack (hide-all leaves the overlay up): a fresh run with no blocks.
    ZPOverlayScreen::screen()->hide();
    // With nothing left on the stack, a rendered frame brings the splash back by itself.
    frame();
    EXPECT_TRUE(splash->isScreenActive());
    EXPECT_EQ(splash->splashState, ZPLogoSplashScreen::FadingIn);
    EXPECT_FALSE(splash->preLoadIsFinished);
}

TEST_F(SplashTest, TheLogoSheetComesFromTheBundleAtAtMostEightTimes)
{
    ASSERT_TRUE(splash->spritesLoaded) << splash->spriteMapPath;
    EXPECT_NE(splash->spriteMapPath.find("KaloMenu+ZPLogoSplashScreen+SpriteMap@ZP"), std::string::npos);
    splash->hide();
    EXPECT_FALSE(splash->spritesLoaded);
    // The sheet is chosen on loading, so the density is changed while the splash is hidden and
    // unloaded. A density of 1000 asks for far more than the largest sheet, which shows the cap of
    // 8.
    splash->cameraTransform->setPPMOverride(1000.0f);
    splash->show();
    EXPECT_EQ(splash->sheetMultiplier, 8);
    EXPECT_NE(splash->spriteMapPath.find("@ZP8X.png"), std::string::npos) << splash->spriteMapPath;
    EXPECT_TRUE(splash->spritesLoaded);
}

TEST_F(SplashTest, TheIntroAnswersItsTwoActivitiesWithOrWithoutBlocks)
{
    ZPIntroScreen* intro = ZPIntroScreen::screen();
    EXPECT_EQ(intro->screenLayer, 100.0f);
    // This test has set no block for the intro's end, yet the activity must count as handled. The
    // intro is not shown here either, so the handler has to work without a layout.
    EXPECT_TRUE(intro->handleNodeActivity("introSequenceDidFinish", nullptr, NodeActivityData()));
    int exits = 0;
    intro->exitFinishedBlock = [&] { ++exits; };
    EXPECT_TRUE(intro->handleNodeActivity("exitSequenceDidFinish", nullptr, NodeActivityData()));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(intro->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
    intro->loadFinished();
    EXPECT_FALSE(intro->coversScreensBelow) << "an unloaded intro only stops covering";
}

} // namespace
