/*
 * Exercises a lever that arms and disarms a gun by playing a timed switch action. The fixture
 * stores the lever's actions, builds a frame with magazine, lever and trigger, and hands touches
 * straight to the lever's activity handler, so no hit testing is involved. A tap puts the lever
 * into Switching, and the end of the action, reached by stepping time, settles it On or Off.
 * Results are read from the lever's state, from whether the frame can fire, from the action
 * journal and from the messages the screen recorded.
 */
#include "GunTestKit.h"

#include <algorithm>

#include "Guns/NodeFireActivator.h"
#include "Guns/NodeFrameSimple.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/ZPTouchController.h"

using namespace zptest::guns;

namespace fire_activator_test_detail {
// Counts journal lines equal to the name followed by " start", so "LeverTurnOn" matches
// "LeverTurnOn start" but not lines that record anything else about the action.
int activatorStarts(const std::string& name)
{
    const auto& lines = zptest::actionJournal();
    return static_cast<int>(std::count(lines.begin(), lines.end(), name + " start"));
}
} // namespace fire_activator_test_detail

using fire_activator_test_detail::activatorStarts;
using State = NodeFireActivator::FireActivatorState;

class FireActivatorTest : public GunTest {
public:
    // A simple frame with a lever whose switch actions take half a second; storedActions
    // replaces the lever's actions.
    void buildGun(const std::string& storedActions = R"({
            "LeverTurnOn": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "@Lever", "Group": "Lever"},
            "LeverTurnOff": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "@Lever", "Group": "Lever"},
            "LeverHighlight": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Lever"}})")
    {
        // The stored JSON is replaced as a whole: a test that passes only LeverTurnOn gets a lever
        // with neither a switch-off nor a highlight action.
        storeActions(storedActions);
        simple = std::dynamic_pointer_cast<NodeFrameSimple>(
            make("FrameSimple", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
        frame = simple;
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
        lever = std::dynamic_pointer_cast<NodeFireActivator>(make("FireActivator", "{}", "Lever", frame));
        make("Touch", R"({"Tags": ["DefaultFireActivatorTouch"]})", "Lever_Touch", lever);
        make("Trigger", "{}", "Trigger", frame);
        // The frame joins the controller last, with magazine, lever and trigger already hanging
        // from it, so this one call initializes them all.
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        // ASSERT macros need a function returning void, so this helper cannot return the gun and
        // leaves it in the fixture's fields instead.
        ASSERT_TRUE(simple && lever);
    }

    bool touchLever(int state)
    {
        // The result is only whether the lever answered the activity, not whether it switched: a
        // touch down also returns true and leaves the state alone.
        TouchInformation info;
        info.touchState = state;
        return lever->handleNodeActivity("FireActivatorTouch", lever, NodeActivityData::ofTouch(info));
    }
    void tap() { touchLever(TouchInformation::TouchUp); }
    size_t chamberings() const { return screen->named("GunRoundChambered").size(); }

    std::shared_ptr<NodeFrameSimple> simple;
    std::shared_ptr<NodeFireActivator> lever;
};

TEST_F(FireActivatorTest, ATapSwitchesOnceTheActionHasCompletedAndTapsMeanwhileAreIgnored)
{
    buildGun();
    ASSERT_EQ(lever->getFrameNode().lock(), frame);
    EXPECT_EQ(lever->getActivatorState(), State::Off);
    EXPECT_FALSE(simple->canFire());

    // A double tap: one switch.
    tap();
    // This tap arrives while the state is Switching; were it answered, the journal would hold a
    // second start or the lever would head back to Off.
    tap();
    EXPECT_EQ(lever->getActivatorState(), State::Switching);
    EXPECT_EQ(activatorStarts("LeverTurnOn"), 1);
    EXPECT_FALSE(simple->canFire());
    // 0.6 s is longer than the 0.5 s action, so one step carries the switch past its end.
    step(0.6f);
    EXPECT_EQ(lever->getActivatorState(), State::On);
    EXPECT_EQ(chamberings(), 1u);
    EXPECT_EQ(screen->named("GunRoundChambered").back().sender, "Lever");
    EXPECT_TRUE(simple->canFire());

    tap();
    EXPECT_EQ(activatorStarts("LeverTurnOff"), 1);
    EXPECT_FALSE(simple->canFire()) << "not on while switching off";
    step(0.6f);
    EXPECT_EQ(lever->getActivatorState(), State::Off);
    EXPECT_FALSE(simple->canFire());
    EXPECT_EQ(chamberings(), 1u);

    // Every switch-on tells the screen, not only the first.
    tap();
    step(0.6f);
    EXPECT_EQ(lever->getActivatorState(), State::On);
    EXPECT_EQ(chamberings(), 2u);
}

TEST_F(FireActivatorTest, OnlyATouchUpTogglesAndOtherActivitiesAreNotAnswered)
{
    buildGun();
    for (int state : {TouchInformation::TouchDown, TouchInformation::TouchMove, TouchInformation::TouchCancel}) {
        EXPECT_TRUE(touchLever(state)) << state;
        EXPECT_EQ(lever->getActivatorState(), State::Off) << state;
    }
    // Output is captured because the lever must turn down a foreign activity silently, by its
    // return value alone.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lever->handleNodeActivity("TriggerTouch", lever, NodeActivityData()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no alert for another activity";

    // Another action of the lever ending changes nothing.
    tap();
    // The highlight has zero duration and targets the same lever, so it ends while LeverTurnOn
    // still has 0.5 s to run. The lever must tell which action ended, not just that one did.
    actions->runAction(json("LeverHighlight"), lever, std::string(), 0.0f, false);
    EXPECT_EQ(lever->getActivatorState(), State::Switching);
    step(0.6f);
    actions->runAction(json("LeverHighlight"), lever, std::string(), 0.0f, false);
    EXPECT_EQ(lever->getActivatorState(), State::On);
}

// A switch that never runs or is cancelled must not leave the gun stuck half-switched.
TEST_F(FireActivatorTest, AMissingOrCancelledSwitchGoesBackToThePreviousState)
{
    buildGun(R"({
        "LeverTurnOn": {"ActionType": "Record", "Duration": 0.5, "TargetNode": "@Lever", "Group": "Lever"}})");
    testing::internal::CaptureStdout();
    tap();
    EXPECT_EQ(lever->getActivatorState(), State::Switching);
    // LeverTurnOn carries the group "Lever", so this cancels it in mid-switch. No step follows:
    // the state must fall back during the cancel call itself.
    actions->cancelActionGroup("Lever");
    EXPECT_EQ(lever->getActivatorState(), State::Off) << "cancelled switch-on";
    tap();
    step(0.6f);
    ASSERT_EQ(lever->getActivatorState(), State::On);

    // The package has no LeverTurnOff: the lever stays on and answers the next tap.
    tap();
    // Again checked without a step, since a missing action has no end to wait for and the lever
    // must return to On within the tap.
    EXPECT_EQ(lever->getActivatorState(), State::On);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("NodeFireActivator Lever: the switch action did not run; the activator stays on."),
              std::string::npos)
        << printed;
    EXPECT_TRUE(simple->canFire());
}

