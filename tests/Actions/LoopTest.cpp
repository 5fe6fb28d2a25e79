/*
 * Checks the loop action, which builds its child afresh for each repetition and goes on until it
 * is cancelled, loses its target or tree, or has no child it can build. The usual child is a
 * recording action named Rep that writes its start, end and cancel to a shared journal, which the
 * tests count or compare. Timed tests step the controller. Manual ones set a percent on the loop,
 * whose whole part counts finished repetitions and whose fraction is the place within the current
 * one.
 */
#include "ActionTestKit.h"

#include <algorithm>
#include <functional>

#include "Actions/ActionLoop.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// A loop on the node "Lamp" repeating a recording child "Rep" of the given duration.
std::string loopJsonOf(float childDuration, const std::string& extra = "")
{
    // extra goes into the loop's own object, not the child's, and must begin with a comma.
    return R"({"ActionName":"Looper","TargetNode":"@Lamp")" + extra +
           R"(,"Loop":{"ActionType":"Record","TargetNode":"@Lamp","ActionName":"Rep","Duration":)" +
           std::to_string(childDuration) + "}}";
}

long loopJournalCount(const std::string& line)
{
    const auto& journal = actionJournal();
    return std::count(journal.begin(), journal.end(), line);
}

class LoopTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        lamp = addNode("Lamp");
    }

    // Builds the loop without starting it, so a test can give it a starting percent and run it
    // later.
    std::shared_ptr<ActionLoop> firstLoop(const std::string& text, float percent = 0.0f)
    {
        return as<ActionLoop>(build(text, percent));
    }

    // Can be null: a loop holds no child before its start or after it has stopped, so callers
    // check the result.
    std::shared_ptr<ZPAction> currentChild(const std::shared_ptr<ZPAction>& loop) const
    {
        const auto list = childrenOf(loop);
        return list.empty() ? nullptr : list.front();
    }

    std::shared_ptr<RecordingNode> lamp;
};

TEST_F(LoopTest, TypeAndFactoryForms)
{
    // The Loop key decides the type even against an ActionType of Series. The unknown child name
    // and the empty list do no harm yet, since the child is looked up at the start.
    for (const char* text : {R"({"Loop":"Missing","ActionType":"Series"})", R"({"ActionType":"Loop","Loop":[]})"}) {
        auto loop = build(text);
        ASSERT_NE(as<ActionLoop>(loop), nullptr) << text;
        EXPECT_EQ(loop->getType(), "ActionLoop");
        for (const char* type : {"ActionLoop", "ZPControlAction", "ZPAction"})
            EXPECT_TRUE(loop->amIOfType(type)) << type;
        EXPECT_FALSE(loop->amIOfType("ActionSeries"));
        EXPECT_TRUE(childrenOf(loop).empty()) << "no child is built before the start";
    }
}

TEST_F(LoopTest, AZeroSecondChildRunsOneRepetitionPerStep)
{
    auto loop = run(loopJsonOf(0.0f));
    long before = loopJournalCount("Rep end");
    // run already includes the first frame, so a child of 0 s has ended at least once by now.
    ASSERT_GE(before, 1);
    for (int i = 0; i < 5; ++i) {
        step(1.0f / 60.0f);
        // Exactly one more per step: a child that ends at once must neither be repeated without
        // limit inside one step nor leave a step unused.
        EXPECT_EQ(loopJournalCount("Rep end"), before + 1) << "step " << i;
        before = loopJournalCount("Rep end");
    }
    EXPECT_TRUE(isActive(loop)) << "a loop has no repeat count";
}

TEST_F(LoopTest, OnlyTheFirstRepetitionStartsPartWay)
{
    auto loop = firstLoop(loopJsonOf(1.0f), 0.5f);
    ASSERT_NE(loop, nullptr);
    actions->runAction(loop);
    const auto first = currentChild(loop);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->getInitialPercent(), 0.5f);
    // Half of the 1 s child is left, and three steps of 0.25 s cover it.
    step(0.25f, 3);  // the first ends within these
    step(0.01f);     // its successor starts at the latest here
    const auto second = currentChild(loop);
    ASSERT_NE(second, nullptr);
    // first is still held here, so the successor cannot have been given the same address and the
    // comparison is reliable.
    EXPECT_NE(second, first);
    EXPECT_FLOAT_EQ(second->getInitialPercent(), 0.0f);
    // A successor that wrongly began at 0.5 would already have a time of at least 0.5 s.
    EXPECT_LT(second->getCurrentTime(), 0.5f);
}

