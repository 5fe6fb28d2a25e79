// The hammer in installed packages: a revolver whose thumb touch and double-action trigger
// cock it, and a rifle whose charging handle cocks its internal hammer by a dragged sequence.

#include "GunPackageKit.h"
#include "WorkedPartPackages.h"

#include "GunParts/NodeChargingHandle.h"
#include "GunParts/NodeSlide.h"
#include "Guns/NodeFrameClosedBolt.h"
#include "Guns/NodeFrameRevolver.h"
#include "Guns/NodeHammer.h"
#include "Guns/NodeTrigger.h"
#include "App/ZPProductNodeFactory.h"
#include "ManualActions.h"

using namespace zptest::gunpackage;

// Fixture for hammers inside generated gun packages. The constructor fills the gunPackages table,
// and a test then picks one entry by name; the revolver tests go through loadRevolver, while the
// others call generateGun and look up their parts themselves.
class HammerTest : public GunPackageTest {
public:
    // The table has to be filled here because generateGun is later given nothing but a package
    // name.
    HammerTest()
    {
        // The revolvers differ in the hammer type text passed to revolverData. In HammerPistol
        // both slide sequences last 1 s: SlideDragSequence2 spends its first 0.1 s on HammerRotate
        // and the other 0.9 s on the slide. LooseHammer puts the hammer directly under the cluster
        // without a frame, and its rotation takes 0.2 s.
        gunPackages = {
            {"RevolverDA", revolverData("DoubleAction")},
            {"RevolverSA", revolverData("SingleAction")},
            {"RevolverDAO", revolverData("")},
            {"Rifle", rifleData("FrameClosedBolt", "Standard", 5, true)},
            {"HammerPistol", R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: FramePistol
        FiringModes: [SingleShot]
        Children:
          - {Name: Mag, Type: Magazine, NumRoundsPerSection: 7}
          - Name: Slide
            Type: Slide
            UsesSlideShell: false
            Children:
              - {Name: Slide_Touch, Type: Touch, TouchEvents: {All: SlideTouch}, MaxFingerTravel: {X: 10, Y: 0}}
          - {Name: Hammer, Type: Hammer, HammerType: SingleAction}
Actions:
  HammerRotate: {ActionType: Record, Duration: 0.1, TargetNode: "@Hammer"}
  SlideDragSequence: {ActionType: Record, Duration: 1, TargetNode: "@Slide"}
  SlideDragSequence2:
    Series:
      - HammerRotate
      - {ActionType: Record, Duration: 0.9, TargetNode: "@Slide"}
  SlideSlideBackSound: {ActionType: Record, Duration: 0, TargetNode: "@Slide"}
  SlideSlideForwardSound: {ActionType: Record, Duration: 0, TargetNode: "@Slide"}
)"},
            {"LooseHammer", R"(StartupCluster: Main
Clusters:
  Main:
    Nodes:
      - Name: Hammer
        Type: Hammer
        HammerType: SingleAction
        Sprite: blue
        Children:
          - {Name: Hammer_Touch, Type: Touch}
Actions:
  HammerRotate: {ActionType: Record, Duration: 0.2, TargetNode: "@Hammer"}
  PlayHammerSound: {ActionType: Record, Duration: 0, TargetNode: "@Hammer"}
)"},
        };
    }

    // Generates the revolver of that package and finds its parts.
    void loadRevolver(const std::string& package)
    {
        // The log is kept so that a missing part is reported together with what the generation
        // printed.
        const std::string log = generateGun(package);
        revolver = node<NodeFrameRevolver>("Gun");
        hammer = node<NodeHammer>("Hammer");
        trigger = node<NodeTrigger>("Trigger");
        // The touch is required as well as the three parts, because the tests reach through
        // hammer->getTouch() without a check of their own.
        ASSERT_TRUE(revolver && hammer && trigger && hammer->getTouch()) << log;
        // What the firing screen lists as the touches that may answer a tap anywhere.
        controller->getTouchController()->setDefaultTouchObjects({"Trigger_Touch", "Hammer_Touch"});
    }

    // The name at the front shows which touch the gun currently prefers. loadRevolver must have
    // filled the list first, since front() on an empty list is undefined.
    std::string defaultTouch() const { return controller->getTouchController()->getDefaultTouchObjects().front(); }

