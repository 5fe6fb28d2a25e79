/*
 * Builds actions from JSON text and checks how series, spawns, pauses, group waits and group
 * cancels start, end, reverse, cancel and follow manual control. The text helpers nest in each
 * other; build makes an action without starting it, run also starts it, and step then moves time
 * on. Recording children write to a journal and the node Lamp keeps what it hears, so many checks
 * compare ordered lists of events. Running takes a first short step at once, which is why an
 * action with nothing to wait for has already ended when run returns.
 */
#include "ActionTestKit.h"

#include <algorithm>

#include "Actions/ActionSeries.h"
#include "Actions/ActionSpawn.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// A recording child of the given name and duration on the node "Lamp".
std::string child(const std::string& name, float duration, const std::string& extra = "")
{
    // The name is pasted in unescaped, so it must be valid inside a JSON string, and extra must
    // begin with a comma because it follows the number directly. child("A", 1) ends in
    // "ActionName":"A","Duration":1.000000}, as std::to_string writes six decimals.
    return R"({"ActionType":"Record","TargetNode":"@Lamp","ActionName":")" + name + R"(","Duration":)" +
           std::to_string(duration) + extra + "}";
}

// No ActionType is written: the Series key is enough for the factory to build an ActionSeries. The
// result is a complete object, so it can itself be passed as a child of another series or spawn.
std::string seriesOf(const std::vector<std::string>& children, const std::string& extra = "")
{
    std::string text = R"({"ActionName":"Chain")" + extra + R"(,"Series":[)";
    // The comma goes before each element except the first, so one child gives [a], two give [a,b]
    // and none gives an empty list.
    for (std::size_t i = 0; i < children.size(); ++i)
        text += (i ? "," : "") + children[i];
    return text + "]}";
}

// Same layout as seriesOf with the Spawn key, and named Group, which is the name the node hears in
// its events.
std::string spawnOf(const std::vector<std::string>& children, const std::string& extra = "")
{
    std::string text = R"({"ActionName":"Group")" + extra + R"(,"Spawn":[)";
    for (std::size_t i = 0; i < children.size(); ++i)
        text += (i ? "," : "") + children[i];
    return text + "]}";
}

class SeriesTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // The name has to match the "@Lamp" target that child writes, or the recording children
        // would not find this node.
        lamp = addNode("Lamp");
    }
    std::shared_ptr<RecordingNode> lamp;
};

// The durations add up: 1 + 2 = 3 s, and the series' own 1 s makes 4 s. That extra second counts
// in getDuration but does not keep the series running once the last child has ended.
TEST_F(SeriesTest, ASeriesLastsItsChildrenAndItsOwnDurationButEndsWithItsLastChild)
{
    auto plain = build(seriesOf({child("A", 1), child("B", 2)}));
    EXPECT_FLOAT_EQ(plain->getDuration(), 3.0f);
    auto padded = run(seriesOf({child("A", 1), child("B", 2)}, R"(,"Duration":1)"));
    EXPECT_FLOAT_EQ(padded->getDuration(), 4.0f);
    // Seven steps of 0.5 s make 3.5 s, so a series that waited out its full 4 s would still be
    // active here.
    step(0.5f, 7);  // past both children, not past 4 s
    EXPECT_FALSE(isActive(padded));
    EXPECT_EQ(actionJournal(), (Strings{"Lamp started Chain", "Lamp started A", "A start", "A end", "Lamp completed A",
                                        "Lamp started B", "B start", "B end", "Lamp completed B", "Lamp completed Chain"}));
}

// Half of 2 s is 1 s, exactly the end of A. A still gets its start and end, so its effects are not
// lost, and is then dropped from the list, while B begins at its own 0.
TEST_F(SeriesTest, StartingPartWayRunsTheSkippedChildrenAtTheirEnd)
{
    std::vector<std::string> children{child("A", 1), child("B", 1)};
    auto series = as<ActionSeries>(build(seriesOf(children), 0.5f));
    ASSERT_NE(series, nullptr);
    // Fetched before the run, because running removes A from the list and moves B to the front.
    const auto second = series->getChildren()[1];
    actions->runAction(series);
    EXPECT_EQ(journalOf("A"), (Strings{"A start", "A end"}));
    EXPECT_EQ(series->getChildren().size(), 1u);
    EXPECT_FLOAT_EQ(second->getInitialPercent(), 0.0f);
    EXPECT_TRUE(isActive(second));
}

