/*
 * Follows nodes through their life: the ID given at construction, the copy as a snapshot, tags,
 * load and shutdown events, and the bounding rectangle of a transformed size. Small parent chains
 * are linked by hand with setParent, and a recording subclass shows which ancestor or child hears
 * of an event and in which order. A controller is created only where the tag index is tested. The
 * node counter and the product manager are shared by the whole process, so tests compare counts
 * with a value read beforehand and put a changed setting back.
 */
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "TextCount.h"

using nlohmann::json;
using zcore::Vec3;

namespace {

// Records the load and shutdown events it receives.
class EventNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    // One text per event in order of arrival, made of the kind of event and the name of the node
    // it is about, such as "childLoaded node".
    std::vector<std::string> events;

    // Records first and then calls NodeBase, so its own handling of the event still takes place.
    void onChildLoaded(NodeBase& child) override
    {
        events.push_back("childLoaded " + child.getName());
        NodeBase::onChildLoaded(child);
    }
    void onDescendantLoaded(NodeBase& node) override
    {
        events.push_back("descendantLoaded " + node.getName());
        NodeBase::onDescendantLoaded(node);
    }
    // This override and onChildShutdown only record. Whatever NodeBase does on these two events
    // does not happen for an EventNode.
    void onParentShutdown() override { events.push_back("parentShutdown"); }
    void onChildShutdown(NodeBase& child) override { events.push_back("childShutdown " + child.getName()); }
    void onDescendantShutdown(NodeBase& node) override
    {
        events.push_back("descendantShutdown " + node.getName());
        NodeBase::onDescendantShutdown(node);
    }
};

// Passes no resource, sprite map ID or cluster ID, so the node starts from the fallbacks of the
// constructor.
template <typename Node = NodeBase>
std::shared_ptr<Node> makeLifecycleNode(const std::string& name, const json& description = json::object())
{
    return std::make_shared<Node>(description, name, nullptr, "", "");
}

// Links the two nodes without any set-up: no keys are applied and overrideDefaults is not asked
// for. The parent also lists the child afterwards.
void attach(const std::shared_ptr<NodeBase>& child, const std::shared_ptr<NodeBase>& parent)
{
    child->setParent(parent);
}

} // namespace

TEST(NodeBaseIdentity, NodeIDsCountDescriptionConstructedNodesOnly)
{
    const int before = NodeBase::NodesCreated.load();
    auto button = makeLifecycleNode("b", {{"Type", "Button"}});
    auto untyped = makeLifecycleNode("u", {{"Sprite", "x"}});
    // An array has no type to read, but the node was built from a description and so takes a
    // number like the others.
    auto notObject = makeLifecycleNode("a", json::array({1}));
    EXPECT_EQ(button->getNodeID(), "Button_" + std::to_string(before + 1));
    EXPECT_EQ(untyped->getNodeID(), "_" + std::to_string(before + 2));
    EXPECT_EQ(notObject->getNodeID(), "_" + std::to_string(before + 3));

    // Neither of these two constructors may touch the counter. The copy takes over the ID as it
    // is, so an ID alone does not tell a snapshot from its source.
    const NodeBase empty;
    const NodeBase copy(*button);
    EXPECT_EQ(empty.getNodeID(), "");
    EXPECT_EQ(copy.getNodeID(), button->getNodeID()) << "a snapshot shares the ID";
    EXPECT_EQ(NodeBase::NodesCreated.load(), before + 3) << "default and copy constructors are not counted";
    EXPECT_TRUE(empty.getNodeData().is_null());
    EXPECT_EQ(empty.getBaseResourceSpecification(), nullptr);
}

TEST(NodeBaseIdentity, NodeIDsJoinTheWholeTypeAndTheCount)
{
    // Types shorter and longer than a text held in place, and an empty one.
    for (const std::string type : {"", "Base", "ParticleEmitterOfTheRangeScreen"}) {
        SCOPED_TRACE(type);
        const int before = NodeBase::NodesCreated.load();
        auto node = makeLifecycleNode("n", {{"Type", type}});
        EXPECT_EQ(node->getNodeID(), type + "_" + std::to_string(before + 1));
    }
}