TEST_F(LoopTest, AReversedLoopBuildsEveryRepetitionReversed)
{
    auto loop = run(loopJsonOf(0.5f, R"(,"Reverse":true)"));
    std::vector<std::shared_ptr<ZPAction>> seen;
    // 120 frames are 2 s, room for about four children of 0.5 s. Asking for three leaves slack for
    // frames spent between repetitions.
    for (int i = 0; i < 120; ++i) {
        const auto child = currentChild(loop);
        // Keeping each child alive in seen prevents a later one from reusing its address and being
        // taken for the same repetition.
        if (child && (seen.empty() || seen.back() != child))
            seen.push_back(child);
        step(1.0f / 60.0f);
    }
    ASSERT_GE(seen.size(), 3u);
    for (const auto& child : seen) {
        EXPECT_TRUE(child->getReverse());
        const auto recorded = as<RecordingAction>(child);
        ASSERT_NE(recorded, nullptr);
        ASSERT_FALSE(recorded->completions.empty());
        // The first frame of a reversed 0.5 s child is at about 1 - (1/60) / 0.5 = 0.967, while a
        // forward one would be near 0.03.
        EXPECT_GT(recorded->completions.front(), 0.9f) << "a reversed repetition runs from its end";
    }
}

TEST_F(LoopTest, ALoopStopsWhenItsWorldGoesOrItIsCancelled)
{
    struct Case {
        const char* what;
        std::string text;
        int how;  // 0 remove the target, 1 remove the only node (loop without a target), 2 cancel the group
        bool targetHearsCancel;
    };
    // The second loop names no target of its own, so it stops because the tree is empty, and Lamp
    // is not told of the cancel.
    const std::vector<Case> cases = {
        {"target removed", loopJsonOf(1.0f), 0, true},
        {"tree emptied", R"({"ActionName":"Looper","Loop":{"ActionType":"Record","TargetNode":"@Lamp",)"
                         R"("ActionName":"Rep","Duration":1}})",
         1, false},
        {"group cancelled", loopJsonOf(1.0f, R"(,"Group":"G")"), 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actionJournal().clear();
        // The first two cases remove the lamp, so the case after each of them needs a new one.
        if (!lamp)
            lamp = addNode("Lamp");
        auto loop = run(c.text);
        ASSERT_NE(loop, nullptr);
        step(0.1f);
        ASSERT_TRUE(isActive(loop));
        EXPECT_TRUE(journalOf("Rep").size() >= 1u);
        // A weak reference, so that the test itself does not keep the node alive when it checks
        // below that the node is gone.
        const std::weak_ptr<NodeBase> watched = lamp;
        if (c.how == 2) {
            actions->cancelActionGroup("G");
        } else {
            controller->removeNode(lamp);
            lamp.reset();
            // Removing a node does not reach the loop by itself, so a step is needed; cancelling
            // the group takes effect at once.
            EXPECT_TRUE(isActive(loop)) << "the loop notices at its next step";
            step(0.1f);
        }
        EXPECT_FALSE(isActive(loop));
        EXPECT_TRUE(actions->getActiveActions().empty()) << "no repetition is left running";
        EXPECT_EQ(journalOf("Rep").back(), "Rep cancel");
        EXPECT_EQ(loopJournalCount("Lamp canceled Looper"), c.targetHearsCancel ? 1 : 0);
        // A child left in the list would keep running state for a loop that has stopped.
        EXPECT_TRUE(childrenOf(loop).empty());
        if (c.how != 2) {
            controller->updateRenderOrder();  // the next frame forgets the removed node
            EXPECT_TRUE(watched.expired()) << "the stopped loop keeps no removed node alive";
        }
        step(0.1f, 3);
        EXPECT_EQ(journalOf("Rep").back(), "Rep cancel") << "nothing starts again";
    }
}

TEST_F(LoopTest, ALoopWithoutAChildItCanBuildEndsAtItsFirstStep)
{
    struct Case {
        const char* text;
        const char* report;
    };
    // No Loop key, a name that is not stored, and a value of the wrong type. Each still gives a
    // loop object, which reports the problem while it starts and is gone after one step.
    const std::vector<Case> cases = {
        {R"({"ActionType":"Loop","ActionName":"Looper"})",
         "ActionLoop ActionLoop: Attempted to create a loop action with no children."},
        {R"({"ActionName":"Looper","Loop":"NoSuchAction"})", "NoSuchAction not found"},
        {R"({"ActionName":"Looper","Loop":5})", "key Loop has the wrong type (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<ZPAction> loop;
        const std::string log = printedBy([&] { loop = run(c.text); });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        ASSERT_NE(loop, nullptr);
        step(1.0f / 60.0f);
        EXPECT_FALSE(isActive(loop));
        EXPECT_TRUE(actions->getActiveActions().empty());
    }
}

TEST_F(LoopTest, AStoredLoopThatRepeatsItselfIsCutShortInsteadOfRecursingWithoutEnd)
{
    // Spin names itself as its child, so starting one starts another inside it within the same
    // call. Without a depth limit that would exhaust the stack.
    actions->storeActionData(json::parse(R"({"Spin":{"Global":true,"Group":"Spin","Loop":"Spin"}})"), "Package+One");
    std::shared_ptr<ZPAction> loop;
    const std::string log = printedBy([&] {
        loop = actions->runAction(json("Spin"), root(), "", 0.0f, false);
        step(1.0f / 60.0f, 3);
    });
    ASSERT_NE(as<ActionLoop>(loop), nullptr);
    EXPECT_NE(log.find("Loops started inside each other deeper than 64 levels"), std::string::npos);
    EXPECT_LT(actions->getActiveActions().size(), 200u) << "the nesting stays bounded";
    // The nested loops come from the same description and so share its group, which lets one
    // cancel clear them all.
    actions->cancelActionGroup("Spin");
    EXPECT_TRUE(actions->getActiveActions().empty());
}

TEST_F(LoopTest, ManualControlAcrossRepetitionsAndBack)
{
    auto loop = as<ActionLoop>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(loopJsonOf(1.0f)), root(), ""));
    ASSERT_NE(loop, nullptr);

    // 2.25 is two whole repetitions and a quarter of the third. The skipped ones still get their
    // start and end, so their effects are not lost in the jump.
    loop->manuallySetToPercent(2.25f);
    EXPECT_EQ(journalOf("Rep"), (Strings{"Rep start", "Rep end", "Rep start", "Rep end", "Rep start"}))
        << "two repetitions driven to their end, the third begun";
    const auto third = loop->getManualChild();
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(loop->getManualChildReversed());
    EXPECT_FLOAT_EQ(third->getCompletionPercent(), 0.25f);

    actionJournal().clear();
    // Going back from 2.25 to 1.5 crosses the boundary at 2: the third child is turned round and
    // driven to 0, then a new second child is built reversed and placed at 0.5.
    loop->manuallySetToPercent(1.5f);
    EXPECT_EQ(journalOf("Rep"), (Strings{"Rep end", "Rep start"})) << "the third rewound, a fresh second begun";
    EXPECT_TRUE(third->getReverse());
    EXPECT_FLOAT_EQ(third->getCompletionPercent(), 0.0f);
    const auto second = loop->getManualChild();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, third);
    EXPECT_TRUE(loop->getManualChildReversed());
    EXPECT_TRUE(second->getReverse());
    EXPECT_FLOAT_EQ(second->getCompletionPercent(), 0.5f);
    EXPECT_TRUE(actions->getActiveActions().empty()) << "nothing runs by itself under manual control";

    // Within one repetition the direction stays as it was obtained.
    loop->manuallySetToPercent(1.75f);
    // Moving forward again from 1.5 to 1.75 crosses no boundary, so the same child is kept and
    // stays reversed.
    EXPECT_EQ(loop->getManualChild(), second);
    EXPECT_FLOAT_EQ(second->getCompletionPercent(), 0.75f) << "its clock shows where in the repetition the loop is";
}

