/*
 * Checks how a node controller orders, draws and advances its tree, using nodes that write down
 * their calls in place of real drawing. A node's render layer is its parent's layer plus its own
 * field plus 0.001, and the controller sorts by it, lowest first, with ties left in tree-walk
 * order. Rendering rebuilds that order when it has been marked stale and then walks it, calling
 * the optional blocks before and after each node. Advancing walks the child lists instead, and
 * afterwards brings the positions up to date. The later tests change the tree from inside those
 * two walks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// Records what it is asked to draw and how far it is advanced.
class DrawnNode : public NodeBase {
public:
    // The list is borrowed and has to outlive the node's last render. A null list is allowed and
    // turns the recording off.
    DrawnNode(const std::string& nodeName, std::vector<std::string>* drawn)
        : NodeBase(nlohmann::json{{"Type", "Base"}}, nodeName, nullptr, "", ""), drawn(drawn) {}
    void render() override {
        if (drawn)
            drawn->push_back(name);
    }
    // Keeps one entry per call, so a test sees both how often the node was advanced and by how
    // much.
    void advanceByTime(float seconds) override { advanced.push_back(seconds); }

    std::vector<float> advanced;

private:
    std::vector<std::string>* drawn;
};

// Logs its advance, then runs a change once.
class WalkEditingNode : public NodeBase {
public:
    WalkEditingNode(const std::string& nodeName, std::vector<std::string>* log)
        : NodeBase(nlohmann::json{{"Type", "Base"}}, nodeName, nullptr, "", ""), log(log) {}
    // The name is logged before the change runs, so the log shows this node's turn ahead of
    // whatever the change causes.
    void advanceByTime(float) override {
        log->push_back(name);
        if (change) {
            // Moved into a local first, because the change may detach or free nodes, this one
            // included, and the running function must not live in a member that could go away. The
            // member is then set to null, since a moved-from std::function has no specified
            // content.
            const std::function<void()> once = std::move(change);
            change = nullptr;
            once();
        }
    }
    // Empty means that the node just logs. Each case below sets it on a single node.
    std::function<void()> change;

private:
    std::vector<std::string>* log;
};

// The layer step per level as the order computes it: float sum, 0.001 added in double.
float stepped(float parentLayer, float layerField) {
    // The tests compare layers exactly, so the rounding has to happen in the same places. For a
    // parent at 0.001 and a field of -1 the float sum is -0.999, and adding 0.001 gives -0.998.
    return static_cast<float>(static_cast<double>(parentLayer + layerField) + 0.001);
}

class RenderOrderTest : public ::testing::Test {
protected:
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    // Collects names over all frames of a test, so it has to be cleared before a single frame is
    // examined.
    std::vector<std::string> drawn;

    // Makes a recording node and hangs it under the parent. The tree keeps the node alive, so
    // callers that don't need it again can drop the result.
    std::shared_ptr<DrawnNode> add(const std::string& name, const NodePtr& parent, float layer) {
        auto node = std::make_shared<DrawnNode>(name, &drawn);
        node->setLayerField(layer);
        node->setParent(parent);
        return node;
    }

    // Reads the list as it stands and does not rebuild it; a test has to call updateRenderOrder or
    // render first.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& node : controller->getRenderOrderedNodes())
            names.push_back(node->getName());
        return names;
    }
};

} // namespace

TEST_F(RenderOrderTest, LayersAddUpPerLevelAndSortLowestFirst) {
    struct Expect {
        std::string name;
        float layer;
        float depth;
    };
    NodePtr root = controller->getRootNode();
    root->setLayerField(50.0f); // the root's own field never counts
    auto a = add("A", root, 2.0f);
    auto a1 = add("A1", a, 0.0f);
    auto b = add("B", root, 3.0f);
    auto p = add("P", root, 0.0f);
    // A negative field can put a child below its own parent, and here below every other node.
    auto n = add("N", p, -1.0f);

    controller->updateRenderOrder();

    const std::vector<Expect> expected = {
        {"A", 2.001f, 1.0f},
        {"A1", stepped(2.001f, 0.0f), 2.0f},
        {"B", 3.001f, 1.0f},
        {"P", 0.001f, 1.0f},
        {"N", stepped(0.001f, -1.0f), 2.0f}, // -0.998: 0.001 - 1 + 0.001
    };
    for (const Expect& e : expected) {
        // The name is the one criterion filled in; the others are left empty.
        auto node = controller->getRootNode()->getFirstDescendantMatching("", "", "", e.name, "", "");
        ASSERT_NE(node, nullptr) << e.name;
        // Exact comparison on purpose: a different rounding could break ties that the order relies
        // on.
        EXPECT_EQ(node->getRenderLayer(), e.layer) << e.name;
        EXPECT_EQ(node->getRenderDepth(), e.depth) << e.name;
    }
    // Checks the results against plain decimals too, so the expectation does not rest on the
    // helper alone.
    EXPECT_FLOAT_EQ(a1->getRenderLayer(), 2.002f);
    EXPECT_FLOAT_EQ(n->getRenderLayer(), -0.998f);
    // The layers in ascending order are -0.998, 0.001, 2.001, 2.002 and 3.001.
    EXPECT_EQ(order(), (std::vector<std::string>{"N", "P", "A", "A1", "B"}));
    EXPECT_EQ(root->getRenderLayer(), 0.0f);
    EXPECT_EQ(root->getRenderDepth(), 0.0f);
}

TEST_F(RenderOrderTest, RenderNeverDrawsTheRootAndDrawsInOrder) {
    NodePtr root = controller->getRootNode();
    controller->render();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(controller->getRenderOrderedNodes().empty());

    // The higher node is added first, so the expected order can't come from the order of adding.
    add("High", root, 5.0f);
    add("Low", root, 1.0f);
    controller->render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"Low", "High"}));
    EXPECT_TRUE(controller->isOrderAndPositionValid());
}

TEST_F(RenderOrderTest, AChildThatTiesWithItsParentDrawsAfterIt) {
    NodePtr root = controller->getRootNode();
    auto parent = add("Parent", root, 0.0f);
    // The field cancels the step: 0.001 - 0.001 + 0.001 gives the parent's 0.001 again, and the
    // tie falls to the walk, which meets the parent first. Below gets 0.001 - 0.0011 + 0.001 =
    // 0.0009 and so lands under both.
    auto child = add("Child", parent, -0.001f);
    add("Below", parent, -0.0011f);
    controller->updateRenderOrder();
    EXPECT_EQ(child->getRenderLayer(), parent->getRenderLayer());
    EXPECT_EQ(order(), (std::vector<std::string>{"Below", "Parent", "Child"}));
}

TEST_F(RenderOrderTest, OrderIsRebuiltOnlyWhenStale) {
    NodePtr root = controller->getRootNode();
    auto first = add("First", root, 1.0f);
    add("Second", root, 2.0f);
    controller->render();
    drawn.clear();

    // A change that bypasses invalidation is not seen while the order is current.
    controller->setOrderAndPositionValid(true);
    // Writes the computed layer directly, not the field that it is computed from.
    first->setRenderLayer(0.0f);
    controller->render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"First", "Second"}));
    // This is the real evidence that nothing was rebuilt: a rebuild would have put 1.001 back,
    // while the draw order would look the same either way.
    EXPECT_EQ(first->getRenderLayer(), 0.0f);

    // Setting the layer field invalidates: the next render rebuilds.
    drawn.clear();
    // Gives a layer of 9.001 against Second's 2.001, so the two change places.
    first->setLayerField(9.0f);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
    controller->render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"Second", "First"}));
}

// The list of the last rebuild is kept while a rebuild finds the same nodes in the same walk
// with the same layers; each kind of change between two frames must still move the order.
TEST_F(RenderOrderTest, EveryChangeBetweenFramesReachesTheNextOrder) {
    // The change receives the nodes A, B and C; B1, the child of B, moves or goes along with its
    // parent.
    struct Case {
        std::string name;
        std::function<void(ZPNodeController&, NodeBase& a, NodeBase& b, NodeBase& c)> change;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"layer field set", [](ZPNodeController&, NodeBase& a, NodeBase&, NodeBase&) { a.setLayerField(5.0f); },
         {"C", "B", "B1", "A"}},
        {"layer written through its value pointer, then invalidated",
         [](ZPNodeController& controller, NodeBase& a, NodeBase&, NodeBase&) {
             // Writing through the pointer goes past the setter and its invalidation, so the case
             // has to invalidate by itself. The type is checked first because the cast to float
             // depends on it.
             void* storage = nullptr;
             NodeBase::ValueTypes type = NodeBase::ValueTypeNone;
             ASSERT_TRUE(a.getPointerForKey("LayerField", &storage, &type));
             ASSERT_EQ(type, NodeBase::ValueTypeFloat);
             *static_cast<float*>(storage) = 5.0f;
             controller.invalidateOrderAndPosition();
         },
         {"C", "B", "B1", "A"}},
        {"an ancestor's layer raises its child",
         [](ZPNodeController&, NodeBase&, NodeBase& b, NodeBase&) { b.setLayerField(0.5f); },
         {"B", "B1", "A", "C"}},
        {"node moved under another parent",
         [](ZPNodeController&, NodeBase& a, NodeBase&, NodeBase& c) { a.setParent(c.weak_from_this()); },
         {"C", "B", "B1", "A"}},
        {"node removed", [](ZPNodeController& controller, NodeBase&, NodeBase& b, NodeBase&) {
             // B1 is expected to vanish from the order as well, since it hangs under B.
             controller.removeNode(b.shared_from_this());
         },
         {"A", "C"}},
        {"tied siblings swapped in their parent's list",
         [](ZPNodeController& controller, NodeBase&, NodeBase&, NodeBase&) {
             auto& children = controller.getRootNode()->getChildren();
             // Turns the root's list from A, B, C into C, B, A. A and C share the layer 1.001, so
             // the new list order alone puts C first.
             std::swap(children[0], children[2]);
             controller.invalidateOrderAndPosition();
         },
         {"C", "A", "B", "B1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller per case, so that no change carries over to the next one.
        controller = ZPNodeController::createNodeController();
        NodePtr root = controller->getRootNode();
        // The starting layers are A 1.001, B 2.001, B1 2.002 and C 1.001. A precedes C because the
        // walk reaches it first.
        auto a = add("A", root, 1.0f);
        auto b = add("B", root, 2.0f);
        auto b1 = add("B1", b, 0.0f);
        auto third = add("C", root, 1.0f);
        controller->render();
        // The second frame runs with nothing changed, so the change meets an order that is already
        // in use.
        controller->render();
        ASSERT_EQ(order(), (std::vector<std::string>{"A", "C", "B", "B1"}));

        c.change(*controller, *a, *b, *third);
        drawn.clear();
        controller->render();
        // In the case that moves A under C, A gets 1.001 + 1 + 0.001 = 2.002, the same as B1. The
        // walk reaches B's branch before C's, so B1 stays ahead of A.
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(drawn, c.order);
    }
}

TEST_F(RenderOrderTest, PreBlockDecidesTheDrawAndPostBlockRunsForEveryNode) {
    NodePtr root = controller->getRootNode();
    add("Kept", root, 1.0f);
    add("Skipped", root, 2.0f);
    std::vector<std::string> pre;
    std::vector<std::string> post;
    // Returning false leaves out the draw of that one node; its post block still runs, and so do
    // the nodes after it.
    controller->setPreNodeDrawBlock([&pre](NodeBase& node) {
        pre.push_back(node.getName());
        return node.getName() != "Skipped";
    });
    controller->setPostNodeDrawBlock([&post](NodeBase& node) { post.push_back(node.getName()); });

    controller->render();

    EXPECT_EQ(pre, (std::vector<std::string>{"Kept", "Skipped"}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(post, (std::vector<std::string>{"Kept", "Skipped"}));
}

// A block that rebuilds or empties the list mid-walk must not pull the walk's nodes away.
TEST_F(RenderOrderTest, ABlockThatRebuildsOrEmptiesTheListDoesNotBreakTheWalk) {
    struct Case {
        std::string name;
        std::function<void(ZPNodeController&)> action;
        // Length of the controller's list once the frame is over: 3 after a rebuild, 0 after the
        // tree was emptied.
        std::size_t listAfter;
    };
    const std::vector<Case> cases = {
        {"rebuild", [](ZPNodeController& c) { c.updateRenderOrder(); }, 3u},
        {"remove all", [](ZPNodeController& c) { c.removeAllNodes(); }, 0u},
        {"reset", [](ZPNodeController& c) { c.reset(); }, 0u},
    };
    for (const Case& c : cases) {
        controller = ZPNodeController::createNodeController();
        drawn.clear();
        NodePtr root = controller->getRootNode();
        add("A", root, 1.0f);
        add("B", root, 2.0f);
        add("C", root, 3.0f);
        // Lets go of the test's own hold on the root, so that nothing here keeps the tree alive
        // while the block empties it.
        root.reset();
        bool done = false;
        controller->setPostNodeDrawBlock([&](NodeBase& node) {
            // Acts right after A was drawn, while B and C are still ahead in the walk.
            if (!done && node.getName() == "A") {
                done = true;
                c.action(*controller);
            }
        });
        controller->render();
        // All three are drawn even when the list was emptied at A, so the walk has to hold on to
        // its nodes independently of that list.
        EXPECT_EQ(drawn, (std::vector<std::string>{"A", "B", "C"})) << c.name;
        EXPECT_EQ(controller->getRenderOrderedNodes().size(), c.listAfter) << c.name;
    }
}

TEST_F(RenderOrderTest, RenderAfterAddingReprioritisesTouchNodes) {
    auto low = std::make_shared<NodeTouch>(nlohmann::json{{"Type", "NodeTouch"}, {"LayerField", 1}}, "Low", nullptr, "", "");
    auto high = std::make_shared<NodeTouch>(nlohmann::json{{"Type", "NodeTouch"}, {"LayerField", 5}}, "High", nullptr, "", "");
    low->setLayerField(1.0f);
    high->setLayerField(5.0f);
    controller->addNodesAndInitializeTree({low, high}, *controller->getRootNode());
    auto touches = controller->getTouchController();
    // Adding through the controller registers both nodes for touches, before any frame has been
    // rendered.
    ASSERT_EQ(touches->getTouchableObjects().size(), 2u);
    controller->render();
    // Touches go the opposite way to drawing: the node with the highest layer, drawn last, comes
    // first.
    EXPECT_EQ(touches->getTouchableObjects().front(), high);

    // Raising the low node takes effect for touches at the next render.
    low->setLayerField(9.0f);
    // The setter marks the order as stale but does not sort the touch list; that waits for the
    // next render.
    EXPECT_EQ(touches->getTouchableObjects().front(), high);
    controller->render();
    EXPECT_EQ(touches->getTouchableObjects().front(), low);
    EXPECT_TRUE(controller->isOrderAndPositionValid());
}

// Nodes a node's advance detaches are still advanced when they were due, as the child lists
// stood before; they live until their turn is over and are freed by the end of the frame.
TEST_F(RenderOrderTest, AnAdvanceThatDetachesNodesStillAdvancesTheDueOnesAndFreesThem) {
    struct Case {
        std::string name;
        std::string changer;
        std::function<void(ZPNodeController&, NodeBase& b)> change;
        // The expected log. It tells when a child list was read: the root's before A's turn, B's
        // at B's own turn.
        std::vector<std::string> advanced;
    };
    const std::vector<Case> cases = {
        {"an earlier sibling detaches a later one", "A",
         [](ZPNodeController&, NodeBase& b) { b.setParent(std::weak_ptr<NodeBase>()); },
         {"A", "B", "B1", "C"}},
        {"a child detaches its own parent", "B1",
         [](ZPNodeController&, NodeBase& b) { b.setParent(std::weak_ptr<NodeBase>()); }, {"A", "B", "B1", "C"}},
        // Taking B's child away before B's turn: B's list is read at its turn.
        {"a node removes it through the controller", "A",
         [](ZPNodeController& c, NodeBase& b) { c.removeNode(b.shared_from_this()); }, {"A", "B", "C"}},
        {"a node empties the whole tree", "A", [](ZPNodeController& c, NodeBase&) { c.removeAllNodes(); },
         {"A", "B", "B1", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = ZPNodeController::createNodeController();
        std::vector<std::string> log;
        std::vector<std::shared_ptr<WalkEditingNode>> nodes;
        // Appends to nodes in the order of the calls, A, B, B1, C, and the indices 1 and 2 used
        // below depend on it.
        auto make = [&](const std::string& name, const NodePtr& parent) {
            auto node = std::make_shared<WalkEditingNode>(name, &log);
            node->setParent(parent);
            nodes.push_back(node);
            return node;
        };
        NodePtr root = controller->getRootNode();
        make("A", root);
        auto b = make("B", root);
        make("B1", b);
        make("C", root);
        // These strong pointers would keep B and the root alive past the frame and make the expiry
        // checks fail.
        root.reset();
        b.reset();
        // A plain pointer, because a shared one stored inside a node would form a cycle: the
        // controller owns the tree, and the node would own the controller.
        ZPNodeController* tree = controller.get();
        std::weak_ptr<NodeBase> weakB = nodes[1];
        std::weak_ptr<NodeBase> weakB1 = nodes[2];
        auto changer = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n->getName() == c.changer; });
        ASSERT_NE(changer, nodes.end());
        (*changer)->change = [tree, weakB, &c] {
            // The lock keeps B alive while the change runs, even if the change takes it out of the
            // tree.
            if (auto live = weakB.lock()) {
                c.change(*tree, *live);
            }
        };
        std::vector<std::weak_ptr<NodeBase>> weak(nodes.begin(), nodes.end());
        nodes.clear(); // the tree owns them alone now

        controller->advanceByTime(0.1f);

        EXPECT_EQ(log, c.advanced);
        // Checked right after the advance returns: whatever kept the detached nodes alive for
        // their turn must have let go by now.
        EXPECT_TRUE(weakB.expired());
        EXPECT_TRUE(weakB1.expired());
    }
}

TEST_F(RenderOrderTest, NodesAdvanceByScaledTimeAndPositionsFollow) {
    struct Case {
        float multiplier;
        float seconds;
        // The product of the two values before it, for instance 2 * 0.25 = 0.5. These values are
        // exact in binary, so comparing for equality works.
        float nodesGet;
    };
    for (const Case& c : {Case{1.0f, 0.5f, 0.5f}, Case{0.0f, 0.5f, 0.0f}, Case{2.0f, 0.25f, 0.5f}}) {
        controller = ZPNodeController::createNodeController();
        NodePtr root = controller->getRootNode();
        auto a = add("A", root, 0.0f);
        auto b = add("B", a, 0.0f);
        controller->getActionController()->setTimeMultiplier(c.multiplier);
        b->getTransformation().position = zcore::Vec3(7.0f, 0.0f, 0.0f); // world matrix now stale
        // Taken before the advance, so it still reflects the old world matrix although the
        // position has already been set.
        const zcore::Rect before = b->getRenderBoundingRect();

        controller->advanceByTime(c.seconds);

        // With a multiplier of 0 the nodes are still called, once, with 0 seconds.
        EXPECT_EQ(a->advanced, std::vector<float>{c.nodesGet}) << c.multiplier;
        EXPECT_EQ(b->advanced, std::vector<float>{c.nodesGet}) << c.multiplier;
        // Holds for the multiplier of 0 as well: the position update does not depend on scaled
        // time passing.
        EXPECT_FALSE(b->getRenderBoundingRect().equals(before)) << "positions are updated after advancing";
    }
}
