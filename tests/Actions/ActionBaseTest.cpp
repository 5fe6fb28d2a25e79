/*
 * Pins down what ZPAction does for every kind of action: reading its data, placing its clock,
 * ending, resolving targets, appending and manual dragging. The tests without a fixture construct
 * actions directly and look at their fields and clock, with no node or controller involved. The
 * ActionTest ones go through the factory and controller: build makes an action, run also starts
 * it, and step advances the clock by a time and a number of repeats. Starting an action forces a
 * first step of 1/60 second, which many of the expected times and update counts include.
 * RecordingAction counts its callbacks, while the journal keeps the order of starts and ends
 * across actions.
 */
#include "ActionTestKit.h"

#include "Actions/ActionSeries.h"
#include "Actions/ActionSpawn.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// The action gets an empty target node and no controller, so only its own parsing and clock
// arithmetic are exercised. The percent is the initial one, from 0 to 1.
std::shared_ptr<ZPAction> plainAction(const std::string& text, float percent = 0.0f)
{
    return std::make_shared<ZPAction>(json::parse(text), std::weak_ptr<NodeBase>(), Strings{}, "", percent);
}

} // namespace

// Each test runs in its own process, so these are the process's first two actions.
TEST(ActionIdentity, IDsCountFromOneAndCarryTheTypeName)
{
    EXPECT_EQ(plainAction(R"({"ActionType":"Pause"})")->getActionID(), "Pause_1");
    // A missing type leaves the part before the underscore empty. Data that is not even an object
    // still gives an action, and both take the next number from the shared count.
    EXPECT_EQ(plainAction("{}")->getActionID(), "_2");
    EXPECT_EQ(plainAction("[1]")->getActionID(), "_3");
}

TEST(ActionIdentity, CommonKeysAreReadAndNodesBecomeAList)
{
    const auto action = plainAction(R"({"ActionName":"Glow","Group":"G","Fork":true,"RunPriority":2,"Append":true,
        "Duration":1.5,"ResolveOnRun":true,"Interpolator":"IN_FSUp","Nodes":"Label1","TargetSpecifier":"@Label1",
        "DerivedName":"Base","DerivedOverrideName":"Over"})");
    EXPECT_EQ(action->getActionName(), "Glow");
    EXPECT_EQ(action->getGroup(), "G");
    EXPECT_TRUE(action->getForked());
    EXPECT_FLOAT_EQ(action->getRunPriority(), 2.0f);
    EXPECT_TRUE(action->getAppend());
    EXPECT_FLOAT_EQ(action->getDuration(), 1.5f);
    EXPECT_TRUE(action->getResolveOnRun());
    EXPECT_EQ(action->getInterpolator(), "IN_FSUp");
    EXPECT_EQ(action->getNodeSpecifiersInput(), json::parse(R"(["Label1"])"));
    EXPECT_EQ(action->getTargetSpecifier(), "@Label1");
    EXPECT_EQ(action->getDerivedName(), "Base");
    EXPECT_EQ(action->getDerivedOverrideName(), "Over");
    // Constructing an action only reads its data; starting it is left to the controller or to a
    // manual drag.
    EXPECT_FALSE(action->getRunning());
}

// Package data of the wrong type is reported once per key and the default used; nothing throws.
TEST(ActionIdentity, WrongTypedCommonKeysAreReportedAndTakeTheirDefaults)
{
    struct Case {
        const char* data;
        const char* key;
    };
    // Nodes appears twice because it can be wrong in two ways: a list whose entries are not
    // strings, and a value that is neither a string nor a list.
    const std::vector<Case> cases = {
        {R"({"Fork":1})", "Fork"},
        {R"({"Duration":"2"})", "Duration"},
        {R"({"Group":["G"]})", "Group"},
        {R"({"Nodes":[1,2]})", "Nodes"},
        {R"({"Nodes":{"A":1}})", "Nodes"},
        {R"({"Reverse":"yes"})", "Reverse"},
        {R"({"ActionName":5})", "ActionName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::shared_ptr<ZPAction> action;
        const std::string log = printedBy([&] { action = plainAction(c.data); });
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(countOf(log, std::string("ZPAction ZPAction: key ") + c.key + " has the wrong type"), 1u) << log;
        // The same defaults are checked for every case, so a bad key must neither keep its value
        // nor disturb the other keys.
        EXPECT_FALSE(action->getForked());
        EXPECT_FALSE(action->getReverse());
        EXPECT_EQ(action->getDuration(), 0.0f);
        EXPECT_EQ(action->getGroup(), "");
        EXPECT_TRUE(action->getNodeSpecifiersInput().is_null());
    }
    // Numbers also accept booleans.
    EXPECT_FLOAT_EQ(plainAction(R"({"Duration":true})")->getDuration(), 1.0f);
}

TEST(ActionClock, TheInitialPercentPlacesTheClockForTheDirection)
{
    struct Case {
        const char* data;
        float percent;
        float time;
    };
    // Forward, the clock starts at percent times duration, so 0.25 of 2 gives 0.5. Reversed, it
    // starts that far back from the end: 2 - 0.5 = 1.5.
    const std::vector<Case> cases = {
        {R"({"Duration":2,"Reverse":true})", 0.0f, 2.0f},
        {R"({"Duration":2,"Reverse":true})", 0.25f, 1.5f},
        {R"({"Duration":2})", 0.25f, 0.5f},
        {R"({"Duration":2})", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " at " + std::to_string(c.percent));
        EXPECT_FLOAT_EQ(plainAction(c.data, c.percent)->getCurrentTime(), c.time);
    }
    // Reversing again places the clock for the new direction.
    auto action = plainAction(R"({"Duration":2})", 0.25f);
    // The quarter already covered is kept and measured from the other end, which moves the clock
    // from 0.5 to 1.5.
    action->reverseAction();
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.5f);
}

