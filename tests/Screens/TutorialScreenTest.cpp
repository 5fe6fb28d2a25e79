// The tutorial screen over its bundled layout, driven by the real tutorial manager (configuration
// hook tables) and by steps built directly: covers, arrows, the button, taps, layers, chaining;
// and end to end on the headless surface, pixels read back.

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "FakeProductHooks.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Screens/ZPTutorialScreen.h"
#include "Screens/ZPTutorialStep.h"
#include "TestFiles.h"

namespace {

using zptest::screens::BundledScreensFixture;

// Puts the tutorial screen through whole steps on its real layout, advancing the scheduler and the
// frames together. Steps arrive either from the manager, by reaching a trigger, or are built
// directly and handed to showTutorialStep. The screen passes from Showing to Ready to Closing and
// then to Idle, and taps count only once it is Ready, so tests run about half a second before
// tapping. The last fixture adds a drawn game screen below and checks the result in pixels.
constexpr const char* kTutorialDefaults = R"({"Prerequisites": [], "CountRequired": 1, "LockTime": 0,
    "MaxClicks": 1, "AllowClickThrough": false, "ButtonText": "", "Text": [{"Text": "Hello"}], "TouchPoints": []})";
// "Second" has no "NextTrigger", so the chain ends there and the screen can close.
constexpr const char* kTutorialTriggers = R"({
    "Chain": {"First": {"NextTrigger": "ChainNext"}},
    "ChainNext": {"Second": {"Text": [{"Text": "Again"}]}}})";

// "Play" points at the game's play button and chains to "PlayDone", a text step with a button.
constexpr const char* kEndToEndTutorialTables = R"({
    "Play": {"PlayTap": {"TouchPoints": [{"Screen": "TutorialGame", "Node": "PlayButton"}],
                         "Text": [{"Text": "TAP TO PLAY", "Y": 20}], "NextTrigger": "PlayDone"}},
    "PlayDone": {"PlayNext": {"Text": [{"Text": "WELL DONE", "Y": 30}], "ButtonText": "OK"}}})";

// The game: white all over, with a touch node in the middle. The camera is the engine's default
// one, as the tutorial screen's is, so the manager's touch box lands where the button is drawn.
constexpr const char* kEndToEndGameLayout = R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: Fill
        Type: Base
        Sprite: 1x1
        Transformation:
          Scale: {X: 100%SW, Y: 100%SH}
      - Name: PlayButton
        Type: Touch
        Width: 300
        Height: 300
)";

class TutorialGameScreen : public ZPScreen {
public:
    TutorialGameScreen()
    {
        // Below 10, so the tutorial over this screen takes layer 10.01.
        screenLayer = 5;
        // Must match the start of the file names that addPackages() writes, or the layout is not
        // found.
        baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TutorialGame");
        cameraTransform = std::make_shared<ZPOpenGLTransformation>();
    }
};

// A screen below the tutorial that counts the touches reaching it.
class TutorialBelowScreen : public ZPScreen {
public:
    bool touchBegin(float, float, long) override
    {
        ++begins;
        // Claims the touch, as an ordinary game screen under the tutorial would.
        return true;
    }
    int begins = 0;
};

