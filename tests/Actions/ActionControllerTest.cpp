#include "ActionTestKit.h"

#include <functional>

#include "Actions/ActionSeries.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

std::string recordIn(const std::string& name, const std::string& group, float priority, bool append, float duration)
{
    return R"({"ActionType":"Record","TargetNode":"@Lamp","ActionName":")" + name + R"(","Group":")" + group +
           R"(","RunPriority":)" + std::to_string(priority) + R"(,"Append":)" + (append ? "true" : "false") +
           R"(,"Duration":)" + std::to_string(duration) + "}";
}

// A leaf that counts its steps in a counter the test owns (so the count outlives it) and runs a
// hook once, at the start of its first step after the hook is set.
class SteppingAction : public ZPAction {
public:
    SteppingAction(const std::shared_ptr<NodeBase>& caller, int& counter)
        : ZPAction(json::parse(R"({"Duration":100})"), caller, {}, "", 0.0f), steps(counter)
    {
    }
    void advanceByTime(float seconds) override
    {
        ++steps;
        if (hook)
            std::exchange(hook, nullptr)();
        ZPAction::advanceByTime(seconds);
    }
    int& steps;
    std::function<void()> hook;
};

} // namespace

// Two actions of one group meet: by priority and Append, the newcomer replaces, queues behind
// or loses to the running one. The node hears every start and cancel.
TEST_F(ActionTest, GroupArbitrationByPriorityAndAppend)
{
    struct Case {
        const char* what;
        float running;
        float incoming;
        bool append;
        Strings heard;
        bool oldRuns;
        bool appended;
    };
    const std::vector<Case> cases = {
        {"equal priorities: the loser starts and is cancelled", 0, 0, false,
         {"started Old", "started New", "canceled New"}, true, false},
        {"equal zero priorities with Append queue behind", 0, 0, true, {"started Old", "started "}, true, true},
        {"a higher priority replaces", 1, 2, false, {"started Old", "canceled Old", "started New"}, false, false},
        {"a higher priority with Append queues behind", 1, 2, true, {"started Old", "started "}, true, true},
        {"a lower priority loses", 2, 1, false, {"started Old", "started New", "canceled New"}, true, false},
        {"a lower priority loses even with Append", 2, 1, true, {"started Old", "started New", "canceled New"}, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto lamp = addNode("Lamp");
        auto old = run(recordIn("Old", "Glow", c.running, false, 5));
        auto incoming = run(recordIn("New", "Glow", c.incoming, c.append, 1));
        ASSERT_NE(incoming, nullptr);
        EXPECT_EQ(lamp->heard, c.heard);
        EXPECT_EQ(old->getRunning(), c.oldRuns);
        EXPECT_EQ(isActive(old), c.oldRuns);
        const auto inGroup = actions->getActiveActionInGroup("Glow");
        ASSERT_NE(inGroup, nullptr);
        if (c.appended) {
            EXPECT_EQ(inGroup->getType(), "ActionSeries");
            EXPECT_FALSE(incoming->getCancelled());
        } else {
            EXPECT_EQ(inGroup, c.oldRuns ? old : incoming);
        }
    }
}

TEST_F(ActionTest, WithoutAGroupEveryActionStarts)
{
    addNode("Lamp");
    auto first = run(recordIn("One", "", 0, false, 5));
    auto second = run(recordIn("Two", "", 0, false, 5));
    EXPECT_TRUE(isActive(first));
    EXPECT_TRUE(isActive(second));
    EXPECT_EQ(actions->getActiveActionInGroup(""), nullptr);
}

// The group's running composite is found rather than its running child.
TEST_F(ActionTest, TheGroupsActionIsTheHighestOfItsTree)
{
    addNode("Lamp");
    auto series = run(R"({"Group":"G","ActionName":"Chain","Series":[
        {"ActionType":"Record","ActionName":"Inner","TargetNode":"@Lamp","Duration":1,"Group":"G"}]})");
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(actions->getActiveActionInGroup("G"), series);
    EXPECT_EQ(actions->getActiveActions().size(), 2u) << "the child brings its parent in";
}

// The preview generator's ignore set: the action is cancelled without starting, and its parent
// goes on as if it had finished.
TEST_F(ActionTest, IgnoredClassesAreCancelledUnstartedAndCountAsFinished)
{
    auto lamp = addNode("Lamp");
    actions->setActionClassesToIgnore({"ActionPause"});
    auto series = run(R"({"ActionName":"Chain","Series":[
        {"ActionType":"Pause","ActionName":"Wait","Duration":10},
        {"ActionType":"Record","ActionName":"After","TargetNode":"@Lamp","Duration":1}]})");
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(journalOf("After"), (Strings{"After start"})) << "the pause was skipped at once";
    EXPECT_FALSE(series->getCancelled());
    step(0.5f, 3);
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_EQ(lamp->heard, (Strings{"started Chain", "started After", "completed After", "completed Chain"}));
}