TEST(ActionClock, CompletionGoesThroughTheNamedCurve)
{
    struct Case {
        const char* data;
        float time;
        float expected;
    };
    // A zero duration counts as complete whatever the curve, so nothing is divided by zero. The
    // last case blends two neighbouring curve values by a quarter and three quarters, about
    // 0.147949. It also shows that Reverse does not flip the fraction: time 0.25 of 1 enters the
    // curve as 0.25, because reversing affects the way the clock runs.
    const std::vector<Case> cases = {
        {R"({"Duration":0,"Interpolator":"IN_FSUp"})", 0.0f, 1.0f},
        {R"({"Duration":1,"Interpolator":"IN_SSUp"})", 0.5f, 0.5f},
        {R"({"Duration":1,"Interpolator":"IN_FSUp"})", 0.5f, 0.706138f},
        {R"({"Duration":1})", 0.25f, 0.25f},
        {R"({"Duration":1,"Interpolator":"IN_SSUp","Reverse":true})", 0.25f, 0.0954915f * 0.25f + 0.165435f * 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        auto action = plainAction(c.data);
        action->setCurrentTime(c.time);
        EXPECT_NEAR(action->getCompletionPercent(), c.expected, 1e-6f);
    }
    auto unknown = plainAction(R"({"Duration":1,"Interpolator":"Bouncy"})");
    unknown->setCurrentTime(0.5f);
    // The unknown name is reported when the completion is asked for, so that call has to sit
    // inside the capture. The value then falls back to the plain fraction, 0.5.
    const std::string log = printedBy([&] { EXPECT_NEAR(unknown->getCompletionPercent(), 0.5f, 1e-6f); });
    EXPECT_EQ(countOf(log, "GetInterpolatorByName: the interpolator Bouncy is currently unsupported or unknown!"), 1u);
    // Manual control switches the curve off.
    auto manual = plainAction(R"({"Duration":1,"Interpolator":"IN_FSUp"})");
    manual->setupAsManual();
    manual->setCurrentTime(0.5f);
    EXPECT_FLOAT_EQ(manual->getCompletionPercent(), 0.5f);
}

TEST_F(ActionTest, AnActionEndsOnTheStepPastItsEndNotOnTheStepThatReachesIt)
{
    auto node = addNode("Lamp");
    auto action = as<RecordingAction>(run(R"({"ActionType":"Record","ActionName":"Fade","Duration":1,"TargetNode":"@Lamp"})"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->updates, 1) << "the forced first step";

    // Both 0.75 and 0.25 are exact in binary, so the sum is exactly 1 and tests the boundary
    // itself, not a rounding error beside it.
    action->setCurrentTime(0.75f);
    step(0.25f);
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.0f);
    EXPECT_TRUE(isActive(action)) << "landing exactly on 1 does not end it";

    // 0.99 + 0.02 passes the duration, so the clock is clamped to 1 and the action completes.
    action->setCurrentTime(0.99f);
    step(0.02f);
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.0f);
    EXPECT_FALSE(isActive(action));
    // One forced step and two timed ones: the step that ends the action still updates it, so the
    // final state is applied before completion.
    EXPECT_EQ(action->updates, 3);
    EXPECT_EQ(node->heard, (Strings{"started Fade", "completed Fade"}));
    EXPECT_EQ(journalOf("Fade"), (Strings{"Fade start", "Fade end"}));
}