// Joins the bundled layouts with the real tutorial manager and fake tables. The tutorial screen is
// a shared object, and its state and step can be read directly.
class TutorialScreenTest : public BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        ZPScreen::hideAll();
        config.configurations[2] = nlohmann::json::parse(kTutorialTriggers);
        config.configurations[3] = nlohmann::json::parse(kTutorialDefaults);
        // Tables first, then reset and startup, since startup() reads them; the saved states are
        // cleared last so that each tutorial can run again.
        config.install();
        tutorials = ZPTutorialManager::sharedManager();
        tutorials->reset();
        ASSERT_TRUE(tutorials->startup());
        tutorials->debugResetFinishedTriggerList();
        tutorial = ZPTutorialScreen::screen();
        frames(2);
    }

    // The manager is emptied while the screens it works with still exist; the base class goes
    // last.
    void TearDown() override
    {
        tutorials->debugResetFinishedTriggerList();
        tutorials->reset();
        BundledScreensFixture::TearDown();
    }

    // Frames with the director's scheduler (the manager's 0.5 s wait) stepped alongside.
    void run(float seconds)
    {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            // The scheduler goes first, so that a step falling due in this tick is already shown
            // when the frame runs.
            zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
            frame();
        }
    }

    // An empty screenName means that the step belongs to no registered screen, which affects its
    // layer.
    std::shared_ptr<ZPTutorialStep> step(const char* data, std::vector<zcore::Rect> areas, std::string key = "K",
                                         std::string trigger = "T", std::string screenName = "")
    {
        return std::make_shared<ZPTutorialStep>(nlohmann::json::parse(data), std::move(areas), std::move(key),
                                                std::move(trigger), std::move(screenName));
    }

    std::vector<std::shared_ptr<NodeBase>> named(const std::string& nodeName)
    {
        // Before the layout is loaded there is no node tree, and the result is simply empty.
        if (!tutorial->nodeController)
            return {};
        return tutorial->nodeController->getRootNode()->getAllDescendantsMatching("", "", "", nodeName, "", "");
    }

    // The screen-space area that the tap at (x, y) lands in once the screen's camera has seen it.
    zcore::Rect areaAround(float x, float y, float half)
    {
        // Rewrites x and y in place to camera coordinates, so the rectangle is centred on the
        // transformed point. half is used as given: 10 makes an area 20 units wide and high.
        tutorial->cameraTransform->transformTouchPoints(x, y);
        return zcore::Rect(x - half, y - half, 2 * half, 2 * half);
    }

    zptest::FakeConfigManager config;
    ZPTutorialManager* tutorials = nullptr;
    ZPTutorialScreen* tutorial = nullptr;
};

TEST_F(TutorialScreenTest, AStepWithAnAreaCoversAroundItAndATapInsideEndsIt)
{
    const zcore::Rect area = areaAround(128, 96, 10);
    // MaxClicks is 3 so that one tap outside cannot end the step by itself.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "Tap here"}], "MaxClicks": 3})", {area}));
    ASSERT_TRUE(shown("ZPTutorialScreen"));
    EXPECT_FLOAT_EQ(tutorial->screenLayer, 57.0f) << "a step without a registered screen";
    EXPECT_EQ(named(tutorial->blackBoxName).size(), 4u) << "left, right, below and above the area";
    // One of each name for the single area.
    EXPECT_EQ(named("arrowA").size() + named("arrowB").size() + named("arrowC").size() + named("arrowD").size(), 4u);
    EXPECT_EQ(named("Label1").size(), 1u);
    EXPECT_TRUE(named("NextButton").empty()) << "an area and no button text: no button";

    // Before the layout reports screenFinishedStart taps are taken and not counted.
    EXPECT_TRUE(tutorial->touchBegin(128, 96, 1));
    EXPECT_TRUE(tutorial->touchEnd(128, 96));
    EXPECT_EQ(tutorial->clickCount, 0);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Showing);

    // Long enough for the opening animation to report that it has finished.
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    EXPECT_TRUE(tutorial->touchBegin(5, 5, 1));
    EXPECT_EQ(tutorial->clickCount, 1) << "a tap outside counts toward MaxClicks";
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    EXPECT_TRUE(tutorial->touchBegin(128, 96, 1)) << "no click-through: the ending tap is taken";
    // Only the second of three allowed taps, so it was the position inside the area that ended the
    // step.
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
    run(1.5f);
    EXPECT_FALSE(shown("ZPTutorialScreen")) << "StopScreen reports removeScreen";
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Idle);
}