TEST_F(LoopTest, HandedBackOnAWholeRepetitionTheCurrentOneEndsAtOnce)
{
    auto loop = as<ActionLoop>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(loopJsonOf(1.0f)), root(), ""));
    ASSERT_NE(loop, nullptr);
    // Exactly 2 ends two repetitions and already begins the third, at fraction 0.
    loop->manuallySetToPercent(2.0f);
    EXPECT_EQ(loopJournalCount("Rep end"), 2);
    const auto third = loop->getManualChild();

    loop->endManualControlAndAutomate();
    // The third does not get its full second after the handover: it ends inside the call, and the
    // next step builds the fourth, which starts from 0.
    EXPECT_EQ(loopJournalCount("Rep end"), 3) << "the third repetition ran at percent 1";
    EXPECT_FALSE(loop->getManuallyControlled());
    EXPECT_TRUE(isActive(loop));
    step(1.0f / 60.0f);
    const auto fourth = currentChild(loop);
    ASSERT_NE(fourth, nullptr);
    EXPECT_NE(fourth, third);
    EXPECT_TRUE(isActive(fourth));
    EXPECT_FLOAT_EQ(fourth->getInitialPercent(), 0.0f);
}

TEST_F(LoopTest, ManualControlLetGoDiscardsTheRepetitions)
{
    auto loop = as<ActionLoop>(ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(loopJsonOf(1.0f)), root(), ""));
    ASSERT_NE(loop, nullptr);
    loop->manuallySetToPercent(0.5f);
    // Unlike endManualControlAndAutomate, this does not hand the loop to the controller, so the
    // child is dropped and nothing stays active.
    loop->endManualControl();
    EXPECT_FALSE(loop->getManuallyControlled());
    EXPECT_TRUE(childrenOf(loop).empty());
    EXPECT_EQ(loop->getManualChild(), nullptr);
    EXPECT_TRUE(actions->getActiveActions().empty());
}

