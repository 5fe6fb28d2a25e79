/*
 * Pins down how scene nodes behave when they are re-parented, moved to the root, cloned, walked,
 * searched and printed. Nodes start out loose and join a tree through setParent, which also hands
 * them the parent's controller, so most tests build a small tree first and then act on it. The
 * controller's order-and-position flag is the state that links tree edits to the controller: a
 * test sets it to true after the setup and then checks whether one operation cleared it. Expected
 * results are mostly exact lists of names, so child order and visiting order are part of the
 * contract. Tests that use the fixture get a fresh controller and root, while the plain ones work
 * on nodes with no controller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// The result has no parent, controller or base resource until a test supplies them. The type goes
// only into the JSON; getType answers with the class instead, so a node built from "Base" reports
// "NodeBase".
NodePtr makeTreeNode(const std::string& name, const std::string& type = "Base") {
    return std::make_shared<NodeBase>(nlohmann::json{{"Type", type}}, name, nullptr, "", "");
}

// Keeps the order of the list and gives a null entry a visible placeholder, so a stray null shows
// up as a readable mismatch instead of a crash.
std::vector<std::string> namesOf(const std::vector<NodePtr>& nodes) {
    std::vector<std::string> names;
    for (const auto& node : nodes) {
        names.push_back(node ? node->getName() : "<null>");
    }
    return names;
}

// Stands in for an item attachment, which answers for itself whether it is internal.
class TestAttachNode : public NodeBase {
public:
    explicit TestAttachNode(bool internal) : internal(internal) {}
    std::string getType() const override { return "NodeAttach"; }
    // Falling back to the base class lets an attachment still match queries for the general node
    // type as well as its own.
    bool amIOfType(const std::string& type) const override { return type == "NodeAttach" || NodeBase::amIOfType(type); }
    bool isInternalAttachment() const override { return internal; }

private:
    bool internal;
};

// A controller with its root; nodes hung under the root take the controller.
class NodeTreeTest : public ::testing::Test {
protected:
    // Must stay declared above root, because members are initialised in declaration order and root
    // is fetched from this pointer. Nodes refer to the controller only weakly, so this member is
    // what keeps it alive during a test.
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    NodePtr root = controller->getRootNode();

    // Appends to the parent's child list, so the order of calls is the child order the tests
    // expect. The returned pointer may be dropped, since the parent's list also owns the node.
    NodePtr addUnder(const NodePtr& parent, const std::string& name) {
        NodePtr node = makeTreeNode(name);
        node->setParent(parent);
        return node;
    }
};

} // namespace

// ---- re-parenting ----

TEST_F(NodeTreeTest, SetParentToTheCurrentParentChangesNothing) {
    NodePtr first = addUnder(root, "First");
    NodePtr second = addUnder(root, "Second");
    // Set only after the tree is built, because hanging a node under a parent clears the flag.
    controller->setOrderAndPositionValid(true);

    first->setParent(root);

    // Removing and re-adding First would have given Second, First, so the unchanged order shows
    // that the call returned without touching the list.
    EXPECT_EQ(namesOf(root->getChildren()), (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(controller->isOrderAndPositionValid());
}

TEST_F(NodeTreeTest, MovingRemovesEveryEntryFromTheOldParentAndAppendsToTheNew) {
    NodePtr parentA = addUnder(root, "A");
    NodePtr parentB = addUnder(root, "B");
    NodePtr before = addUnder(parentA, "Before");
    NodePtr moved = addUnder(parentA, "Moved");
    NodePtr after = addUnder(parentA, "After");
    addUnder(parentB, "Resident");
    // Writes to the list directly, past setParent, which leaves Before, Moved, After, Moved.
    // Erasing just the first match would leave a stale entry behind.
    parentA->getChildren().push_back(moved); // listed twice
    auto otherController = ZPNodeController::createNodeController();
    // Giving B a controller different from A's makes it visible that the moved node takes its
    // controller from the new parent. The local pointer must outlive the checks, as nodes do not
    // own their controller.
    parentB->setController(otherController);
    otherController->setOrderAndPositionValid(true);

    moved->setParent(parentB);

    EXPECT_EQ(namesOf(parentA->getChildren()), (std::vector<std::string>{"Before", "After"}));
    EXPECT_EQ(namesOf(parentB->getChildren()), (std::vector<std::string>{"Resident", "Moved"}));
    EXPECT_EQ(moved->getParent().lock(), parentB);
    EXPECT_EQ(moved->getController().lock(), otherController);
    EXPECT_FALSE(otherController->isOrderAndPositionValid());
}

TEST_F(NodeTreeTest, SetParentWithExpiredParentDetachesAndKeepsTheController) {
    NodePtr node = addUnder(root, "Node");
    std::weak_ptr<NodeBase> expired;
    {
        NodePtr gone = makeTreeNode("Gone");
        // The block's local pointer is the sole owner, so the node dies at the closing brace and
        // the weak pointer outlives it.
        expired = gone;
    }
    controller->setOrderAndPositionValid(true);

    // An expired parent acts as a request to detach. The node leaves the root's list and the flag
    // is cleared, yet the node still refers to its former controller, so a controller reference
    // alone does not prove that a node is in the tree.
    node->setParent(expired);

    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_TRUE(node->getParent().expired());
    EXPECT_EQ(node->getController().lock(), controller);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
}

TEST_F(NodeTreeTest, AttachAndDetachInvalidateAndDetachWorksOnAnyNode) {
    NodePtr holder = addUnder(root, "Holder");
    NodePtr stranger = addUnder(root, "Stranger");
    NodePtr child = makeTreeNode("Child");

    // The flag is set anew before each of the two operations; otherwise the false left by
    // attaching would hide whether detaching clears it too.
    controller->setOrderAndPositionValid(true);
    holder->attachNodeAsChild(*child);
    EXPECT_EQ(child->getParent().lock(), holder);
    EXPECT_FALSE(controller->isOrderAndPositionValid());

    // The child's real parent lets go of it even though it was asked through another node.
    controller->setOrderAndPositionValid(true);
    stranger->detachChild(*child);
    EXPECT_TRUE(child->getParent().expired());
    EXPECT_TRUE(holder->getChildren().empty());
    EXPECT_FALSE(controller->isOrderAndPositionValid());
}

TEST_F(NodeTreeTest, SetLayerFieldInvalidatesTheOrder) {
    NodePtr node = addUnder(root, "Node");
    controller->setOrderAndPositionValid(true);
    // The layer takes part in the ordering, so changing it has to invalidate the controller's
    // order even though no parent or child list changes.
    node->setLayerField(3.0f);
    EXPECT_FALSE(controller->isOrderAndPositionValid());
    EXPECT_FLOAT_EQ(node->getLayerField(), 3.0f);
}

// ---- moving to the root ----

TEST_F(NodeTreeTest, MoveToRootIgnoresNodesUnderTheRootAndDetachedNodes) {
    NodePtr top = addUnder(root, "Top");
    top->getTransformation().position = zcore::Vec3(4.0f, 5.0f, 0.0f);
    top->moveToRoot(true);
    EXPECT_EQ(top->getParent().lock(), root);
    EXPECT_FLOAT_EQ(top->getTransformation().position.x, 4.0f);

    NodePtr detached = makeTreeNode("Detached");
    // The render layer is set to 9 while the layer field stays at 0. Had the move gone ahead with
    // its argument true, the layer field would have become 9, so the final 0 shows that a detached
    // node is left alone.
    detached->setRenderLayer(9.0f);
    detached->moveToRoot(true);
    EXPECT_TRUE(detached->getParent().expired());
    EXPECT_FLOAT_EQ(detached->getLayerField(), 0.0f);
}

// The expected origin follows from the chain: A sits at (10, 0) turned by 90 degrees, so B's local
// (5, 0) lands at (10, 5) and the node's local (3, 0) at (10, 8). The node keeps its own rotation,
// 0 or 30 degrees, while the 90 inherited from A disappears, so its drawn orientation may change
// although its origin does not.
TEST_F(NodeTreeTest, MoveToRootKeepsTheWorldOriginAndDropsAncestorRotation) {
    struct Case {
        float ownRotation;
        bool keepLayer;
    };
    for (const Case& c : std::vector<Case>{{0.0f, true}, {30.0f, false}}) {
        SCOPED_TRACE(c.ownRotation);
        NodePtr a = addUnder(root, "A");
        a->getTransformation().position = zcore::Vec3(10.0f, 0.0f, 0.0f);
        a->getTransformation().rotation = zcore::Vec3(0.0f, 0.0f, 90.0f);
        NodePtr b = addUnder(a, "B");
        b->getTransformation().position = zcore::Vec3(5.0f, 0.0f, 0.0f);
        NodePtr node = addUnder(b, "Node");
        node->getTransformation().position = zcore::Vec3(3.0f, 0.0f, 0.0f);
        node->getTransformation().rotation = zcore::Vec3(0.0f, 0.0f, c.ownRotation);
        // The two layers differ on purpose, so the result tells which one won: with keepLayer true
        // the render layer 7.5 is written into the layer field, with false the field stays at 1.
        node->setLayerField(1.0f);
        node->setRenderLayer(7.5f);

        node->moveToRoot(c.keepLayer);

        EXPECT_EQ(node->getParent().lock(), root);
        EXPECT_EQ(root->getChildren().back(), node);
        // Directly under the root the world position and the local position must agree, so both
        // are checked against (10, 8).
        const zcore::Vec3 world = node->getTransformation().getRawPosition();
        EXPECT_NEAR(world.x, 10.0f, 1e-4);
        EXPECT_NEAR(world.y, 8.0f, 1e-4);
        EXPECT_NEAR(node->getTransformation().position.x, 10.0f, 1e-4);
        EXPECT_NEAR(node->getTransformation().position.y, 8.0f, 1e-4);
        EXPECT_FLOAT_EQ(node->getTransformation().rotation.z, c.ownRotation);
        EXPECT_FLOAT_EQ(node->getTransformation().combinedRotationZ, c.ownRotation);
        EXPECT_FLOAT_EQ(node->getLayerField(), c.keepLayer ? 7.5f : 1.0f);
        // Clears the tree between cases so that nodes from the first pass cannot affect the
        // second, then fetches the root again rather than relying on the pointer held from before.
        controller->removeAllNodes();
        root = controller->getRootNode();
    }
}

// Without a controller there is no root to move to, so the parent stays. The position is still
// replaced by the world one: middle at (2, 3) plus the node's offset (1, 0) gives (3, 3).
TEST(NodeTreeNoController, MoveToRootWithoutControllerKeepsTheParentAndTakesTheWorldPosition) {
    NodePtr top = makeTreeNode("Top");
    NodePtr middle = makeTreeNode("Middle");
    NodePtr node = makeTreeNode("Node");
    middle->setParent(top);
    node->setParent(middle);
    middle->getTransformation().position = zcore::Vec3(2.0f, 3.0f, 0.0f);
    // The parent is updated before the child, because the child's world position builds on the
    // parent's.
    middle->updatePosition();
    node->getTransformation().position = zcore::Vec3(1.0f, 0.0f, 0.0f);
    node->updatePosition();

    node->moveToRoot(false);

    EXPECT_EQ(node->getParent().lock(), middle);
    EXPECT_NEAR(node->getTransformation().position.x, 3.0f, 1e-5);
    EXPECT_NEAR(node->getTransformation().position.y, 3.0f, 1e-5);
}

// ---- cloning ----

TEST_F(NodeTreeTest, CloningASubtreeNumbersTheCopiesInPreOrder) {
    NodePtr top = addUnder(root, "Top");
    NodePtr left = addUnder(top, "Left");
    addUnder(left, "LeftLeaf");
    addUnder(top, "Right");
    top->addTag("Marked");
    left->addTag("#Marked");
    NodePtr target = addUnder(root, "Target");
    std::vector<std::shared_ptr<ZPBaseResourceInfo>> originalBases;
    top->runBlockOnTree([&](NodeBase& node) { originalBases.push_back(node.getBaseResourceSpecification()); });
    // Read after all the originals exist, because the clone IDs continue from this counter.
    // Creating another node between this line and the clone call would shift every expected ID.
    const int counterBefore = NodeBase::NodesCreated.load();

    NodePtr copy = top->cloneTreeWithNewParent(target);

    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getParent().lock(), target);
    std::vector<std::string> ids;
    std::vector<std::string> names;
    copy->runBlockOnTree([&](NodeBase& node) {
        // The number of IDs gathered so far doubles as the index of the current node, so this
        // check has to come before the push below. Both walks visit in the same order, which pairs
        // each copy with its original, and the pointers must be equal: the base resource is
        // shared, not duplicated.
        EXPECT_EQ(node.getBaseResourceSpecification(), originalBases.at(ids.size()));
        ids.push_back(node.getNodeID());
        names.push_back(node.getName());
        // Tags are not carried over, whether or not they were added with the leading marker.
        EXPECT_TRUE(node.getTags().empty());
        EXPECT_EQ(node.getType(), "NodeBase");
        EXPECT_EQ(node.getController().lock(), controller);
    });
    const auto expectedID = [&](int step) { return "clone_" + std::to_string(counterBefore + step); };
    // With a counter of 10 before the call, Top becomes clone_11, Left clone_12, LeftLeaf clone_13
    // and Right clone_14: a node is numbered before its children, and a whole branch before the
    // next sibling.
    EXPECT_EQ(ids, (std::vector<std::string>{expectedID(1), expectedID(2), expectedID(3), expectedID(4)}));
    EXPECT_EQ(names, (std::vector<std::string>{"Top", "Left", "LeftLeaf", "Right"}));
    EXPECT_EQ(namesOf(top->getChildren()), (std::vector<std::string>{"Left", "Right"}));
}

TEST_F(NodeTreeTest, CloningASubtreeUnderItselfCopiesOnlyTheOriginalNodes) {
    NodePtr top = addUnder(root, "Top");
    addUnder(top, "Child");

    // The copy of Top becomes a child of Top itself. Copying from the live child list could meet
    // that new copy and clone it again, so only children present at the start may be followed.
    top->cloneTreeWithNewParent(top);

    int count = 0;
    top->runBlockOnTree([&](NodeBase&) { ++count; });
    EXPECT_EQ(count, 4); // Top, Child, and the copies of both
}

// Each field is given a value that differs from what a new node holds, so the checks can tell a
// copied field from one left behind. A field added to the node class needs a decision on which
// group it belongs to.
TEST(NodeTreeClone, CloneDataCopiesTheListedFieldsOnly) {
    auto base = std::make_shared<ZPBaseResourceInfo>("Pack+One");
    NodePtr source = std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, "Source", base, "Pack+One", "Pack+One+Cluster");
    source->setColor(zcore::Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    source->setRenderEnabled(false);
    source->setLayerField(4.0f);
    source->setGlowPercent(0.7f);
    source->setHidePercent(0.2f);
    source->setTileScale(3.0f);
    source->setTile(true);
    source->setCurrentFrame(2.0f);
    source->setAnimationSprites({"a", "b"});
    source->setAnimationType(NodeBase::AnimationLoop);
    source->setPokeReactors({{"Poke", "Jump"}});
    source->setItemPath("/gun/barrel");
    source->setInstanceID("instance");
    source->setSprite("sprite");
    source->getTransformation().position = zcore::Vec3(1.0f, 2.0f, 3.0f);
    source->getTransformation().rotation = zcore::Vec3(0.0f, 0.0f, 45.0f);
    // This is a derived value that includes the ancestors' rotation. The clone takes the node's
    // own 45 degrees but not this 99.
    source->getTransformation().combinedRotationZ = 99.0f;

    NodePtr copy = source->cloneNode();

    EXPECT_EQ(copy->getName(), "Source");
    EXPECT_FALSE(copy->getRenderEnabled());
    EXPECT_FLOAT_EQ(copy->getColor().y, 0.2f);
    EXPECT_FLOAT_EQ(copy->getLayerField(), 4.0f);
    EXPECT_TRUE(copy->getTile());
    EXPECT_EQ(copy->getAnimationSprites(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(copy->getAnimationType(), NodeBase::AnimationLoop);
    EXPECT_EQ(copy->getPokeReactors().at("Poke"), "Jump");
    EXPECT_EQ(copy->getSprite(), "sprite");
    EXPECT_EQ(copy->getSpriteMapResourceID(), "Pack+One");
    EXPECT_EQ(copy->getClusterID(), "Pack+One+Cluster");
    // The clone points to the same base resource object as the source.
    EXPECT_EQ(copy->getBaseResourceSpecification(), base);
    EXPECT_FLOAT_EQ(copy->getTransformation().position.y, 2.0f);
    EXPECT_FLOAT_EQ(copy->getTransformation().rotation.z, 45.0f);
    // Left behind:
    EXPECT_FLOAT_EQ(copy->getTransformation().combinedRotationZ, 0.0f);
    EXPECT_FLOAT_EQ(copy->getGlowPercent(), 0.0f);
    EXPECT_FLOAT_EQ(copy->getHidePercent(), 0.0f);
    EXPECT_FLOAT_EQ(copy->getTileScale(), 0.0f);
    EXPECT_FLOAT_EQ(copy->getCurrentFrame(), 0.0f);
    EXPECT_EQ(copy->getItemPath(), "");
    EXPECT_EQ(copy->getInstanceID(), "");
    EXPECT_NE(copy->getNodeID(), source->getNodeID());
}

// Cloning a subclass yields a plain NodeBase, so overridden behaviour and the type name are lost.
// Callers cannot rely on a clone to answer type queries as its source does.
TEST(NodeTreeClone, APointClonesAsAPlainNode) {
    auto point = std::make_shared<NodePoint>(nlohmann::json{{"Type", "Point"}}, "Marker", nullptr, "", "");
    NodePtr copy = point->cloneNode();
    EXPECT_EQ(copy->getType(), "NodeBase");
    EXPECT_FALSE(copy->amIOfType("NodePoint"));
}

// ---- walks ----

TEST_F(NodeTreeTest, RunBlockOnTreeWalksTheChildListsAsTheyWereWhenVisited) {
    NodePtr a = addUnder(root, "A");
    addUnder(a, "A1");
    NodePtr b = addUnder(root, "B");
    NodePtr c = addUnder(root, "C");
    // Once the local pointer is released, the root's child list is the sole owner of C. The weak
    // pointer can then show how long the walk itself keeps C alive.
    std::weak_ptr<NodeBase> watchC = c;
    c.reset();

    std::vector<std::string> visited;
    // A's child list has to be captured before the block runs on A, or Extra, added inside that
    // very call, would be visited. The captured lists hold owning pointers, which is why C
    // survives its removal until its turn and is destroyed once the walk has ended.
    root->runBlockOnTree([&](NodeBase& node) {
        visited.push_back(node.getName());
        if (node.getName() == "A") {
            // Added during the walk: not visited now. Removed: still visited and kept alive.
            NodePtr extra = makeTreeNode("Extra");
            extra->setParent(a);
            // The temporary pointer from lock keeps C alive for the whole call, even while the
            // root drops its own reference.
            root->detachChild(*watchC.lock());
        }
    });

    EXPECT_EQ(visited, (std::vector<std::string>{"Root", "A", "A1", "B", "C"}));
    EXPECT_TRUE(watchC.expired());
    EXPECT_EQ(namesOf(a->getChildren()), (std::vector<std::string>{"A1", "Extra"}));
}

TEST_F(NodeTreeTest, RunBlockOnInternalTreeSkipsExternalAttachments) {
    auto internal = std::make_shared<TestAttachNode>(true);
    auto external = std::make_shared<TestAttachNode>(false);
    internal->setName("Internal");
    external->setName("External");
    internal->setParent(root);
    external->setParent(root);
    addUnder(internal, "InsideInternal");
    // This child is a plain node, yet it is missing from the expected walk: skipping an external
    // attachment cuts off its entire subtree, while an internal one is walked like any other node.
    addUnder(external, "InsideExternal");
    addUnder(root, "Plain");

    std::vector<std::string> visited;
    root->runBlockOnInternalTree([&](NodeBase& node) { visited.push_back(node.getName()); });

    EXPECT_EQ(visited, (std::vector<std::string>{"Root", "Internal", "InsideInternal", "Plain"}));
}

// ---- queries ----

TEST_F(NodeTreeTest, FirstDescendantSearchTestsDirectChildrenBeforeDeeperNodes) {
    NodePtr first = addUnder(root, "First");
    addUnder(first, "Wanted")->setItemPath("deep");
    // Added after First, whose child has the same name. A plain pre-order search would return that
    // deeper node; here the direct children are all tested before the search goes down.
    NodePtr later = addUnder(root, "Wanted");

    EXPECT_EQ(root->getFirstDescendantMatching("", "", "", "Wanted", "", ""), later);
    // The predicate form has to visit nodes in the same order as the criteria form, so both return
    // the same node.
    EXPECT_EQ(root->getFirstDescendantMatchingBlock([](NodePtr& node) { return node->getName() == "Wanted"; }), later);
    EXPECT_EQ(root->getFirstDescendantMatching("", "", "", "Missing", "", ""), nullptr);
}

TEST_F(NodeTreeTest, FirstDescendantSearchFinishesEachChildsSubtreeBeforeTheNextChild) {
    // Not breadth first: below the direct children, the first child's whole subtree comes before
    // a shallower match under a later child.
    NodePtr first = addUnder(root, "First");
    // The test order from the root is First, Second, Between, the Wanted under Between, and last
    // the Wanted under Second. The match three levels down therefore beats the one two levels
    // down.
    NodePtr between = addUnder(first, "Between");
    NodePtr deep = addUnder(between, "Wanted");
    NodePtr second = addUnder(root, "Second");
    addUnder(second, "Wanted");

    EXPECT_EQ(root->getFirstDescendantMatching("", "", "", "Wanted", "", ""), deep);
    EXPECT_EQ(root->getFirstDescendantMatching("", "", "", "Wanted", "", ""),
              root->getFirstDescendantMatchingBlock([](NodePtr& node) { return node->getName() == "Wanted"; }));
    // Searched from inside, only that subtree counts.
    EXPECT_EQ(second->getFirstDescendantMatching("", "", "", "Wanted", "", ""), second->getChildren().front());
    // Second is a sibling of Between's parent and not below Between, so it is out of reach.
    EXPECT_EQ(between->getFirstDescendantMatching("", "", "", "Second", "", ""), nullptr);
}

TEST_F(NodeTreeTest, QueryCriteria) {
    auto base = std::make_shared<ZPBaseResourceInfo>("Pack+Guns");
    NodePtr gun = std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, "Gun", base, "", "Pack+Guns+Main");
    gun->setParent(root);
    // The tag is stored with its marker, and the table below shows that a query finds it with or
    // without one.
    gun->addTag("#Weapon");
    gun->setItemPath("/gun");
    NodePtr scope = addUnder(gun, "Scope");
    scope->setItemPath("/gun/scope");
    auto point = std::make_shared<NodePoint>(nlohmann::json{{"Type", "Point"}}, "Marker", nullptr, "", "");
    point->setParent(scope);
    // Marker deliberately shares its item path with Gun, so the item path query has to return
    // both, in tree order.
    point->setItemPath("/gun");

    struct Case {
        const char* label;
        // The sixth value is read differently by the two searches, so a row using it can succeed
        // in one and fail in the other. "/gun" finds Gun and Marker as an item path but nothing as
        // a node ID, and Scope's node ID does the reverse.
        std::vector<std::string> criteria; // type, base resource ID, cluster ID, name, tag, sixth
        std::vector<std::string> all;      // getAllDescendantsMatching (sixth = item path)
        std::string first;                 // getFirstDescendantMatching (sixth = node ID)
    };
    // Built after the nodes, because one row needs the ID that Scope received at creation.
    const std::vector<Case> cases = {
        {"every node", {"NodeBase", "", "", "", "", ""}, {"Gun", "Scope", "Marker"}, "Gun"},
        {"subclass type", {"NodePoint", "", "", "", "", ""}, {"Marker"}, "Marker"},
        {"base resource", {"", "Pack+Guns", "", "", "", ""}, {"Gun"}, "Gun"},
        {"cluster", {"", "", "Pack+Guns+Main", "", "", ""}, {"Gun"}, "Gun"},
        {"tag with marker", {"", "", "", "", "#Weapon", ""}, {"Gun"}, "Gun"},
        {"tag without marker", {"", "", "", "", "Weapon", ""}, {"Gun"}, "Gun"},
        {"item path", {"", "", "", "", "", "/gun"}, {"Gun", "Marker"}, ""},
        {"node ID", {"", "", "", "", "", scope->getNodeID()}, {}, "Scope"},
        {"two criteria", {"NodeBase", "", "", "Scope", "", "/gun/scope"}, {"Scope"}, ""},
        {"case matters", {"", "", "", "gun", "", ""}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& k = c.criteria;
        EXPECT_EQ(namesOf(root->getAllDescendantsMatching(k[0], k[1], k[2], k[3], k[4], k[5])), c.all);
        NodePtr found = root->getFirstDescendantMatching(k[0], k[1], k[2], k[3], k[4], k[5]);
        // The name is read only from a found node, so a miss is compared as text and no null
        // pointer is dereferenced.
        EXPECT_EQ(found ? found->getName() : "", c.first);
    }

    // The search climbs from the parent, here Marker to Scope to Gun, and can reach the root. The
    // starting node is never a candidate, which is why Marker and Gun do not find themselves
    // below.
    EXPECT_EQ(point->getFirstAncestorMatching("", "", "", "", "Weapon", ""), gun);
    EXPECT_EQ(point->getFirstAncestorMatching("NodeRoot", "", "", "", "", ""), root);
    EXPECT_EQ(point->getFirstAncestorMatching("NodePoint", "", "", "", "", ""), nullptr);
    EXPECT_EQ(gun->getFirstAncestorMatching("", "", "", "Gun", "", ""), nullptr);
}

TEST_F(NodeTreeTest, AncestryAndAttachment) {
    NodePtr a = addUnder(root, "A");
    NodePtr b = addUnder(a, "B");
    NodePtr loose = makeTreeNode("Loose");

    EXPECT_TRUE(b->isDescendantOf(*root));
    EXPECT_TRUE(root->isAncestorOf(*b));
    // Descent is strict: a node does not count as its own descendant.
    EXPECT_FALSE(b->isDescendantOf(*b));
    EXPECT_FALSE(a->isDescendantOf(*b));
    EXPECT_FALSE(loose->isDescendantOf(*root));

    // Reaching a root counts, whatever the controller reference says.
    std::shared_ptr<NodeRoot> heldRoot = controller->getRootNode();
    // Destroys the controller while the tree lives on through the root pointers held by the test.
    // Being attached is thus decided by climbing to a root, not by the now expired controller
    // reference.
    controller.reset();
    EXPECT_TRUE(b->getController().expired());
    EXPECT_TRUE(b->isAttachedToController());
    EXPECT_TRUE(heldRoot->isAttachedToController());
    EXPECT_FALSE(loose->isAttachedToController());
}

// ---- text ----

TEST_F(NodeTreeTest, PrintTreeLogsOneLinePerNodeRootFirst) {
    auto base = std::make_shared<ZPBaseResourceInfo>("Pack+Menu");
    NodePtr child = std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, "Child", base, "", "");
    child->setParent(root);
    auto point = std::make_shared<NodePoint>(nlohmann::json{{"Type", "Point"}}, "Marker", base, "", "");
    point->setParent(root);

    // Capturing starts after the setup, because the comparison below is exact and other output
    // would break it.
    testing::internal::CaptureStdout();
    root->printTree();
    const std::string output = testing::internal::GetCapturedStdout();

    // A line holds the base resource ID, a space, the name and the class type. The root has no
    // base resource ID to show, so its line begins with the space, and the point prints NodePoint
    // rather than the "Point" from its JSON.
    EXPECT_EQ(output, " Root: NodeRoot\nPack+Menu Child: NodeBase\nPack+Menu Marker: NodePoint\n");
}
