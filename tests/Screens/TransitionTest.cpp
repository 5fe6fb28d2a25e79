// Transitions between screens: starting, stepping, completing early, the replaced screens'
// slide and the full-screen fade with its block.

#include <functional>
#include <string>

#include "ScreenTestKit.h"
#include "TestFiles.h"

namespace {

using namespace zptest::screens;

// Steps the screen manager's transitions frame by frame and checks which screens are active, which
// transition type is running and what the progress block receives. A transition can end by running
// its course, by an explicit finish or by another one starting, and a reset drops it. Journal
// screens record the calls made on them, so tests clear the journal before the step they want to
// measure. Loops that wait for a change have a frame limit, so a transition that hangs fails the
// test instead of blocking it.
class TransitionTest : public ScreenManagerFixture {};

TEST_F(TransitionTest, AReplaceShowsTheNewScreenAtOnceSlidesTheOldOffAndHidesItAtTheEnd)
{
    JournalScreen* a = make("A", 3);
    JournalScreen* b = make("B", 5);
    b->show();
    frame();
    std::vector<float> progress;
    a->addByReplacing(b, ZPTransitionType::SlideLeftReplace);
    // Attached once the transition is running. The 0.0 found at the front of the list later shows
    // that the first report had not yet been made at this point.
    screens->transitionProgressBlock = [&](float p) { progress.push_back(p); };
    EXPECT_TRUE(a->isScreenActive()) << "shown at once";
    EXPECT_TRUE(b->isScreenActive()) << "still in the stack while it slides";
    EXPECT_EQ(screens->getReplacedScreens(), (std::vector<ZPScreen*>{b}));
    EXPECT_EQ(screens->getTransitioningScreens(), (std::vector<ZPScreen*>{a}));

    // Drops the entries from showing the screens, so the counts below cover one frame.
    journal().clear();
    frame();
    EXPECT_EQ(journalOf("A:render").size(), 1u) << "drawn once, into the transition buffer";
    EXPECT_EQ(journalOf("B:render").size(), 1u) << "drawn with the slide offset";
    float lastOffset = 0.0f;
    for (int i = 0; i < 10; ++i) {
        frame();
        // Equal offsets pass, so a frame without movement is allowed, but a step back to the right
        // is not.
        EXPECT_LE(screens->getSlideOffset().x, lastOffset) << "the old screen moves left";
        lastOffset = screens->getSlideOffset().x;
    }
    // Needed beside the loop's check, which an offset stuck at 0 would also pass.
    EXPECT_LT(lastOffset, 0.0f);
    for (int i = 0; i < 30 && screens->getTransitionType() != ZPTransitionType::None; ++i)
        frame();
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
    EXPECT_FALSE(b->isScreenActive()) << "hidden at the end";
    EXPECT_EQ(screens->getSlideOffset().x, 0.0f);
    // Start, end and at least one value in between.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    // The block captures a local vector by reference, so it must not outlive this transition and
    // be called by a later one.
    EXPECT_FALSE(screens->transitionProgressBlock) << "emptied after its 1.0";
}

TEST_F(TransitionTest, StartingATransitionWhileOneRunsCompletesTheFirst)
{
    JournalScreen* leaving = make("Leaving", 5);
    JournalScreen* coming = make("Coming", 6);
    leaving->show();
    frame();
    // The screen stays in the stack while it slides out; hiding it is part of completing the
    // transition.
    leaving->hideWithTransition(ZPTransitionType::QuickSlideOutLeft);
    std::vector<float> progress;
    screens->transitionProgressBlock = [&](float p) { progress.push_back(p); };
    frame();
    ASSERT_TRUE(leaving->isScreenActive()) << "stays until the transition completes";

    // No frame runs between this call and the checks, so the first transition must complete inside
    // it, including its final 1.0 report.
    coming->showWithTransition(ZPTransitionType::QuickSlideInBottom);
    EXPECT_FALSE(leaving->isScreenActive()) << "the first transition completed: its screen is hidden";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::QuickSlideInBottom);

    // With the journal empty, any call made on the screen by the repeated show would be visible.
    journal().clear();
    coming->showWithTransition(ZPTransitionType::QuickSlideInBottom);
    EXPECT_TRUE(journal().empty()) << "a shown screen is not brought in again";
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "the running one completes, none restarts";
}