// A series normally waits for one child before it starts the next. A forked child is started and
// passed over, so Next begins in the same step.
TEST_F(SeriesTest, AForkedChildAndTheNextStartTogether)
{
    auto series = run(seriesOf({child("Fork", 5, R"(,"Fork":true)"), child("Next", 1)}));
    EXPECT_EQ(journalOf("Fork"), (Strings{"Fork start"}));
    EXPECT_EQ(journalOf("Next"), (Strings{"Next start"}));
    // 1.5 s is past the 1 s of Next but well short of the 5 s of Fork.
    step(0.5f, 3);
    EXPECT_FALSE(isActive(series)) << "the series does not wait for its forked child";
    // This single step takes Fork past its end after its series has gone; the late end must not be
    // reported as a fault.
    std::string log = printedBy([&] { step(5.0f); });
    EXPECT_EQ(log, "") << "a forked child that ends later is no child out of order";
}

TEST_F(SeriesTest, AnEmptySeriesEndsInItsFirstStep)
{
    std::shared_ptr<ZPAction> series;
    // The message about the missing children is printed while the action is being built, so the
    // capture has to surround the whole run call.
    const std::string log = printedBy([&] { series = run(R"({"ActionType":"Series","ActionName":"Empty"})"); });
    ASSERT_NE(series, nullptr);
    EXPECT_FALSE(isActive(series));
    EXPECT_EQ(countOf(log, "ActionSeries ActionSeries: Attempted to create a series action with no children."), 1u);
}

TEST_F(SeriesTest, AnActionAppendedToAnEmptiedSeriesStartsAtOnce)
{
    auto series = as<ActionSeries>(run(seriesOf({child("A", 1)})));
    ASSERT_NE(series, nullptr);
    // Ending the child from outside removes it from the list, but the series notices that it has
    // nothing left only on its next step. That gap is where an action can still be appended.
    actions->endAction(series->getChildren().front());
    EXPECT_TRUE(series->getChildren().empty());
    ASSERT_TRUE(isActive(series)) << "ends on its next step";
    series->appendAction(build(child("Late", 1)));
    EXPECT_EQ(journalOf("Late"), (Strings{"Late start"}));
    step(0.5f, 3);
    EXPECT_EQ(journalOf("Late"), (Strings{"Late start", "Late end"}));
    EXPECT_FALSE(isActive(series));
}

// Reversing swaps the order of the children and flips the direction of each one. It also moves the
// current time to the far end, here 1 + 2 = 3 s, as a reversed action counts down to 0.
TEST_F(SeriesTest, ReversingTwiceRestoresOrderAndDirections)
{
    auto series = as<ActionSeries>(build(seriesOf({child("A", 1), child("B", 2)})));
    const auto original = series->getChildren();
    series->reverseAction();
    EXPECT_EQ(series->getChildren(), (std::vector<std::shared_ptr<ZPAction>>{original[1], original[0]}));
    EXPECT_TRUE(original[0]->getReverse());
    EXPECT_FLOAT_EQ(series->getCurrentTime(), 3.0f);
    series->reverseAction();
    EXPECT_EQ(series->getChildren(), original);
    EXPECT_FALSE(original[0]->getReverse());
    EXPECT_FALSE(original[1]->getReverse());

    // Built reversed: runs B backwards, then A.
    run(seriesOf({child("A", 1), child("B", 1)}, R"(,"Reverse":true)"));
    step(0.5f, 5);
    // Two lines from each child show that both played fully. Without this, a missing "A start"
    // would make the search below return the end of the list and the order check would pass by
    // accident.
    EXPECT_EQ(journalOf("A").size() + journalOf("B").size(), 4u);
    // Both searches must run over the same list, as iterators of different containers cannot be
    // compared.
    const Strings& lines = actionJournal();
    EXPECT_LT(std::find(lines.begin(), lines.end(), "B end"), std::find(lines.begin(), lines.end(), "A start"));
}