// The forced first step already passes an end at 0, so the action has completed by the time run
// returns. Callers must not expect to find it among the active actions afterwards.
TEST_F(ActionTest, AZeroDurationActionStartsAndEndsInsideRunAction)
{
    auto node = addNode("Lamp");
    auto action = as<RecordingAction>(run(R"({"ActionType":"Record","ActionName":"Set","TargetNode":"@Lamp"})"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(isActive(action));
    EXPECT_EQ(node->heard, (Strings{"started Set", "completed Set"}));
    EXPECT_EQ(action->ends, 1);
}

TEST_F(ActionTest, StepsAreScaledByTheTimeMultiplierButTheFirstForcedStepIsNot)
{
    actions->setTimeMultiplier(0.25f);
    auto action = run(R"({"ActionType":"Record","ActionName":"Slow","Duration":1,"TargetNode":"Self"})");
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 1.0f / 60.0f);
    // Each step counts as 0.1 x 0.25 = 0.025. After 39 of them the clock is at 0.0167 + 0.975 =
    // 0.9917, still short of 1; the fortieth brings it to 1.0167 and ends it.
    step(0.1f, 39);
    EXPECT_TRUE(isActive(action)) << action->getCurrentTime();
    step(0.1f);
    EXPECT_FALSE(isActive(action));
}

TEST_F(ActionTest, SeveralMatchedNodesMakeASpawnOfOneCopyPerNode)
{
    for (const char* name : {"A", "B", "C"})
        addNode(name);
    auto built = build(R"({"ActionType":"Record","ActionName":"Glow","Duration":1,"Group":"G","Reverse":true,
                           "Nodes":["@A","@B","@C"]})");
    auto spawn = as<ActionSpawn>(built);
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getDerivedName(), "Glow_ResolvedSpawn");
    EXPECT_EQ(spawn->getGroup(), "G") << "the spawn keeps the group";
    EXPECT_FALSE(spawn->getReverse());
    // The settings are divided between the levels: the group stays on the spawn alone, Reverse
    // goes to the children alone, and the Nodes list is replaced by one target specifier per
    // child. The children follow the order of the list.
    const auto children = spawn->getChildren();
    ASSERT_EQ(children.size(), 3u);
    Strings targets;
    for (const auto& child : children) {
        ASSERT_NE(child, nullptr);
        const json source = child->getSourceInformation();
        EXPECT_FALSE(source.contains("Nodes"));
        EXPECT_FALSE(source.contains("Group"));
        EXPECT_EQ(child->getGroup(), "");
        EXPECT_TRUE(child->getReverse()) << "children keep Reverse";
        EXPECT_EQ(child->getParent().lock(), spawn);
        targets.push_back(child->getTargetNode().lock()->getName());
        EXPECT_EQ(child->getTargetSpecifier(), "@" + targets.back());
    }
    EXPECT_EQ(targets, (Strings{"A", "B", "C"}));
    EXPECT_EQ(spawn->getTargetNodes().size(), 3u);
}

// The moment of resolution decides the outcome. Resolved while building, a missing target gives a
// null action and no message, so callers must check for null. With ResolveOnRun the action exists
// before the search fails, so it is returned cancelled and the failure is logged.
TEST_F(ActionTest, TargetsThatCannotBeFoundBuildNothingOrCancelWhenResolvedOnRun)
{
    std::shared_ptr<ZPAction> built;
    const std::string buildLog = printedBy([&] { built = run(R"({"ActionType":"Record","Nodes":"@Nobody"})"); });
    EXPECT_EQ(built, nullptr);
    EXPECT_EQ(buildLog, "") << "nothing is built and nothing reported";

    std::shared_ptr<ZPAction> late;
    const std::string runLog = printedBy(
        [&] { late = run(R"({"ActionType":"Record","ActionName":"Late","Nodes":"@Nobody","ResolveOnRun":true})"); });
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->getCancelled());
    EXPECT_FALSE(isActive(late));
    EXPECT_EQ(countOf(runLog, "ZPActionController runAction: Canceling action named Late. This is most likely due to a "
                              "failed target node resolution."),
              1u)
        << runLog;
}