    // The hammer's own flag and the one each part reads.
    void expectFlags(bool cocked)
    {
        // The cocked state is readable in several places, and parts choose their sequences by the
        // copy they see, so a change that updates just one of them has to fail here.
        EXPECT_EQ(hammer->isHammerCocked(), cocked);
        // The trigger holds the record weakly. With a single-action hammer it is expired, and this
        // part of the check is skipped instead of failing.
        auto record = trigger->triggerMoveDelegate.lock();
        if (record) {
            EXPECT_EQ(record->hammerCocked, cocked);
        }
        // The casts select the SlideMoveDelegate and ChargingHandleMoveDelegate sides of the same
        // hammer, so that the flag is read the way a slide or a charging handle reads it.
        EXPECT_EQ(static_cast<SlideMoveDelegate&>(*hammer).hammerCocked, cocked);
        EXPECT_EQ(static_cast<ChargingHandleMoveDelegate&>(*hammer).hammerCocked, cocked);
    }

    // A release alone is sent, with no TouchDown before it; that is enough to start the rotation.
    void thumbHammer() { touch("Hammer_Touch", TouchInformation::TouchUp); }

    // These stay null until a test loads its package. The rifle, pistol and loose hammer tests
    // fill just the hammer, so expectFlags, which also needs the trigger, belongs to the revolver
    // tests.
    std::shared_ptr<NodeFrameRevolver> revolver;
    std::shared_ptr<NodeHammer> hammer;
    std::shared_ptr<NodeTrigger> trigger;
};