TEST_F(LoopTest, ThePreviewIgnoreSetSkipsLoopsAndTheSeriesGoesOn)
{
    // A loop does not finish by itself, so one that was not skipped would hold up the series and
    // After would never start.
    actions->setActionClassesToIgnore({"ActionLoop"});
    auto series = run(R"({"ActionName":"Chain","Series":[)" + loopJsonOf(0.0f) +
                      R"(,{"ActionType":"Record","TargetNode":"@Lamp","ActionName":"After","Duration":0}]})");
    step(1.0f / 60.0f, 2);
    EXPECT_TRUE(journalOf("Rep").empty());
    EXPECT_EQ(journalOf("After"), (Strings{"After start", "After end"}));
    EXPECT_FALSE(isActive(series));
}

}  // namespace

namespace loop_test_detail {
// The loop's own target is Anchor, which stays in the tree throughout, so renaming or removing the
// nodes its children look for does not stop it. One child searches by name, the other by tag, and
// their 0 s duration brings new repetitions quickly.
const char* const kRetargetedLoop =
    R"({"TargetNode":"@Anchor","Loop":{"Series":[)"
    R"({"ActionType":"Record","ActionName":"ByName","TargetNode":"@Lamp","Duration":0},)"
    R"({"ActionType":"Record","ActionName":"ByTag","TargetNode":"#Glow","Duration":0}]}})";
} // namespace loop_test_detail

TEST_F(LoopTest, EachRepetitionFindsItsTargetsAgainAfterTheTreeOrTheDescriptionChanges)
{
    auto anchor = addNode("Anchor");
    auto spare = addNode("Spare");
    // Declared outside the table because one case fills it and the next removes it. The test goes
    // on holding the node after that, so its children fail to find it because it has left the
    // tree, not because it was destroyed.
    std::shared_ptr<RecordingNode> fresh;
    lamp->addTag("Glow");
    auto loop = run(loop_test_detail::kRetargetedLoop);
    ASSERT_NE(loop, nullptr);
    // The targets of a repetition built after the change: [by name, by tag].
    auto builtTargets = [&]() {
        // Gives the loop up to six frames to show a repetition with both children. An incomplete
        // series is passed over, and the empty list means that none turned up.
        for (int i = 0; i < 6; ++i) {
            step(1.0f / 60.0f);
            const auto series = currentChild(loop);
            if (!series || childrenOf(series).size() != 2)
                continue;
            std::vector<std::shared_ptr<NodeBase>> targets;
            for (const auto& child : childrenOf(series))
                targets.push_back(child->getTargetNode().lock());
            return targets;
        }
        return std::vector<std::shared_ptr<NodeBase>>{};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<std::vector<std::shared_ptr<NodeBase>>()> expected;
    };
    // The cases run in order on one loop and build on each other: after "renamed", spare answers
    // to Lamp while the old lamp keeps the tag Glow, giving {spare, lamp}. expected is a function
    // because fresh does not exist yet when the table is made.
    const std::vector<Case> cases = {
        {"unchanged", [] {}, [&] { return std::vector<std::shared_ptr<NodeBase>>{lamp, lamp}; }},
        {"renamed",
         [&] {
             lamp->setName("Old");
             spare->setName("Lamp");
         },
         [&] { return std::vector<std::shared_ptr<NodeBase>>{spare, lamp}; }},
        {"re-tagged",
         [&] {
             lamp->removeTag("Glow");
             spare->addTag("Glow");
         },
         [&] { return std::vector<std::shared_ptr<NodeBase>>{spare, spare}; }},
        {"removed and replaced",
         [&] {
             controller->removeNode(spare);
             fresh = addNode("Lamp");
             fresh->addTag("Glow");
         },
         [&] { return std::vector<std::shared_ptr<NodeBase>>{fresh, fresh}; }},
        // A child whose target is gone is not built, so no repetition holds both.
        {"removed", [&] { controller->removeNode(fresh); },
         [] { return std::vector<std::shared_ptr<NodeBase>>{}; }},
        {"description replaced",
         [&] {
             json changed = json::parse(loop_test_detail::kRetargetedLoop);
             changed["Loop"]["Series"][0]["TargetNode"] = "@Anchor";
             changed["Loop"]["Series"][1]["TargetNode"] = "@Anchor";
             // Replaces the description on the running loop. Repetitions built from now on use it,
             // so both children find Anchor although Lamp and Glow no longer lead to a node.
             loop->setSourceInformation(changed);
         },
         [&] { return std::vector<std::shared_ptr<NodeBase>>{anchor, anchor}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(builtTargets(), c.expected());
        // Holds after "removed" as well, when neither child finds its target; the last case needs
        // the same loop still running.
        ASSERT_TRUE(isActive(loop));
    }
}