// A gap too long, or a clock that now reads earlier (a fresh clock put in its place), counts
// as one stalled step rather than holding the transition.
TEST_F(TransitionTest, AStalledFrameAdvancesATransitionByOnlyAFewHundredths)
{
    struct Case {
        const char* name;
        // Each case supplies its own way of producing the odd frame; the rest of the loop is
        // shared.
        std::function<void()> step;
    };
    const Case cases[] = {
        {"a two-second frame", [this] { frame(2.0); }},
        {"a clock set back",
         [this] {
             // Both the fixture's clock and the host's current clock are replaced, so that frame()
             // and the manager read the same new one.
             clock = zhost::HostClock::createVirtual();
             zhost::HostClock::setCurrent(clock);
             frame();
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the clock well ahead, so that the fresh clock of the second case reads earlier
        // than the last frame did.
        clock->advance(100.0);
        JournalScreen* screen = make("S" + std::to_string(index++), 5);
        screen->showWithTransition(ZPTransitionType::ZoomIn);
        // One ordinary frame first, so that the odd step has a previous frame time to be measured
        // against.
        frame();
        const float before = screens->getTransitionTime();
        c.step();
        // Two real seconds and a negative gap both give the same fixed step.
        EXPECT_NEAR(screens->getTransitionTime() - before, ZPScreenManagerConstants::StalledTransitionStep, 1e-6);
        // The next case must not begin with this transition still running.
        screens->finishCurrentTransition();
    }
}

TEST_F(TransitionTest, TouchesOtherThanCancelsWaitForATransition)
{
    JournalScreen* screen = make("S", 5);
    // The screen would accept both touches, so the false for the begin comes from the manager
    // holding it back and not from the screen.
    screen->touchAnswers = {{"touchBegin", true}, {"touchCancelled", true}};
    screen->showWithTransition(ZPTransitionType::QuickSlideInLeft);
    EXPECT_FALSE(screens->touchBeginX(1, 1, 1));
    EXPECT_TRUE(screens->touchCancelledX(1, 1));
}

TEST_F(TransitionTest, AFadeRunsItsBlockInTheDarkAndABlockThatStartsATransitionSkipsTheBrightening)
{
    JournalScreen* next = make("Next", 5);
    std::vector<float> darkening;
    int ran = 0;
    // The first callback is the work done in the dark, the second receives the darkening progress.
    screens->fadeWithBlock(
        [&] {
            ++ran;
            next->showWithTransition(ZPTransitionType::QuickSlideInRight);
        },
        [&](float p) { darkening.push_back(p); });
    // Stops on the frame in which the block ran, before the transition it started can finish.
    for (int i = 0; i < 20 && ran == 0; ++i)
        frame();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(darkening.empty());
    EXPECT_EQ(darkening.front(), 1.0f);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::QuickSlideInRight) << "no brightening phase";
}

TEST_F(TransitionTest, AFadeCompletedEarlyRunsItsBlockAtOnceAndAResetDiscardsIt)
{
    JournalScreen* a = make("A", 5);
    JournalScreen* b = make("B", 6);
    int ran = 0;
    screens->fadeWithBlock([&] { ++ran; }, {});
    // With nothing to replace, the call still starts a transition, and that is enough to complete
    // the fade.
    a->addByReplacing(nullptr, ZPTransitionType::QuickSlideInLeft);
    EXPECT_EQ(ran, 1) << "the fade was completed by the new transition: its block ran then";
    EXPECT_FALSE(screens->hasPendingFadeBlock());

    // Ends the slide, so that the next fade begins with no transition running.
    screens->finishCurrentTransition();
    // Adding 10 tells the two blocks apart: 11 would mean this one ran, 2 that the first ran
    // again.
    screens->fadeWithBlock([&] { ran += 10; }, {});
    // Leaves a next-frame block waiting on a screen as well when the reset comes.
    b->runBlockNextFrame([] {});
    // Captures what the reset prints, which is not checked.
    zptest::capturedStdout([&] { screens->reset(); });
    EXPECT_EQ(ran, 1) << "a reset drops the block of the session it ends";
    EXPECT_FALSE(screens->hasPendingFadeBlock());
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
}

TEST_F(TransitionTest, TransitionScreensRefusesScreensInTheWrongState)
{
    JournalScreen* shown = make("Shown", 5);
    JournalScreen* hidden = make("Hidden", 6);
    shown->show();
    // The second argument lists the screens coming in, the third those going out. A refused call
    // leaves the type at None.
    screens->transitionScreens(ZPTransitionType::SlideUpReplace, {shown}, {});
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "an incoming screen is already shown";
    screens->transitionScreens(ZPTransitionType::SlideUpReplace, {}, {hidden});
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "an outgoing screen is not shown";
    // The single-screen call has no outgoing list, so it turns a replace type down and leaves the
    // screen hidden.
    screens->transitionScreen(ZPTransitionType::SlideUpReplace, hidden);
    EXPECT_FALSE(hidden->isScreenActive()) << "a replace needs transitionScreens";
}

} // namespace