// Follows one full cycle: down, moving, cocked by the thumb, and down again after a shot. The
// flags change when the rotation starts, whereas the state, the sound and the touch wait for its
// end.
TEST_F(HammerTest, TheThumbCocksItByItselfWithTheFlagsSetAtTheStart)
{
    loadRevolver("RevolverDA");
    EXPECT_EQ(hammer->getHammerType(), GunHammer::HammerType::DoubleAction);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
    ASSERT_FALSE(trigger->triggerMoveDelegate.expired()) << "a double-action hammer is given to the trigger";
    expectFlags(false);

    thumbHammer();
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Moving);
    expectFlags(true);  // already while it moves
    // Checked before time advances, to pin the sound to the end of the rotation and not to the
    // tap.
    EXPECT_EQ(startsOf("PlayHammerSound"), 0);

    run(0.25f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    expectFlags(true);
    EXPECT_EQ(startsOf("PlayHammerSound"), 1);
    EXPECT_TRUE(revolver->dryFireReady);
    // The touch is off while the hammer is cocked, so a further tap on it cannot start the
    // rotation again; the fall turns it back on.
    EXPECT_FALSE(hammer->getTouch()->getTouchEnabled());
    EXPECT_TRUE(trigger->isThirdStagePullArmed()) << "a revolver cocked outside a firing sequence";

    // Fired: the firing sequence drops the hammer and its touch comes back.
    revolver->fire();
    run(0.3f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
    expectFlags(false);
    EXPECT_TRUE(hammer->getTouch()->getTouchEnabled());
}

// Separates two questions that are easy to mix up: who cocked the hammer, and whether the gun was
// firing at that moment.
TEST_F(HammerTest, OnlyACockingThatTheFrameDidNotCausePlaysTheSoundAndReadiesTheGun)
{
    loadRevolver("RevolverSA");
    ASSERT_TRUE(trigger->triggerMoveDelegate.expired()) << "a single-action hammer is not the trigger's";
    struct Case {
        const char* label;
        bool byFrame;
        bool firing;
    };
    // The middle row tells the two conditions apart. Cocked by the thumb while firing, the hammer
    // still plays its sound, readies the gun and hands the default touch to the trigger, but the
    // third stage stays unarmed. So the first three results follow byFrame, and the arming follows
    // firing.
    for (const Case& c : {Case{"by the frame's full-auto sequence", true, true},
                          Case{"by the thumb while the gun fires", false, true}, Case{"by the thumb", false, false}}) {
        SCOPED_TRACE(c.label);
        // The rows share one gun, so the journal and the ready flag are reset; otherwise a sound
        // or a readiness left by an earlier row could pass for this one's.
        zptest::actionJournal().clear();
        revolver->dryFireReady = false;
        // With the hammer down this call moves Hammer_Touch to the front. The check after the
        // cocking relies on that start: the trigger's name can be there only if the cocking itself
        // changed the order.
        EXPECT_EQ(revolver->updateDefaultTouch(), "DefaultHammerTouch") << "a single-action hammer is down";
        ASSERT_EQ(defaultTouch(), "Hammer_Touch");
        if (c.byFrame) {
            actions->runAction(json("FiringSequenceFullAuto"), revolver, "", 0.0f, false);
            run(0.5f);  // cocked; the sequence runs on
            ASSERT_TRUE(revolver->firingSequenceRunning);
        } else {
            // The flag is set by hand in place of a real firing sequence. It has to stay up
            // through the run, because the rotation ends during those 0.25 s and the arming
            // depends on the flag; it is cleared afterwards so that it does not reach into the
            // next row.
            revolver->firingSequenceRunning = c.firing;
            thumbHammer();
            run(0.25f);
            revolver->firingSequenceRunning = false;
        }
        EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
        EXPECT_FALSE(hammer->getTouch()->getTouchEnabled()) << "disabled whoever cocked it";
        EXPECT_EQ(startsOf("PlayHammerSound"), c.byFrame ? 0 : 1);
        EXPECT_EQ(revolver->dryFireReady, !c.byFrame);
        // Cocking by the frame leaves the order as updateDefaultTouch set it, so the hammer's
        // touch is still in front although it is disabled.
        EXPECT_EQ(defaultTouch(), c.byFrame ? "Hammer_Touch" : "Trigger_Touch");
        EXPECT_EQ(trigger->isThirdStagePullArmed(), !c.firing);
        // The frame drops the hammer again for the next row.
        run(0.6f);
        // The last row leaves the third stage armed. Releasing it before the dry fire keeps the
        // clean-up the same for all three rows.
        trigger->releaseThirdStagePull();
        actions->runAction(json("DryFireSequence"), revolver, "", 0.0f, false);
        run(0.3f);
        // An ASSERT, because a following row starts from a hammer that is down; with one still
        // cocked its results would mean nothing.
        ASSERT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
        EXPECT_TRUE(hammer->getTouch()->getTouchEnabled());
    }
}

// Here the trigger does the cocking. With the hammer down the tap picks TriggerPullSequence2,
// which rotates the hammer first and then fires, so one tap goes through both cocking and fall.
TEST_F(HammerTest, ADoubleActionTriggerTapCocksItAndTheShotDropsIt)
{
    loadRevolver("RevolverDA");
    revolver->chamberRound();  // nothing: the hammer is down
    EXPECT_EQ(revolver->chamberState, 0);

    touch("Trigger_Touch", TouchInformation::TouchUp);
    ASSERT_NE(trigger->getTriggerAction(), nullptr);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerPullSequence2");
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Moving);
    expectFlags(true);
    // The time is split in two: after 0.22 s the rotation has ended and its sound has been played,
    // and the remaining 0.5 s covers the shot that drops the hammer.
    run(0.22f);
    EXPECT_EQ(startsOf("PlayHammerSound"), 1) << "the trigger is not the frame";
    run(0.5f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down) << "the shot dropped it again";
    expectFlags(false);
    EXPECT_FALSE(trigger->isThirdStagePullArmed()) << "the pull's StartFire disarmed the third stage";

    // The hammer is down: the next tap is a double-action pull again.
    touch("Trigger_Touch", TouchInformation::TouchUp);
    EXPECT_EQ(trigger->getTriggerAction()->getActionName(), "TriggerPullSequence2");
}

