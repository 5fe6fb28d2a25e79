/*
 * Runs one-shot actions from short JSON descriptions against probe nodes and checks when they act
 * and what they leave behind. A test adds a probe, starts an action aimed at it by name or tag,
 * moves the clock with step, and then reads what the node, the screen delegate or the action
 * journal recorded. The delegate and the journal collect across runs, so a test that repeats runs
 * has to clear them in between. An action without a duration acts inside run itself, which is why
 * many checks follow with no step.
 */
#include "LeafActionKit.h"

#include "Actions/ActionGenerateActivity.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

class OneShotActionTest : public LeafActionTest {
protected:
    void SetUp() override
    {
        // The lines below use members inherited from the base fixture, so its SetUp has to come
        // first.
        LeafActionTest::SetUp();
        screen = std::make_shared<RecordingDelegate>();
        installScreen(screen);
        // Pokes need something visible to trigger. A reactor naming Wiggle finds this stored
        // action, and its run shows up in the journal as "Wiggle start" and "Wiggle end".
        actions->storeActionData(
            json::parse(R"({"Wiggle":{"ActionType":"Record","Global":true,"ActionName":"Wiggle","Nodes":"Self"}})"),
            "Pack+One");
    }

    std::shared_ptr<RecordingDelegate> screen;
};

// Every one-shot type acts once its duration has passed: not at start, not before, and a
// cancelled one never.
TEST_F(OneShotActionTest, OneShotsActAtTheirEndNeverAtStartOrOnCancel)
{
    // The body holds JSON members without the outer braces, because the loop adds the target and
    // the duration to it. The predicate tells from the outside whether the action has had its
    // effect.
    struct Case {
        const char* body;
        std::function<bool(ProbeNode&)> acted;
    };
    // The Lua row uses the delimiter j because its text contains a closing parenthesis followed by
    // a quote, which would end a plain raw string early.
    const std::vector<Case> cases = {
        {R"("ActionType":"SetProperty","PropertyKey":"GlowPercent","PropertyValue":0.7)",
         [](ProbeNode& n) { return n.getGlowPercent() > 0.5f; }},
        {R"("ActionType":"AddTag","Tag":"#shiny")", [](ProbeNode& n) { return n.hasTag("shiny"); }},
        {R"("ActionType":"RemoveNodes")", [](ProbeNode& n) { return n.getParent().expired(); }},
        {R"("ActionType":"Notify","Message":"fired")", [](ProbeNode& n) { return !n.notes.empty(); }},
        {R"("ActionType":"GenerateActivity","ActivityID":"done")",
         [this](ProbeNode&) { return !screen->received.empty(); }},
        {R"j("ActionType":"Lua","Code":"Delegate('done')")j", [this](ProbeNode&) { return !screen->received.empty(); }},
        {R"("ActionType":"Poke")", [](ProbeNode&) { return !journalOf("Wiggle").empty(); }},
        {R"("ActionType":"SetSprite","Sprite":"lamp")", [](ProbeNode& n) { return n.getSprite() == "lamp"; }},
    };
    // Counts on across both loops, so the eight cases with two passes each use Node0 to Node15. A
    // reused name could let the selector find a node left from an earlier pass.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        for (const bool cancel : {false, true}) {
            // Both records outlive a pass. Without clearing them, the activity from the
            // uncancelled GenerateActivity pass would make the next pass look as if it had acted
            // at start.
            screen->received.clear();
            actionJournal().clear();
            const std::string name = "Node" + std::to_string(index++);
            auto node = addProbe(name);
            // Only the Poke case needs the reactor, but giving it to each node keeps the loop free
            // of special cases.
            node->assignData(json::parse(R"({"PokeReactors":{"ByName":"Wiggle"}})"));
            auto action = run(std::string("{") + c.body + R"(,"Nodes":"@)" + name + R"(","Duration":0.5})");
            ASSERT_NE(action, nullptr);
            EXPECT_FALSE(c.acted(*node)) << "at start";
            // The duration is 0.5, so this step stays short of the end and the second one, at 0.6
            // in total, passes it.
            step(0.3f);
            EXPECT_FALSE(c.acted(*node)) << "before its end";
            if (cancel)
                actions->cancelAction(action);
            step(0.3f);
            // One comparison covers both passes: the effect must be there after a normal end and
            // must be missing after a cancel, although the clock passes 0.5 in both.
            EXPECT_EQ(c.acted(*node), !cancel) << (cancel ? "cancelled" : "after its end");
        }
    }
}