TEST_F(ActionTest, AppendingBehindARunningActionMakesASeriesThatPlaysBothInOrder)
{
    struct Case {
        bool reverse;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.reverse ? "reversed" : "forward");
        // The journal is shared by both passes and would otherwise still hold the forward pass's
        // entries.
        actionJournal().clear();
        auto first = run(std::string(R"({"ActionType":"Record","ActionName":"A","TargetNode":"Self","Duration":3,"Group":"G","Reverse":)") +
                         (c.reverse ? "true" : "false") + "}");
        ASSERT_TRUE(isActive(first));
        // Halfway through A, the elapsed part is 1.5 in either direction, so both passes expect
        // the same numbers.
        first->setCurrentTime(1.5f);
        auto second = run(R"({"ActionType":"Record","ActionName":"B","TargetNode":"Self","Duration":1,"Group":"G","Append":true})");
        ASSERT_NE(second, nullptr);

        // The series takes over the group, and both members give it up, so a lookup of G finds one
        // action. Its initial percent is the time already played over the joint length: 1.5 / (3 +
        // 1) = 0.375.
        auto series = as<ActionSeries>(actions->getActiveActionInGroup("G"));
        ASSERT_NE(series, nullptr);
        EXPECT_FLOAT_EQ(series->getInitialPercent(), 0.375f);
        EXPECT_EQ(first->getGroup(), "");
        EXPECT_EQ(second->getGroup(), "");
        EXPECT_EQ(first->getParent().lock(), series);
        EXPECT_TRUE(actions->getPendingAppendFromID(second->getActionID()) == nullptr);
        // A single start shows that A is carried on inside the series and not started over.
        EXPECT_EQ(journalOf("A"), (Strings{"A start"}));
        EXPECT_EQ(journalOf("B"), Strings{}) << "B waits for A";

        // Two seconds take the series from 1.5 to 3.5, past A's end at 3 and into B. The next
        // three steps reach 4, which does not yet end it, and then go beyond.
        step(0.5f, 4);
        EXPECT_EQ(actionJournal(), (Strings{"A start", "A end", "B start"}));
        step(0.5f, 3);
        EXPECT_EQ(actionJournal(), (Strings{"A start", "A end", "B start", "B end"}));
        EXPECT_TRUE(actions->getActiveActions().empty());
    }
}

TEST_F(ActionTest, AppendingToAnActionThatIsNotRunningIsReported)
{
    auto idle = build(R"({"ActionType":"Record","ActionName":"Idle","TargetNode":"Self","Duration":1})");
    // The appended action is valid here, so the only thing wrong is that Idle was built but never
    // run.
    const std::string log = printedBy([&] { idle->appendAction(build(R"({"ActionType":"Record","TargetNode":"Self"})")); });
    EXPECT_EQ(countOf(log, "ZPAction appendAction: You can only append to a running action. Action named Idle is not "
                           "running."),
              1u);
    // Busy has to be running, or the check for a running action would answer before the one for
    // null.
    auto busy = run(R"({"ActionType":"Record","ActionName":"Busy","TargetNode":"Self","Duration":1})");
    const std::string empty = printedBy([&] { busy->appendAction(nullptr); });
    EXPECT_EQ(countOf(empty, "ZPAction appendAction: Attempted to append an uninitialized action to Busy."), 1u);
}

TEST_F(ActionTest, ManualDragStartsOnceUpdatesEachTimeAndEndsAtTheEnd)
{
    addNode("Trigger");
    auto action = as<RecordingAction>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(R"({"ActionType":"Record","ActionName":"Pull","Duration":2,"TargetNode":"@Trigger",
                        "Interpolator":"IN_FSUp"})"),
        root(), ""));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->getManuallyControlled());
    EXPECT_FALSE(action->getRunning());
    // The first call starts the action and the one at 1.0 ends it. Unlike a clocked action, a
    // dragged one ends on reaching its end exactly, and no forced step is added, so three calls
    // make three updates.
    for (float p : {0.2f, 0.6f, 1.0f})
        action->manuallySetToPercent(p);
    EXPECT_EQ(action->starts, 1);
    EXPECT_EQ(action->updates, 3);
    EXPECT_EQ(action->ends, 1);
    EXPECT_EQ(action->completions, (std::vector<float>{0.2f, 0.6f, 1.0f})) << "no curve while manual";
    // The drag to 1.0 has ended the action, so moving back to 0.5 counts as a fresh start and not
    // as a continuation.
    action->manuallySetToPercent(0.5f);
    EXPECT_EQ(action->starts, 2) << "a new drag starts again";

    // Once manual control is over, setting a percent is refused with a message.
    action->endManualControl();
    const std::string log = printedBy([&] { action->manuallySetToPercent(0.1f); });
    EXPECT_EQ(countOf(log, "ZPAction manuallySetToPercent: Attempted to manually alter action 'Pull' when not "
                           "manually controlled."),
              1u);
}

TEST_F(ActionTest, HandingADraggedActionBackRunsItFromWhereItStands)
{
    auto action = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(R"({"ActionType":"Record","ActionName":"Pull","Duration":2,"TargetNode":"Self"})"), root(), "");
    action->manuallySetToPercent(0.25f);
    action->endManualControlAndAutomate();
    EXPECT_FALSE(action->getManuallyControlled());
    EXPECT_TRUE(isActive(action));
    EXPECT_FLOAT_EQ(action->getInitialPercent(), 0.25f);
    // A quarter of 2 is 0.5, where the drag left it; the rest is the forced first step of the
    // automatic run.
    EXPECT_FLOAT_EQ(action->getCurrentTime(), 0.5f + 1.0f / 60.0f);
    // The third step already passes the end, at 0.5167 + 1.5 = 2.0167, and the fourth finds the
    // action gone.
    step(0.5f, 4);
    EXPECT_FALSE(isActive(action));
}