// A cancel travels upwards: Inner cancels the series around it, which cancels the outer one, so
// Never is not reached. This differs from an ended child, which lets its series go on.
TEST_F(SeriesTest, CancellingAnOrdinaryChildCancelsTheChainAbove)
{
    auto outer = run(seriesOf({seriesOf({child("Inner", 5)}), child("Never", 1)}));
    auto inner = actions->getActiveActions();
    std::shared_ptr<ZPAction> innermost;
    for (const auto& entry : inner)
        if (entry.second->getActionName() == "Inner")
            innermost = entry.second;
    ASSERT_NE(innermost, nullptr);
    actions->cancelAction(innermost);
    EXPECT_TRUE(outer->getCancelled());
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_TRUE(journalOf("Never").empty());
    // Both series are named Chain, so this line shows that the last event was a cancel but not
    // which of the two sent it; the check on outer covers that.
    EXPECT_EQ(lamp->heard.back(), "canceled Chain");
}

// A series whose list has just emptied is still running; cancelled then, it must not leave the
// series above it waiting for ever.
TEST_F(SeriesTest, ACancelledSeriesWithAnEmptyListStillCancelsItsParent)
{
    auto outer = run(seriesOf({seriesOf({child("Inner", 1)}), child("Never", 1)}));
    std::shared_ptr<ZPAction> innerSeries = childrenOf(outer).front();
    // Empties the inner list without a step in between, so the inner series is cancelled while it
    // is still active and has no child left to pass the cancel on.
    actions->endAction(childrenOf(innerSeries).front());
    ASSERT_TRUE(childrenOf(innerSeries).empty());
    actions->cancelAction(innerSeries);
    EXPECT_TRUE(outer->getCancelled());
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_TRUE(journalOf("Never").empty());
}

// Three 1 s children scrubbed by hand: 0.75, back to 0.25, forward to 0.75 again.
TEST_F(SeriesTest, ScrubbingByHandPlaysChildrenForwardsAndBackwards)
{
    auto series = as<ActionSeries>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(seriesOf({child("A", 1), child("B", 1), child("C", 1)})), root(), ""));
    ASSERT_NE(series, nullptr);
    // Holding the children by pointer lets the same three be checked after each move.
    const auto kids = series->getChildren();
    auto times = [&] {
        return std::vector<float>{kids[0]->getCurrentTime(), kids[1]->getCurrentTime(), kids[2]->getCurrentTime()};
    };
    series->manuallySetToPercent(0.75f);
    // 0.75 of 3 s is 2.25 s: A and B are full and C is 0.25 s in. These values are exact in
    // binary, so comparing the floats for equality works.
    EXPECT_EQ(times(), (std::vector<float>{1.0f, 1.0f, 0.25f}));
    EXPECT_FLOAT_EQ(series->getCompletionPercent(), 0.75f);

    series->manuallySetToPercent(0.25f);
    // 0.25 of 3 s is 0.75 s. C and then B are played back to 0 and stay marked as reversed, while
    // A, which now holds the position, is not.
    EXPECT_EQ(times(), (std::vector<float>{0.75f, 0.0f, 0.0f}));
    EXPECT_TRUE(kids[1]->getReverse());
    EXPECT_TRUE(kids[2]->getReverse());
    EXPECT_FALSE(kids[0]->getReverse());

    series->manuallySetToPercent(0.75f);
    EXPECT_EQ(times(), (std::vector<float>{1.0f, 1.0f, 0.25f}));
    EXPECT_FALSE(kids[1]->getReverse());
    EXPECT_FALSE(kids[2]->getReverse());
    // B is crossed completely three times, forwards, backwards and forwards, and each crossing
    // gives its own start and end.
    EXPECT_EQ(journalOf("B"), (Strings{"B start", "B end", "B start", "B end", "B start", "B end"}));
}