TEST_F(TutorialScreenTest, AStepWithoutAreasCoversAllAndEndsOnTheLastAllowedTap)
{
    // Without areas there is no right place to tap, so only the number of taps can end the step.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "Read"}], "MaxClicks": 2})", {}));
    EXPECT_EQ(named(tutorial->blackBoxName).size(), 1u) << "one cover over the whole screen";
    ASSERT_EQ(named("NextButton").size(), 1u) << "the NEXT button";
    EXPECT_TRUE(named("arrowA").empty());
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    EXPECT_TRUE(tutorial->touchBegin(10, 10, 1));
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    // A different spot from the first tap, as position plays no part here.
    EXPECT_TRUE(tutorial->touchBegin(200, 150, 1));
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing) << "the MaxClicks-th tap ends the step";
}

TEST_F(TutorialScreenTest, TapsWithinTheLockTimeAreSwallowedAndNotCounted)
{
    // With MaxClicks 1, the early tap would end the step at once if it were counted.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "Wait"}], "LockTime": 2.0, "MaxClicks": 1})", {}));
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    EXPECT_TRUE(tutorial->touchBegin(10, 10, 1));
    EXPECT_EQ(tutorial->clickCount, 0);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    // 0.5 + 1.7 = 2.2 s since the step was shown, past the lock of 2.0 s.
    run(1.7f);
    EXPECT_TRUE(tutorial->touchBegin(10, 10, 1));
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
}

TEST_F(TutorialScreenTest, ClickThroughLetsTheEndingTapReachTheScreenBelow)
{
    auto below = std::make_shared<TutorialBelowScreen>();
    below->screenLayer = 5;
    below->name = "TutorialBelow";
    // The step names this screen, and the tutorial takes its layer from the registered screen of
    // that name.
    screens->registerScreen(below, "TutorialBelow");
    below->show();
    for (const bool through : {false, true}) {
        SCOPED_TRACE(through ? "click-through" : "no click-through");
        // The same screen serves both rounds, so its count starts again.
        below->begins = 0;
        const zcore::Rect area = areaAround(128, 96, 10);
        tutorial->showTutorialStep(step(through ? R"({"Text": [{"Text": "x"}], "AllowClickThrough": true})"
                                                : R"({"Text": [{"Text": "x"}]})",
                                        {area}, "K", "T", "TutorialBelow"));
        EXPECT_FLOAT_EQ(tutorial->screenLayer, 10.01f) << "a step screen below 10";
        run(0.5f);
        ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
        // Sent through the screen manager and not to the tutorial directly, because the manager is
        // what offers an untaken touch to the screen below.
        screens->touchBeginX(128, 96, 1);
        screens->touchEndX(128, 96);
        EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
        EXPECT_EQ(below->begins, through ? 1 : 0);
        // Lets the tutorial close fully, so that the second round starts from a hidden screen.
        run(1.5f);
    }
}

TEST_F(TutorialScreenTest, TheLayerFollowsTheStepsScreen)
{
    struct Case {
        float stepScreenLayer;
        float expected;
    };
    // The layer is the larger of the step screen's layer and 10, plus 0.01: 50 gives 50.01, while
    // 5 and 10 both give 10.01. The -1 case registers no screen and falls back to 57.
    const Case cases[] = {{50.0f, 50.01f}, {5.0f, 10.01f}, {10.0f, 10.01f}, {-1.0f, 57.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepScreenLayer);
        std::string screenName;
        if (c.stepScreenLayer >= 0) {
            auto game = std::make_shared<TutorialBelowScreen>();
            game->screenLayer = c.stepScreenLayer;
            screenName = "LayerScreen" + std::to_string(static_cast<int>(c.stepScreenLayer));
            game->name = screenName;
            // Registered but never shown: the layer lookup does not need the screen to be active.
            screens->registerScreen(game, screenName);
        }
        // Each step replaces the one before while it is still open, so the layer must be worked
        // out anew for every step.
        tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {}, "K", "T", screenName));
        EXPECT_NEAR(tutorial->screenLayer, c.expected, 1e-4);
    }
}