TEST_F(OneShotActionTest, AZeroDurationOneShotActsAtOnceAndAManualOneAtItsEnd)
{
    auto node = addProbe("Lamp");
    // There is no Duration key and no step follows, so the recorded call proves that the property
    // was set during run.
    run(R"({"ActionType":"SetProperty","Nodes":"@Lamp","PropertyKey":"Spread","PropertyValue":3})");
    EXPECT_EQ(node->setCalls, Strings{"Spread=3"});

    auto manual = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        json::parse(R"({"ActionType":"SetProperty","Nodes":"@Lamp","Duration":1,"PropertyKey":"Spread"})"), root(), "");
    ASSERT_NE(manual, nullptr);
    // Halfway is not the end for a manually driven one-shot, so the count stays at the one call
    // made by the first action.
    manual->manuallySetToPercent(0.5f);
    EXPECT_EQ(node->setCalls.size(), 1u);
    manual->manuallySetToPercent(1.0f);
    // An absent value sets the key to null.
    EXPECT_EQ(node->setCalls, (Strings{"Spread=3", "Spread=null"}));
}

TEST_F(OneShotActionTest, ActivitiesReachTheNodesOwnDelegateElseTheScreen)
{
    auto inside = addProbe("Inside");
    auto own = addProbe("Own");
    auto ownDelegate = std::make_shared<RecordingDelegate>();
    // A delegate set on the node takes precedence over the screen, which is why the screen below
    // holds only the entry from Inside.
    own->setDelegate(ownDelegate);

    run(R"({"ActionType":"GenerateActivity","Nodes":"@Inside","ActivityID":"seqDone"})");
    run(R"({"ActionType":"GenerateActivity","Nodes":"@Own","ActivityID":"mine","Parameters":{"Coins":5}})");
    EXPECT_EQ(screen->received, Strings{"seqDone|Inside|{}"}) << "absent parameters arrive as an empty object";
    EXPECT_EQ(ownDelegate->received, Strings{R"(mine|Own|{"Coins":5})"});

    // The ready-made template reaches the calling node's delegate.
    screen->received.clear();
    actions->runAction(ActionGenerateActivity::constructActionTemplate("reward", json::object()), inside, "", 0.0f,
                       false);
    EXPECT_EQ(screen->received, Strings{"reward|Inside|{}"});
}