// "@" references find an active action by its whole ID: the number at its end alone is not
// enough, and texts of other forms find nothing.
TEST_F(ActionTest, ActiveActionsAreFoundByTheirWholeID)
{
    addNode("Lamp");
    auto action = run(recordIn("Busy", "", 0, false, 5));
    ASSERT_NE(action, nullptr);
    const std::string id = action->getActionID();
    const std::string number = id.substr(id.rfind('_') + 1);
    EXPECT_EQ(actions->getActiveActionFromID(id), action);
    for (const std::string& other : {"Pause_" + number, number, "_" + number, id + "0", id + "_", id + "x", " " + id,
                                     id.substr(0, id.size() - 1), std::string(), std::string("_")}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(actions->getActiveActionFromID(other), nullptr);
    }
    actions->endAction(action);
    EXPECT_EQ(actions->getActiveActionFromID(id), nullptr);
}

// Many actions leave the active index in an order unlike the one they came in: every one still
// there is found by its ID and none that left is.
TEST_F(ActionTest, ManyActiveActionsStayFoundWhileOthersLeaveInAnyOrder)
{
    addNode("Lamp");
    std::vector<std::shared_ptr<ZPAction>> running;
    for (int i = 0; i < 300; ++i)
        running.push_back(run(recordIn("Busy" + std::to_string(i), "", 0, false, 5)));
    std::vector<bool> gone(running.size(), false);
    // Ends and cancels scattered over the list, from its back and its front alike.
    for (std::size_t k = 0; k < running.size(); ++k) {
        const std::size_t i = (k * 7919) % running.size();
        if (i % 3 == 0)
            gone[i] = actions->endAction(running[i]);
        else if (i % 5 == 0)
            gone[i] = actions->cancelAction(running[i]);
    }
    std::size_t left = 0;
    for (std::size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gone[i], i % 3 == 0 || i % 5 == 0);
        EXPECT_EQ(isActive(running[i]), !gone[i]);
        left += gone[i] ? 0 : 1;
    }
    EXPECT_EQ(actions->getActiveActions().size(), left);
}

TEST_F(ActionTest, ResetForgetsActiveActionsWithoutTellingThem)
{
    auto lamp = addNode("Lamp");
    auto action = as<RecordingAction>(run(recordIn("Busy", "G", 0, false, 5)));
    actions->setTimeMultiplier(0.5f);
    actions->storeActionData(json::parse(R"({"Kept":{"ActionType":"Pause"}})"), "Pack+One");
    controller->reset();
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_EQ(action->cancels, 0);
    EXPECT_EQ(lamp->heard, (Strings{"started Busy"}));
    EXPECT_FLOAT_EQ(actions->getTimeMultiplier(), 0.5f);
    EXPECT_TRUE(actions->doesStoredActionExistWithName("Kept", "Pack+One"));
}

TEST_F(ActionTest, EndingOrCancellingWhatIsNotActive)
{
    auto idle = build(R"({"ActionType":"Record","ActionName":"Idle","TargetNode":"Self"})");
    std::string log = printedBy([&] { EXPECT_FALSE(actions->endAction(idle)); });
    EXPECT_EQ(countOf(log, "ZPActionController endAction: Attempted to end an action named Idle that is not active."), 1u);
    EXPECT_EQ(as<RecordingAction>(idle)->ends, 0);
    log = printedBy([&] { EXPECT_FALSE(actions->endAction(nullptr)); });
    EXPECT_EQ(countOf(log, "ZPActionController endAction: Attempted to end an uninitialized action."), 1u);
    log = printedBy([&] { actions->runAction(std::shared_ptr<ZPAction>()); });
    EXPECT_EQ(countOf(log, "ZPActionController runAction: Attempted to run an uninitialized action."), 1u);

    // Cancelled once only, even when asked twice; never active, so false both times.
    EXPECT_FALSE(actions->cancelAction(idle));
    EXPECT_FALSE(actions->cancelAction(idle));
    EXPECT_EQ(as<RecordingAction>(idle)->cancels, 1);
    EXPECT_FALSE(actions->cancelAction(nullptr));
    EXPECT_FALSE(actions->cancelActionGroup("Nobody"));
}