// Half of 2 s is exactly 1 s, which is both the end of A and the start of B. A is placed at its
// end and B is not started.
TEST_F(SeriesTest, ABoundaryBetweenChildrenBelongsToTheEarlierOne)
{
    auto series = as<ActionSeries>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(seriesOf({child("A", 1), child("B", 1)})), root(), ""));
    series->manuallySetToPercent(0.5f);
    EXPECT_FLOAT_EQ(series->getChildren()[0]->getCurrentTime(), 1.0f);
    EXPECT_TRUE(journalOf("B").empty());
}

TEST_F(SeriesTest, HandedBackFromAQuarterTheSeriesFinishesByItself)
{
    auto series = as<ActionSeries>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(seriesOf({child("A", 1), child("B", 1)})), root(), ""));
    series->manuallySetToPercent(0.25f);
    const auto first = series->getChildren()[0];
    series->endManualControlAndAutomate();
    EXPECT_EQ(series->getChildren().size(), 2u) << "nothing dropped";
    // A quarter of 2 s is 0.5 s, which lies halfway through the 1 s of A, so A carries on by
    // itself from 50 percent.
    EXPECT_FLOAT_EQ(first->getInitialPercent(), 0.5f);
    EXPECT_TRUE(isActive(first));
    // 2 s in all, enough for the 1.5 s that remain.
    step(0.25f, 8);
    EXPECT_EQ(journalOf("B"), (Strings{"B start", "B end"}));
    EXPECT_EQ(lamp->heard.back(), "completed Chain");
    // The move from manual to automatic running must not make the series complete twice.
    EXPECT_EQ(std::count(lamp->heard.begin(), lamp->heard.end(), "completed Chain"), 1);
    EXPECT_TRUE(actions->getActiveActions().empty()) << "no stale entry holds the tree";
}

// ---- spawn ----

TEST_F(SeriesTest, ASpawnLastsAsLongAsItsLongestChildOrItsOwnDuration)
{
    EXPECT_FLOAT_EQ(build(spawnOf({child("A", 1), child("B", 3)}))->getDuration(), 3.0f);
    auto padded = run(spawnOf({child("A", 1), child("B", 3)}, R"(,"Duration":5)"));
    EXPECT_FLOAT_EQ(padded->getDuration(), 5.0f);
    EXPECT_EQ(journalOf("A").size() + journalOf("B").size(), 2u) << "both start at once";
    // 4 s lies between the 3 s of the longest child and the 5 s the spawn reports, so this tells
    // the two possible ends apart.
    step(0.5f, 8);
    EXPECT_FALSE(isActive(padded)) << "ends with its last child, before 5 s";
}

// Played backwards, a child that ended early has to begin late. Short gets a pause of 3 - 1 = 2 s
// in front of it, both inside a new series that takes its place in the list.
TEST_F(SeriesTest, AReversedSpawnDelaysItsShortChildrenSoAllEndTogether)
{
    auto spawn = as<ActionSpawn>(build(spawnOf({child("Short", 1), child("Long", 3)})));
    const auto shortChild = spawn->getChildren()[0];
    const auto longChild = spawn->getChildren()[1];
    spawn->reverseAction();
    auto wrapper = as<ActionSeries>(spawn->getChildren()[0]);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wrapper->getChildren().size(), 2u);
    EXPECT_EQ(wrapper->getChildren()[0]->getType(), "ActionPause");
    EXPECT_FLOAT_EQ(wrapper->getChildren()[0]->getDuration(), 2.0f);
    EXPECT_EQ(wrapper->getChildren()[1], shortChild);
    EXPECT_EQ(wrapper->getParent().lock(), spawn);
    EXPECT_TRUE(shortChild->getReverse());
    EXPECT_TRUE(actions->getPendingManualActionFromID(shortChild->getActionID()) == nullptr);

    actions->runAction(spawn);
    // 1.5 s is still inside the 2 s pause; the three steps after that reach 3 s, where Short and
    // Long finish together.
    step(0.5f, 3);
    EXPECT_TRUE(journalOf("Short").empty()) << "still behind its pause";
    step(0.5f, 3);
    EXPECT_EQ(journalOf("Short"), (Strings{"Short start", "Short end"}));
    EXPECT_EQ(journalOf("Long"), (Strings{"Long start", "Long end"}));
    step(0.5f, 2);
    EXPECT_TRUE(actions->getActiveActions().empty());

    // A second reversal wraps nothing more: the wrapper now runs the child first.
    auto twice = as<ActionSpawn>(build(spawnOf({child("S", 1), child("L", 3)})));
    twice->reverseAction();
    twice->reverseAction();
    auto again = as<ActionSeries>(twice->getChildren()[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getChildren()[0]->getActionName(), "S");
    EXPECT_FALSE(again->getChildren()[0]->getReverse());
    EXPECT_FALSE(twice->getChildren()[1]->getReverse());
}