TEST(NodeBaseIdentity, NodeIDsStayUniqueWhenTwoThreadsBuildNodes)
{
    // The preview renderer builds nodes on a thread of its own.
    constexpr int kThreads = 4;
    // Four threads with 400 nodes each must give 1600 different IDs and raise the counter by
    // exactly 1600.
    constexpr int kPerThread = 400;
    const int before = NodeBase::NodesCreated.load();
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // Each thread appends only to its own list, and the outer vector has its full size
            // before the first thread starts, so no lock is needed. The index t is captured by
            // value because the loop goes on changing it.
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(std::make_shared<NodeBase>(json{{"Type", "P"}}, "p", nullptr, "", "")->getNodeID());
        });
    // The lists may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> unique;
    for (const auto& list : ids)
        unique.insert(list.begin(), list.end());
    // The set drops duplicates. All nodes share the type "P", so two equal counts would give equal
    // IDs and a size below 1600.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(NodeBase::NodesCreated.load(), before + kThreads * kPerThread);
}

TEST(NodeBaseIdentity, EmptyBaseResourceFallsBackToTheMenuDefaultPackage)
{
    auto plain = makeLifecycleNode("n");
    ASSERT_NE(plain->getBaseResourceSpecification(), nullptr);
    EXPECT_EQ(plain->getBaseResourceSpecification()->getBaseResourceID(), "ZPDefault+Default");

    // The manager is shared by the whole process, so this value is put back below; otherwise later
    // tests would fall back to "GunMenu+Default". The case shows that the first part of the
    // fallback ID follows this setting, and that a resource with an empty ID is treated like none
    // at all.
    ZPProductManager::sharedManager()->menuPackageType = "GunMenu";
    auto withEmptyID = std::make_shared<NodeBase>(json::object(), "n", std::make_shared<ZPBaseResourceInfo>(), "", "");
    EXPECT_EQ(withEmptyID->getBaseResourceSpecification()->getBaseResourceID(), "GunMenu+Default");
    ZPProductManager::sharedManager()->menuPackageType = "ZPDefault";

    // When a resource with an ID is given, no fallback applies, and the last two arguments arrive
    // unchanged as sprite map ID and cluster ID.
    auto given = std::make_shared<NodeBase>(json::object(), "n", std::make_shared<ZPBaseResourceInfo>("Menu+Shop"),
                                            "Menu+Sheet", "Menu+Shop+Main");
    EXPECT_EQ(given->getBaseResourceSpecification()->getBaseResourceID(), "Menu+Shop");
    EXPECT_EQ(given->getSpriteMapResourceID(), "Menu+Sheet");
    EXPECT_EQ(given->getClusterID(), "Menu+Shop+Main");
    EXPECT_EQ(given->getName(), "n");
}

TEST(NodeBaseIdentity, CopyIsAnUnregisteredSnapshot)
{
    auto parent = makeLifecycleNode("parent");
    auto node = makeLifecycleNode("node", {{"Type", "T"}});
    attach(node, parent);
    node->addTag("red");
    node->getTransformation().position = Vec3(1, 2, 3);
    // Comes before the copy, so that the snapshot is taken of a node that is already shutting
    // down.
    node->shutdown();

    const NodeBase copy(*node);
    // The copy lives on the stack and no shared_ptr owns it. Copying a node does not copy the link
    // to its owner, so shared_from_this() on the snapshot would throw.
    EXPECT_TRUE(copy.weak_from_this().expired());
    EXPECT_EQ(copy.getTags(), node->getTags());
    EXPECT_EQ(copy.getParent().lock(), parent);
    EXPECT_TRUE(copy.getIsShuttingDown());
    EXPECT_FLOAT_EQ(copy.getTransformation().position.z, 3.0f);
    EXPECT_EQ(copy.getNodeData(), node->getNodeData());
}

