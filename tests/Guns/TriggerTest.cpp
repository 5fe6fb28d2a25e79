/*
 * Tests how a gun's trigger turns touches into pull and release sequences, and when a break of the
 * pull may start fire on its parent frame. Touches go straight to the trigger's handler, except in
 * the last test, which uses the touch controller. The "Record" pulls only log themselves and take
 * time, so the tests send the "StartFire" notification by hand where a real pull would break. What
 * a touch does depends on how far the current action has run, so the order of touches,
 * notifications and time steps matters.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "Guns/NodeTrigger.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

class TriggerTest : public GunTest {
public:
    // A gun whose trigger has a touch area of 100 points of travel, and one-second pull and
    // release sequences aimed at the trigger; "StartFire" and "EndFire" reach the frame.
    void buildTrigger(const std::string& mode, bool withPull2 = false)
    {
        // The JSON object is left open so that the optional second pull can be appended before the
        // closing brace. "EndFire" is a "Record" action, so its starts can be counted in the
        // journal.
        std::string stored = R"({
            "TriggerPullSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Trigger"},
            "TriggerReleaseSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Trigger"},
            "StartFire": {"ActionType": "Notify", "Message": "StartFire", "Nodes": ["@Gun"]},
            "EndFire": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Gun"})";
        if (withPull2)
            stored += R"(, "TriggerPullSequence2": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Trigger"})";
        storeActions(stored + "}");
        frame = std::dynamic_pointer_cast<NodeFrame>(
            make("Frame", json{{"FiringModes", {mode}}}.dump(), "Gun", controller->getRootNode()));
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 30})", "Mag", frame));
        trigger = std::dynamic_pointer_cast<NodeTrigger>(make("Trigger", "{}", "Trigger", frame));
        make("Touch", R"({"MaxFingerTravel": {"X": 100, "Y": 0}})", "Trigger_Touch", trigger);
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        // Puts a round in the chamber, so a break has something to fire. It is set after
        // initialization, which therefore cannot overwrite it.
        frame->chamberState = 1;
    }

    void touch(int state, float dx = 0.0f)
    {
        TouchInformation info;
        info.touchState = state;
        info.delta = zcore::Vec2(dx, 0.0f);
        trigger->handleNodeActivity("TriggerTouch", trigger, NodeActivityData::ofTouch(info));
    }
    // No time passes between the two touches, so the finger is already up before the pull has
    // advanced.
    void tap()
    {
        touch(TouchInformation::TouchDown);
        touch(TouchInformation::TouchUp);
    }
    // Steps only the actions (the frame's clock stays still).
    void run(float seconds) { actions->advanceByTime(seconds); }
    // Counts whole journal lines, so "TriggerPullSequence2 start" does not count for
    // "TriggerPullSequence". The count covers everything since the journal was last cleared.
    static int startsOf(const std::string& name)
    {
        const auto& lines = zptest::actionJournal();
        return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
    }

    std::shared_ptr<NodeTrigger> trigger;
};

TEST_F(TriggerTest, ATapPlaysThePullAndTheBreakStartsFireOnce)
{
    buildTrigger("SingleShot");
    tap();
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerPullSequence");
    trigger->notify("StartFire", *trigger);
    EXPECT_TRUE(frame->isFireStarted());
    EXPECT_FALSE(trigger->isReadyToFire());
    // A second break of the same pull starts nothing.
    frame->endFire();
    // Fire was ended just before, so the flag is false here and could only turn true again through
    // the second notification.
    step(1.0f);
    trigger->notify("StartFire", *trigger);
    EXPECT_FALSE(frame->isFireStarted());
}

TEST_F(TriggerTest, ATapAboveTheFireAgainPointRestartsThePullWithoutReadying)
{
    buildTrigger("SingleShot");
    tap();
    trigger->notify("StartFire", *trigger);
    run(1.05f);  // the pull completes and the release begins
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    ASSERT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerReleaseSequence");
    run(0.7f);  // the trigger stands at about 30 % of its pull
    tap();
    EXPECT_FALSE(trigger->isReadyToFire());
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerPullSequence");
    // The release has run for 0.7 to 0.75 s of its 1 s, depending on whether the 0.05 s left over
    // from the pull counts. The restarted pull must therefore begin at about 0.25 to 0.3, not at
    // 0.
    EXPECT_GT(trigger->getTriggerAction()->getCompletionPercent(), 0.2f);

    run(5.0f);  // pull and release run out
    trigger->notify("StartFire", *trigger);  // break of the restarted pull: not ready, nothing
    run(5.0f);
    EXPECT_TRUE(trigger->isReadyToFire());
}

// Together with the test above this brackets the fire-again point: a tap at about 30 % of the pull
// does not ready the trigger, one at about 15 % does, without waiting for the release to end.
TEST_F(TriggerTest, ATapBelowTheFireAgainPointReadiesTheTrigger)
{
    buildTrigger("SingleShot");
    tap();
    trigger->notify("StartFire", *trigger);
    run(1.05f);
    run(0.87f);  // about 15 % of the pull left
    tap();
    EXPECT_TRUE(trigger->isReadyToFire());
}

TEST_F(TriggerTest, ADragFiresOnlyAtTheFullPull)
{
    buildTrigger("SingleShot");
    touch(TouchInformation::TouchDown);
    touch(TouchInformation::TouchMove, 99.0f);
    EXPECT_TRUE(trigger->isDragging());
    // At 99 of 100 points the break is ignored: during a drag the notification counts only at full
    // travel. The next point completes it.
    trigger->notify("StartFire", *trigger);
    EXPECT_FALSE(frame->isFireStarted());
    touch(TouchInformation::TouchMove, 1.0f);
    trigger->notify("StartFire", *trigger);
    EXPECT_TRUE(frame->isFireStarted());
}

TEST_F(TriggerTest, FullAutoLiftedBeforeTheBreakSpringsBackAndEndsFire)
{
    buildTrigger("FullAuto");
    touch(TouchInformation::TouchDown);
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    // 0.6 s into a one-second pull, with no break notified, so the lift below comes too early for
    // a shot. The same pull then runs backwards instead of the release sequence.
    run(0.6f);
    touch(TouchInformation::TouchUp);
    EXPECT_EQ(startsOf("EndFire"), 1);
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerPullSequence");
    EXPECT_TRUE(trigger->getTriggerAction()->getReverse());

    // Lifted after the break: the release plays instead.
    zptest::actionJournal().clear();
    // Gives the reversed pull, which has about 0.6 s to go back, ample time to finish before the
    // next touch.
    run(2.0f);
    touch(TouchInformation::TouchDown);
    trigger->notify("StartFire", *trigger);
    // Longer than the one-second pull, so this time the finger lifts from a completed pull.
    run(1.1f);
    touch(TouchInformation::TouchUp);
    EXPECT_EQ(startsOf("EndFire"), 0);
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerReleaseSequence");
}

TEST_F(TriggerTest, TheHammerDownChoosesTheSecondPullOnlyWhenThePackageHasIt)
{
    for (bool withPull2 : {false, true}) {
        SCOPED_TRACE(withPull2);
        buildTrigger("SingleShot", withPull2);
        // A plain delegate is enough to stand for a hammer that is down. The local pointer keeps
        // it alive for the whole pass, whether or not the trigger shares ownership.
        auto hammer = std::make_shared<TriggerMoveDelegate>();
        trigger->triggerMoveDelegate = hammer;
        tap();
        ASSERT_NE(trigger->getTriggerAction(), nullptr);
        // Without a stored second pull the trigger falls back to the ordinary one, so the hammer
        // never leaves it without an action.
        EXPECT_EQ(trigger->getTriggerAction()->getActionName(),
                  withPull2 ? "TriggerPullSequence2" : "TriggerPullSequence");
    }
}

TEST_F(TriggerTest, WithoutAFrameTouchesAreRefusedWithAnAlert)
{
    storeActions(R"({"TriggerPullSequence": {"ActionType": "Record", "Duration": 1, "TargetNode": "@Trigger"}})");
    // Capture has to start before the tree is initialized, because the first alert is printed
    // while the cluster loads.
    testing::internal::CaptureStdout();
    trigger = std::dynamic_pointer_cast<NodeTrigger>(make("Trigger", "{}", "Trigger", controller->getRootNode()));
    controller->addNodeAndInitializeTree(trigger, *controller->getRootNode());
    tap();
    touch(TouchInformation::TouchCancel);
    const std::string printed = testing::internal::GetCapturedStdout();
    // A pull sequence is stored, so the missing action comes from the missing frame and not from
    // an incomplete package.
    EXPECT_EQ(trigger->getTriggerAction(), nullptr);
    EXPECT_NE(printed.find("NodeTrigger onClusterLoaded: Trigger is not a child node of a frame."), std::string::npos);
    EXPECT_NE(printed.find("NodeTrigger handleTouchDown: Trigger cannot accept touches without a parent frame node."),
              std::string::npos);
}

TEST_F(TriggerTest, ATapThroughTheTouchControllerFiresOneShot)
{
    // The package's pull breaks half-way and notifies the trigger, as gun packages do.
    storeActions(R"({
        "TriggerPullSequence": {"Series": [{"ActionType": "Pause", "Duration": 0.5},
                                           {"ActionType": "Notify", "Message": "StartFire", "Nodes": ["@Trigger"]},
                                           {"ActionType": "Pause", "Duration": 0.5}], "TargetNode": "@Trigger"},
        "TriggerReleaseSequence": {"ActionType": "Pause", "Duration": 0.5, "TargetNode": "@Trigger"},
        "StartFire": {"ActionType": "Notify", "Message": "StartFire", "Nodes": ["@Gun"]}})");
    frame = std::dynamic_pointer_cast<NodeFrame>(
        make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
    trigger = std::dynamic_pointer_cast<NodeTrigger>(make("Trigger", "{}", "Trigger", frame));
    // Unlike the touch node in buildTrigger, this one has a size and names its event, because the
    // controller must hit it and route the touch to the trigger.
    make("Touch", R"({"Width": 100, "Height": 100, "TouchEvents": {"All": "TriggerTouch"},
                      "MaxFingerTravel": {"X": 100, "Y": 0}})", "Trigger_Touch", trigger);
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
    frame->chamberState = 1;
    auto touches = controller->getTouchController();
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    touches->touchEnd(0, 0);
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    // 120 steps of 1/60 s make 2 s. The pull breaks at 0.5 s and ends at 1 s, and the release ends
    // at 1.5 s, so the whole cycle is over before the checks.
    step(1.0f / 60.0f, 120);
    EXPECT_EQ(frame->getShotsThisPull(), 1);
    EXPECT_FALSE(frame->isFireStarted());
    EXPECT_TRUE(trigger->isReadyToFire());
}