TEST_F(TutorialScreenTest, TheStepEndsByItselfOnceItsScreenLeavesTheStack)
{
    auto game = std::make_shared<TutorialBelowScreen>();
    // An area is given but never tapped, so only the disappearance of the screen can end the step.
    game->screenLayer = 20;
    game->name = "TutorialGame";
    screens->registerScreen(game, "TutorialGame");
    game->show();
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {areaAround(50, 50, 5)}, "First", "Chain",
                                    "TutorialGame"));
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    // Another half second in Ready, to show that the step does not merely time out.
    run(0.5f);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Ready) << "its screen is still up";
    game->hide();
    // The tutorial must notice the missing screen within about a third of a second.
    run(0.32f);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
}

TEST_F(TutorialScreenTest, TheManagersStepsChainThroughNextTriggerAndAReplacedStepStillChains)
{
    // Reached, shown 0.5 s later, ended by a tap, and the next trigger's step follows.
    EXPECT_TRUE(tutorials->reachedTrigger("Chain"));
    // Just under the 0.5 s delay; the next run takes the total to 0.65 s.
    run(0.45f);
    EXPECT_FALSE(shown("ZPTutorialScreen"));
    run(0.2f);
    ASSERT_TRUE(shown("ZPTutorialScreen"));
    ASSERT_NE(tutorial->currentStep, nullptr);
    EXPECT_EQ(tutorial->currentStep->tutorialKey, "First");
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    EXPECT_TRUE(tutorial->touchBegin(10, 10, 1));
    // Covers the manager's 0.5 s wait before the chained step, which takes over from the closing
    // one.
    run(0.6f);
    ASSERT_NE(tutorial->currentStep, nullptr);
    EXPECT_EQ(tutorial->currentStep->tutorialKey, "Second");
    run(0.5f);
    EXPECT_TRUE(tutorial->touchBegin(10, 10, 1));
    // Nothing follows "Second", so this time the screen leaves.
    run(1.0f);
    EXPECT_FALSE(shown("ZPTutorialScreen"));

    // A step replaced before it ends still reports, so its NextTrigger fires.
    tutorials->debugResetFinishedTriggerList();
    // Built by hand, but with a trigger and key from the table, so the manager can find its
    // "NextTrigger" when the step is reported.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {}, "First", "Chain"));
    // "Elsewhere" is in no table, so any step that follows must come from the replaced one.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "y"}]})", {}, "Other", "Elsewhere"));
    EXPECT_EQ(named("Label1").size(), 2u) << "the old texts fade out";
    run(0.6f);
    ASSERT_NE(tutorial->currentStep, nullptr);
    EXPECT_EQ(tutorial->currentStep->tutorialKey, "Second");
}