TEST_F(ActionTest, RunningByJSONNeedsANodeOrAPackage)
{
    std::weak_ptr<NodeBase> gone;
    {
        auto node = std::make_shared<RecordingNode>(json::parse(R"({"Type":"Base"})"), "Gone", nullptr, "", "");
        gone = node;
    }
    std::string log = printedBy([&] { EXPECT_EQ(actions->runAction(json("Fade"), gone, "", 0.0f, false), nullptr); });
    EXPECT_EQ(countOf(log, "ZPActionController runAction: You must specify a node or base resource ID when running a "
                           "named action."),
              1u);
    log = printedBy([&] { EXPECT_EQ(actions->runAction(json("Fade"), gone, "Pack+One", 0.0f, false), nullptr); });
    EXPECT_EQ(log, "");
}

// Buckets: objects go to "GLOBAL" when they have "Global" (whatever its value), else to their
// "BaseResourceID", else to the package; anything else stays with the package unchanged.
TEST_F(ActionTest, StoredActionsAreFiledIntoBuckets)
{
    const std::string log = printedBy([&] {
        actions->storeActionData(json::parse(R"({
            "A": {"ActionType":"Pause","Duration":1},
            "G": {"ActionType":"Pause","Global":false},
            "T": "A",
            "Moved": {"ActionType":"Pause","BaseResourceID":"Pack+Other"},
            "Odd": {"ActionType":"Pause","BaseResourceID":7}})"),
                                 "Pack+One");
    });
    const json& stored = actions->getStoredActions();
    EXPECT_EQ(stored["Pack+One"]["A"], json::parse(R"({"ActionType":"Pause","Duration":1,"ActionName":"A"})"));
    EXPECT_EQ(stored["Pack+One"]["T"], json("A"));
    EXPECT_EQ(stored["GLOBAL"]["G"]["ActionName"], json("G"));
    EXPECT_FALSE(stored["Pack+One"].contains("G"));
    EXPECT_EQ(stored["Pack+Other"]["Moved"]["ActionName"], json("Moved"));
    EXPECT_TRUE(stored["Pack+One"].contains("Odd")) << "a BaseResourceID that is not text is reported";
    EXPECT_EQ(countOf(log, "ZPActionController storeActionData: key BaseResourceID has the wrong type"), 1u) << log;

    EXPECT_TRUE(actions->doesStoredActionExistWithName("A", "Pack+One"));
    EXPECT_TRUE(actions->doesStoredActionExistWithName("G", "Pack+Elsewhere")) << "GLOBAL serves every package";
    EXPECT_FALSE(actions->doesStoredActionExistWithName("A", "Pack+Other"));

    // A package whose actions all go elsewhere still owns a bucket.
    actions->storeActionData(json::parse(R"({"Everywhere":{"Global":true}})"), "Pack+Two");
    EXPECT_TRUE(actions->getStoredActions().contains("Pack+Two"));
    EXPECT_TRUE(actions->getStoredActions()["Pack+Two"].is_null());
}

// The table read between stores shows every store made before the read: a later package
// that replaces an entry, adds one to another bucket or owns only an empty bucket is seen in
// the table, the lookups in place and the bucket copies alike.
TEST_F(ActionTest, TheTableReadBetweenStoresShowsEveryStoreBeforeIt)
{
    const auto first = std::make_shared<const json>(json::parse(R"({"Actions": {
        "A": {"ActionType":"Pause","Duration":1},
        "G": {"ActionType":"Pause","Global":true}}})"));
    actions->storeActionData((*first)["Actions"], "Pack+One", first);
    EXPECT_EQ(actions->getStoredActions(), json::parse(R"({
        "Pack+One": {"A": {"ActionType":"Pause","Duration":1,"ActionName":"A"}},
        "GLOBAL": {"G": {"ActionType":"Pause","Global":true,"ActionName":"G"}}})"));

    actions->storeActionData(json::parse(R"({"A": {"ActionType":"Wait"}, "B": "A",
                                             "H": {"ActionType":"Wait","Global":true}})"),
                             "Pack+One");
    const auto elsewhere = std::make_shared<const json>(json::parse(R"({"Actions": {"E": {"Global": true}}})"));
    actions->storeActionData((*elsewhere)["Actions"], "Pack+Two", elsewhere);

    const json expected = json::parse(R"({
        "Pack+One": {"A": {"ActionType":"Wait","ActionName":"A"}, "B": "A"},
        "Pack+Two": null,
        "GLOBAL": {"G": {"ActionType":"Pause","Global":true,"ActionName":"G"},
                   "H": {"ActionType":"Wait","Global":true,"ActionName":"H"},
                   "E": {"Global":true,"ActionName":"E"}}})");
    EXPECT_EQ(actions->getStoredActions(), expected);
    for (const auto& [bucket, entries] : expected.items()) {
        SCOPED_TRACE(bucket);
        EXPECT_TRUE(actions->hasStoredBucket(bucket));
        EXPECT_EQ(actions->getActionData(bucket), entries);
        if (!entries.is_object())
            continue;
        for (const auto& [name, value] : entries.items()) {
            const json* found = actions->findStoredAction(bucket, name);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(*found, value);
            EXPECT_EQ(found, actions->getSharedStoredAction(bucket, name).get()) << "read in place";
        }
    }
    EXPECT_FALSE(actions->hasStoredBucket("Pack+Three"));
    EXPECT_EQ(actions->findStoredAction("Pack+Two", "E"), nullptr);
    EXPECT_TRUE(actions->getActionData("Pack+Three").is_null());
}