// Here the reversal takes place while the spawn is being built, not by a later call. The wrapper
// series that it creates must still end up with the spawn as its parent.
TEST_F(SeriesTest, ASpawnReversedByItsKeyGetsItsWrappersParentedByTheFactory)
{
    auto spawn = as<ActionSpawn>(build(spawnOf({child("Short", 1), child("Long", 3)}, R"(,"Reverse":true)")));
    ASSERT_NE(spawn, nullptr);
    EXPECT_TRUE(spawn->getReverse());
    for (const auto& kid : spawn->getChildren())
        EXPECT_EQ(kid->getParent().lock(), spawn);
    EXPECT_EQ(spawn->getChildren()[0]->getType(), "ActionSeries");
}

// Half of 3 s is 1.5 s, past the 1 s of Short and halfway through Long. Short is started and taken
// off the list at once, so the spawn waits for Long alone.
TEST_F(SeriesTest, ASpawnStartedHalfwayDropsFinishedChildrenButStillRunsThem)
{
    auto spawn = as<ActionSpawn>(build(spawnOf({child("Short", 1), child("Long", 3)}), 0.5f));
    // Taken before the run, since Long moves from second to first place when Short is dropped.
    const auto longChild = spawn->getChildren()[1];
    actions->runAction(spawn);
    EXPECT_EQ(spawn->getChildren(), (std::vector<std::shared_ptr<ZPAction>>{longChild}));
    EXPECT_FLOAT_EQ(longChild->getInitialPercent(), 0.5f);
    EXPECT_EQ(journalOf("Short"), (Strings{"Short start"}));
    EXPECT_TRUE(actions->getActiveActionFromID(spawn->getActionID()) == spawn);
    EXPECT_TRUE(journalOf("Long") == Strings{"Long start"}) << "out of the list, the short child still runs";
}

// Zero-length children of a reversed spawn started part-way sit at their end; a NaN position
// (0 / 0) would keep them, and the spawn, running for ever.
TEST_F(SeriesTest, ZeroLengthChildrenOfAReversedSpawnStartedPartWayEnd)
{
    // With two children of 0 s the spawn lasts 0 s as well, so its halfway point is also 0 s.
    auto spawn = build(spawnOf({child("Instant", 0), child("Other", 0)}, R"(,"Reverse":true)"), 0.5f);
    actions->runAction(spawn);
    EXPECT_EQ(journalOf("Instant"), (Strings{"Instant start", "Instant end"}));
    EXPECT_EQ(journalOf("Other"), (Strings{"Other start", "Other end"}));
    EXPECT_TRUE(actions->getActiveActions().empty());
}

TEST_F(SeriesTest, ASpawnByHandPlacesEachChildOnTheSharedTimeline)
{
    auto spawn = as<ActionSpawn>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(spawnOf({child("Short", 1), child("Long", 3)})), root(), ""));
    // 0.5 of 3 s is 1.5 s on the shared timeline. Long stands at 1.5 s, and Short is held at its
    // full 1 s with its end already played.
    spawn->manuallySetToPercent(0.5f);
    EXPECT_FLOAT_EQ(spawn->getChildren()[1]->getCurrentTime(), 1.5f);
    EXPECT_FLOAT_EQ(spawn->getChildren()[0]->getCurrentTime(), 1.0f);
    EXPECT_EQ(journalOf("Short"), (Strings{"Short start", "Short end"}));

    spawn->endManualControlAndAutomate();
    step(0.5f, 4);
    EXPECT_EQ(lamp->heard.back(), "completed Group");
    EXPECT_TRUE(actions->getActiveActions().empty());
}