TEST_F(TutorialScreenTest, TheCoversTileTheBackgroundAroundTheBoxHoldingEveryArea)
{
    // Two areas (and a zero one, left out of the box): the box is the smallest rectangle holding both.
    const zcore::Rect first = areaAround(100, 80, 5);
    const zcore::Rect second = areaAround(150, 120, 5);
    // The empty rectangle sits between the two real ones. Counted in, it would stretch the box to
    // the origin.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {first, zcore::Rect(), second}));
    const zcore::Rect s = tutorial->nodeNamed("Background", false, nullptr)->getRenderBoundingRect();
    ASSERT_GT(s.size.width, 0.0f);
    // A tap between the two areas is inside this box though in neither area; the box serves only
    // to place the covers.
    const zcore::Rect b = first.unionWithRect(second);
    // Left and right strips take the full height, the other two only the box's width, so no part
    // is covered twice. With a 200 by 100 background and a box from (50, 30) to (80, 60), they
    // measure 50 by 100, 120 by 100, 30 by 30 and 30 by 40.
    const zcore::Rect expected[4] = {
        {s.origin.x, s.origin.y, b.origin.x - s.origin.x, s.size.height},
        {b.getMaxX(), s.origin.y, s.getMaxX() - b.getMaxX(), s.size.height},
        {b.origin.x, s.origin.y, b.size.width, b.origin.y - s.origin.y},
        {b.origin.x, b.getMaxY(), b.size.width, s.getMaxY() - b.getMaxY()},
    };
    const std::vector<std::shared_ptr<NodeBase>> covers = named(tutorial->blackBoxName);
    ASSERT_EQ(covers.size(), 4u);
    // Scaled to the background's width, as the sizes are in camera units and not pixels.
    const float tolerance = s.size.width * 1e-4f;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Relies on the covers being created in the order left, right, below, above.
        const zcore::Rect got = covers[i]->getRenderBoundingRect();
        EXPECT_NEAR(got.origin.x, expected[i].origin.x, tolerance);
        EXPECT_NEAR(got.origin.y, expected[i].origin.y, tolerance);
        EXPECT_NEAR(got.size.width, expected[i].size.width, tolerance);
        EXPECT_NEAR(got.size.height, expected[i].size.height, tolerance);
    }
    EXPECT_EQ(named("arrowA").size(), 2u) << "four arrows per area with a width; none for the zero area";
    EXPECT_EQ(named("arrowD").size(), 2u);

    // A tap inside either area ends the step.
    run(0.5f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    // In the second area, to show that the first is not the only one tested.
    EXPECT_TRUE(tutorial->touchBegin(150, 120, 1));
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
}

TEST_F(TutorialScreenTest, WithoutABackgroundTheCoversSpanTheScreenAndTheOldCoverFadesAway)
{
    // Shown first for two reasons: it loads the layout, so the background can be measured, and it
    // leaves a cover for the next step to fade out.
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {}));
    std::shared_ptr<NodeBase> background = tutorial->nodeNamed("Background", false, nullptr);
    ASSERT_NE(background, nullptr);
    // Measured before the node is detached; the covers made without it are compared with this
    // rectangle.
    const zcore::Rect s = background->getRenderBoundingRect();
    background->getParent().lock()->detachChild(*background);
    // Gives up the last reference held here, after the parent has let the node go.
    background.reset();
    ASSERT_EQ(tutorial->nodeNamed("Background", false, nullptr), nullptr);

    const zcore::Rect area = areaAround(128, 96, 10);
    tutorial->showTutorialStep(step(R"({"Text": [{"Text": "x"}]})", {area}));
    const std::vector<std::shared_ptr<NodeBase>> covers = named(tutorial->blackBoxName);
    ASSERT_EQ(covers.size(), 4u);
    const float tolerance = s.size.width * 1e-4f;
    EXPECT_NEAR(covers[0]->getRenderBoundingRect().origin.x, s.origin.x, tolerance) << "from the left edge";
    EXPECT_NEAR(covers[0]->getRenderBoundingRect().size.height, s.size.height, tolerance);
    EXPECT_NEAR(covers[1]->getRenderBoundingRect().getMaxX(), s.getMaxX(), tolerance) << "to the right edge";
    EXPECT_NEAR(covers[3]->getRenderBoundingRect().getMaxY(), s.getMaxY(), tolerance) << "to the top";

    // The new cover darkens to 0.81; the previous step's cover fades out and is removed.
    const std::string previous = "BlackBoxes_" + std::to_string(tutorial->blackBoxCount - 1);
    // The old cover is still present right after the change, so it fades instead of vanishing.
    EXPECT_EQ(named(previous).size(), 1u);
    run(1.0f);
    EXPECT_TRUE(named(previous).empty());
    // An opacity of 0.81 lets 0.19 of what lies below show through, the figure the pixel test
    // relies on.
    for (const std::shared_ptr<NodeBase>& cover : named(tutorial->blackBoxName))
        EXPECT_NEAR(cover->getColor().w, 0.81f, 1e-3);
}

