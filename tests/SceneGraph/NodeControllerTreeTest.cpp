/*
 * Checks how the controller builds, changes, queries and clears its node tree, and how it splits
 * delegate call texts. Recording nodes write each call they receive into one shared log, together
 * with the state they see at that moment, so the tests can verify the order of steps and not only
 * the end result. Adding nodes attaches them, hands down the controller, computes positions,
 * builds the render order and sends the loads last; touch nodes register with the touch controller
 * along with the loads. Several tests set the order-and-position flag first, because changes to
 * the tree clear it and queries rely on it. The delegate tests need no tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace {

using NodePtr = std::shared_ptr<NodeBase>;
using Log = std::vector<std::string>;

// Writes what the controller asks of it into a shared log, with the state it sees then.
class TreeRecordingNode : public NodeBase {
public:
    // Nodes that share one log produce a single sequence, so the order of calls can be compared
    // across nodes. In the initializer the inner `log` is the parameter, not the member.
    TreeRecordingNode(const std::string& nodeName, std::shared_ptr<Log> log)
        : NodeBase(nlohmann::json{{"Type", "Base"}}, nodeName, nullptr, "", ""), log(std::move(log)) {}

    void updatePosition() override {
        // The entry is written before the base class runs, so it shows the state on arrival. A
        // render layer other than 0 is taken as the sign that the order has already been built.
        log->push_back("position " + name + (controller.expired() ? " no-controller" : "") +
                       (renderLayer != 0.0f ? " ordered" : ""));
        NodeBase::updatePosition();
    }
    void onClusterLoaded() override {
        // The controller is held weakly and may be gone, so it is locked and tested before its
        // list is read. shared_from_this requires that the node is owned by a shared pointer,
        // which make ensures.
        auto live = controller.lock();
        const bool listed = live && std::find(live->getRenderOrderedNodes().begin(), live->getRenderOrderedNodes().end(),
                                              shared_from_this()) != live->getRenderOrderedNodes().end();
        log->push_back("loaded " + name + (listed ? " listed" : ""));
        NodeBase::onClusterLoaded();
    }
    void shutdown() override {
        log->push_back("shutdown " + name);
        NodeBase::shutdown();
    }
    bool isOperational() const override {
        // A const method can write here because only the pointer to the log is const, not the log
        // itself. Recording the question shows which nodes were asked at all.
        log->push_back("operational? " + name);
        return operational;
    }

    bool operational = true;

private:
    std::shared_ptr<Log> log;
};

// Stands in for a node that claims the touch type without being one.
class ClaimsTouchNode : public NodeBase {
public:
    // The claim alone must not get the node registered: the touch controller lists NodeTouch
    // pointers, and this object is not one.
    bool amIOfType(const std::string& type) const override { return type == "NodeTouch" || NodeBase::amIOfType(type); }
};

// rfind with start position 0 can match only at the beginning, so this is a prefix test. Matching
// entries keep their order in the log.
std::vector<std::string> withPrefix(const Log& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : log)
        if (entry.rfind(prefix, 0) == 0)
            out.push_back(entry);
    return out;
}

std::shared_ptr<NodeTouch> makeTouch(const std::string& name) {
    return std::make_shared<NodeTouch>(nlohmann::json{{"Type", "NodeTouch"}, {"Width", 10}, {"Height", 10}}, name,
                                       nullptr, "", "");
}

bool registered(const ZPTouchController& touches, const std::shared_ptr<NodeTouch>& node) {
    const auto& list = touches.getTouchableObjects();
    return std::find(list.begin(), list.end(), node) != list.end();
}

class NodeControllerTreeTest : public ::testing::Test {
protected:
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<Log> log = std::make_shared<Log>();

    // Without a parent the node stays detached. With one, the parent holds it, so callers may
    // ignore the returned pointer and the node still lives on in the tree.
    std::shared_ptr<TreeRecordingNode> make(const std::string& name, const NodePtr& parent = nullptr) {
        auto node = std::make_shared<TreeRecordingNode>(name, log);
        if (parent)
            node->setParent(parent);
        return node;
    }
};

} // namespace

TEST_F(NodeControllerTreeTest, CreationInstallsActionAndTouchControllersThatPointBack) {
    ASSERT_NE(controller->getActionController(), nullptr);
    ASSERT_NE(controller->getTouchController(), nullptr);
    EXPECT_EQ(controller->getTouchController()->getNodeController().lock(), controller);
    ASSERT_NE(controller->getRootNode(), nullptr);
    EXPECT_EQ(controller->getRootNode()->getController().lock(), controller);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
}

// Subtrees built outside the tree: a parent without controller, a grandchild that only gets
// the controller in the second step, an empty entry in between.
TEST_F(NodeControllerTreeTest, AddingRunsParentControllerPositionsOrderThenLoadsInPreOrder) {
    auto a = make("A");
    a->setLayerField(1.0f);
    auto a1 = make("A1", a);
    make("A11", a1);
    make("A2", a);
    auto b = make("B");
    NodePtr root = controller->getRootNode();
    // The flag is forced to true so that finding it false at the end proves that adding nodes
    // cleared it.
    controller->setOrderAndPositionValid(true);

    // The empty entry between the two subtrees must be skipped without shifting the order: A and B
    // become children 0 and 1.
    controller->addNodesAndInitializeTree({a, nullptr, b}, *root);

    ASSERT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(root->getChildren()[0], a);
    EXPECT_EQ(root->getChildren()[1], b);

    // Positions come before any load, with the controller already on every node and before
    // the order exists.
    const auto firstLoad = std::find_if(log->begin(), log->end(), [](const std::string& e) { return e.rfind("loaded", 0) == 0; });
    // Everything logged before the first load is cut out here. Without any load the slice would be
    // the whole log, and the comparison of loads below would fail.
    const Log beforeLoads(log->begin(), firstLoad);
    for (const std::string name : {"A", "A1", "A11", "A2", "B"})
        EXPECT_NE(std::find(beforeLoads.begin(), beforeLoads.end(), "position " + name), beforeLoads.end()) << name;
    // An entry marked no-controller would mean that a position was computed before the controller
    // had been handed down to that node.
    for (const auto& entry : beforeLoads)
        EXPECT_EQ(entry.find("no-controller"), std::string::npos) << entry;
    // A has layer field 1, so once the order exists its render layer is not 0. A position entry
    // marked as ordered would therefore mean the two steps ran the wrong way round.
    EXPECT_EQ(std::find(beforeLoads.begin(), beforeLoads.end(), "position A ordered"), beforeLoads.end());

    // Loads come last, in pre-order over the list, with the order already built.
    EXPECT_EQ(withPrefix(*log, "loaded"),
              (std::vector<std::string>{"loaded A listed", "loaded A1 listed", "loaded A11 listed", "loaded A2 listed",
                                        "loaded B listed"}));
    // The layer field 1 is raised by 0.001 for the first node below the root. The touch node in
    // the next test, second below the root, gets 0.002.
    EXPECT_FLOAT_EQ(a->getRenderLayer(), 1.001f);
    EXPECT_EQ(controller->getRenderOrderedNodes().size(), 5u);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
}

TEST_F(NodeControllerTreeTest, TouchNodesRegisterOnlyWhenLoadsAreSent) {
    struct Case {
        bool skipClusterLoaded;
        bool expectRegistered;
    };
    // The first case sends the loads and expects registration; the second skips them and expects
    // none.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        // A tree of its own per case keeps a touch node registered in one case out of the other's
        // list.
        auto tree = ZPNodeController::createNodeController();
        auto holder = make("Holder");
        auto touch = makeTouch("Touch");
        touch->setParent(holder);

        tree->addNodesAndInitializeTree({holder}, *tree->getRootNode(), c.skipClusterLoaded);

        EXPECT_EQ(registered(*tree->getTouchController(), touch), c.expectRegistered) << c.skipClusterLoaded;
        // Attached, positioned and ordered either way.
        EXPECT_EQ(touch->getController().lock(), tree);
        EXPECT_FLOAT_EQ(touch->getRenderLayer(), 0.002f);
    }
}

TEST_F(NodeControllerTreeTest, SingleNodeFormLoadsTheNode) {
    auto node = make("Only");
    controller->addNodeAndInitializeTree(node, *controller->getRootNode());
    EXPECT_EQ(node->getParent().lock(), controller->getRootNode());
    EXPECT_EQ(withPrefix(*log, "loaded"), (std::vector<std::string>{"loaded Only listed"}));
}

TEST_F(NodeControllerTreeTest, RemoveNodeShutsDownTheNodeAndItsDirectChildrenOnly) {
    NodePtr root = controller->getRootNode();
    // The local pointers keep all four nodes alive after the removal, so their parent and child
    // links can still be read.
    auto a = make("A", root);
    auto b = make("B", a);
    auto c = make("C", b);
    auto d = make("D", a);
    controller->setOrderAndPositionValid(true);

    controller->removeNode(a);

    // The node goes first, then its direct children B and D in order. C is a grandchild: it is not
    // shut down and stays attached to B, so a caller who wants the whole subtree shut down must
    // see to the deeper levels.
    EXPECT_EQ(withPrefix(*log, "shutdown"), (std::vector<std::string>{"shutdown A", "shutdown B", "shutdown D"}));
    EXPECT_TRUE(a->getParent().expired());
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_TRUE(b->getParent().expired());
    EXPECT_TRUE(d->getParent().expired());
    EXPECT_EQ(c->getParent().lock(), b);
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_FALSE(controller->isOrderAndPositionValid());

    controller->removeNode(nullptr); // nothing to do, nothing breaks
}

TEST_F(NodeControllerTreeTest, RemoveNodeTakesTheNodeOutOfTheNameIndex) {
    NodePtr root = controller->getRootNode();
    auto a = make("A", root);
    // The entry is filed by hand. As `a` is still held when the list is read, an empty result
    // means the entry was really taken out.
    controller->addNameToNode(*a, "A");
    controller->removeNode(a);
    EXPECT_TRUE(controller->getNodesWithName("A").empty());
}

TEST_F(NodeControllerTreeTest, SetTouchControllerMovesEveryTouchNodeAndPointsBack) {
    auto first = makeTouch("First");
    auto holder = make("Holder");
    auto second = makeTouch("Second");
    // One touch node sits directly under the root and the other below a holder, so moving them
    // requires a walk through the whole tree and not just the root's children.
    second->setParent(holder);
    auto claimer = std::make_shared<ClaimsTouchNode>();
    controller->addNodesAndInitializeTree({first, holder, claimer}, *controller->getRootNode());
    auto original = controller->getTouchController();
    ASSERT_TRUE(registered(*original, first));
    ASSERT_TRUE(registered(*original, second));

    auto replacement = std::make_shared<ZPTouchController>();
    controller->setTouchController(replacement);

    EXPECT_EQ(controller->getTouchController(), replacement);
    EXPECT_EQ(replacement->getNodeController().lock(), controller);
    EXPECT_TRUE(original->getTouchableObjects().empty());
    // Three nodes answer to the type NodeTouch, but only the two real ones may be counted.
    EXPECT_EQ(replacement->getTouchableObjects().size(), 2u);
    EXPECT_TRUE(registered(*replacement, first));
    EXPECT_TRUE(registered(*replacement, second));

    // The installed one again: no walk, so a node taken out by hand stays out.
    replacement->unregisterTouchableObject(first);
    controller->setTouchController(replacement);
    EXPECT_FALSE(registered(*replacement, first));

    // None: every touch node leaves the old one.
    controller->setTouchController(nullptr);
    EXPECT_EQ(controller->getTouchController(), nullptr);
    EXPECT_TRUE(replacement->getTouchableObjects().empty());

    // Adding a touch node to a tree without touch controller is harmless.
    controller->addNodeAndInitializeTree(makeTouch("Late"), *controller->getRootNode());
}

TEST_F(NodeControllerTreeTest, ResetEmptiesTreeTagsActionsAndTouchesButKeepsOwnerSettings) {
    NodePtr root = controller->getRootNode();
    auto touch = makeTouch("Touch");
    controller->addNodeAndInitializeTree(touch, *root);
    auto tagged = make("Tagged", root);
    tagged->addTag("Enemy");
    // Name and node ID are filed by hand, to contrast with the tag: reset clears the tag index but
    // leaves these two.
    controller->addNameToNode(*tagged, "Tagged");
    controller->addNodeIDToNode(*tagged, "id-1");
    controller->setBoundingRectRenderEnabled(true);
    controller->setUsedForPreviews(true);
    // Rendering builds the ordered list, so that reset has something to empty.
    controller->render();
    ASSERT_FALSE(controller->getRenderOrderedNodes().empty());
    auto touches = controller->getTouchController();
    auto actions = controller->getActionController();

    controller->reset();

    // `root` still holds the old root, so the new one cannot reuse its address and the comparison
    // is meaningful.
    EXPECT_NE(controller->getRootNode(), root);
    EXPECT_TRUE(controller->getRootNode()->getChildren().empty());
    EXPECT_EQ(controller->getRootNode()->getController().lock(), controller);
    EXPECT_TRUE(controller->getRenderOrderedNodes().empty());
    EXPECT_TRUE(controller->getNodesWithTag("Enemy").empty());
    // `tagged` is still held here, so this entry and the ID entry refer to a live node that is no
    // longer below the controller's root.
    EXPECT_EQ(controller->getNodesWithName("Tagged").size(), 1u);
    EXPECT_EQ(controller->getNodesWithNodeID("id-1").size(), 1u);
    EXPECT_TRUE(touches->getTouchableObjects().empty());
    // The touch and action controllers are emptied in place, not replaced, so pointers obtained
    // before a reset remain the installed ones.
    EXPECT_EQ(controller->getTouchController(), touches);
    EXPECT_EQ(controller->getActionController(), actions);
    EXPECT_TRUE(controller->getBoundingRectRenderEnabled());
    EXPECT_TRUE(controller->getUsedForPreviews());
}

TEST_F(NodeControllerTreeTest, RemoveAllNodesEmptiesTheRenderListAndLeavesTheFlag) {
    make("A", controller->getRootNode());
    // Rendering brings the tree up to date: it fills the ordered list and sets the flag, which
    // gives removeAllNodes both to act on.
    controller->render();
    ASSERT_TRUE(controller->isOrderAndPositionValid());
    controller->removeAllNodes();
    EXPECT_TRUE(controller->getRenderOrderedNodes().empty());
    EXPECT_TRUE(controller->isOrderAndPositionValid());
}

// ---- queries ----

TEST_F(NodeControllerTreeTest, TreeIsLegalUntilTheFirstInoperationalNodeAndNoOneIsAskedAfter) {
    NodePtr root = controller->getRootNode();
    make("A", root);
    auto b = make("B", root);
    make("C", root);
    EXPECT_TRUE(controller->verifyNodeTreeIsLegal());
    // One question per added node. The root writes no log entry because it is not a recording
    // node.
    EXPECT_EQ(withPrefix(*log, "operational?").size(), 3u);

    log->clear();
    b->operational = false;
    EXPECT_FALSE(controller->verifyNodeTreeIsLegal());
    // The search stops at B, the first node that says no, so C does not appear in the log.
    EXPECT_EQ(withPrefix(*log, "operational?"), (std::vector<std::string>{"operational? A", "operational? B"}));
}

TEST_F(NodeControllerTreeTest, ClusterAndSpriteMapIDsLeaveOutTheRootAndEmptyMaps) {
    NodePtr root = controller->getRootNode();
    // The root gets IDs of its own only to show that they are left out of both results.
    root->setClusterID("RootCluster");
    root->setSpriteMapResourceID("RootMap");
    auto a = make("A", root);
    a->setClusterID("Gun");
    a->setSpriteMapResourceID("Gun+Map");
    auto b = make("B", a);
    // B repeats A's cluster and has no sprite map: the set lists "Gun" once, and no empty string
    // gets in among the sprite map IDs.
    b->setClusterID("Gun");
    auto c = make("C", b);
    c->setClusterID("Muzzle");
    c->setSpriteMapResourceID("Muzzle+Map");

    EXPECT_EQ(controller->getAllClusterIDs(), (std::set<std::string>{"Gun", "Muzzle"}));
    EXPECT_EQ(controller->getAllSpriteResourceIDs(), (std::set<std::string>{"Gun+Map", "Muzzle+Map"}));
}

TEST_F(NodeControllerTreeTest, MountQueriesOfATreeWithoutMountsAreNeutral) {
    make("A", controller->getRootNode());
    EXPECT_TRUE(controller->getAllMountTypes().empty());
    EXPECT_TRUE(controller->getNodeMountsWithType("Rail").empty());
    // With no rail mount to measure, the width falls back to 1 rather than 0.
    EXPECT_FLOAT_EQ(controller->getMaxRailMountWidth(), 1.0f);
}

TEST_F(NodeControllerTreeTest, BoundingRectUnitesRenderingNodesAndUpdatesStalePositions) {
    NodePtr root = controller->getRootNode();
    auto a = make("A", root);
    a->setOverrideDimensions({10.0f, 10.0f});
    auto b = make("B", a);
    b->setOverrideDimensions({4.0f, 4.0f});
    auto hidden = make("Hidden", root);
    // Hidden and Excluded are much larger than A and B, so counting either of them by mistake
    // would visibly widen the union.
    hidden->setOverrideDimensions({500.0f, 500.0f});
    hidden->setRenderEnabled(false);
    auto excluded = make("Excluded", root);
    excluded->setOverrideDimensions({700.0f, 700.0f});
    excluded->setIncludeInMaxBoundingRect(false);
    controller->updateNodePositions();

    // Nothing renders: the zero rectangle.
    EXPECT_TRUE(controller->getBoundingRectForNodeTreeWithRoot(*hidden).equals(zcore::Rect::ZERO));

    b->getTransformation().position = zcore::Vec3(100.0f, 50.0f, 0.0f); // world matrix now stale
    // Marking the tree as up to date makes the query use the matrices as they are. B's move to x =
    // 100 is therefore missing from `current`, which still shows B at its old place.
    controller->setOrderAndPositionValid(true);
    const zcore::Rect current = controller->getBoundingRectForNodeTreeWithRoot(*a);
    EXPECT_TRUE(current.equals(a->getRenderBoundingRect().unionWithRect(b->getRenderBoundingRect())));

    // Stale: positions are brought up to date first, so B's move counts.
    controller->invalidateOrderAndPosition();
    // This query starts at the root, so it also meets Hidden and Excluded and has to pass over
    // both.
    const zcore::Rect whole = controller->getBoundingRectForRootTree();
    EXPECT_FALSE(whole.equals(current));
    EXPECT_TRUE(whole.equals(a->getRenderBoundingRect().unionWithRect(b->getRenderBoundingRect())));
    // A is 10 wide and sits at the origin, so only B, moved to x = 100, can push the right edge
    // past 90.
    EXPECT_GT(whole.getMaxX(), 90.0f);
}

TEST(NodeControllerDelegateCall, SplitsBothFormsIntoNameAndArguments) {
    struct Case {
        std::string call;
        std::vector<std::string> expected;
    };
    // The result is the name followed by the arguments. Arguments split at a comma followed by a
    // blank: "Sword, 5" gives two, "Sword,5" stays one. An empty argument list still yields one
    // empty string, so a successful parse has at least two parts. Opening and closing quotes may
    // differ, the word Delegate is case-sensitive, and a text that does not match from start to
    // end gives an empty list.
    const std::vector<Case> cases = {
        {"Delegate('openStore', 12, Gold)", {"openStore", "12", "Gold"}},
        {"Delegate(\"openStore\")", {"openStore", ""}},
        {"Delegate('open-store:\")", {"open-store", ""}},
        {"Delegate('openStore\", 3)", {"openStore", "3"}},
        {"Delegate.close()", {"close", ""}},
        {"Delegate.buy(Sword, 5)", {"buy", "Sword", "5"}},
        {"Delegate.buy(Sword,5)", {"buy", "Sword,5"}},
        {"delegate('openStore', 12)", {}},
        {"Delegate.open-store()", {}},
        {"Delegate('openStore', 12", {}},
        {"", {}},
        {"Call Delegate('x')", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPNodeController::parseDelegateCall(c.call), c.expected) << c.call;
}

TEST(NodeControllerDelegateCall, EdgesOfTheTwoFormsMatchTheGrammar) {
    struct Case {
        std::string call;
        std::vector<std::string> expected;
    };
    // After the quoted name a comma is dropped only if white space follows, any amount of it, tabs
    // included; so "Delegate('a',b)" keeps ",b" as its argument. The name may be empty in both
    // forms, and a colon before the closing quote is dropped. A line break among the arguments, a
    // blank in the name or a trailing blank after the bracket refuses the whole text.
    const std::vector<Case> cases = {
        {"Delegate('')", {"", ""}},
        {"Delegate(':')", {"", ""}},
        {"Delegate('a',   b, c)", {"a", "b", "c"}},
        {"Delegate('a',\tb)", {"a", "b"}},
        {"Delegate('a'b)", {"a", "b"}},
        {"Delegate('a',b)", {"a", ",b"}},
        {"Delegate('a', (x))", {"a", "(x)"}},
        {"Delegate('a', b\nc)", {}},
        {"Delegate('a b')", {}},
        {"Delegate('a'", {}},
        {"Delegate.(x)", {"", "x"}},
        {"Delegate.a_1(x, y)", {"a_1", "x", "y"}},
        {"Delegate.a)", {}},
        {"Delegate.a(x) ", {}},
        {"Delegate", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPNodeController::parseDelegateCall(c.call), c.expected) << c.call;
}

// Downloaded layouts carry these texts: a long one is read in one pass, not by recursion.
TEST(NodeControllerDelegateCall, AMebibyteOfCallTextIsParsedWithoutExhaustingTheStack) {
    // The shift gives 2^20 = 1,048,576 characters, enough to exhaust a typical stack if each
    // character cost one nested call.
    const std::string mebibyte(1u << 20, 'a');
    auto parts = ZPNodeController::parseDelegateCall("Delegate('big', " + mebibyte + ")");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].size(), mebibyte.size());

    std::string many;
    // This joins 2^18 = 262,144 arguments with comma and blank, the form that splits. Together
    // with the name the parser must return 262,145 parts.
    for (int i = 0; i < (1 << 18); ++i)
        many += i ? ", x" : "x";
    EXPECT_EQ(ZPNodeController::parseDelegateCall("Delegate.spread(" + many + ")").size(), (1u << 18) + 1u);
    // The closing bracket is missing, so the mismatch shows only at the very end of the long text.
    // This refusal has to work without deep recursion too.
    EXPECT_TRUE(ZPNodeController::parseDelegateCall("Delegate('x', " + mebibyte).empty());
    // Here the length is in the quoted name instead of the arguments. The two parts are that name
    // and the empty string that stands for no arguments.
    EXPECT_TRUE(ZPNodeController::parseDelegateCall("Delegate('" + mebibyte + "')").size() == 2u);
}