// ---- pause, wait for group, cancel group ----

TEST_F(SeriesTest, AForkedGroupActionIsCancelledByACancelGroupAfterAPause)
{
    // The fork is what lets the pause begin at once. Unforked, Glow would hold the series for its
    // whole 5 s and have ended before the cancel was reached.
    auto glow = run(seriesOf({child("Glow", 5, R"(,"Fork":true,"Group":"Glow")"),
                              R"({"ActionType":"Pause","Duration":1})",
                              R"({"ActionType":"CancelGroup","Group":"Glow"})"}));
    step(0.5f);
    EXPECT_TRUE(journalOf("Glow") == Strings{"Glow start"});
    step(0.5f, 2);
    EXPECT_EQ(journalOf("Glow"), (Strings{"Glow start", "Glow cancel"}));
    EXPECT_TRUE(actions->getActiveActions().empty());
}

TEST_F(SeriesTest, AWaitForGroupHoldsTheSeriesUntilTheGroupIsIdle)
{
    // 1.6 s falls between two steps: after 1.5 s Busy is still active and holds the series, and by
    // 2.5 s it has ended and After has run.
    run(child("Busy", 1.6f, R"(,"Group":"Busy")"));
    run(seriesOf({R"({"ActionType":"WaitForGroup","WaitForGroup":"Busy"})", child("After", 0)}));
    step(0.5f, 3);
    EXPECT_TRUE(journalOf("After").empty());
    step(0.5f, 2);
    EXPECT_EQ(journalOf("After"), (Strings{"After start", "After end"}));

    // With nothing to wait for it ends in its first step.
    auto idle = run(R"({"ActionType":"WaitForGroup","WaitForGroup":"Nobody"})");
    EXPECT_FALSE(isActive(idle));
}

TEST_F(SeriesTest, ACancelGroupWithADurationCancelsWhenItEnds)
{
    run(child("Glow", 10, R"(,"Group":"Glow")"));
    auto cancel = run(R"({"ActionType":"CancelGroup","Group":"Glow","Duration":2})");
    // For this action the Group key names the group to cancel and does not make the action a
    // member of it.
    EXPECT_EQ(cancel->getGroup(), "");
    step(0.5f, 3);
    EXPECT_EQ(journalOf("Glow"), (Strings{"Glow start"}));
    step(0.5f, 2);
    EXPECT_EQ(journalOf("Glow"), (Strings{"Glow start", "Glow cancel"}));
    // A cancel group for a group with nothing active ends at once and changes nothing.
    auto none = run(R"({"ActionType":"CancelGroup","Group":"Nobody"})");
    EXPECT_FALSE(isActive(none));
}

TEST_F(SeriesTest, AReversedPauseCountsDownAndEndsAfterTheSameTime)
{
    auto pause = run(R"({"ActionType":"Pause","Duration":1,"Reverse":true})");
    // Reversed, the time begins at 1 s and falls. The first step of 1/60 s has already been taken
    // inside run.
    EXPECT_FLOAT_EQ(pause->getCurrentTime(), 1.0f - 1.0f / 60.0f);
    // 0.75 s plus that first 1/60 s leaves about 0.23 s, so the pause is still active; one more
    // 0.25 s takes it past 0.
    step(0.25f, 3);
    EXPECT_TRUE(isActive(pause));
    step(0.25f);
    EXPECT_FALSE(isActive(pause));
}

TEST_F(SeriesTest, APlainControlActionLastsItsDurationAndTellsNoNode)
{
    auto control = run(R"({"ActionType":"ControlAction","Duration":0.5})");
    step(0.25f);
    EXPECT_TRUE(isActive(control));
    step(0.25f);
    EXPECT_FALSE(isActive(control));
    // The description has no TargetNode, and Lamp must not hear of the action.
    EXPECT_TRUE(lamp->heard.empty());
}

} // namespace