TEST_F(FireActivatorTest, WithoutControllerOrFrameTheTapChangesNothingOrNeverCompletes)
{
    storeActions(R"({"LoneTurnOn": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Lone"}})");
    // With a null parent and no controller, no action can be started, so the lever must not enter
    // Switching and stay there.
    auto orphan = std::dynamic_pointer_cast<NodeFireActivator>(make("FireActivator", "{}", "Orphan", nullptr));
    TouchInformation up;
    up.touchState = TouchInformation::TouchUp;
    EXPECT_TRUE(orphan->handleNodeActivity("FireActivatorTouch", orphan, NodeActivityData::ofTouch(up)));
    EXPECT_EQ(orphan->getActivatorState(), State::Off);

    // The parent is a plain Base node, so the lever has a controller to play its action but finds
    // no frame above it.
    auto holder = make("Base", "{}", "Holder", controller->getRootNode());
    auto lone = std::dynamic_pointer_cast<NodeFireActivator>(make("FireActivator", "{}", "Lone", holder));
    controller->addNodeAndInitializeTree(holder, *controller->getRootNode());
    EXPECT_TRUE(lone->handleNodeActivity("FireActivatorTouch", lone, NodeActivityData::ofTouch(up)));
    EXPECT_EQ(activatorStarts("LoneTurnOn"), 1);
    EXPECT_EQ(lone->getActivatorState(), State::Switching) << "no frame to tell: the switch never counts";
    EXPECT_TRUE(screen->named("GunRoundChambered").empty());
}
