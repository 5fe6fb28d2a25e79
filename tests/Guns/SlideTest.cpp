/*
 * Drives a pistol's slide and its catch with hand-made touch events and simulated time, then
 * checks chambering, sounds, locking and the shell that rides in with the slide. Each test first
 * calls buildPistol, which stores the actions, makes the parts and loads them into the controller.
 * Touches then go straight to a part's handleNodeActivity, and run() moves the actions forward.
 * Results are read in three places: the action journal for what started, the recorded screen
 * messages for chamberings, and the parts' own getters. Moves are relative, so the order of
 * touches within a test matters.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "GunParts/NodeSlide.h"
#include "GunParts/NodeSlideCatch.h"
#include "Guns/NodeFramePistol.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

using namespace zptest::guns;

namespace slide_test_detail {
// Compares whole lines, so "SlideDragSequence" does not count a start of "SlideDragSequence2". The
// count covers everything in the journal, not just the last step; a test that wants the effect of
// one step must take the count before it and compare.
int startsOf(const std::string& name)
{
    const auto& lines = zptest::actionJournal();
    return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
}
} // namespace slide_test_detail

using slide_test_detail::startsOf;

// The typed part pointers at the end are null until buildPistol has run, so the touch helpers may
// only be called after it. The frame, the magazine, the controller and the recording screen come
// from GunTest.
class SlideTest : public GunTest {
public:
    // A pistol whose slide travels 100 points in a one-second drag sequence, with a catch that
    // swings up in 0.2 s; extraStored adds stored actions (JSON members).
    void buildPistol(const std::string& magazineLayout, const std::string& slideLayout = R"({"UsesSlideShell": false})",
                     const std::string& extraStored = "")
    {
        // The text of extraStored goes between the last stored action and the closing brace, so a
        // non-empty value must begin with a comma, as in ', "Name": {...}'.
        storeActions(R"({
            "SlideDragSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Slide"},
            "SlideSlideBackSound": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Slide"},
            "SlideSlideForwardSound": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Slide"},
            "SlideCatchRotate": {"ActionType": "Record", "Duration": 0.2, "TargetNode": "@SlideCatch"},
            "SlideEmitNotSpentShell": {"ActionType": "Record", "Duration": 0.1, "TargetNode": "@Slide"},
            "RotateSlideShell": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Slide"})" +
                     extraStored + "}");
        pistol = std::dynamic_pointer_cast<NodeFramePistol>(
            make("FramePistol", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
        frame = pistol;
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", magazineLayout, "Mag", frame));
        slide = std::dynamic_pointer_cast<NodeSlide>(make("Slide", slideLayout, "Slide", frame));
        // With a finger travel of 100 points the numbers read directly as percentages: a move of
        // 50 points changes the slide's position by 0.5.
        make("Touch", R"({"MaxFingerTravel": {"X": 100, "Y": 0}})", "Slide_Touch", slide);
        slideCatch = std::dynamic_pointer_cast<NodeSlideCatch>(make("SlideCatch", "{}", "SlideCatch", frame));
        make("Touch", "{}", "SlideCatch_Touch", slideCatch);
        make("Base", R"({"Tags": ["SlideShell"]})", "Shell", slide);
        // The tree is handed over only when touch areas, catch and shell all hang in it, so
        // initialisation meets the complete pistol.
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        // ASSERT_TRUE needs a function that returns void, which is why the parts are left in
        // members and not returned.
        ASSERT_TRUE(pistol && slide && slideCatch && magazine);
    }

    // The pistol's chamberings: each tells the screen (a standard magazine).
    size_t chamberings() const { return screen->named("GunRoundChambered").size(); }

    // dx is the distance since the previous event, not a position, so successive moves add up. The
    // slide is expected to consume every event sent here, even those it ignores while locked.
    void touchSlide(int state, float dx = 0.0f)
    {
        TouchInformation info;
        info.touchState = state;
        info.delta = zcore::Vec2(dx, 0.0f);
        EXPECT_TRUE(slide->handleNodeActivity("SlideTouch", slide, NodeActivityData::ofTouch(info)));
    }
    // Sends only the lifted finger, which is the event the catch acts on. The result says whether
    // the catch consumed the tap, not whether it did anything with it.
    bool tapCatch()
    {
        TouchInformation info;
        info.touchState = TouchInformation::TouchUp;
        return slideCatch->handleNodeActivity("SlideCatchTouch", slideCatch, NodeActivityData::ofTouch(info));
    }
    // Pulls the slide to full travel.
    void pull()
    {
        // The finger stays down after pull(): the slide does not run home until the test sends a
        // TouchUp, unless an empty gun ends the drag by itself.
        touchSlide(TouchInformation::TouchDown);
        touchSlide(TouchInformation::TouchMove, 100.0f);
    }
    // No real time passes; actions complete only through this call. The slide's full return takes
    // 1 s, so run(1.1f) finishes it with a margin.
    void run(float seconds) { actions->advanceByTime(seconds); }

    std::shared_ptr<NodeFramePistol> pistol;
    std::shared_ptr<NodeSlide> slide;
    std::shared_ptr<NodeSlideCatch> slideCatch;
};

TEST_F(SlideTest, ThePullChambersOnceAndEachSoundPlaysOncePerTransition)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    pull();
    touchSlide(TouchInformation::TouchMove, 10.0f);  // past the end: still full travel
    // The travel goes 100, 110, 100. All three are at or beyond the limit, so the position stays
    // 1.0 and no new arrival at the back is counted.
    touchSlide(TouchInformation::TouchMove, -10.0f);
    EXPECT_EQ(chamberings(), 1u);
    EXPECT_EQ(pistol->chamberState, 1);
    EXPECT_EQ(magazine->getRoundCount(), 6);
    EXPECT_EQ(startsOf("SlideSlideBackSound"), 1);
    ASSERT_NE(slide->getDragAction(), nullptr);
    EXPECT_FLOAT_EQ(slide->getDragAction()->getCompletionPercent(), 1.0f);

    // Half-way and back to the end: a second back sound, but the pull chambered already.
    touchSlide(TouchInformation::TouchMove, -50.0f);
    touchSlide(TouchInformation::TouchMove, 50.0f);
    EXPECT_EQ(startsOf("SlideSlideBackSound"), 2);
    EXPECT_EQ(chamberings(), 1u);

    // Let go: the slide runs forward by itself and plays the forward sound once.
    touchSlide(TouchInformation::TouchUp);
    run(1.1f);
    // A null drag action is the sign that the sequence has run out and the slide is home.
    EXPECT_EQ(slide->getDragAction(), nullptr);
    EXPECT_EQ(startsOf("SlideSlideForwardSound"), 1);
    EXPECT_TRUE(slide->getTouch()->getTouchEnabled());

    // A second pull chambers again.
    pull();
    EXPECT_EQ(chamberings(), 2u);
    EXPECT_EQ(magazine->getRoundCount(), 5);
}

// Sounds belong to changes of position. A touch that goes down and up in place never leaves rest,
// so neither the release nor the time after it may start one.
TEST_F(SlideTest, ADragThatNeverMovesPlaysNoSound)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    touchSlide(TouchInformation::TouchDown);
    touchSlide(TouchInformation::TouchUp);
    run(1.1f);
    EXPECT_EQ(startsOf("SlideSlideForwardSound"), 0);
    EXPECT_EQ(startsOf("SlideSlideBackSound"), 0);
    EXPECT_EQ(chamberings(), 0u);
}

// The forward sound is tied to the arrival at rest, not to the release. The travel goes 40, then
// 0, where the sound plays; pushing on by -5 is no second arrival.
TEST_F(SlideTest, AShortDragBackToRestPlaysTheForwardSoundOnce)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    touchSlide(TouchInformation::TouchDown);
    touchSlide(TouchInformation::TouchMove, 40.0f);
    touchSlide(TouchInformation::TouchMove, -40.0f);  // at rest under the finger
    touchSlide(TouchInformation::TouchMove, -5.0f);   // still at rest
    EXPECT_EQ(startsOf("SlideSlideForwardSound"), 1);
    touchSlide(TouchInformation::TouchUp);
    run(1.1f);
    EXPECT_EQ(startsOf("SlideSlideForwardSound"), 1) << "the release at rest adds none";
}

TEST_F(SlideTest, AnEmptyGunLocksTheSlideBackUntilTheCatchReleasesIt)
{
    buildPistol(R"({"NumRoundsPerSection": 1})");
    // Uses up the single round, so the pull finds nothing to chamber and chamberState stays 0.
    magazine->useRound();
    pull();
    EXPECT_EQ(pistol->chamberState, 0);
    EXPECT_FALSE(slide->getTouch()->getTouchEnabled());
    EXPECT_EQ(slide->getDragAction(), nullptr) << "the drag runs to full travel by itself";
    EXPECT_EQ(startsOf("SlideCatchRotate"), 1);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaging);
    // The catch needs 0.2 s to swing up and becomes Engaged only when that rotation completes; 0.3
    // s covers it.
    run(0.3f);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaged);
    EXPECT_TRUE(slide->isLocked());

    // Touches on the locked slide do nothing.
    touchSlide(TouchInformation::TouchDown);
    touchSlide(TouchInformation::TouchMove, -50.0f);
    EXPECT_EQ(slide->getDragAction(), nullptr);
    // The travel is still the 100 points of the pull; had the locked slide taken the move, it
    // would read 50.
    EXPECT_EQ(slide->getFingerTravel(), 100.0f);

    // A tap on the catch: the chamber stays empty, catch and slide go forward, the slide's
    // touch comes back and the forward sound plays; the catch's own touch is switched off.
    const int forwardBefore = startsOf("SlideSlideForwardSound");
    EXPECT_TRUE(tapCatch());
    // One report is from the pull and one from the tap. The count shows attempts to chamber, since
    // both happened with an empty magazine.
    EXPECT_EQ(chamberings(), 2u);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Releasing);
    EXPECT_FALSE(slideCatch->getTouch()->getTouchEnabled());
    // Long enough for both movements: 0.2 s for the catch and 1 s for the slide.
    run(1.1f);
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Released);
    EXPECT_FALSE(slide->isLocked());
    EXPECT_TRUE(slide->getTouch()->getTouchEnabled());
    EXPECT_EQ(startsOf("SlideSlideForwardSound"), forwardBefore + 1);
}

// Walks through the states in which a tap must change nothing: released, swinging up, and engaged
// while the gun fires. The tap is still consumed each time.
TEST_F(SlideTest, TheCatchIgnoresTapsItCannotServeButConsumesThem)
{
    buildPistol(R"({"NumRoundsPerSection": 1})");
    magazine->useRound();
    EXPECT_TRUE(tapCatch()) << "released";
    pull();
    // No time has run since the pull, so the catch is still Engaging here.
    EXPECT_TRUE(tapCatch()) << "still swinging up";
    run(0.3f);
    pistol->firingSequenceRunning = true;
    EXPECT_TRUE(tapCatch()) << "while the gun fires";
    pistol->firingSequenceRunning = false;
    TouchInformation down;
    down.touchState = TouchInformation::TouchDown;
    EXPECT_TRUE(slideCatch->handleNodeActivity("SlideCatchTouch", slideCatch, NodeActivityData::ofTouch(down)));
    EXPECT_EQ(chamberings(), 1u) << "only the pull chambered";
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaged);
    // An activity other than the catch's own is answered with false, unlike an ignored tap.
    EXPECT_FALSE(slideCatch->handleNodeActivity("SlideTouch", slideCatch, NodeActivityData()));
    // The same tap now works, which shows that it was the conditions above that held it back.
    EXPECT_TRUE(tapCatch());
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Releasing);
}

TEST_F(SlideTest, AnEmptyShellMagazineReportsOnceAndWaitsForTheReload)
{
    buildPistol(R"({"NumRoundsPerSection": 1, "MagazineType": "IndividualShell"})");
    magazine->useRound();
    pull();
    run(0.3f);
    ASSERT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaged);
    EXPECT_TRUE(slideCatch->getMagazineEmptySent());
    const auto empties = screen->named("CrossNodeControllerNotify");
    ASSERT_FALSE(empties.empty());
    EXPECT_EQ(empties.back().data, json::parse(R"({"Message": "MagazineEmpty", "Nodes": ["#MagazineEmpty"]})"));
    EXPECT_EQ(empties.back().sender, "Gun");

    // With a standard magazine this tap would release the catch even though the gun is empty. With
    // individual shells it is consumed and the catch stays Engaged.
    EXPECT_TRUE(tapCatch());
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Engaged) << "taps wait for the reload";

    magazine->fillAllSections();
    // Filling the sections is followed by the notification that ends the catch's wait; the next
    // tap then chambers and releases.
    slideCatch->notify("MagazineReloaded", *slideCatch);
    EXPECT_TRUE(tapCatch());
    EXPECT_EQ(pistol->chamberState, 1) << "the tap chambers the reloaded round";
    EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Releasing);
}

// The catch must compare the whole action name, case included. One name here only begins like its
// own action and the other differs in one letter's case; if either completion were accepted, the
// catch would leave Released.
TEST_F(SlideTest, OnlyTheCatchsOwnRotateMovesIt)
{
    buildPistol(R"({"NumRoundsPerSection": 1})",
                R"({"UsesSlideShell": false})",
                R"(, "SlideCatchRotateFast": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SlideCatch"},
                     "slidecatchRotate": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SlideCatch"})");
    for (const char* name : {"SlideCatchRotateFast", "slidecatchRotate"}) {
        SCOPED_TRACE(name);
        actions->runAction(json(name), slideCatch, "", 0.0f, false);
        run(0.1f);
        EXPECT_EQ(slideCatch->getSlideCatchState(), NodeSlideCatch::Released);
    }
}

TEST_F(SlideTest, TheSlideShellRidesInWithTheReturningSlide)
{
    buildPistol(R"({"NumRoundsPerSection": 7})",
                R"({"UsesSlideShell": true, "ShellChamberStart": 0.8, "ShellChamberEnd": 0.2})");
    pull();
    EXPECT_EQ(startsOf("SlideEmitNotSpentShell"), 1);
    EXPECT_TRUE(slide->getSlideShellActive());
    // The emission lasts 0.1 s, and the slide creates the rotation only on the notification that
    // follows it.
    run(0.15f);  // the emission, then the notification
    ASSERT_NE(slide->getShellRotateAction(), nullptr) << "the series told the slide to rotate the shell";
    // The slide is still at 1.0, above the start of 0.8, so the shell has not begun to turn.
    EXPECT_FLOAT_EQ(slide->getShellRotateAction()->getCompletionPercent(), 0.0f);

    // dx is relative while shell is the expected rotation after the move. The travel goes from 100
    // to 50, 20 and 80 points; 0.5 lies in the middle of the window from 0.8 to 0.2, hence a
    // rotation of 0.5.
    struct Step {
        float dx;
        float shell;
    };
    // Positions 0.5, 0.2 (the end: 0) and 0.8 (the start: 0).
    for (const Step& s : {Step{-50.0f, 0.5f}, Step{-30.0f, 0.0f}, Step{60.0f, 0.0f}}) {
        SCOPED_TRACE(s.dx);
        touchSlide(TouchInformation::TouchMove, s.dx);
        ASSERT_NE(slide->getShellRotateAction(), nullptr);
        EXPECT_NEAR(slide->getShellRotateAction()->getCompletionPercent(), s.shell, 1e-5);
    }
    // Below the end the shell is home: the rotation finishes by itself.
    touchSlide(TouchInformation::TouchMove, -70.0f);
    // 80 points less 70 leaves the slide at 0.1, below the end of 0.2.
    EXPECT_EQ(slide->getShellRotateAction(), nullptr);

    // A fresh rotation's first step counts a position below the end as 0; a second
    // "ReadyToRotateShell" while a rotation exists does nothing.
    slide->notify("ReadyToRotateShell", *slide);
    auto first = slide->getShellRotateAction();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->getCompletionPercent(), 0.0f);
    slide->notify("ReadyToRotateShell", *slide);
    // Comparing pointers shows that the running rotation was kept and not replaced by an equal
    // one.
    EXPECT_EQ(slide->getShellRotateAction(), first);
}

// buildPistol hangs a node tagged SlideShell under the slide here too, so it is the layout's
// UsesSlideShell, not the presence of the node, that decides.
TEST_F(SlideTest, WithoutTheSlideShellNoShellActionRuns)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    pull();
    touchSlide(TouchInformation::TouchUp);
    run(1.1f);
    EXPECT_EQ(startsOf("SlideEmitNotSpentShell"), 0);
    EXPECT_EQ(slide->getShellRotateAction(), nullptr);
}

TEST_F(SlideTest, ANewTouchGrabsTheReturningSlideWhereItIs)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    touchSlide(TouchInformation::TouchDown);
    touchSlide(TouchInformation::TouchMove, 150.0f);
    // Travel beyond the limit is remembered. Were it clamped to 100, this move would bring the
    // slide to 0.7.
    touchSlide(TouchInformation::TouchMove, -30.0f);  // 120 points: still full travel
    EXPECT_FLOAT_EQ(slide->getDragAction()->getCompletionPercent(), 1.0f);
    touchSlide(TouchInformation::TouchUp);
    run(0.5f);  // half-way home
    // Must be read before the new touch, which ends this action. The loose bounds below only make
    // sure that the slide is caught under way.
    const float where = slide->getDragAction()->getCompletionPercent();
    ASSERT_GT(where, 0.2f);
    ASSERT_LT(where, 0.8f);
    touchSlide(TouchInformation::TouchDown);
    // The travel is taken over from the position, so at 0.5 the finger starts at 50 points and the
    // slide does not jump.
    EXPECT_NEAR(slide->getFingerTravel(), where * 100.0f, 1e-3);
    EXPECT_EQ(zptest::journalOf("SlideDragSequence").back(), "SlideDragSequence cancel");
}

TEST_F(SlideTest, LayoutKeysReadTheirTypesAndRefuseOthers)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    struct Case {
        const char* key;
        const char* value;
        const char* read;
    };
    // The order of the rows matters: a refused value must leave the one set before it, so "high"
    // still reads 0.75 and the number 1 still reads true. Number keys take booleans as 1.0 or 0.0,
    // but the boolean key takes no number.
    const Case cases[] = {
        {"UsesSlideShell", "true", "true"},
        {"ShellChamberStart", "0.75", "0.75"},
        {"ShellChamberEnd", "true", "1.0"},
        {"ShellChamberEnd", "false", "0.0"},
        {"ShellChamberStart", "\"high\"", "0.75"},
        {"UsesSlideShell", "1", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        testing::internal::CaptureStdout();
        // True even for a refused value; the refusal shows only in the printed line and the
        // unchanged setting.
        EXPECT_TRUE(slide->setNodeValue(json::parse(c.value), c.key));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(slide->getJSONValueForKey(c.key), json::parse(c.read));
        // Refused rows are recognised by their text, so a new one must be added to this condition
        // as well.
        const bool refused = std::string(c.value) == "\"high\"" || std::string(c.value) == "1";
        EXPECT_EQ(printed.find("NodeSlide setNodeValue: Invalid value for key") != std::string::npos, refused);
    }
}

TEST_F(SlideTest, HammerDownTakesTheSecondDragSequenceUntilTheHammerResetsIt)
{
    buildPistol(R"({"NumRoundsPerSection": 7})", R"({"UsesSlideShell": false})",
                R"(, "SlideDragSequence2": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Slide"})");
    ASSERT_TRUE(slide->getHasDragSequence2());
    // A plain SlideMoveDelegate is enough for the first move to switch to SlideDragSequence2.
    auto hammer = std::make_shared<SlideMoveDelegate>();
    slide->slideMoveDelegate = hammer;
    touchSlide(TouchInformation::TouchDown);
    touchSlide(TouchInformation::TouchMove, 30.0f);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence2");
    touchSlide(TouchInformation::TouchMove, 10.0f);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence2") << "only the first move switches";
    // Only an argument of true brings the first sequence back; false leaves the running one alone.
    slide->resetDragSequence(false);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence2");
    slide->resetDragSequence(true);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence");
}

TEST_F(SlideTest, BothPartsAreBuiltByTheProductFactory)
{
    buildPistol(R"({"NumRoundsPerSection": 7})");
    // The factory knows the part as "Slide", while the node reports its type with the Node prefix.
    EXPECT_EQ(slide->getType(), "NodeSlide");
    EXPECT_TRUE(slide->amIOfType("NodeBase"));
    EXPECT_EQ(slideCatch->getType(), "NodeSlideCatch");
    EXPECT_TRUE(slideCatch->amIOfType("NodeSlideCatch"));
    EXPECT_TRUE(ZPProductNodeFactory::isProductType("Slide"));
    EXPECT_TRUE(ZPProductNodeFactory::isProductType("SlideCatch"));
}
