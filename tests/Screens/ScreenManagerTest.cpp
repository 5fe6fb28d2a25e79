// The screen manager's stack, frame loop, next-frame blocks, touch routing, registry and reset.

#include <atomic>
#include <thread>

#include "ScreenTestKit.h"
#include "Screens/ZPOverlayScreen.h"
#include "FakeProductHooks.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPLifecycleManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPLogoSplashScreen.h"
#include "TestFiles.h"

namespace {

using namespace zptest::screens;
using Journal = std::vector<std::string>;

class ScreenManagerTest : public ScreenManagerFixture {};

TEST_F(ScreenManagerTest, ShowingMovingAndHidingFollowTheLayers)
{
    JournalScreen* a = make("A", 5);
    JournalScreen* b = make("B", 7);

    screens->showOrMoveScreen(a, 0.0f);
    EXPECT_TRUE(stackNames().empty()) << "layer 0 never shows a screen";
    a->show();
    b->show();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(a->stackLayer, 5.0f);

    journal().clear();
    screens->showOrMoveScreen(a, 5.0f);
    EXPECT_TRUE(journal().empty()) << "the same layer changes nothing";
    screens->showOrMoveScreen(a, 9.0f);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"A", "B"})) << "a move re-sorts";
    EXPECT_EQ(a->stackLayer, 9.0f);
    EXPECT_TRUE(journal().empty()) << "a move does not start the screen again";

    JournalScreen* unshown = make("C", 3);
    screens->hideScreen(unshown);
    EXPECT_TRUE(journal().empty()) << "hiding a screen that is not shown does nothing";

    a->hide();
    EXPECT_EQ(journal(), (Journal{"A:stop", "A:didHide"}));
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"B"}));
    EXPECT_FALSE(a->isScreenActive());
}

TEST_F(ScreenManagerTest, FixedStepsFollowTheFrameGaps)
{
    struct Case {
        const char* what;
        double gap;
        bool perStep;
        std::vector<float> advances;
        float remainder;
    };
    const float step = ZPScreenManagerConstants::FixedStep;
    const std::vector<Case> cases = {
        {"half a step advances nothing and keeps the time", 1.0 / 120.0, true, {}, 1.0f / 120.0f},
        {"three due steps, three calls", 3.0 / 60.0, true, {step, step, step}, 0.0f},
        {"three due steps in one call without per-step advance", 3.0 / 60.0, false, {3 * step}, 0.0f},
        {"a stall above 0.4 s counts as one step", 0.5, true, {step}, 0.0f},
    };
    JournalScreen* screen = make("S", 5);
    screen->show();
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen->advancePerFixedStep = c.perStep;
        // Start each case with no remainder: a whole step lands exactly.
        screen->advances.clear();
        frame(c.gap);
        ASSERT_EQ(screen->advances.size(), c.advances.size());
        for (size_t i = 0; i < c.advances.size(); ++i)
            EXPECT_NEAR(screen->advances[i], c.advances[i], 1e-6);
        EXPECT_NEAR(screens->getStepRemainder(), c.remainder, 1e-5);
        // Use up any remainder so the next case starts clean.
        clock->advance(1.0 / 60.0 - screens->getStepRemainder());
        screens->render();
    }
}

TEST_F(ScreenManagerTest, NextFrameBlocksRunOnTheMainThreadAFrameLaterAndHoldBackTouches)
{
    JournalScreen* screen = make("S", 5);
    screen->touchAnswers = {{"touchBegin", true}, {"touchCancelled", true}};
    screen->show();
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        screens->addNextFrameBlock([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
            // A block may queue another without a deadlock; it runs on a later frame.
            screens->addNextFrameBlock([&] { runs += 10; });
        });
    });
    worker.join();

    EXPECT_FALSE(screens->touchBeginX(1, 1, 1)) << "touches wait while blocks are pending";
    EXPECT_TRUE(screens->touchCancelledX(1, 1)) << "a cancel still passes";
    frame();
    EXPECT_EQ(runs, 0) << "never in the frame that first sees it";
    frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    frame();
    frame();
    EXPECT_EQ(runs, 11);
    EXPECT_TRUE(screens->touchBeginX(1, 1, 1)) << "touches flow again once nothing is pending";
}

