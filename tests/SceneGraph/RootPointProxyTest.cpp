/*
 * Exercises three node classes of the scene graph without drawing anything. Root cases move one
 * tree through a controller and read back the world matrices after each position update. Point
 * cases feed JSON descriptions to a fresh node and compare its size with the scale derived from
 * it. Proxy cases put a recording node behind the proxies, so a render call shows up as a layer
 * and a proxy name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/NodeRenderProxy.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// The result is a plain NodeBase with no package info and no parent; the caller attaches it with
// setParent.
NodePtr makeProxyNode(const std::string& name) {
    return std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, name, nullptr, "", "");
}

// The layer is written after construction, and it is the value the recording node should later
// receive from render().
std::shared_ptr<NodeRenderProxy> makeProxy(const std::string& name, float layer) {
    auto proxy = std::make_shared<NodeRenderProxy>(nlohmann::json{{"Type", "RenderProxy"}}, name, nullptr, "", "");
    proxy->setLayerField(layer);
    return proxy;
}

// Records the proxies it is asked to draw for.
class ProxiedNode : public NodeBase {
public:
    std::vector<std::pair<float, std::string>> calls;
    // Takes the place of drawing. A null proxy is noted as text, so it fails the comparison of the
    // calls instead of crashing the test.
    void renderProxy(float layer, std::shared_ptr<NodeRenderProxy> proxy) override {
        calls.emplace_back(layer, proxy ? proxy->getName() : "<null>");
    }
};

} // namespace

// ---- root ----

TEST(NodeRootTest, AFreshRootIsNamedRootAndStandsAlone) {
    auto root = std::make_shared<NodeRoot>();
    EXPECT_EQ(root->getName(), "Root");
    EXPECT_EQ(root->getType(), "NodeRoot");
    EXPECT_TRUE(root->getParent().expired());
    // expired() is also true for a weak_ptr that was never assigned, which is the state of a root
    // made directly and not through a controller.
    EXPECT_TRUE(root->getController().expired());
    EXPECT_TRUE(root->amIOfType("NodeRoot"));
    EXPECT_TRUE(root->amIOfType("NodeBase"));
    EXPECT_FALSE(root->amIOfType("NodePoint"));
}

TEST(NodeRootTest, TheRootPlacesTheWholeTree) {
    auto controller = ZPNodeController::createNodeController();
    auto root = controller->getRootNode();
    NodePtr child = makeProxyNode("Child");
    child->setParent(root);
    // The offset from the origin makes a turn of the root visible: a child at (0, 0) would stay
    // there when the root turns about the origin.
    child->getTransformation().position = zcore::Vec3(10.0f, 0.0f, 0.0f);

    struct Case {
        const char* label;
        zcore::Vec3 position;
        float rotationZ;
        zcore::Vec3 anchor;
        zcore::Vec3 rootScale;
        float childX, childY;
    };
    // A quarter turn takes (10, 0) to (0, 10). About the anchor (5, 0) the child is 5 to the
    // right, which turns into 5 up, giving (5, 5).
    const std::vector<Case> cases = {
        {"translated", {100.0f, 50.0f, 0.0f}, 0.0f, {0, 0, 0}, {1, 1, 1}, 110.0f, 50.0f},
        {"turned about the origin", {0, 0, 0}, 90.0f, {0, 0, 0}, {1, 1, 1}, 0.0f, 10.0f},
        {"turned about its anchor", {0, 0, 0}, 90.0f, {5.0f, 0, 0}, {1, 1, 1}, 5.0f, 5.0f},
        {"scaled root", {0, 0, 0}, 0.0f, {0, 0, 0}, {2, 2, 1}, 10.0f, 0.0f},
    };
    // One root and one child serve every case, so each pass writes all four root values; one left
    // out would carry over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        root->getTransformation().position = c.position;
        root->getTransformation().rotation = zcore::Vec3(0.0f, 0.0f, c.rotationZ);
        root->getTransformation().anchor = c.anchor;
        root->setRootScale(c.rootScale);

        // Must run after the root's values are set and before the reads below, which look at the
        // results of this update.
        controller->updateNodePositions();

        const zcore::Vec3 world = child->getTransformation().getRawPosition();
        EXPECT_NEAR(world.x, c.childX, 1e-4);
        EXPECT_NEAR(world.y, c.childY, 1e-4);
        // The root's own quad takes rootScale; its children keep their size.
        const zcore::Mat4& rootMatrix = root->getTransformation().worldMatrix;
        const zcore::Mat4& childMatrix = child->getTransformation().worldMatrix;
        // The length of the right vector is the scale along x whatever the rotation, so the last
        // case expects 2 for the root and 1 for the child.
        EXPECT_NEAR(rootMatrix.getRightVector().length(), c.rootScale.x, 1e-5);
        EXPECT_NEAR(childMatrix.getRightVector().length(), 1.0f, 1e-5);
    }
}

// ---- point ----

TEST(NodePointTest, SizeComesFromWidthAndHeightOnly) {
    struct Case {
        const char* label;
        nlohmann::json description;
        int width, height;
    };
    // A missing or unusable key leaves that side at 2. Fractions are cut toward zero, so -3.7
    // gives -3 and not -4, and 1e20 does not fit an int.
    const std::vector<Case> cases = {
        {"both keys", nlohmann::json::parse(R"({"Type":"Point","Width":10,"Height":4})"), 10, 4},
        {"fraction truncated", nlohmann::json::parse(R"({"Type":"Point","Width":2.9})"), 2, 2},
        {"negative fraction toward zero", nlohmann::json::parse(R"({"Type":"Point","Width":-3.7})"), -3, 2},
        {"neither key", nlohmann::json::parse(R"({"Type":"Point"})"), 2, 2},
        {"scale is overwritten",
         nlohmann::json::parse(R"({"Type":"Point","Width":5,"Transformation":{"Scale":{"X":3,"Y":3,"Z":3}}})"), 5, 2},
        {"wrong type keeps the default", nlohmann::json::parse(R"({"Type":"Point","Width":[],"Height":true})"), 2, 2},
        {"out of range keeps the default", nlohmann::json::parse(R"({"Type":"Point","Width":1e20,"Height":-1e20})"), 2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto point = std::make_shared<NodePoint>(c.description, "Point", nullptr, "", "");

        point->reassignTransformationData();

        EXPECT_EQ(point->getWidth(), c.width);
        EXPECT_EQ(point->getHeight(), c.height);
        // The scale mirrors the size with z fixed at 1, so the described scale of 3, 3, 3 ends up
        // as 5, 2, 1.
        EXPECT_FLOAT_EQ(point->getTransformation().scale.x, static_cast<float>(c.width));
        EXPECT_FLOAT_EQ(point->getTransformation().scale.y, static_cast<float>(c.height));
        EXPECT_FLOAT_EQ(point->getTransformation().scale.z, 1.0f);
    }
}

TEST(NodePointTest, ScaleWrittenLaterIsReplacedAtTheNextPositionUpdate) {
    auto point = std::make_shared<NodePoint>(nlohmann::json{{"Type", "Point"}, {"Width", 6}}, "Point", nullptr, "", "");
    point->reassignTransformationData();
    point->getTransformation().scale = zcore::Vec3(3.0f, 3.0f, 3.0f);

    // The update derives the scale from the size again: 6 from the description, 2 for the absent
    // height.
    point->updatePosition();

    EXPECT_FLOAT_EQ(point->getTransformation().scale.x, 6.0f);
    EXPECT_FLOAT_EQ(point->getTransformation().scale.y, 2.0f);
    EXPECT_FLOAT_EQ(point->getTransformation().scale.z, 1.0f);
    // The new height is readable at once, with no position update in between.
    EXPECT_TRUE(point->setNodeValue(8, "Height"));
    EXPECT_EQ(point->getHeight(), 8);
}

TEST(NodePointTest, DefaultsAreAWhiteUntexturedQuad) {
    auto point = std::make_shared<NodePoint>(nlohmann::json{{"Type", "Point"}}, "Point", nullptr, "", "");
    // Starts from transparent black, so the checks for 1 below can pass only if overrideDefaults()
    // writes the colour.
    point->setColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));

    point->overrideDefaults();

    EXPECT_EQ(point->getSprite(), "1x1");
    EXPECT_FLOAT_EQ(point->getColor().x, 1.0f);
    EXPECT_FLOAT_EQ(point->getColor().w, 1.0f);
    EXPECT_EQ(point->getType(), "NodePoint");
    EXPECT_TRUE(point->amIOfType("NodeBase"));
    EXPECT_FALSE(point->amIOfType("NodeRoot"));
}

// ---- render proxy ----

TEST(NodeRenderProxyTest, EachProxyAsksItsNodeToDrawAtTheProxysLayer) {
    auto proxied = std::make_shared<ProxiedNode>();
    auto low = makeProxy("Low", 1.0f);
    auto high = makeProxy("High", 5.0f);
    low->setProxiedNode(proxied);
    high->setProxiedNode(proxied);

    low->render();
    high->render();

    // Comparing whole vectors also checks the order and the count: one call per render(), each
    // with its own proxy's layer.
    EXPECT_EQ(proxied->calls, (std::vector<std::pair<float, std::string>>{{1.0f, "Low"}, {5.0f, "High"}}));
    EXPECT_EQ(low->getType(), "NodeRenderProxy");
    EXPECT_TRUE(low->amIOfType("NodeBase"));
}

TEST(NodeRenderProxyTest, AProxyWithoutALiveNodeDrawsOnlyItself) {
    auto neverSet = makeProxy("NeverSet", 1.0f);
    // There is nothing to compare here; the call passes by returning normally with no node set.
    neverSet->render();

    auto orphaned = makeProxy("Orphaned", 2.0f);
    std::weak_ptr<ProxiedNode> watch;
    {
        // This is the only strong reference the test holds, and it ends with the block.
        auto proxied = std::make_shared<ProxiedNode>();
        orphaned->setProxiedNode(proxied);
        watch = proxied;
    }
    orphaned->render();
    // Shows that the proxy does not own its node: a strong reference inside it would have kept the
    // node alive.
    EXPECT_TRUE(watch.expired());
}