// The tutorial end to end: a game screen from a layout package with a touch node, the manager's
// tables, the bundled tutorial layout and menu sprites, taps through the touch cache, pixels.
class TutorialEndToEnd : public TutorialScreenTest {
protected:
    // Writes the layout and its package description under the name that TutorialGameScreen asks
    // for.
    void addPackages(const std::string& packageDir) override
    {
        const std::filesystem::path packages(packageDir);
        zptest::writeFile((packages / "KaloMenu+TutorialGame+Data.yaml").string(), kEndToEndGameLayout);
        zptest::writeFile((packages / "KaloMenu+TutorialGame+Package.yaml").string(),
                          "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Tutorial game\n  isActive: yes\n"
                          "  productTarget: 255\n");
    }

    void SetUp() override
    {
        TutorialScreenTest::SetUp();
        // A failed ASSERT in the parent's SetUp returns only from that function, so this one has
        // to stop by itself before using what was not set up.
        if (HasFatalFailure())
            return;
        // The parent has already started the manager with other triggers. Only the trigger table
        // is swapped, the defaults stay, and a reset and new startup make the manager read it.
        config.configurations[2] = nlohmann::json::parse(kEndToEndTutorialTables);
        tutorials->reset();
        ASSERT_TRUE(tutorials->startup());
        auto made = std::make_shared<TutorialGameScreen>();
        made->name = "TutorialGame";
        screens->registerScreen(made, "TutorialGame");
        // A plain pointer: the registration is what keeps the screen alive once made goes out of
        // scope.
        game = made.get();
    }

    void tap(float x, float y)
    {
        ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
        // Begin and end are queued with the same touch id before any frame runs; the single frame
        // that follows handles both.
        touches->addTouchEventToCache(ZPTouchEvent::Began, {{1, zcore::Vec2(x, y)}});
        touches->addTouchEventToCache(ZPTouchEvent::Ended, {{1, zcore::Vec2(x, y)}});
        run(1.0f / 60.0f);
    }

    int brightness(int x, int y) const
    {
        const std::array<uint8_t, 4> p = gl->pixel(x, y);
        // The plain average of red, green and blue: white gives 255, black 0.
        return (p[0] + p[1] + p[2]) / 3;
    }

    // Pixels in the box around (x, y) whose colour the predicate accepts.
    template <typename Accept>
    int countAround(int x, int y, int half, Accept accept) const
    {
        // The box is 2 * half + 1 pixels on a side, so half 12 looks at up to 625; positions off
        // the surface are skipped.
        int count = 0;
        for (int py = y - half; py <= y + half; ++py)
            for (int px = x - half; px <= x + half; ++px)
                if (px >= 0 && py >= 0 && px < kWidth && py < kHeight && accept(gl->pixel(px, py)))
                    ++count;
        return count;
    }

    // Kept for a look ($KALOVEX_TEST_OUTPUT, or the working folder).
    void capture(const std::string& fileName)
    {
        // An unset variable and an empty one both lead to the working folder.
        const char* chosen = std::getenv("KALOVEX_TEST_OUTPUT");
        const std::filesystem::path dir = chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::current_path();
        glManager->writeCurrentFramebufferToPngAtPath((dir / fileName).string(), true, 0);
    }

    ZPScreen* game = nullptr;
};

