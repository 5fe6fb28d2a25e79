/*
 * Checks the controller's lookup of nodes by name, tag and node ID, and the ownership between
 * controller, root and nodes. The indices hold weak references, so a list can contain entries
 * whose node has died; the tests compare whole lists, in order, to catch leftovers and duplicates.
 * Entries get in either by direct add calls on the controller or through a node that is already in
 * the tree, for which attaching must come before naming. Removal, renaming, shutdown and
 * destruction are then each checked for what they leave behind. The last test covers the order of
 * position updates through the same controller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// The node belongs to no tree until a test calls setParent, so a test that uses it as it is must
// file it in an index by hand.
NodePtr makeIndexedNode(const std::string& name) {
    return std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, name, nullptr, "", "");
}

// The live nodes of an index list, in order, as raw pointers; dead entries as nullptr.
std::vector<NodeBase*> entries(const ZPNodeController::NodeList& list) {
    std::vector<NodeBase*> result;
    for (const auto& entry : list) {
        // Locking an expired entry gives an empty pointer, so a dead entry keeps its place as
        // nullptr instead of dropping out unseen. The raw pointers own nothing; compare them only
        // with nodes the test still holds.
        result.push_back(entry.lock().get());
    }
    return result;
}

class NodeControllerIndexTest : public ::testing::Test {
protected:
    // This is the only lasting strong reference to the controller, which lets a test destroy it by
    // resetting the member. Each test gets a new fixture object and so a new controller.
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();

    // A node under the root (so it has the controller) whose name is indexed.
    NodePtr indexedNode(const std::string& name) {
        NodePtr node = makeIndexedNode("");
        // Attaching must come before setName: the node reaches the index through the controller,
        // which it gets from its parent. The empty name it is built with keeps the wanted name for
        // that later call.
        node->setParent(controller->getRootNode());
        node->setName(name);
        return node;
    }
};

} // namespace

TEST_F(NodeControllerIndexTest, ANewControllerOwnsARootThatRefersBack) {
    std::shared_ptr<NodeRoot> root = controller->getRootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getController().lock(), controller);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
    EXPECT_EQ(controller->getTransform(), nullptr);
    // Its own action and touch controllers come with it; no package is cached yet.
    EXPECT_NE(controller->getActionController(), nullptr);
    EXPECT_NE(controller->getTouchController(), nullptr);
    EXPECT_EQ(controller->loadOrGetResourcePackageInCacheForBaseResourceID("Pack+Menu"), nullptr);

    std::weak_ptr<NodeRoot> oldRoot = root;
    // The test's own strong reference has to go first; with it still held, the old root could not
    // expire even if removeAllNodes let go of it.
    root.reset();
    controller->removeAllNodes();
    EXPECT_TRUE(oldRoot.expired());
    EXPECT_NE(controller->getRootNode(), nullptr);
    EXPECT_EQ(controller->getRootNode()->getController().lock(), controller);
}

TEST_F(NodeControllerIndexTest, NodesHoldTheControllerOnlyWeakly) {
    NodePtr node = makeIndexedNode("Node");
    node->setParent(controller->getRootNode());
    std::weak_ptr<ZPNodeController> watch = controller;
    // The tree hangs from the controller, so a strong reference back from a node would form a
    // cycle and `watch` would stay alive. The node itself survives, as `node` still holds it.
    controller.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(node->getController().expired());
    node->setLayerField(2.0f); // no controller to tell: nothing happens
}

TEST_F(NodeControllerIndexTest, AddingTwiceListsTwiceAndMissingKeysAreEmpty) {
    NodePtr node = makeIndexedNode("Node");
    // The key need not be the node's own name: a node called "Node" is filed under "Twice". The
    // list does not filter duplicates, so two adds give two entries.
    controller->addNameToNode(*node, "Twice");
    controller->addNameToNode(*node, "Twice");
    EXPECT_EQ(entries(controller->getNodesWithName("Twice")), (std::vector<NodeBase*>{node.get(), node.get()}));
    EXPECT_TRUE(controller->getNodesWithName("Absent").empty());
    EXPECT_TRUE(controller->getNodesWithTag("Absent").empty());
    EXPECT_TRUE(controller->getNodesWithNodeID("Absent").empty());
    controller->removeNameFromNode(*node, "Absent"); // silent
}

// Removal takes out the node's own entries and every dead one, whatever their order, so a
// renamed or untagged node is never found under the old key.
TEST_F(NodeControllerIndexTest, RemovalErasesTheNodesOwnEntriesAndPrunesDeadOnes) {
    using Add = void (ZPNodeController::*)(NodeBase&, const std::string&);
    using Remove = void (ZPNodeController::*)(NodeBase&, const std::string&);
    using Get = ZPNodeController::NodeList (ZPNodeController::*)(const std::string&) const;
    // The three indices offer the same add, remove and get signatures, so member pointers let one
    // test body run against each of them.
    struct Index {
        const char* label;
        Add add;
        Remove remove;
        Get get;
    };
    const std::vector<Index> indices = {
        {"name", &ZPNodeController::addNameToNode, &ZPNodeController::removeNameFromNode, &ZPNodeController::getNodesWithName},
        {"tag", &ZPNodeController::addTagToNode, &ZPNodeController::removeTagFromNode, &ZPNodeController::getNodesWithTag},
        {"node ID", &ZPNodeController::addNodeIDToNode, &ZPNodeController::removeNodeIDFromNode, &ZPNodeController::getNodesWithNodeID},
    };
    for (const Index& index : indices) {
        SCOPED_TRACE(index.label);
        NodePtr keeper = makeIndexedNode("Keeper");
        NodePtr leaving = makeIndexedNode("Leaving");
        {
            // This node dies at the end of the block, which leaves an expired entry at the front
            // of the key's list, ahead of the live ones.
            NodePtr dead = makeIndexedNode("Dead");
            (controller.get()->*index.add)(*dead, "Key");
        }
        (controller.get()->*index.add)(*keeper, "Key");
        (controller.get()->*index.add)(*leaving, "Key");
        (controller.get()->*index.add)(*leaving, "Key");

        (controller.get()->*index.remove)(*leaving, "Key");

        // Before the removal the list was dead, keeper, leaving, leaving. One call takes out both
        // entries of the leaving node and the dead one, so only the keeper remains.
        EXPECT_EQ(entries((controller.get()->*index.get)("Key")), (std::vector<NodeBase*>{keeper.get()}));
    }
}

// A key's list grows from one node to many and shrinks back, keeping the order of addition,
// whichever way a list is read.
TEST_F(NodeControllerIndexTest, AKeysListKeepsItsOrderAsItGrowsAndShrinks) {
    struct Step {
        char op;   // '+' adds, '-' removes
        int node;  // 0, 1 or 2
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        std::vector<int> expected;
    };
    // Numbers index the nodes A, B and C. In the second case A and B go in, A comes out and leaves
    // B, then C is appended behind it, hence {1, 2}: a later add does not fill the gap at the
    // front.
    const std::vector<Case> cases = {
        {"one in, one out, another in", {{'+', 0}, {'-', 0}, {'+', 1}}, {1}},
        {"two, the first out, a third in", {{'+', 0}, {'+', 1}, {'-', 0}, {'+', 2}}, {1, 2}},
        {"three, the middle out", {{'+', 0}, {'+', 1}, {'+', 2}, {'-', 1}}, {0, 2}},
        {"three, all out in turn", {{'+', 0}, {'+', 1}, {'+', 2}, {'-', 1}, {'-', 0}, {'-', 2}}, {}},
        {"one twice, then out", {{'+', 0}, {'+', 0}, {'-', 0}}, {}},
        {"a removal of a node not listed", {{'+', 0}, {'+', 1}, {'-', 2}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case gets its own controller, because all of them use the same key and entries
        // from one case would otherwise show up in the next.
        auto fresh = ZPNodeController::createNodeController();
        const std::vector<NodePtr> nodes = {makeIndexedNode("A"), makeIndexedNode("B"), makeIndexedNode("C")};
        for (const Step& step : c.steps) {
            if (step.op == '+')
                fresh->addNameToNode(*nodes[step.node], "Key");
            else
                fresh->removeNameFromNode(*nodes[step.node], "Key");
        }
        std::vector<NodeBase*> expected;
        for (int i : c.expected)
            expected.push_back(nodes[i].get());
        EXPECT_EQ(entries(fresh->getNodesWithName("Key")), expected);
        // "@Key" selects by name. The first match must be the front of the list, or null when the
        // list has run empty.
        EXPECT_EQ(fresh->getFirstNodeFromSpecifier("@Key", nullptr).get(), expected.empty() ? nullptr : expected[0]);
        std::vector<NodeBase*> selected;
        for (const auto& [node, data] : fresh->getNodesFromSpecifiers({"@Key"}, nullptr))
            selected.push_back(node.get());
        // Only the number of selected nodes is compared, not their order; the set counts each
        // expected node once.
        EXPECT_EQ(selected.size(), std::set<NodeBase*>(expected.begin(), expected.end()).size());
    }
}

TEST_F(NodeControllerIndexTest, RenamedNodeIsNotFoundUnderItsOldName) {
    {
        // A node that died outside the tree leaves a dead entry ahead of the live one.
        NodePtr dead = makeIndexedNode("Dead");
        // The node is outside the tree, so it is filed by hand, and nothing takes the entry out
        // when it dies at the end of the block.
        controller->addNameToNode(*dead, "Old");
    }
    NodePtr node = indexedNode("Old");
    ASSERT_EQ(entries(controller->getNodesWithName("Old")), (std::vector<NodeBase*>{nullptr, node.get()}));

    // Renaming removes the node from the old key, and that removal also prunes the dead entry, so
    // "Old" ends up empty rather than holding one nullptr.
    node->setName("New");

    EXPECT_TRUE(controller->getNodesWithName("Old").empty());
    EXPECT_EQ(entries(controller->getNodesWithName("New")), (std::vector<NodeBase*>{node.get()}));
}

TEST_F(NodeControllerIndexTest, ShutDownNodeLeavesAllThreeIndices) {
    NodePtr node = makeIndexedNode("Target");
    std::weak_ptr<NodeBase> parent = controller->getRootNode();
    node->setupWithParent(nlohmann::json{{"Type", "Base"}}, parent);
    // The leading # marks a tag and is not part of the key: the node is looked up below under
    // "Hot".
    node->addTag("#Hot");
    // The ID is copied before shutdown so that the later lookup uses the very key the node was
    // filed under.
    const std::string id = node->getNodeID();
    ASSERT_EQ(entries(controller->getNodesWithNodeID(id)), (std::vector<NodeBase*>{node.get()}));
    ASSERT_EQ(entries(controller->getNodesWithName("Target")), (std::vector<NodeBase*>{node.get()}));
    ASSERT_EQ(entries(controller->getNodesWithTag("Hot")), (std::vector<NodeBase*>{node.get()}));

    node->shutdown();

    EXPECT_TRUE(controller->getNodesWithNodeID(id).empty());
    EXPECT_TRUE(controller->getNodesWithName("Target").empty());
    EXPECT_TRUE(controller->getNodesWithTag("Hot").empty());
}

TEST_F(NodeControllerIndexTest, DestroyedNodeLeavesNoEntryBehind) {
    NodePtr survivor = indexedNode("Shared");
    {
        NodePtr doomed = indexedNode("Shared");
        // Detaching makes the tree let go of the node, so the end of the block drops its last
        // reference. A leftover entry would show as nullptr next to the survivor.
        doomed->setParent(std::weak_ptr<NodeBase>());
    }
    EXPECT_EQ(entries(controller->getNodesWithName("Shared")), (std::vector<NodeBase*>{survivor.get()}));
}

TEST_F(NodeControllerIndexTest, UpdateNodePositionsComputesParentsBeforeChildren) {
    auto root = controller->getRootNode();
    NodePtr parent = makeIndexedNode("Parent");
    parent->setParent(root);
    NodePtr child = makeIndexedNode("Child");
    child->setParent(parent);
    // Each level moves along an axis of its own, so the child's (1, 2, 3) shows one contribution
    // per ancestor. A child computed before its parent would miss the parent's y of 2. The root's
    // own position counts too, although it has no parent.
    root->getTransformation().position = zcore::Vec3(1.0f, 0.0f, 0.0f);
    parent->getTransformation().position = zcore::Vec3(0.0f, 2.0f, 0.0f);
    child->getTransformation().position = zcore::Vec3(0.0f, 0.0f, 3.0f);

    controller->updateNodePositions();

    const zcore::Vec3 world = child->getTransformation().getRawPosition();
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    EXPECT_FLOAT_EQ(world.y, 2.0f);
    EXPECT_FLOAT_EQ(world.z, 3.0f);
}