TEST_F(ScreenManagerTest, TouchRoutingStopsAtModalScreensAndHandsMovesOver)
{
    struct Case {
        const char* what;
        std::map<std::string, bool> top;
        bool topModal;
        std::map<std::string, bool> bottom;
        std::vector<std::string> events;
        Journal expected;
        std::vector<bool> results;
    };
    const std::vector<Case> cases = {
        {"a modal top screen keeps an untaken touch from the screens below",
         {{"touchBegin", false}, {"touchEnd", false}},
         true,
         {{"touchBegin", true}},
         {"begin", "end"},
         {"T:touchBegin 1,1", "T:touchEnd 1,1"},
         {false, false}},
        {"a passing top screen lets the touch through to the one below",
         {{"touchBegin", false}, {"touchEnd", false}},
         false,
         {{"touchBegin", true}, {"touchEnd", true}},
         {"begin", "end"},
         {"T:touchBegin 1,1", "B:touchBegin 1,1", "B:touchEnd 1,1"},
         {true, true}},
        {"a move taken by another screen cancels the holder",
         {{"touchBegin", true}, {"touchMove", false}, {"touchCancelled", false}},
         false,
         {{"touchMove", true}, {"touchEnd", true}},
         {"begin", "move", "end"},
         {"T:touchBegin 1,1", "T:touchMove 1,1", "B:touchMove 1,1", "T:touchCancelled 1,1", "B:touchEnd 1,1"},
         {true, true, true}},
        {"an end the holder refuses cancels it and goes down the stack",
         {{"touchBegin", true}, {"touchEnd", false}, {"touchCancelled", false}},
         false,
         {{"touchEnd", false}},
         {"begin", "end"},
         {"T:touchBegin 1,1", "T:touchEnd 1,1", "T:touchCancelled 1,1", "B:touchEnd 1,1"},
         {true, false}},
        {"a cancel is offered past a modal screen",
         {{"touchCancelled", false}},
         true,
         {{"touchCancelled", true}},
         {"cancel"},
         {"T:touchCancelled 1,1", "B:touchCancelled 1,1"},
         {true}},
    };
    JournalScreen* top = make("T", 9);
    JournalScreen* bottom = make("B", 2);
    top->show();
    bottom->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        top->touchAnswers = c.top;
        top->passesTouchesThrough = !c.topModal;
        bottom->touchAnswers = c.bottom;
        journal().clear();
        std::vector<bool> results;
        for (const std::string& event : c.events) {
            if (event == "begin")
                results.push_back(screens->touchBeginX(1, 1, 1));
            else if (event == "move")
                results.push_back(screens->touchMoveX(1, 1));
            else if (event == "end")
                results.push_back(screens->touchEndX(1, 1));
            else
                results.push_back(screens->touchCancelledX(1, 1));
        }
        EXPECT_EQ(journal(), c.expected);
        EXPECT_EQ(results, c.results);
        screens->touchCancelledX(1, 1);
    }
}

TEST_F(ScreenManagerTest, AModalScreenReportsEndAndMoveOnlyForItsOwnTouchButEveryCancel)
{
    struct Case {
        const char* what;
        bool modal;
        bool touchActive;
        bool end, move, cancel;
    };
    // No touch node takes anything, so only modality and the screen's own touch decide.
    const std::vector<Case> cases = {
        {"modal, touch not its own", true, false, false, false, true},
        {"modal, its own touch", true, true, true, true, true},
        {"passing, its own touch", false, true, false, false, false},
        {"passing, touch not its own", false, false, false, false, false},
    };
    JournalScreen* screen = make("M", 5);
    screen->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen->passesTouchesThrough = !c.modal;
        screen->touchActive = c.touchActive;
        EXPECT_EQ(screen->touchMove(1, 1), c.move);
        EXPECT_EQ(screen->touchCancelled(1, 1), c.cancel);
        screen->touchActive = c.touchActive;
        EXPECT_EQ(screen->touchEnd(1, 1), c.end);
    }
    screen->touchesDisabled = true;
    screen->passesTouchesThrough = false;
    EXPECT_FALSE(screen->touchBegin(1, 1, 1));
    EXPECT_TRUE(screen->touchCancelled(1, 1)) << "a disabled modal screen still swallows cancels";
}