TEST_F(TutorialEndToEnd, AStepDarkensAllButItsAreaAndATapThereLeadsToTheNextStep)
{
    game->show();
    run(0.2f);
    // The starting brightness is checked first; otherwise the dark readings later could come from
    // a game that was never drawn.
    ASSERT_GT(brightness(128, 96), 240) << "the game is white all over";
    ASSERT_GT(brightness(10, 10), 240);

    // Reached: shown after 0.5 s of virtual time.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(tutorials->reachedTrigger("Play"));
    run(0.45f);
    EXPECT_FALSE(shown("ZPTutorialScreen"));
    // 0.45 + 0.1 = 0.55 s, just past the delay.
    run(0.1f);
    // Ends the capture after the step has appeared, so that complaints about sprites made while
    // showing it are included.
    const std::string shownLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shownLog.find("does not exist"), std::string::npos) << "the menu sprites are found: " << shownLog;
    ASSERT_TRUE(shown("ZPTutorialScreen"));
    ASSERT_NE(tutorial->currentStep, nullptr);
    EXPECT_EQ(tutorial->currentStep->tutorialKey, "PlayTap");
    // The single rectangle comes from the "Node" named in the step's touch point, found on the
    // game screen.
    ASSERT_EQ(tutorial->currentStep->touchRects.size(), 1u);
    // Lets the covers reach their full darkness before pixels are read.
    run(1.0f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    capture("TutorialEndToEndTest-area.png");

    // Dark all around the area, clear inside it (the play button's touch area spans 38 pixels at the centre).
    for (const auto& [x, y] : {std::pair{10, 10}, {245, 10}, {10, 180}, {245, 180}, {128, 60}, {60, 96}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        // White at 19 % is about 48, comfortably under 70, while an uncovered pixel would read
        // 255.
        EXPECT_LT(brightness(x, y), 70) << "the cover darkens the game to 19 %";
    }
    EXPECT_GT(brightness(128, 96), 240) << "the area is not covered";
    // 8 and 6 pixels off the centre, still within the 19 pixels the area reaches to each side.
    EXPECT_GT(brightness(120, 90), 240);
    // The arrows (pink, about 8 pixels long) sit at the area's corners.
    const auto pink = [](const std::array<uint8_t, 4>& p) { return p[0] > 150 && p[1] + 40 < p[0]; };
    // The area's corners follow from its 38 pixels about (128, 96): 128 - 19 = 109 and 96 - 19 =
    // 77 here, 147 and 115 for the opposite one.
    EXPECT_GE(countAround(109, 77, 12, pink), 10) << "an arrow at the top-left corner";
    EXPECT_GE(countAround(147, 115, 12, pink), 10) << "an arrow at the bottom-right corner";
    // This box spans 116 to 140 across, inside the area's 109 to 147, so arrows sitting at the
    // corners stay out of it.
    EXPECT_EQ(countAround(128, 96, 12, pink), 0) << "none over the area itself";

    // A tap on the area, through the touch cache, ends the step; the next one follows.
    tap(128, 96);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
    // The chained step needs 0.5 s after the tap; the rest is margin.
    run(0.7f);
    ASSERT_NE(tutorial->currentStep, nullptr);
    EXPECT_EQ(tutorial->currentStep->tutorialKey, "PlayNext");
    run(1.0f);
    ASSERT_EQ(tutorial->state, ZPTutorialScreen::Ready);
    capture("TutorialEndToEndTest-button.png");
    EXPECT_LT(brightness(128, 96), 70) << "no area: the whole game is covered";
    // Blue must exceed red by more than 60, so white and grey pixels are not counted.
    const auto blue = [](const std::array<uint8_t, 4>& p) { return p[2] > 150 && p[2] > p[0] + 60; };
    // With the centre at y 96 the surface is 192 pixels high, and 90 % of that is about 173.
    EXPECT_GE(countAround(128, 173, 20, blue), 50) << "the OK button (16 pixels wide) at 90 % from the top";

    // Its button ends it, and the cover goes away.
    tap(128, 173);
    EXPECT_EQ(tutorial->state, ZPTutorialScreen::Closing);
    // "PlayNext" has no "NextTrigger", so the tutorial closes and the game shows in full again.
    run(1.5f);
    EXPECT_FALSE(shown("ZPTutorialScreen"));
    EXPECT_GT(brightness(10, 10), 240);
}

}  // namespace
