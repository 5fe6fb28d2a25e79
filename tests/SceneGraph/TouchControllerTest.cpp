/*
 * Drives a touch controller by hand through begin, move, end and cancel calls and checks which
 * node gets which touch state, and in what order. Tests place touch nodes under logging parents;
 * events the controller sends to a node arrive at its parent, which appends them to one shared log
 * that take() empties between phases. Long presses run on the director's scheduler, so time passes
 * when a test calls advance(). Events are mostly compared as whole lists, so an extra, lost or
 * reordered event fails the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "TextCount.h"
#include "Widgets/NodeTouch.h"

using nlohmann::json;

namespace {

using Log = std::vector<std::string>;

// Parent of the touch nodes: logs every touch event it receives as "<touch node>:<state>" and
// vetoes on demand.
class TouchParent : public NodeBase {
public:
    // The log is shared by the parents of one test, so it also shows the order of events between
    // different nodes.
    explicit TouchParent(std::shared_ptr<Log> log) : log(std::move(log)) {}

    // Events without touch data are skipped. For the rest the name and the delta are stored
    // together, so deltas[i] belongs to the i-th touch event this parent received.
    void handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override {
        const TouchInformation* touch = data.expectTouch(activity, "TouchParent");
        if (!touch)
            return;
        log->push_back(node->getName() + ":" + touch->touchStateToString());
        deltas.push_back(touch->delta);
    }
    // The three answers are read from plain fields at call time, so a test can change its mind in
    // the middle of a touch, for example accept the begin and refuse the move.
    bool verifyTouchBegin(const TouchInformation&) const override { return acceptBegin; }
    bool verifyTouchMove(const TouchInformation&) const override { return acceptMove; }
    bool verifyTouchEnd(const TouchInformation&) const override { return acceptEnd; }

    bool acceptBegin = true;
    bool acceptMove = true;
    bool acceptEnd = true;
    // Grows for the whole life of the parent; take() empties the log but not this list.
    std::vector<zcore::Vec2> deltas;

private:
    std::shared_ptr<Log> log;
};

// Entries that make a node handle the named states.
const json kAll = {{"All", "ev"}, {"AllLong", "ev"}};
// Has no move entry, so a node with these events loses the touch on the first move that counts.
const json kShortOnly = {{"TouchDown", "ev"}, {"TouchUp", "ev"}, {"TouchCancel", "ev"}};
// Covers the short states, moves included, but none of the long ones; those need the separate
// AllLong entry.
const json kShortAndMoves = {{"All", "ev"}};
// Without a TouchDown entry the begin of a touch leaves no trace in the log. TouchCancel is listed
// because the short touch is cancelled just before it turns long.
const json kLongOnly = {{"TouchLongDown", "ev"}, {"TouchLongUp", "ev"}, {"TouchCancel", "ev"}, {"TouchLongCancel", "ev"}};

// One controller without camera (touch points are world points), nodes 100 x 100 placed by
// their centre, and the director's scheduler driven by hand.
class TouchControllerTest : public ::testing::Test {
protected:
    // The controller, its touch part and the log are built by the member initialisers before this
    // runs. The fatal asserts keep a test body from running with a null pointer.
    void SetUp() override {
        scheduler = zcore::Director::getInstance()->getScheduler();
        ASSERT_NE(scheduler, nullptr);
        ASSERT_NE(touches, nullptr);
    }

    // Handles for tests that change or inspect the pair later. Tests that need neither drop the
    // result, and the node still receives its touches.
    struct Placed {
        std::shared_ptr<NodeTouch> node;
        std::shared_ptr<TouchParent> parent;
    };

    // The node covers 50 units to each side of its centre, so one placed at (20, 20) spans -30 to
    // 70 on both axes. It is registered with the controller by the time this returns. Null events
    // leave the TouchEvents key out altogether, which is not the same as an empty entry list.
    Placed place(const std::string& name, const json& events, float x, float y, float layer, json extra = json::object()) {
        auto parent = std::make_shared<TouchParent>(log);
        parent->setName(name + "Parent");
        parent->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
        json description = {{"Width", 100}, {"Height", 100}};
        if (!events.is_null())
            description["TouchEvents"] = events;
        // Merged last, so a key in extra replaces a default of the same name, Width and Height
        // included.
        description.update(extra);
        auto node = std::make_shared<NodeTouch>(description, name, nullptr, "", "");
        std::weak_ptr<NodeBase> weakParent = parent;
        node->setupWithParent(description, weakParent);
        node->getTransformation().position = zcore::Vec3(x, y, 0.0f);
        // Has to follow the assignment above, so that the update works with the new position and
        // not the initial one.
        node->updatePosition();
        node->setRenderLayer(layer);
        node->onClusterLoaded();
        return {node, parent};
    }

    // A timer's first pass only starts its clock: the zero pass starts timers made since.
    void advance(float seconds) {
        scheduler->update(0.0f);
        scheduler->update(seconds);
    }

    // Swapping empties the vector in place. The parents hold the same shared vector, so their
    // later events still land where the next call looks; a new vector in the fixture would cut
    // them off.
    Log take() {
        Log out;
        out.swap(*log);
        return out;
    }

    // Must be declared before touches, which is initialised from it.
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    // A second owner of the touch controller: destroying it takes a reset of this pointer as well
    // as of the node controller.
    std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // Borrowed from the director and not owned here. The director is a singleton, so a timer left
    // behind by one test would still be there for the next.
    zcore::Scheduler* scheduler = nullptr;
};

} // namespace

// The numbers are the state values themselves, so the table also pins their order. The values just
// outside the range, -1 and 8, give an empty string.
TEST(TouchInformation, StateNamesAndOutOfRange) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "TouchDown"},   {1, "TouchMove"},   {2, "TouchUp"},         {3, "TouchLongDown"}, {4, "TouchLongMove"},
        {5, "TouchLongUp"}, {6, "TouchCancel"}, {7, "TouchLongCancel"}, {-1, ""},             {8, ""}};
    for (const auto& [state, text] : cases) {
        TouchInformation info;
        info.touchState = state;
        EXPECT_EQ(info.touchStateToString(), text) << state;
    }
}

// The nodes are registered out of order, with layers 1, 5 and 3, and must come back as 5, 3, 1.
// Low is then registered a second time and null is passed in; neither may add an entry.
TEST_F(TouchControllerTest, RegistrationKeepsOneEntryPerNodeOrderedByLayerHighestFirst) {
    auto low = place("Low", kAll, 0, 0, 1.0f);
    auto high = place("High", kAll, 0, 0, 5.0f);
    auto mid = place("Mid", kAll, 0, 0, 3.0f);
    touches->registerTouchableObject(low.node);
    touches->registerTouchableObject(nullptr);
    EXPECT_EQ(touches->getTouchableObjects(), (std::vector<std::shared_ptr<NodeTouch>>{high.node, mid.node, low.node}));

    // A later layer change takes effect when the order is rebuilt.
    low.node->setRenderLayer(9.0f);
    touches->prioritizeTouchableObjects();
    EXPECT_EQ(touches->getTouchableObjects().front(), low.node);

    // Low now has layer 9 and High still 5, so removing Mid leaves them in that order.
    touches->unregisterTouchableObject(mid.node);
    EXPECT_EQ(touches->getTouchableObjects(), (std::vector<std::shared_ptr<NodeTouch>>{low.node, high.node}));
    touches->removeAllTouchableObjects();
    EXPECT_TRUE(touches->getTouchableObjects().empty());
}

// Under spans -50 to 50 and Over -30 to 70, so (10, 10) lies in both while (-40, -40) lies in
// Under alone.
TEST_F(TouchControllerTest, HigherLayerTakesTheTouchOrPassesItOnWhenItHandlesNothing) {
    auto under = place("Under", kAll, 0, 0, 1.0f);
    auto over = place("Over", kAll, 20, 20, 2.0f);

    EXPECT_TRUE(touches->touchBegin(10, 10, 1));
    EXPECT_EQ(touches->getCurrentTouchNode(), over.node);
    EXPECT_TRUE(touches->touchEnd(10, 10));
    EXPECT_EQ(take(), (Log{"Over:TouchDown", "Over:TouchUp"}));

    // Outside the upper node only the lower one is hit.
    EXPECT_TRUE(touches->touchBegin(-40, -40, 1));
    EXPECT_EQ(touches->getCurrentTouchNode(), under.node);
    touches->touchEnd(-40, -40);
    take();

    // An upper node with no entries at all is hit but passes the touch on.
    auto inert = place("Inert", json(), 0, 0, 9.0f);
    EXPECT_TRUE(touches->touchBegin(10, 10, 1));
    // All three nodes under the point are candidates, including the one that handles nothing. The
    // touch goes to the first in layer order that takes it: Inert (9) passes, Over (2) accepts,
    // Under (1) is not reached.
    EXPECT_EQ(touches->getTouchCandidates().size(), 3u);
    EXPECT_EQ(touches->getCurrentTouchNode(), over.node);
    EXPECT_EQ(take(), (Log{"Over:TouchDown"}));
}

TEST_F(TouchControllerTest, DisabledVetoedAndParentlessNodesAreSkipped) {
    auto under = place("Under", kAll, 0, 0, 1.0f);
    auto over = place("Over", kAll, 0, 0, 2.0f);

    over.node->touchEnabled = false;
    EXPECT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_EQ(touches->getCurrentTouchNode(), under.node);
    // Ends the touch, so that the next begin is judged afresh with the new settings.
    touches->touchCancelled(0, 0);
    over.node->touchEnabled = true;

    over.parent->acceptBegin = false;
    EXPECT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_EQ(touches->getCurrentTouchNode(), under.node);
    touches->touchCancelled(0, 0);

    // Over still refuses from the step before, so now both nodes under the point refuse. The begin
    // reports false, no node becomes current, and the end that follows has nobody to go to.
    under.parent->acceptBegin = false;
    EXPECT_FALSE(touches->touchBegin(0, 0, 1));
    EXPECT_EQ(touches->getCurrentTouchNode(), nullptr);
    EXPECT_FALSE(touches->touchEnd(0, 0));
    // Drops the events of the touches above; this test looks at the chosen nodes and not at the
    // log.
    take();

    // A node whose parent has gone is never hit.
    auto loose = place("Loose", kAll, 300, 300, 3.0f);
    // An empty weak pointer stands for a parent that no longer exists. The candidate list stays
    // empty afterwards, so the node is dropped during the hit search and not by a later refusal.
    loose.node->setParent(std::weak_ptr<NodeBase>());
    EXPECT_FALSE(touches->touchBegin(300, 300, 1));
    EXPECT_TRUE(touches->getTouchCandidates().empty());
}

// Far spans 950 to 1050 on both axes, well away from the touch. After a begin that found nobody,
// the move, end and cancel report false too and send nothing.
TEST_F(TouchControllerTest, NoHitAndNoDefaultsGivesFalse) {
    place("Far", kAll, 1000, 1000, 1.0f);
    EXPECT_FALSE(touches->touchBegin(0, 0, 1));
    EXPECT_FALSE(touches->touchMove(300, 300));
    EXPECT_FALSE(touches->touchEnd(300, 300));
    EXPECT_FALSE(touches->touchCancelled(300, 300));
    EXPECT_TRUE(log->empty());
}

// Both nodes lie under the touch with sensitivities 30 and 60, so the touch uses 30. Moves are
// hidden until the finger has left that square once.
TEST_F(TouchControllerTest, SensitivitySquareHidesSmallMovesAndTheStepOutMovesNothing) {
    // The smallest sensitivity of the hit nodes counts.
    auto node = place("Pad", kShortAndMoves, 0, 0, 1.0f, {{"Sensitivity", 30}});
    place("Wide", kShortAndMoves, 0, 0, 0.5f, {{"Sensitivity", 60}});
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_FLOAT_EQ(touches->getMoveSensitivity(), 30.0f);
    take();

    // The axes are checked one by one: this point is about 42 units away, yet neither axis exceeds
    // 30.
    EXPECT_FALSE(touches->touchMove(30, -30)); // on the edge is still inside
    EXPECT_FALSE(touches->touchMove(-20, 10));
    EXPECT_TRUE(log->empty());

    // 31 is beyond 30 on x, which is enough to leave the square; y may stay small. This first
    // reported move carries a zero delta, so the node does not jump by the hidden distance.
    EXPECT_TRUE(touches->touchMove(31, 5));
    EXPECT_TRUE(touches->touchMove(41, -5));
    // Back at the starting point and still reported: once the square has been left, it no longer
    // hides anything.
    EXPECT_TRUE(touches->touchMove(0, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchMove", "Pad:TouchMove", "Pad:TouchMove"}));
    ASSERT_EQ(node.parent->deltas.size(), 4u); // down + three moves
    // Deltas are differences between successive points with the y sign turned round. From (31, 5)
    // to (41, -5) gives (10, 10), and from (41, -5) to (0, 0) gives (-41, -5).
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {0, 0}, {10, 10}, {-41, -5}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(node.parent->deltas[i].x, expected[i].first) << i;
        EXPECT_FLOAT_EQ(node.parent->deltas[i].y, expected[i].second) << i;
    }
    EXPECT_TRUE(touches->touchEnd(0, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchUp"}));
}

// A configured 500 is cut to 100, so a move to 100 is still hidden and 101 is reported. That point
// is also outside the node, which keeps the touch all the same.
TEST_F(TouchControllerTest, SensitivityNeverExceedsOneHundred) {
    place("Loose", kShortAndMoves, 0, 0, 1.0f, {{"Sensitivity", 500}});
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_FLOAT_EQ(touches->getMoveSensitivity(), 100.0f);
    EXPECT_FALSE(touches->touchMove(100, 0));
    EXPECT_TRUE(touches->touchMove(101, 0));
}

TEST_F(TouchControllerTest, LongOnlyNodeGetsCancelThenLongDownAfterItsOwnDelay) {
    place("Hold", kLongOnly, 0, 0, 1.0f, {{"LongTouchTime", 0.5}});
    // The begin succeeds although nothing is logged: a node that handles long states alone still
    // claims the touch and starts the wait.
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(touches->isLongPressScheduled());

    advance(0.4f);
    EXPECT_TRUE(log->empty());
    // 0.4 + 0.2 = 0.6 seconds is past the node's 0.5. The short touch is cancelled first and the
    // long one begins after that, in this order.
    advance(0.2f);
    EXPECT_EQ(take(), (Log{"Hold:TouchCancel", "Hold:TouchLongDown"}));
    EXPECT_FALSE(touches->isLongPressScheduled());

    // The touch has turned long, so lifting the finger reports TouchLongUp and not TouchUp.
    EXPECT_TRUE(touches->touchEnd(0, 0));
    EXPECT_EQ(take(), (Log{"Hold:TouchLongUp"}));
}

TEST_F(TouchControllerTest, FullTouchRunsThroughEveryStateAndAMoveCancelsThePendingLongPress) {
    place("Any", kAll, 0, 0, 1.0f, {{"LongTouchTime", 1.0}});

    // Held, then long-pressed, then moved and lifted.
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    // Past the delay of 1.0 second, so the move and the lift that follow arrive as their long
    // variants.
    advance(1.1f);
    EXPECT_TRUE(touches->touchMove(45, 0));
    EXPECT_TRUE(touches->touchEnd(45, 0));
    EXPECT_EQ(take(), (Log{"Any:TouchDown", "Any:TouchCancel", "Any:TouchLongDown", "Any:TouchLongMove",
                           "Any:TouchLongUp"}));

    // Moved before the delay: a short touch that never turns long.
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_TRUE(touches->touchMove(0, 45));
    EXPECT_FALSE(touches->isLongPressScheduled());
    // Twice the delay passes with the finger down; a timer that had survived the move would show
    // up in the list below.
    advance(2.0f);
    EXPECT_TRUE(touches->touchEnd(0, 45));
    EXPECT_EQ(take(), (Log{"Any:TouchDown", "Any:TouchMove", "Any:TouchUp"}));
}

// Button lies on top and gets the touch down, but has no entry for moves. The first move that
// counts therefore changes the owner of the touch.
TEST_F(TouchControllerTest, NodeWithoutMovesHandsTheTouchToTheNextNodeThatTakesMoves) {
    auto button = place("Button", kShortOnly, 0, 0, 2.0f);
    auto scroller = place("Scroller", kShortAndMoves, 0, 0, 1.0f);

    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_EQ(take(), (Log{"Button:TouchDown"}));
    EXPECT_TRUE(touches->touchMove(0, 50));
    // Scroller gets a late TouchDown before its first move, so each node sees a sequence that
    // starts with a down: Button down and cancel, Scroller down and move.
    EXPECT_EQ(take(), (Log{"Button:TouchCancel", "Scroller:TouchDown", "Scroller:TouchMove"}));
    EXPECT_EQ(touches->getCurrentTouchNode(), scroller.node);
    // The node that gave the touch up is no longer a candidate, so the touch cannot return to it.
    EXPECT_EQ(touches->getTouchCandidates(), (std::vector<std::shared_ptr<NodeTouch>>{scroller.node}));

    EXPECT_TRUE(touches->touchEnd(0, 50));
    EXPECT_EQ(take(), (Log{"Scroller:TouchUp"}));
    EXPECT_TRUE(touches->getTouchCandidates().empty());

    // Alone, the button loses the touch on the first move out of the square and never sees
    // the touch up.
    scroller.node->touchEnabled = false;
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_FALSE(touches->touchMove(50, 0));
    EXPECT_FALSE(touches->touchEnd(50, 0));
    EXPECT_EQ(take(), (Log{"Button:TouchDown", "Button:TouchCancel"}));
}

TEST_F(TouchControllerTest, VetoedMoveCancelsTheNodeAndVetoedEndIsSwallowed) {
    auto node = place("Pad", kAll, 0, 0, 1.0f);

    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    // Refused after the begin was accepted, so the node already owns the touch and has to be told
    // that it ended.
    node.parent->acceptMove = false;
    EXPECT_FALSE(touches->touchMove(50, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchDown", "Pad:TouchCancel"}));
    EXPECT_EQ(touches->getCurrentTouchNode(), nullptr);
    // The state the veto interrupted is kept.
    EXPECT_EQ(touches->getTouchInformation().touchState, TouchInformation::TouchDown);
    touches->touchEnd(50, 0);

    // During a long touch the veto sends the long cancel.
    node.parent->acceptMove = true;
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    // Longer than the node's default delay, so the touch is long by the time the move is refused.
    advance(2.0f);
    node.parent->acceptMove = false;
    EXPECT_FALSE(touches->touchMove(50, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchDown", "Pad:TouchCancel", "Pad:TouchLongDown", "Pad:TouchLongCancel"}));
    touches->touchEnd(50, 0);

    node.parent->acceptMove = true;
    node.parent->acceptEnd = false;
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    // The refused end still counts as handled and returns true. The node gets no event, but the
    // touch is over: current node and candidates are cleared.
    EXPECT_TRUE(touches->touchEnd(0, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchDown"}));
    EXPECT_EQ(touches->getCurrentTouchNode(), nullptr);
    EXPECT_TRUE(touches->getTouchCandidates().empty());
}

TEST_F(TouchControllerTest, CancelSendsTouchCancelToTheCurrentNode) {
    place("Pad", kAll, 0, 0, 1.0f);
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_TRUE(touches->touchCancelled(0, 0));
    EXPECT_EQ(take(), (Log{"Pad:TouchDown", "Pad:TouchCancel"}));
    // The first cancel already released the node, so a second one finds no touch and reports
    // false.
    EXPECT_FALSE(touches->touchCancelled(0, 0));
    EXPECT_TRUE(log->empty());
}

// A long press left pending by an earlier touch must not reach the next touch's node.
TEST_F(TouchControllerTest, StaleLongPressNeverFiresIntoALaterTouch) {
    place("Hold", kLongOnly, 0, 0, 1.0f, {{"LongTouchTime", 1.0}});
    place("Tap", kShortOnly, 500, 0, 1.0f);

    struct Case {
        const char* name;
        bool cancel;
    };
    // Releasing and cancelling are separate ways out of a touch, and each has to remove the
    // pending timer.
    for (const Case& c : {Case{"released", false}, Case{"cancelled", true}}) {
        ASSERT_TRUE(touches->touchBegin(0, 0, 1)) << c.name;
        advance(0.5f);
        if (c.cancel)
            touches->touchCancelled(0, 0);
        else
            touches->touchEnd(0, 0);
        EXPECT_FALSE(touches->isLongPressScheduled()) << c.name;

        ASSERT_TRUE(touches->touchBegin(500, 0, 1)) << c.name;
        // 0.5 + 0.6 = 1.1 seconds since the first touch began, past Hold's delay of 1.0. A
        // leftover timer would fire here, while Tap owns the touch.
        advance(0.6f);
        advance(1.0f);
        EXPECT_TRUE(touches->touchEnd(500, 0)) << c.name;
        const Log events = take();
        // Compares the last two entries because Hold handles TouchCancel and may have logged one
        // before Tap's touch.
        EXPECT_EQ(Log(events.end() - 2, events.end()), (Log{"Tap:TouchDown", "Tap:TouchUp"})) << c.name;
        for (const auto& e : events)
            EXPECT_EQ(e.find("Long"), std::string::npos) << c.name << " " << e;
    }
}

// A long-only node's touch starts from touch down, whatever the previous touch ended in.
TEST_F(TouchControllerTest, EachTouchStartsFromTouchDown) {
    place("Any", kAll, 0, 0, 1.0f, {{"LongTouchTime", 0.2}});
    place("Hold", kLongOnly, 500, 0, 1.0f, {{"LongTouchTime", 0.2}});
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    advance(0.3f);
    touches->touchEnd(0, 0);
    // The final state stays readable after the touch has ended. It is asserted so that the next
    // begin really has a long state to reset.
    ASSERT_EQ(touches->getTouchInformation().touchState, TouchInformation::TouchLongUp);
    take();

    ASSERT_TRUE(touches->touchBegin(500, 0, 1));
    // Hold has no TouchDown entry, so the log cannot show the reset and the state is read
    // directly.
    EXPECT_EQ(touches->getTouchInformation().touchState, TouchInformation::TouchDown);
    advance(0.3f);
    touches->touchEnd(500, 0);
    EXPECT_EQ(take(), (Log{"Hold:TouchCancel", "Hold:TouchLongDown", "Hold:TouchLongUp"}));
}

TEST_F(TouchControllerTest, ClusterDisableThenEnableThenRestoreKeepsTheLastRememberedValue) {
    auto cluster = std::make_shared<NodeBase>();
    cluster->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
    auto first = place("First", kAll, 0, 0, 1.0f);
    auto second = place("Second", kAll, 0, 0, 1.0f);
    // Moves both parents under the cluster, so the touch nodes sit two levels below it and the
    // cluster calls must search deeper than direct children.
    for (auto* placed : {&first, &second})
        placed->parent->setParent(std::weak_ptr<NodeBase>(cluster));
    second.node->touchEnabled = false;

    touches->setTouchEnabledForCluster(cluster, false);
    EXPECT_FALSE(first.node->touchEnabled);
    touches->setTouchEnabledForCluster(cluster, true);
    EXPECT_TRUE(first.node->touchEnabled);
    EXPECT_TRUE(second.node->touchEnabled);
    // A value is saved when it really changes. Disabling saves First (true), as Second was off
    // already; enabling saves First (false) and Second (false), which makes three.
    EXPECT_EQ(touches->getSavedTouchEnabledStates().size(), 3u);

    touches->reestablishTouchEnabledStatusForCluster(cluster);
    EXPECT_FALSE(first.node->touchEnabled); // (true, then false): the later value wins
    EXPECT_FALSE(second.node->touchEnabled);
    EXPECT_TRUE(touches->getSavedTouchEnabledStates().empty());

    // An empty cluster changes nothing but still forgets the saved values.
    touches->setTouchEnabledForCluster(nullptr, true);
    touches->setTouchEnabledForCluster(cluster, true);
    // Without a cluster no value is put back, so First keeps the true set just above, yet the
    // saved list is emptied.
    touches->reestablishTouchEnabledStatusForCluster(nullptr);
    EXPECT_TRUE(touches->getSavedTouchEnabledStates().empty());
    EXPECT_TRUE(first.node->touchEnabled);
}

// Default names are tried in list order: one has no node, one is no touch node, and both are
// reported and passed over. Fallback then gets the touch although it lies 1000 units from the
// point.
TEST_F(TouchControllerTest, DefaultTouchObjectsTakeUnclaimedTouchesAndBadNamesAreReported) {
    auto fallback = place("Fallback", kAll, 1000, 1000, 1.0f);
    auto plain = std::make_shared<NodeBase>();
    plain->setParent(std::weak_ptr<NodeBase>(controller->getRootNode()));
    plain->setName("Plain");
    touches->setDefaultTouchObjects({"Missing", "Plain", "Fallback"});

    // Captures this one begin; the capture has to be closed before another can start.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(touches->touchBegin(0, 0, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(touches->getCurrentTouchNode(), fallback.node);
    EXPECT_EQ(zptest::countOf(out, "ZPTouchController touchBegin: Default touch node is null."), 1u);
    EXPECT_EQ(zptest::countOf(out, "ZPTouchController touchBegin: Default touch nodePlain is not a touch node."), 1u);
    // A default node does not narrow the sensitivity.
    EXPECT_FLOAT_EQ(touches->getMoveSensitivity(), 100.0f);
    touches->touchEnd(0, 0);
    EXPECT_EQ(take(), (Log{"Fallback:TouchDown", "Fallback:TouchUp"}));

    // Defaults are not asked when a node is hit.
    auto hit = place("Hit", kAll, 0, 0, 1.0f);
    EXPECT_TRUE(touches->touchBegin(0, 0, 1));
    EXPECT_EQ(touches->getTouchCandidates(), (std::vector<std::shared_ptr<NodeTouch>>{hit.node}));
}

// A moves from second place to the front while X and Y keep their order. Null and a node whose
// name is not listed give false and leave the list alone.
TEST_F(TouchControllerTest, SetDefaultTouchObjectMovesOnlyListedNamesToTheFront) {
    auto a = place("A", kAll, 0, 0, 1.0f);
    auto other = place("Other", kAll, 0, 0, 1.0f);
    touches->setDefaultTouchObjects({"X", "A", "Y"});

    EXPECT_FALSE(touches->setDefaultTouchObject(nullptr));
    EXPECT_FALSE(touches->setDefaultTouchObject(other.node));
    EXPECT_EQ(touches->getDefaultTouchObjects(), (std::vector<std::string>{"X", "A", "Y"}));
    EXPECT_TRUE(touches->setDefaultTouchObject(a.node));
    EXPECT_EQ(touches->getDefaultTouchObjects(), (std::vector<std::string>{"A", "X", "Y"}));
    touches->removeDefaultTouchObjects();
    EXPECT_TRUE(touches->getDefaultTouchObjects().empty());
}

TEST_F(TouchControllerTest, ControllerGoneBeforeItsLongPressLeavesNothingScheduled) {
    place("Hold", kLongOnly, 0, 0, 1.0f);
    ASSERT_TRUE(touches->touchBegin(0, 0, 1));
    ASSERT_TRUE(touches->isLongPressScheduled());
    // Taken before the reset, since it cannot be had afterwards. It serves purely as the key under
    // which the scheduler knows the timer and is not dereferenced.
    void* target = touches.get();
    touches.reset();
    controller.reset();
    EXPECT_FALSE(scheduler->isScheduled(ZPTouchController::SchedulerLongPressKey, target));
    advance(5.0f); // would call into the destroyed controller
}