TEST_F(ScreenManagerTest, CoveringScreensStopTheScreensBelowAndUnloadThoseThatAskForIt)
{
    JournalScreen* cover = make("Cover", 9);
    cover->coversScreensBelow = true;
    JournalScreen* full = make("Full", 5);
    full->unloadWhenCovered = true;
    JournalScreen* heavy = make("Heavy", 4);
    heavy->unloadWhenCovered = true;
    heavy->unloadHeavyResourcesOnly = true;
    full->show();
    heavy->show();
    // Node state that must survive a heavy-only unload.
    auto marker = ZPNodeFactory::sharedManager()->createNode("Base", nlohmann::json::object(), "Marker", nullptr, "",
                                                             "", heavy->nodeController->getRootNode());
    ASSERT_NE(marker, nullptr);
    marker->getTransformation().position = zcore::Vec3(12, 34, 0);
    const std::shared_ptr<ZPNodeController> heavyTree = heavy->nodeController;

    cover->show();
    EXPECT_EQ(full->nodeController, nullptr) << "a plain unload frees the tree";
    EXPECT_EQ(heavy->nodeController, heavyTree) << "a heavy-only unload keeps the tree";
    EXPECT_FALSE(heavy->isScreenLoaded());

    journal().clear();
    frame();
    EXPECT_EQ(journal(), (Journal{"Cover:render"})) << "nothing below a covering screen is drawn";
    EXPECT_TRUE(full->advances.empty() && heavy->advances.empty()) << "nor advanced";

    cover->hide();
    frame();
    EXPECT_TRUE(full->isScreenLoaded()) << "an uncovered screen reloads itself when drawn";
    EXPECT_TRUE(heavy->isScreenLoaded());
    EXPECT_EQ(heavy->nodeController, heavyTree);
    EXPECT_EQ(heavy->nodeNamed("Marker", false, nullptr), marker);
    EXPECT_EQ(marker->getTransformation().position.x, 12.0f);
}

TEST_F(ScreenManagerTest, ReRegisteringANameForgetsTheOldScreenEverywhere)
{
    auto first = std::make_shared<JournalScreen>();
    first->name = "Dup";
    first->screenLayer = 5;
    first->touchAnswers = {{"touchBegin", true}};
    std::weak_ptr<JournalScreen> firstAlive = first;
    screens->registerScreen(first, "Dup");
    first->show();
    ASSERT_TRUE(screens->touchBeginX(1, 1, 1));
    ASSERT_EQ(screens->getTouchedScreen(), first.get());
    first.reset();

    auto second = std::make_shared<JournalScreen>();
    second->name = "Dup";
    journal().clear();
    screens->registerScreen(second, "Dup");
    EXPECT_EQ(journal(), (Journal{"Dup:stop", "Dup:didHide"}));
    EXPECT_TRUE(firstAlive.expired()) << "the registry was its only owner";
    EXPECT_TRUE(screens->getActiveScreens().empty());
    EXPECT_EQ(screens->getTouchedScreen(), nullptr);
    EXPECT_EQ(screens->getScreenWithName("Dup"), second.get());
    EXPECT_FALSE(screens->touchEndX(1, 1));
}

// The run's journal lines "screen.shown" / "screen.hidden" (name and layer) written since the
// record count `from`.
std::vector<std::string> screenLines(std::size_t from)
{
    std::vector<std::string> lines;
    const std::vector<nlohmann::json> records = zhost::services().journal->records();
    for (std::size_t i = from; i < records.size(); ++i) {
        const std::string event = records[i].value("event", "");
        if (event == "screen.shown" || event == "screen.hidden")
            lines.push_back(event.substr(7) + " " + records[i]["screen"].get<std::string>() + " " +
                            records[i]["layer"].dump());
    }
    return lines;
}

