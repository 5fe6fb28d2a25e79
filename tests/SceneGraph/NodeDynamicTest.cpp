// Dynamic-image nodes without GL: type, cloning, the loading spinner's clock and the size
// rules while no picture is known.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeDynamic.h"
#include "SceneGraph/ZPNodeFactory.h"

using json = nlohmann::json;

namespace {

// With no resource info and empty IDs the node has no picture to look up. The default parent is an
// empty weak pointer, so a node made without arguments stands outside any tree.
std::shared_ptr<NodeDynamic> makeDynamicNode(const json& data = json::object(), std::weak_ptr<NodeBase> parent = {})
{
    return ZPNodeFactory::create<NodeDynamic>(data, "Picture", nullptr, "", "", parent);
}

} // namespace

TEST(NodeDynamic, StartsWithoutTextureOrSpinnerAndIsNeverCloned)
{
    auto node = makeDynamicNode();
    EXPECT_EQ(node->getType(), "NodeDynamic");
    for (const char* type : {"NodeDynamic", "NodeBase"})
        EXPECT_TRUE(node->amIOfType(type)) << type;
    EXPECT_FALSE(node->amIOfType("NodeWaiting"));
    EXPECT_TRUE(node->texturePath.empty());
    EXPECT_TRUE(node->textureShader.empty());
    EXPECT_FLOAT_EQ(node->textureScale, 1.0f);
    EXPECT_TRUE(node->resizeToAlpha);
    EXPECT_TRUE(node->useFade);
    EXPECT_FALSE(node->textureDrawn);
    EXPECT_EQ(node->spinnerState, NodeDynamic::SpinnerNone);
    EXPECT_FLOAT_EQ(node->spinnerAlpha, 1.0f);

    node->texturePath = "/somewhere/picture.png";
    // The null result holds even with a texture path set, so callers of cloneNode must be ready
    // for a null pointer.
    EXPECT_EQ(node->cloneNode(), nullptr);
    std::shared_ptr<NodeBase> panel = ZPNodeFactory::create<NodeBase>(json::object(), "Panel", nullptr, "", "", {});
    // The returned pointer is dropped here; the panel's child list keeps the node alive.
    makeDynamicNode(json::object(), panel);
    ZPNodeFactory::create<NodeBase>(json::object(), "Label", nullptr, "", "", panel);
    // The panel has two children, but the dynamic one gives a null clone. The tree copy must leave
    // it out rather than store null, so one child, the label, remains.
    std::shared_ptr<NodeBase> copy = panel->cloneTreeWithNewParent({});
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    EXPECT_EQ(copy->getChildren().front()->getName(), "Label");
}

TEST(NodeDynamic, SpinnerTurnsUntilItsFadeEnds)
{
    struct Case {
        const char* what;
        std::int32_t state;
        float alpha;
        std::vector<float> steps;
        std::int32_t endState;
        float endAlpha;
        float endAngle;
    };
    // The spinner turns 45 degrees per second and loses 1.0 of alpha per second while fading. In
    // the second row three steps of 0.1 leave a float remainder just above zero, so the fourth
    // step of 0.01 ends the fade and still turns the node: 0.31 s x 45 = 13.95. States are given
    // as plain numbers: 0 turns, 1 fades, 2 is gone.
    const std::vector<Case> cases = {
        {"fade from 0.3 in one 0.3 s step", 1, 0.3f, {0.3f}, 2, 0.0f, 13.5f},
        {"fade from 0.3 over frames", 1, 0.3f, {0.1f, 0.1f, 0.1f, 0.01f}, 2, 0.0f, 13.95f},
        {"still fading before 0.3 s", 1, 0.3f, {0.1f, 0.1f}, 1, 0.1f, 9.0f},
        {"a full fade takes one second", 1, 1.0f, {0.5f, 0.5f}, 2, 0.0f, 45.0f},
        {"turning never fades", 0, 1.0f, {1.0f, 1.0f}, 0, 1.0f, 90.0f},
        {"no spinner: nothing moves", 2, 1.0f, {1.0f}, 2, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = makeDynamicNode();
        node->spinnerState = c.state;
        node->spinnerAlpha = c.alpha;
        for (float step : c.steps)
            node->advanceByTime(step);
        EXPECT_EQ(node->spinnerState, c.endState);
        EXPECT_NEAR(node->spinnerAlpha, c.endAlpha, 1e-5f);
        EXPECT_NEAR(node->spinnerAngle, c.endAngle, 1e-4f);
    }

    // Once gone it stays gone: the angle stops with it.
    auto node = makeDynamicNode();
    node->spinnerState = 1;
    node->spinnerAlpha = 0.3f;
    node->advanceByTime(0.3f);
    const float angle = node->spinnerAngle;
    // A long step after the end would add 45 degrees if the state were not checked first.
    node->advanceByTime(1.0f);
    EXPECT_EQ(node->spinnerState, 2);
    EXPECT_FLOAT_EQ(node->spinnerAngle, angle);
}

TEST(NodeDynamic, SizeWithoutAPictureComesFromOverrideDimensionsOrIsOneByOne)
{
    struct Case {
        json data;
        float ppm;
        float width;
        float height;
    };
    // Size is dimensions times scale: 100 x 50 at scale 2 gives 200 x 100. The first two rows
    // differ in density alone, so density must cancel out of the result. Without dimensions the
    // answer is 1 x 1, even at density 0.5.
    const std::vector<Case> cases = {
        {json::parse(R"({"Dimensions":{"Width":100,"Height":50},"Scale":{"X":2,"Y":2,"Z":1}})"), 1.0f,
         200.0f, 100.0f},
        {json::parse(R"({"Dimensions":{"Width":100,"Height":50},"Scale":{"X":2,"Y":2,"Z":1}})"), 0.5f,
         200.0f, 100.0f},
        // A zero density must not turn the size into infinities.
        {json::parse(R"({"Dimensions":{"Width":100,"Height":50}})"), 0.0f, 100.0f, 50.0f},
        {json::object(), 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump() + " ppm " + std::to_string(c.ppm));
        auto node = makeDynamicNode(c.data);
        node->getTransformation().ppmScale = c.ppm;
        const zcore::Size size = node->getSpriteSize();
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.height);
        // The box is derived from the same data, so a division by a zero density would show up
        // here as an infinite or undefined extent.
        const zcore::Rect box = node->getRenderBoundingRect();
        EXPECT_GT(box.size.width, 0.0f);
        EXPECT_TRUE(std::isfinite(box.size.width) && std::isfinite(box.size.height));
    }
}

TEST(NodeDynamic, SpinnerWithoutAControllerDrawsNothing)
{
    auto node = makeDynamicNode();
    node->spinnerState = NodeDynamic::SpinnerTurning;
    // The node asks for a spinner but has no controller to draw with. The call must return
    // quietly, and the sprite map ID staying empty shows that none was looked up.
    node->renderSpinner();
    EXPECT_TRUE(node->spinnerSpriteMapID.empty());
}