// A package's actions stored from its unchanged document by one controller after another (a
// screen shown, hidden and shown again): each table, and what each store reports, is what
// storing the list afresh gives, also on top of what a table already holds.
TEST_F(ActionTest, StoringTheSameDocumentAgainGivesWhatAFreshStoreGives)
{
    const auto document = std::make_shared<const json>(json::parse(R"({"Actions": {
        "A": {"ActionType":"Pause","Duration":1},
        "G": {"ActionType":"Pause","Global":false},
        "T": "A",
        "Moved": {"ActionType":"Pause","BaseResourceID":"Pack+Other"},
        "Named": {"ActionType":"Pause","ActionName":"Other"}}})"));
    const json& list = (*document)["Actions"];
    json odd = *document;
    odd["Actions"]["Odd"] = json::parse(R"({"ActionType":"Pause","BaseResourceID":7})");
    const auto oddDocument = std::make_shared<const json>(std::move(odd));
    const auto elsewhereDocument =
        std::make_shared<const json>(json::parse(R"({"Actions": {"Everywhere": {"Global": true}}})"));
    const json earlier = json::parse(R"({"A": {"ActionType":"Wait"}, "Mine": {"ActionType":"Wait"}})");

    struct Case {
        const char* what;
        const json* actionList;
        std::shared_ptr<const json> owner;
        bool prefilled;
    };
    const std::vector<Case> cases = {
        {"plain list", &list, document, false},
        {"over an earlier table", &list, document, true},
        {"an entry that reports", &(*oddDocument)["Actions"], oddDocument, false},
        {"everything elsewhere", &(*elsewhereDocument)["Actions"], elsewhereDocument, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto storeIn = [&](ZPActionController& into, bool fromDocument) {
            if (c.prefilled)
                into.storeActionData(earlier, "Pack+One");
            return printedBy([&] {
                if (fromDocument)
                    into.storeActionData(*c.actionList, "Pack+One", c.owner);
                else
                    into.storeActionData(*c.actionList, "Pack+One");
            });
        };
        auto fresh = ZPNodeController::createNodeController();
        const std::string freshLog = storeIn(*fresh->getActionController(), false);
        const json& expected = fresh->getActionController()->getStoredActions();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            auto again = ZPNodeController::createNodeController();
            ZPActionController& store = *again->getActionController();
            EXPECT_EQ(storeIn(store, true), freshLog);
            EXPECT_EQ(store.getStoredActions(), expected);
            for (const auto& [bucket, entries] : expected.items()) {
                if (!entries.is_object())
                    continue;
                for (const auto& [name, value] : entries.items()) {
                    const auto shared = store.getSharedStoredAction(bucket, name);
                    ASSERT_TRUE(shared) << bucket << " " << name;
                    EXPECT_EQ(*shared, value);
                }
            }
        }
    }
}

TEST_F(ActionTest, StoredActionListsThatAreNotMapsAreReportedAndStoreNothing)
{
    for (const char* text : {R"([{"ActionType":"Pause"}])", "5", R"("Fade")"}) {
        SCOPED_TRACE(text);
        const std::string log = printedBy([&] { actions->storeActionData(json::parse(text), "Pack+One"); });
        EXPECT_EQ(countOf(log, "ZPActionController storeActionData: the action list of Pack+One is not a map"), 1u);
        EXPECT_TRUE(actions->getActionData("Pack+One").is_null());
    }
}