TEST_F(ScreenManagerTest, TheRunJournalNamesEveryScreenShownAndHiddenWithItsLayer)
{
    JournalScreen* a = make("A", 5);
    JournalScreen* b = make("B", 7.5f);
    JournalScreen* unshown = make("C", 3);
    std::size_t from = zhost::services().journal->records().size();

    a->show();
    b->show();
    screens->showOrMoveScreen(a, 5.0f);
    screens->showOrMoveScreen(a, 9.0f);
    screens->showOrMoveScreen(unshown, 0.0f);
    screens->hideScreen(unshown);
    a->hide();
    EXPECT_EQ(screenLines(from), (std::vector<std::string>{"shown A 5.0", "shown B 7.5", "hidden A 9.0"}))
        << "a move, a layer-0 show and hiding what is not shown write nothing";

    // Hiding everything and a reset name each screen that leaves, top first, then what comes up.
    a->show();
    from = zhost::services().journal->records().size();
    screens->hideAllScreens();
    EXPECT_EQ(screenLines(from),
              (std::vector<std::string>{"hidden B 7.5", "hidden A 5.0", "shown ZPOverlayScreen 100000.0"}));
    from = zhost::services().journal->records().size();
    screens->reset();
    EXPECT_EQ(screenLines(from), (std::vector<std::string>{"hidden ZPOverlayScreen 100000.0", "shown ZPLogoSplashScreen 11.0",
                                                           "shown ZPOverlayScreen 100000.0"}));

    // A shown screen replaced under its name leaves the stack: it is hidden like any other.
    // One that is not shown, or the same screen registered again, writes nothing.
    JournalScreen* replaced = make("R", 4);
    replaced->show();
    auto replacement = std::make_shared<JournalScreen>();
    replacement->name = "R";
    replacement->screenLayer = 4;
    from = zhost::services().journal->records().size();
    screens->registerScreen(replacement, "R");
    screens->registerScreen(std::make_shared<JournalScreen>(), "C");
    replacement->show();
    screens->registerScreen(replacement, "R");
    EXPECT_TRUE(replacement->isScreenActive());
    replacement->hide();
    EXPECT_EQ(screenLines(from), (std::vector<std::string>{"hidden R 4.0", "shown R 4.0", "hidden R 4.0"}));
}

TEST_F(ScreenManagerTest, ResetForgetsWhatAsksToBeForgottenAndShowsSplashAndOverlay)
{
    JournalScreen* keep = make("Keep", 5);
    JournalScreen* forget = make("Forget", 6);
    forget->forgetOnReset = true;
    keep->show();
    forget->show();

    screens->reset();
    EXPECT_EQ(screens->getScreenWithName("Forget"), nullptr);
    EXPECT_EQ(screens->getScreenWithName("Keep"), keep);
    EXPECT_FALSE(keep->isScreenLoaded());
    // The overlay screen comes up over the splash.
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZPOverlayScreen", "ZPLogoSplashScreen"}));
    EXPECT_NE(dynamic_cast<ZPOverlayScreen*>(screens->getScreenWithName("ZPOverlayScreen")), nullptr);
    screens->hideAllScreens();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZPOverlayScreen"})) << "the overlay stays up";
    EXPECT_TRUE(ZPOverlayScreen::screen()->isScreenActive());
}

TEST_F(ScreenManagerTest, AnEmptyStackShowsAndDrawsTheSplashInTheSameFrame)
{
    ASSERT_TRUE(screens->getActiveScreens().empty());
    frame();
    ZPLogoSplashScreen* splash = ZPLogoSplashScreen::screen();
    EXPECT_TRUE(splash->isScreenActive());
    EXPECT_EQ(splash->splashState, ZPLogoSplashScreen::FadingIn);
    EXPECT_GT(splash->stateTime, 0.0f) << "advanced in the frame that showed it";
}

TEST_F(ScreenManagerTest, ShowingInTheRunningStageLeavesABreadcrumb)
{
    zptest::FakePlatformHook platform;
    platform.install();
    JournalScreen* screen = make("Crumb", 5);
    screen->show();
    EXPECT_TRUE(platform.crashLines.empty()) << "not yet running";
    screen->hide();
    ZPLifecycleManager::sharedManager()->currentStage = 5;
    screen->show();
    EXPECT_EQ(platform.crashLines, (std::vector<std::string>{"Start Screen: Crumb"}));
    ZPLifecycleManager::sharedManager()->currentStage = 0;
}

} // namespace