// For the other types the fall of the hammer enables its touch again. This type must be left out
// of that step, which is why the touch is checked both after loading and after a complete pull.
TEST_F(HammerTest, ADoubleActionOnlyHammerHidesItsTouchForGood)
{
    loadRevolver("RevolverDAO");
    EXPECT_EQ(hammer->getHammerType(), GunHammer::HammerType::DoubleActionOnly) << "the empty text";
    EXPECT_FALSE(hammer->getTouch()->getRenderEnabled());
    EXPECT_FALSE(hammer->getTouch()->getTouchEnabled()) << "the thumb cannot cock it";
    EXPECT_FALSE(trigger->triggerMoveDelegate.expired());
    touch("Trigger_Touch", TouchInformation::TouchUp);
    run(0.22f);
    EXPECT_EQ(startsOf("PlayHammerSound"), 1) << "cocked by the trigger's pull";
    run(0.5f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
    EXPECT_FALSE(hammer->getTouch()->getTouchEnabled()) << "not enabled when it falls";
    EXPECT_FALSE(hammer->getTouch()->getRenderEnabled());
}

// A cancelled rotation must return to the state it started from, whichever direction it ran: Down
// when cocking is cancelled, Cocked when the reversed fall is cancelled.
TEST_F(HammerTest, ACancelledRotateLeavesTheHammerWhereItStood)
{
    loadRevolver("RevolverDA");
    thumbHammer();
    ASSERT_EQ(hammer->getHammerState(), GunHammer::HammerState::Moving);
    EXPECT_EQ(zptest::cancelActionsNamed(*actions, "HammerRotate"), 1);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
    // The thumb's rotation had already set the flags at its start, so the cancel has to take them
    // back and not just restore the state.
    expectFlags(false);

    thumbHammer();
    run(0.25f);
    ASSERT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    actions->runAction(json::parse(R"({"HammerRotate": {"Reverse": true}})"), revolver, "", 0.0f, false);
    ASSERT_EQ(hammer->getHammerState(), GunHammer::HammerState::Moving);
    EXPECT_EQ(zptest::cancelActionsNamed(*actions, "HammerRotate"), 1);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    expectFlags(true);
}

TEST_F(HammerTest, TheTypeTextIsExactAndAWrongValueKeepsTheType)
{
    loadRevolver("RevolverDA");
    struct Case {
        const char* value;
        GunHammer::HammerType type;
        const char* alert;
    };
    // The order of the rows matters, because a refused value is expected to leave the type set by
    // the row before: "doubleaction" keeps SingleAction from the first row, and 2 keeps
    // DoubleAction from the fourth. A text that matches no type and a value that is not a text
    // give different alerts.
    const Case cases[] = {
        {R"("SingleAction")", GunHammer::HammerType::SingleAction, nullptr},
        {R"("doubleaction")", GunHammer::HammerType::SingleAction, "NodeHammer setHammerType: Unrecognized hammer type."},
        {R"("DoubleActionOnly")", GunHammer::HammerType::DoubleActionOnly, nullptr},
        {R"("DoubleAction")", GunHammer::HammerType::DoubleAction, nullptr},
        {"2", GunHammer::HammerType::DoubleAction, "NodeHammer setNodeValue: Invalid value for key HammerType."},
        {R"("")", GunHammer::HammerType::DoubleActionOnly, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        testing::internal::CaptureStdout();
        // The result is true for refused values too: it says that the key was handled, not that
        // the value was accepted. A refusal shows up only in the printed alert and the unchanged
        // type.
        EXPECT_TRUE(hammer->setNodeValue(json::parse(c.value), "HammerType"));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(hammer->getHammerType(), c.type);
        // A null alert means that the row must print no line naming NodeHammer, so an accepted
        // value has to be silent.
        if (c.alert)
            EXPECT_NE(printed.find(c.alert), std::string::npos) << printed;
        else
            EXPECT_EQ(printed.find("NodeHammer"), std::string::npos) << printed;
    }
    EXPECT_TRUE(hammer->amIOfType("NodeHammer"));
    EXPECT_EQ(hammer->getType(), "NodeBase");
    EXPECT_TRUE(ZPProductNodeFactory::isProductType("Hammer"));
}

// The handle chooses between two drag sequences. While the hammer is down a move takes
// ChargingHandleDragSequence2, which includes the rotation; once the hammer is cocked the plain
// sequence is used for the rest of the same drag.
TEST_F(HammerTest, AHandleDragCocksItByHandAndThenTakesThePlainSequence)
{
    const std::string log = generateGun("Rifle");
    hammer = node<NodeHammer>("Hammer");
    auto handle = node<NodeChargingHandle>("ChargingHandle");
    auto rifle = node<NodeFrameClosedBolt>("Gun");
    ASSERT_TRUE(hammer && handle && rifle) << log;
    // Both are preconditions of the choice: without the delegate the handle cannot see the hammer,
    // and without the second sequence it has nothing to switch to.
    ASSERT_FALSE(handle->chargingHandleMoveDelegate.expired());
    ASSERT_TRUE(handle->getHasDragSequence2());

    touch("ChargingHandle_Touch", TouchInformation::TouchDown);
    // Touching alone does not select the cocking sequence; the switch comes with the first move.
    EXPECT_EQ(handle->getDragAction()->getActionName(), "ChargingHandleDragSequence");
    touch("ChargingHandle_Touch", TouchInformation::TouchMove, 0.5f);  // 0.05 of the way
    EXPECT_EQ(handle->getDragAction()->getActionName(), "ChargingHandleDragSequence2");
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Moving);
    EXPECT_FALSE(hammer->isHammerCocked()) << "a dragged rotation sets the flags only at its end";

    touch("ChargingHandle_Touch", TouchInformation::TouchMove, 1.0f);  // 0.15: past the rotation
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    EXPECT_TRUE(hammer->isHammerCocked());
    EXPECT_EQ(handle->getDragAction()->getActionName(), "ChargingHandleDragSequence") << "reset by the hammer";
    EXPECT_EQ(startsOf("PlayHammerSound"), 0) << "a hammer without a touch makes no sound";
    EXPECT_FALSE(rifle->dryFireReady);
    EXPECT_FALSE(node<NodeTrigger>("Trigger")->isThirdStagePullArmed()) << "only a revolver arms the third stage";

    touch("ChargingHandle_Touch", TouchInformation::TouchMove, 2.0f);
    EXPECT_EQ(handle->getDragAction()->getActionName(), "ChargingHandleDragSequence") << "the hammer is cocked";
}

// The slide's counterpart of the handle test, carried on into a second drag.
TEST_F(HammerTest, ASlideDragThatCockedItIsFollowedByPlainDrags)
{
    const std::string log = generateGun("HammerPistol");
    hammer = node<NodeHammer>("Hammer");
    auto slide = node<NodeSlide>("Slide");
    ASSERT_TRUE(hammer && slide) << log;
    ASSERT_FALSE(slide->slideMoveDelegate.expired());
    touch("Slide_Touch", TouchInformation::TouchDown);
    // With a finger travel of 10, a move of 0.5 is 0.05 of the 1 s sequence, halfway through the
    // 0.1 s rotation. The next move of 1.0 brings it to 0.15, past the rotation, so the hammer is
    // cocked by then.
    touch("Slide_Touch", TouchInformation::TouchMove, 0.5f);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence2");
    touch("Slide_Touch", TouchInformation::TouchMove, 1.0f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence") << "reset by the hammer";
    touch("Slide_Touch", TouchInformation::TouchUp);
    // Longer than the 1 s sequence, so the released slide has finished before the second drag
    // begins.
    run(1.1f);

    touch("Slide_Touch", TouchInformation::TouchDown);
    touch("Slide_Touch", TouchInformation::TouchMove, 0.5f);
    EXPECT_EQ(slide->getDragAction()->getActionName(), "SlideDragSequence");
    // The journal was not cleared in between, so a count of one covers both drags: the second did
    // not rotate the hammer again.
    EXPECT_EQ(startsOf("HammerRotate"), 1);
}

TEST_F(HammerTest, AHammerOutsideAFrameStillFollowsItsRotate)
{
    const std::string log = generateGun("LooseHammer");
    hammer = node<NodeHammer>("Hammer");
    ASSERT_NE(hammer, nullptr) << log;
    actions->runAction(json("HammerRotate"), hammer, "", 0.0f, false);
    // This rotation is run and not dragged, so the flag is set at its start, as with the thumb.
    EXPECT_TRUE(hammer->isHammerCocked());
    run(0.25f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Cocked);
    EXPECT_EQ(startsOf("PlayHammerSound"), 0) << "the sound goes with the frame's readiness";
    EXPECT_FALSE(hammer->getTouch()->getTouchEnabled());
    // The reversed action is kept after it has finished, because the unplaced hammer below needs a
    // real HammerRotate to be told about.
    auto fall = actions->runAction(json::parse(R"({"HammerRotate": {"Reverse": true}})"), hammer, "", 0.0f, false);
    run(0.25f);
    EXPECT_EQ(hammer->getHammerState(), GunHammer::HammerState::Down);
    EXPECT_TRUE(hammer->getTouch()->getTouchEnabled());

    // Built but never placed in a tree: no controller, frame or touch; the same action's news
    // still move it.
    auto alone = std::dynamic_pointer_cast<NodeHammer>(ZPProductNodeFactory::sharedManager()->createNode(
        "Hammer", json::object(), "Hammer", nullptr, "", "", std::weak_ptr<NodeBase>()));
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(fall, nullptr);
    // The three notices are delivered by hand. The start gives Moving, and completing a reversed
    // rotation gives Down; the cancel then arrives with nothing in progress and must leave the
    // state alone.
    alone->startedAction(fall);
    EXPECT_EQ(alone->getHammerState(), GunHammer::HammerState::Moving);
    alone->completedAction(fall);
    EXPECT_EQ(alone->getHammerState(), GunHammer::HammerState::Down);
    alone->canceledAction(fall);
    EXPECT_EQ(alone->getHammerState(), GunHammer::HammerState::Down);
}