TEST_F(ActionTest, AForcedRunPlaysToTheEndAtOnce)
{
    auto lamp = addNode("Lamp");
    auto action = actions->runAndForceEndAction(
        json::parse(R"({"ActionName":"Chain","Series":[{"ActionType":"Pause","Duration":1},
                                   {"ActionType":"Record","ActionName":"Late","TargetNode":"@Lamp","Duration":2}]})"),
        root(), Strings{}, 0.0f, true);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_EQ(lamp->heard, (Strings{"started Chain", "started Late", "completed Late", "completed Chain"}));
}

TEST_F(ActionTest, AForcedRunThatNeverEndsStopsAfter300StepsAndCancels)
{
    auto lamp = addNode("Lamp");
    std::shared_ptr<ZPAction> action;
    const std::string log = printedBy([&] {
        action = actions->runAndForceEndAction(
            json::parse(R"({"ActionType":"Record","ActionName":"Forever","TargetNode":"@Lamp","Duration":6})"), root(),
            Strings{}, 0.0f, false);
    });
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(countOf(log, "ZPActionController runAndForceEndAction: Actions tried to run for longer than 300 frames. "
                           "High chance of a bug causing a lingering action. Killing lingering actions."),
              1u);
    EXPECT_TRUE(actions->getActiveActions().empty());
    EXPECT_EQ(lamp->heard, (Strings{"started Forever", "canceled Forever"}));
    // The forced first step and 300 more of 1/60 s: a little past five seconds.
    EXPECT_NEAR(action->getCurrentTime(), 301.0f / 60.0f, 1e-3f);
}

// What a step changes in the table reaches the next step: an action removed during the step is
// still stepped in it and kept alive until it ends; an action added during it is first stepped
// in the next one (and one added and removed again in it is let go at once); a step nested in a
// step reaches only what is active at that moment.
TEST_F(ActionTest, ChangesMadeDuringAStepTakeEffectAtTheNextStep)
{
    struct Case {
        const char* what;
        bool cancelOther;
        bool reset;
        bool nested;
        bool cancelAdded;
        int otherSteps;  // the forced first step included
        int addedSteps;
        int hookSteps;
    };
    const Case cases[] = {
        {"cancel one, run one", true, false, false, false, 2, 1, 2},
        {"reset", false, true, false, false, 2, 0, 2},
        {"cancel one, run one, step again inside", true, false, true, false, 2, 2, 3},
        {"cancel one, run one and cancel it too", true, false, false, true, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int hookSteps = 0;
        int otherSteps = 0;
        int addedSteps = 0;
        auto hooked = std::make_shared<SteppingAction>(root(), hookSteps);
        auto other = std::make_shared<SteppingAction>(root(), otherSteps);
        actions->runAction(hooked);
        actions->runAction(other);
        std::weak_ptr<ZPAction> otherAlive = other;
        other.reset();
        std::weak_ptr<ZPAction> added;
        bool otherLivedThroughTheStep = false;
        hooked->hook = [&] {
            if (c.cancelOther)
                actions->cancelAction(otherAlive.lock());
            if (c.reset)
                controller->reset();
            if (c.cancelOther) {
                auto fresh = std::make_shared<SteppingAction>(root(), addedSteps);
                actions->runAction(fresh);
                added = fresh;
                if (c.cancelAdded) {
                    actions->cancelAction(fresh);
                    fresh.reset();
                    EXPECT_TRUE(added.expired()) << "no step holds what was added and removed in it";
                }
            }
            if (c.nested)
                actions->advanceByTime(1.0f / 60.0f);
            otherLivedThroughTheStep = !otherAlive.expired();
        };
        printedBy([&] { actions->advanceByTime(1.0f / 60.0f); });
        EXPECT_TRUE(otherLivedThroughTheStep);
        EXPECT_TRUE(otherAlive.expired()) << "released once the step is over";
        EXPECT_EQ(otherSteps, c.otherSteps);
        EXPECT_EQ(addedSteps, c.addedSteps);
        EXPECT_EQ(hookSteps, c.hookSteps);
        const std::size_t expectedActive = c.reset ? 0u : c.cancelAdded ? 1u : 2u;
        EXPECT_EQ(actions->getActiveActions().size(), expectedActive);
        if (c.cancelOther && !c.cancelAdded) {
            step(1.0f / 60.0f);
            EXPECT_EQ(addedSteps, c.addedSteps + 1) << "the added action runs on from the next step";
            EXPECT_TRUE(isActive(added.lock()));
        }
        EXPECT_EQ(otherSteps, c.otherSteps);
        controller->reset();
    }
}
