#include "LeafActionKit.h"

#include <functional>

#include "Actions/ActionAddCluster.h"
#include "AppShell/AppDelegate.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTextLabel.h"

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

// Everything a description sets on a node, its place in the tree and what its class adds,
// compared between a node of a copied cluster and the same node of a built one.
void expectSameNode(NodeBase& copy, NodeBase& built, ZPNodeController& controller)
{
    SCOPED_TRACE(built.getName());
    EXPECT_EQ(copy.getType(), built.getType());
    EXPECT_EQ(copy.getName(), built.getName());
    EXPECT_EQ(copy.getClusterID(), built.getClusterID());
    EXPECT_EQ(copy.getBaseResourceSpecification()->getBaseResourceID(),
              built.getBaseResourceSpecification()->getBaseResourceID());
    EXPECT_EQ(copy.getSpriteMapResourceID(), built.getSpriteMapResourceID());
    EXPECT_EQ(copy.getSprite(), built.getSprite());
    EXPECT_EQ(copy.getNodeData(), built.getNodeData());
    EXPECT_EQ(copy.getTags(), built.getTags());
    EXPECT_EQ(copy.getColor(), built.getColor());
    EXPECT_EQ(copy.getBackgroundColor(), built.getBackgroundColor());
    EXPECT_EQ(copy.getRenderEnabled(), built.getRenderEnabled());
    EXPECT_FLOAT_EQ(copy.getLayerField(), built.getLayerField());
    EXPECT_EQ(copy.getScaleForPPM(), built.getScaleForPPM());
    EXPECT_FLOAT_EQ(copy.getSpriteResourcePPM(), built.getSpriteResourcePPM());
    EXPECT_EQ(copy.getTransformation().toString(), built.getTransformation().toString());
    EXPECT_FLOAT_EQ(copy.getTransformation().ppmScale, built.getTransformation().ppmScale);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(copy.getTransformation().worldMatrix.m[i], built.getTransformation().worldMatrix.m[i]) << i;
    const zcore::Rect copyBox = copy.getRenderBoundingRect(), builtBox = built.getRenderBoundingRect();
    EXPECT_EQ(std::vector<float>({copyBox.origin.x, copyBox.origin.y, copyBox.size.width, copyBox.size.height}),
              std::vector<float>({builtBox.origin.x, builtBox.origin.y, builtBox.size.width, builtBox.size.height}));
    EXPECT_EQ(copy.getScreen().lock(), built.getScreen().lock());
    EXPECT_EQ(copy.getController().lock(), built.getController().lock());
    // Its own identity, found through the index like any built node.
    EXPECT_NE(copy.getNodeID(), built.getNodeID());
    EXPECT_EQ(copy.getNodeID().substr(0, copy.getNodeID().rfind('_')),
              built.getNodeID().substr(0, built.getNodeID().rfind('_')));
    const auto byID = controller.getNodesWithNodeID(copy.getNodeID());
    ASSERT_EQ(byID.size(), 1u);
    EXPECT_EQ(byID.front().lock().get(), &copy);
    for (const auto& key : built.getNodeData().items())
        EXPECT_EQ(copy.getJSONValueForKey(key.key()), built.getJSONValueForKey(key.key())) << key.key();

    if (auto* label = dynamic_cast<NodeTextLabel*>(&built)) {
        auto* copiedLabel = dynamic_cast<NodeTextLabel*>(&copy);
        ASSERT_NE(copiedLabel, nullptr);
        EXPECT_EQ(copiedLabel->getText(), label->getText());
        EXPECT_EQ(copiedLabel->getDrawText(), label->getDrawText());
        EXPECT_FLOAT_EQ(copiedLabel->getFontSize(), label->getFontSize());
        EXPECT_FLOAT_EQ(copiedLabel->getMaxLength(), label->getMaxLength());
        EXPECT_EQ(copiedLabel->getTextAlignment(), label->getTextAlignment());
        EXPECT_EQ(copiedLabel->isFontDirty(), label->isFontDirty());
        ASSERT_NE(copiedLabel->getFont(), nullptr);
        ASSERT_NE(label->getFont(), nullptr);
        // A label sets its font's limit and colour as it draws: never one font for two labels.
        EXPECT_NE(copiedLabel->getFont(), label->getFont());
        EXPECT_EQ(copiedLabel->getFont()->getFontName(), label->getFont()->getFontName());
        EXPECT_FLOAT_EQ(copiedLabel->getFont()->getFontHeight(), label->getFont()->getFontHeight());
        EXPECT_FLOAT_EQ(copiedLabel->getFont()->maxLength, label->getFont()->maxLength);
        EXPECT_EQ(copiedLabel->getFont()->alignment, label->getFont()->alignment);
    }
    if (auto* touch = dynamic_cast<NodeTouch*>(&built)) {
        auto* copiedTouch = dynamic_cast<NodeTouch*>(&copy);
        ASSERT_NE(copiedTouch, nullptr);
        EXPECT_FLOAT_EQ(copiedTouch->getWidth(), touch->getWidth());
        EXPECT_FLOAT_EQ(copiedTouch->getHeight(), touch->getHeight());
        EXPECT_EQ(copiedTouch->getGenerateActivity(), touch->getGenerateActivity());
        EXPECT_EQ(copiedTouch->getHandlesTouches(), touch->getHandlesTouches());
        const auto touchables = controller.getTouchController()->getTouchableObjects();
        EXPECT_NE(std::find_if(touchables.begin(), touchables.end(),
                               [&](const auto& entry) { return entry.get() == copiedTouch; }),
                  touchables.end());
    }

    ASSERT_EQ(copy.getChildren().size(), built.getChildren().size());
    for (std::size_t i = 0; i < built.getChildren().size(); ++i) {
        EXPECT_EQ(copy.getChildren()[i]->getParent().lock().get(), &copy);
        expectSameNode(*copy.getChildren()[i], *built.getChildren()[i], controller);
    }
}