TEST_F(OneShotActionTest, LuaCodeBecomesAnActivityWithAListOfTexts)
{
    addProbe("Gun");
    // The code is pasted into a JSON string, so a double quote in it needs a JSON escape as well
    // as the C++ one.
    struct Case {
        const char* code;
        const char* expected;
    };
    // A call without arguments gives a list with one empty text, while code with no Delegate call
    // gives an empty name and an empty list. Arguments arrive as trimmed texts, so 5 becomes "5".
    // The third row shows that unmatched quotes are accepted and the trailing colon is dropped
    // from the name.
    const std::vector<Case> cases = {
        {"Delegate('finishTrigger')", R"(finishTrigger|Gun|[""])"},
        {"Delegate.buy(Sword, 5)", R"(buy|Gun|["Sword","5"])"},
        {"Delegate(\\\"open-store:')", R"(open-store|Gun|[""])"},
        {"print('hello')", "|Gun|[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        screen->received.clear();
        run(std::string(R"({"ActionType":"Lua","Nodes":"@Gun","Code":")") + c.code + "\"}");
        EXPECT_EQ(screen->received, Strings{c.expected});
    }
}

// Downloaded layouts can send any activity name with either kind of data: a receiver that
// expects JSON reports a list of texts and ignores it.
TEST_F(OneShotActionTest, AReceiverReportsDataOfTheWrongKindAndIgnoresIt)
{
    auto jsonScreen = std::make_shared<JSONOnlyDelegate>();
    installScreen(jsonScreen);
    addProbe("Panel");
    const std::string log = printedBy([&] {
        run(R"j({"ActionType":"Lua","Nodes":"@Panel","Code":"Delegate('seqDone', 1)"})j");
        // This data is an array too, but it was sent as JSON, so it is accepted. What counts is
        // the kind of data the sender passes, not its shape.
        run(R"({"ActionType":"GenerateActivity","Nodes":"@Panel","ActivityID":"seqDone","Parameters":[1]})");
    });
    EXPECT_EQ(countOf(log, "JSONOnlyDelegate: activity seqDone came with a list of texts where a JSON value was "
                           "expected; ignored"),
              1u)
        << log;
    EXPECT_EQ(jsonScreen->accepted, Strings{"seqDone|[1]"});
}

TEST_F(OneShotActionTest, SendersWithoutAReceiverReportAndSendNothing)
{
    // With a lookup that returns null, a node without its own delegate has nowhere to send to.
    ZPNodeController::setDelegateLookup([](const ZPNodeController&) { return std::shared_ptr<NodeDelegate>(); });
    auto lonely = addProbe("Lonely");
    std::string log = printedBy([&] {
        run(R"({"ActionType":"GenerateActivity","Nodes":"@Lonely","ActivityID":"x"})");
        run(R"j({"ActionType":"Lua","Nodes":"@Lonely","Code":"Delegate('x')"})j");
    });
    EXPECT_EQ(countOf(log, "ActionGenerateActivity end: Delegate of target node for action cannot be found."), 1u);
    EXPECT_EQ(countOf(log, "Unable to find delegate in the targetNode for lua action run"), 1u);

    // A node whose controller has gone.
    auto action = build(R"({"ActionType":"GenerateActivity","Nodes":"@Lonely","ActivityID":"x","Duration":1})");
    ASSERT_NE(action, nullptr);
    // Made directly instead of through addProbe, so no controller has taken it in.
    auto orphan = std::make_shared<ProbeNode>();
    action->setTargetNode(orphan);
    // The action is ended by hand without having been run. Both messages are expected from this
    // one call: first the missing controller, then the missing delegate that follows from it.
    log = printedBy([&] { action->end(); });
    EXPECT_EQ(countOf(log, "ActionGenerateActivity end: Node controller for target node doesn't exist."), 1u) << log;
    EXPECT_EQ(countOf(log, "ActionGenerateActivity end: Delegate of target node for action cannot be found."), 1u);
    EXPECT_TRUE(screen->received.empty());
}

TEST_F(OneShotActionTest, NotifySendsTheMessageWithTheCallingNodeWhileBothLive)
{
    auto part = addProbe("Trigger");
    auto caller = addProbe("Gun");
    // The target comes from Nodes and the calling node is passed separately, so the note lands on
    // Trigger and names Gun.
    actions->runAction(json::parse(R"({"ActionType":"Notify","Nodes":"@Trigger","Message":"pulled"})"), caller, "",
                       0.0f, false);
    EXPECT_EQ(part->notes, Strings{"pulled from Gun"});

    auto later = actions->runAction(
        json::parse(R"({"ActionType":"Notify","Nodes":"@Trigger","Message":"again","Duration":1})"), caller, "", 0.0f,
        false);
    controller->removeNode(caller);
    controller->updateRenderOrder();
    // The test's own pointer would keep the node alive, so it has to go before the action reaches
    // its end at 1.
    caller.reset();
    step(1.5f);
    EXPECT_EQ(part->notes, Strings{"pulled from Gun"}) << "the calling node was released";
}

TEST_F(OneShotActionTest, TagsArePlainNamesAddedOnceAndRemovedWhenPresent)
{
    auto node = addProbe("Badge");
    run(R"({"ActionType":"AddTag","Nodes":"@Badge","Tag":"#shiny"})");
    run(R"({"ActionType":"AddTag","Nodes":"@Badge","Tag":"shiny"})");
    EXPECT_EQ(node->getTags(), Strings{"shiny"});
    // The controller's tag lookup must not list the node twice after the second AddTag, so
    // "#shiny" and "shiny" have to count as the same tag.
    EXPECT_EQ(controller->getNodesWithTag("shiny").size(), 1u);
    run(R"({"ActionType":"RemoveTag","Nodes":"@Badge","Tag":"absent"})");
    EXPECT_EQ(node->getTags(), Strings{"shiny"});
    run(R"({"ActionType":"RemoveTag","Nodes":"@Badge","Tag":"#shiny"})");
    EXPECT_TRUE(node->getTags().empty());
}

TEST_F(OneShotActionTest, APokeRunsTheMatchingReactorOnly)
{
    auto mover = addProbe("Mover");
    auto plain = addProbe("Plain");
    mover->assignData(json::parse(R"({"PokeReactors":{"ByName":"Wiggle"}})"));
    // A node without reactors takes the poke without effect, so the journal entries checked below
    // can only come from Mover.
    run(R"({"ActionType":"Poke","Nodes":"@Plain"})");
    EXPECT_TRUE(journalOf("Wiggle").empty());
    run(R"({"ActionType":"Poke","Nodes":"@Mover"})");
    EXPECT_EQ(journalOf("Wiggle"), (Strings{"Wiggle start", "Wiggle end"}));
}

TEST_F(OneShotActionTest, RemovalTakesEverySelectedNodeAndFollowsAFadeInASeries)
{
    for (const char* name : {"A", "B", "C"})
        addProbe(name)->addTag("gone");
    run(R"({"ActionType":"RemoveNodes","Nodes":"#gone"})");
    EXPECT_TRUE(root()->getChildren().empty());

    auto label = addProbe("Label");
    // Neither step names a target of its own; both take it from Nodes on the series. Removal has
    // to wait for the 0.5 fade, so at 0.25 the label is still a child and partly visible.
    run(R"({"Series":[{"ActionType":"AnimateProperty","Property":"Color","End":{"A":0},"Duration":0.5},
                     {"ActionType":"RemoveNodes"}],"Nodes":"@Label"})");
    step(0.25f);
    EXPECT_EQ(root()->getChildren().size(), 1u);
    EXPECT_GT(label->getColor().w, 0.0f);
    step(0.25f, 3);
    // The local pointer keeps the label alive after its removal, so its final alpha can still be
    // read.
    EXPECT_FLOAT_EQ(label->getColor().w, 0.0f);
    EXPECT_TRUE(root()->getChildren().empty());
}

}  // namespace
