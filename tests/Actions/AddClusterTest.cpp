#include "LeafActionKit.h"

#include <functional>

#include "Actions/ActionAddCluster.h"
#include "AppShell/AppDelegate.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

constexpr const char* kLeaf = "KaloMenu+ActionLeaf";

// The fixture package "ActionLeaf" through the real package cache; its start-up cluster puts
// "Mount" and an older "Spark" under the root.
class AddClusterTest : public LeafActionTest {
protected:
    void SetUp() override
    {
        LeafActionTest::SetUp();
        setupProductManager();
        const std::string scanLog = installFixturePackages("ActionLeaf", *controller);
        ASSERT_TRUE(ZPZephrinObjectManager::hasInitialized()) << scanLog;
        controller->addDefaultClusterForBaseResourceID(kLeaf);
        mount = named("Mount");
        oldSpark = named("Spark");
        ASSERT_NE(mount, nullptr);
        ASSERT_NE(oldSpark, nullptr);
    }

    std::shared_ptr<NodeBase> named(const std::string& name, NodeBase* under = nullptr) const
    {
        for (const auto& child : (under ? *under : *root()).getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    std::shared_ptr<NodeBase> mount;
    std::shared_ptr<NodeBase> oldSpark;
};

TEST_F(AddClusterTest, TheClusterOfTheOwnPackageArrivesUnderTheTargetWithItsFollowUps)
{
    auto action = actions->runAction(json("AddEffect"), mount, kLeaf, 0.0f, false);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(as<ActionAddCluster>(action)->getClusterID(), std::string(kLeaf) + "+Effect");

    // The cluster's root stays out: its two children become the mount's.
    ASSERT_EQ(mount->getChildren().size(), 2u);
    auto spark = named("Spark", mount.get());
    auto smoke = named("Smoke", mount.get());
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(smoke, nullptr);
    auto ember = named("Ember", spark.get());
    ASSERT_NE(ember, nullptr);
    EXPECT_EQ(spark->getController().lock(), controller);

    // Modifications reach top-level nodes only.
    EXPECT_FLOAT_EQ(smoke->getGlowPercent(), 0.5f);
    EXPECT_FLOAT_EQ(ember->getGlowPercent(), 0.0f);

    // "*" reaches every new node at every depth; a name reaches only the new node of that name.
    for (const auto& node : {spark, ember, smoke})
        EXPECT_FLOAT_EQ(node->getLayerField(), 3.0f) << node->getName();
    EXPECT_FLOAT_EQ(oldSpark->getLayerField(), 0.0f);
    EXPECT_TRUE(spark->hasTag("fresh"));
    EXPECT_FALSE(oldSpark->hasTag("fresh"));

    // Each end adds a fresh copy.
    actions->runAction(json("AddEffect"), mount, kLeaf, 0.0f, false);
    EXPECT_EQ(mount->getChildren().size(), 4u);
}

// The order is rebuilt lazily after an addition; every reader must still see the new nodes in
// place at once, before any frame: the draw list, a draw, the touch order and a touch.
TEST_F(AddClusterTest, TheNewNodesAreOrderedForDrawingAndTouchesRightAfterTheAdd)
{
    using Names = std::vector<std::string>;
    const auto names = [](const auto& nodes) {
        Names out;
        for (const auto& node : nodes)
            out.push_back(node->getName());
        return out;
    };
    struct Case {
        const char* name;
        std::function<Names(ZPNodeController&)> read;
        Names expected;
    };
    const Names byLayer = {"Mount", "Spark", "Low", "High"};
    const std::vector<Case> cases = {
        {"the draw list", [&](ZPNodeController& c) { return names(c.getRenderOrderedNodes()); }, byLayer},
        {"a draw with the order marked valid",
         [](ZPNodeController& c) {
             Names drawn;
             c.setOrderAndPositionValid(true);
             c.setPreNodeDrawBlock([&drawn](NodeBase& node) {
                 drawn.push_back(node.getName());
                 return false;
             });
             c.render();
             c.setPreNodeDrawBlock(nullptr);
             return drawn;
         },
         byLayer},
        {"the touch order", [&](ZPNodeController& c) { return names(c.getTouchController()->getTouchableObjects()); },
         {"High", "Low"}},
        {"a touch on both areas",
         [&](ZPNodeController& c) {
             // Without a camera the touch point is a world point.
             c.setTransform(nullptr);
             const auto touches = c.getTouchController();
             touches->touchBegin(0.0f, 0.0f, 1);
             Names hit = names(touches->getTouchCandidates());
             touches->touchCancelled(0.0f, 0.0f);
             return hit;
         },
         {"High", "Low"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& child : std::vector<std::shared_ptr<NodeBase>>(mount->getChildren()))
            controller->removeNode(child);
        controller->getTouchController()->removeAllTouchableObjects();
        controller->updateRenderOrder();
        actions->runAction(json("AddButtons"), mount, kLeaf, 0.0f, false);
        const std::shared_ptr<NodeBase> high = named("High", mount.get());
        ASSERT_NE(high, nullptr);

        EXPECT_EQ(c.read(*controller), c.expected);
        EXPECT_GT(high->getRenderLayer(), 4.0f);
    }
}

TEST_F(AddClusterTest, BadFollowUpsAreReportedAndEmptiedWhileTheClusterIsStillAdded)
{
    struct Case {
        const char* pairs;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {R"(["*", {"ActionType":"AddTag","Tag":"x"}, "@Spark"])",
         "ActionAddCluster ActionAddCluster: Specified actions must be an array with alternating node specifiers and "
         "actions."},
        {R"({"*": {"ActionType":"AddTag","Tag":"x"}})",
         "ActionAddCluster ActionAddCluster: key SpecifiedActions has the wrong type"},
        {R"("*")", "ActionAddCluster ActionAddCluster: key SpecifiedActions has the wrong type"},
        {R"([5, {"ActionType":"AddTag","Tag":"x"}])",
         "ActionAddCluster end: a node specifier must be a text or a list of texts (5)"},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        const std::string log = printedBy([&] {
            actions->runAction(json::parse(std::string(R"({"ActionType":"AddCluster","Nodes":"Self",)") +
                                           R"("ClusterID":"KaloMenu+ActionLeaf+Effect","SpecifiedActions":)" +
                                           c.pairs + "}"),
                               mount, "", 0.0f, false);
        });
        EXPECT_EQ(countOf(log, c.printed), 1u) << log;
        expected += 2;
        EXPECT_EQ(mount->getChildren().size(), expected);
        for (const auto& child : mount->getChildren())
            EXPECT_FALSE(child->hasTag("x"));
    }
}

TEST_F(AddClusterTest, AMissingPackageOrClusterAddsNothing)
{
    for (const char* id : {"KaloMenu+Nowhere+Effect", "KaloMenu+ActionLeaf+NoSuchCluster"}) {
        SCOPED_TRACE(id);
        printedBy([&] {
            actions->runAction(json::parse(std::string(R"({"ActionType":"AddCluster","Nodes":"Self","ClusterID":")") +
                                           id + "\"}"),
                               mount, "", 0.0f, false);
        });
        EXPECT_TRUE(mount->getChildren().empty());
    }
}

TEST_F(AddClusterTest, SetSpriteTakesTheNewPackagesDensityOrKeepsTheMapWhenItCannotLoad)
{
    auto lamp = addProbe("Lamp");
    lamp->setSpriteMapResourceID("KaloMenu+Old+SpriteMap@ZP1X.png");
    const float ppm = lamp->getSpriteResourcePPM();
    const float scale = lamp->getTransformation().ppmScale;
    const std::string log = printedBy([&] {
        run(R"({"ActionType":"SetSprite","Nodes":"@Lamp","Sprite":"off","SpriteResourceID":"KaloMenu+Nowhere"})");
    });
    EXPECT_EQ(countOf(log, "ActionSetSprite end: package KaloMenu+Nowhere could not be loaded; the node keeps its "
                           "sprite map"),
              1u)
        << log;
    EXPECT_EQ(lamp->getSpriteMapResourceID(), "KaloMenu+Old+SpriteMap@ZP1X.png");
    EXPECT_FLOAT_EQ(lamp->getSpriteResourcePPM(), ppm);
    EXPECT_FLOAT_EQ(lamp->getTransformation().ppmScale, scale);
    EXPECT_EQ(lamp->getSprite(), "off");

    lamp->setScaleForPPM(true);
    run(R"({"ActionType":"SetSprite","Nodes":"@Lamp","Sprite":"on","SpriteResourceID":"KaloMenu+ActionLeaf"})");
    EXPECT_FLOAT_EQ(lamp->getSpriteResourcePPM(), 4.0f);
    EXPECT_FLOAT_EQ(lamp->getTransformation().ppmScale, 0.25f);
    EXPECT_EQ(lamp->getSprite(), "on");
}

}  // namespace