// A list screen adds the same cell cluster many times; from the third time on its nodes are
// copied from an earlier build and must not differ from built ones in anything.
TEST_F(AddClusterTest, ACopiedClusterEqualsAFreshlyBuiltOne)
{
    const auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kLeaf);
    ASSERT_NE(package, nullptr);
    const auto addCell = [&](const std::string& name, float size) {
        auto cell = ZPNodeFactory::createAndLoad<NodeBase>(name, root(), json{{"Type", "Base"}});
        cell->setOverrideDimensions(zcore::Size(size, size));
        printedBy([&] { actions->runAction(json("AddTile"), cell, kLeaf, 0.0f, false); });
        return cell;
    };
    const auto built = addCell("Built", 30.0f);
    addCell("Second", 30.0f);
    ASSERT_EQ(package->getCopiedClusterCount(), 0u);

    struct Case {
        const char* what;
        std::function<void()> before;
        float size;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"the same size again", [] {}, 30.0f, true},
        {"another size", [] {}, 60.0f, false},
        {"after a write to the store (a package the nodes look for may have come)",
         [] {
             ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
                 ZPRow("DeleteTimes", {{"tableName", "Any"}, {"deleteTime", "1"}})));
         },
         30.0f, false},
        {"the second build since the write", [] {}, 30.0f, false},
        {"the third", [] {}, 30.0f, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const std::size_t copiedBefore = package->getCopiedClusterCount();
        const auto cell = addCell("Cell" + std::to_string(made++), c.size);
        EXPECT_EQ(package->getCopiedClusterCount(), copiedBefore + (c.copied ? 1u : 0u));
        if (c.size != 30.0f)
            continue;
        ASSERT_EQ(cell->getChildren().size(), built->getChildren().size());
        for (std::size_t i = 0; i < built->getChildren().size(); ++i)
            expectSameNode(*cell->getChildren()[i], *built->getChildren()[i], *controller);
    }
    // Every cell's nodes are listed under their names and tags, the kept template's are not.
    EXPECT_EQ(controller->getNodesWithName("Caption").size(), 7u);
    EXPECT_EQ(controller->getNodesWithTag("cell").size(), 7u);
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