TEST(NodeBaseTags, StripNodeSpecifierTable)
{
    // The rule behind the table: '.', '^' or '!' followed by '@' or '#' is removed as a pair, and
    // a single leading '#', '@' or '.' is removed alone. '^' and '!' before anything else stay, as
    // in "^x". Stripping happens once, so "##a" keeps one '#', and a '#' inside the text is left
    // alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"}, {"#tag", "tag"}, {"@name", "name"}, {".id", "id"},   {".@a", "a"},
        {".#a", "a"},       {"^@a", "a"},    {"^#a", "a"},      {"!@a", "a"},    {"!#a", "a"},
        {"^x", "^x"},       {"@", ""},       {".", ""},         {"", ""},        {"!x", "!x"},
        {"##a", "#a"},      {"a#b", "a#b"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(NodeBase::stripNodeSpecifier(input), expected) << input;
}

TEST(NodeBaseTags, TagsAreStrippedUniqueAndIndexed)
{
    auto controller = ZPNodeController::createNodeController();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    auto node = makeLifecycleNode("n");
    std::weak_ptr<NodeBase> weakRoot = root;
    node->setupWithParent(json::object(), weakRoot);

    // "@a" and "a" strip to the same tag, so the second call must add nothing to the node or to
    // the index.
    node->addTag("@a");
    node->addTag("a");
    node->addTag("#b");
    EXPECT_EQ(node->getTags(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(controller->getNodesWithTag("a").size(), 1u) << "indexed once";
    EXPECT_EQ(controller->getNodesWithTag("a").front().lock(), node);

    // Removal strips its argument as adding does, so ".#a" finds the tag stored as "a".
    node->removeTag(".#a");
    EXPECT_EQ(node->getTags(), (std::vector<std::string>{"b"}));
    for (const auto& entry : controller->getNodesWithTag("a"))
        EXPECT_NE(entry.lock(), node);
    // Removing a tag the node does not have is no error and leaves the others in place.
    node->removeTag("missing");
    EXPECT_EQ(node->getTags(), (std::vector<std::string>{"b"}));

    node->shutdown();
    EXPECT_TRUE(node->getTags().empty()) << "shutdown removes every tag";
    for (const auto& entry : controller->getNodesWithTag("b"))
        EXPECT_NE(entry.lock(), node);
}

TEST(NodeBaseEvents, ShutdownTellsChildrenAndAncestorsOnceAndKeepsChildren)
{
    auto grandparent = makeLifecycleNode<EventNode>("grandparent");
    auto parent = makeLifecycleNode<EventNode>("parent");
    auto node = makeLifecycleNode<EventNode>("node");
    auto child = makeLifecycleNode<EventNode>("child");
    attach(parent, grandparent);
    attach(node, parent);
    attach(child, node);

    node->shutdown();
    // The second call must send nothing; otherwise each list below would hold its events twice.
    node->shutdown();
    EXPECT_TRUE(node->getIsShuttingDown());
    EXPECT_EQ(child->events, (std::vector<std::string>{"parentShutdown"}));
    // The direct parent hears of the node twice, first as its child and then as a descendant.
    // Ancestors further up get only the second event.
    EXPECT_EQ(parent->events, (std::vector<std::string>{"childShutdown node", "descendantShutdown node"}));
    EXPECT_EQ(grandparent->events, (std::vector<std::string>{"descendantShutdown node"}));
    // Whoever shuts a node down still finds both links in place, upwards and downwards.
    ASSERT_EQ(node->getChildren().size(), 1u) << "shutdown does not detach";
    EXPECT_EQ(node->getParent().lock(), parent);
    EXPECT_FALSE(child->getIsShuttingDown());
}

TEST(NodeBaseEvents, ClusterLoadedUpdatesPositionThroughEveryAncestor)
{
    auto grandparent = makeLifecycleNode<EventNode>("grandparent");
    auto parent = makeLifecycleNode<EventNode>("parent");
    auto node = makeLifecycleNode("node");
    attach(parent, grandparent);
    attach(node, parent);
    // Written straight into the parent's matrix, where element 12 is the x translation. The node's
    // own x of 5 is added when its matrix is computed, which gives the 55 expected below.
    parent->getTransformation().worldMatrix.m[12] = 50.0f;
    node->getTransformation().position = Vec3(5, 0, 0);

    node->onClusterLoaded();
    EXPECT_EQ(parent->events, (std::vector<std::string>{"childLoaded node", "descendantLoaded node"}));
    EXPECT_EQ(grandparent->events, (std::vector<std::string>{"descendantLoaded node"}));
    EXPECT_FLOAT_EQ(node->getTransformation().getRawPosition().x, 55.0f);
}

TEST(NodeBaseEvents, AnchorPointChildIsMadeOnceYellowAtTheAnchor)
{
    auto parent = makeLifecycleNode("parent");
    auto node = makeLifecycleNode("gun", {{"RenderAnchorEnabled", true}});
    std::weak_ptr<NodeBase> weakParent = parent;
    // The switch is in the description, so it takes effect only once set-up has applied the keys.
    node->setupWithParent(node->getNodeData(), weakParent);
    ASSERT_TRUE(node->getRenderAnchorEnabled());
    // Set after set-up and before the cluster is loaded, because the point takes its position from
    // the anchor at the moment it is made.
    node->getTransformation().anchor = Vec3(3, 4, 0);

    node->onClusterLoaded();
    // A cluster can report being loaded more than once; the second time must find the existing
    // point and not add another child.
    node->onClusterLoaded();
    ASSERT_EQ(node->getChildren().size(), 1u);
    // The node refers to the point weakly and its list of children keeps it alive, so both ways
    // have to lead to the same object.
    const std::shared_ptr<NodePoint> point = node->getAnchorPointChild().lock();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point, node->getChildren().front());
    EXPECT_EQ(point->getName(), "gun_AnchorPoint");
    EXPECT_EQ(point->getColor(), zcore::Vec4(1, 1, 0, 1));
    EXPECT_EQ(point->getTransformation().position, Vec3(3, 4, 0));

    // Without the switch no point is made.
    auto quiet = makeLifecycleNode("quiet");
    quiet->setupWithParent(quiet->getNodeData(), weakParent);
    quiet->onClusterLoaded();
    EXPECT_TRUE(quiet->getChildren().empty());
}

TEST(NodeBaseEvents, IllegalAnimationTypeIsReported)
{
    auto node = makeLifecycleNode("spinner");
    node->setAnimationSprites({"a", "b"});
    node->setAnimationType(static_cast<NodeBase::AnimationTypes>(7));
    testing::internal::CaptureStdout();
    node->advanceByTime(0.1f);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(text, "NodeBase animateNode: Illegal animation type for node named spinner."), 1u);

    // The same node with a legal type must be silent again: the report belongs to the step and
    // leaves no lasting state.
    node->setAnimationType(NodeBase::AnimationLoop);
    testing::internal::CaptureStdout();
    node->advanceByTime(0.1f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(NodeBaseGeometry, BoundingRectOfARotatedSize)
{
    struct Case {
        const char* name;
        Vec3 position;
        float rotationZ;
        zcore::Size size;
        zcore::Rect expected;
    };
    // The position is the centre of the size, so the origin is the position minus half the extent:
    // for "moved", 100 - 1 = 99 and 50 - 1 = 49. A turn of 90 degrees swaps 10 by 4 into 4 by 10,
    // with its origin at (-2, -5). A zero size shrinks to the position itself.
    const std::vector<Case> cases = {
        {"rotated 90", {0, 0, 0}, 90, {10, 4}, {-2, -5, 4, 10}},
        {"plain", {0, 0, 0}, 0, {10, 4}, {-5, -2, 10, 4}},
        {"moved", {100, 50, 0}, 0, {2, 2}, {99, 49, 2, 2}},
        {"zero size", {3, 3, 0}, 0, {0, 0}, {3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        // A default transform as parent adds neither offset nor turn, so the expected values
        // follow from t alone.
        ZPTransformation world;
        ZPTransformation t;
        t.position = c.position;
        t.rotation = Vec3(0, 0, c.rotationZ);
        t.calculateMatrixWithParentTransformation(world);
        const zcore::Rect r = NodeBase::generateBoundingRectForSize(c.size, t);
        // The cosine of 90 degrees is not exactly 0 in floating point, so the rotated case cannot
        // be compared exactly.
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-4) << c.name;
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-4) << c.name;
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-4) << c.name;
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-4) << c.name;
    }
}
