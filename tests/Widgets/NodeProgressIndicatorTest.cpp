/*
 * Checks a progress bar made of optional end caps, a stretched background centre and a fill that
 * grows from the left. The parts are built from the sprite names in the data when the node loads,
 * and later progress changes resize and shift the fill. Numbers out of range are clamped, while
 * values that are not usable numbers are refused and leave the old one. Positions are measured
 * from the centre of the bar.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "WidgetTestKit.h"
#include "Widgets/NodeProgressIndicator.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeProgressIndicatorTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Cap is as high as the bar and keeps its own size; Middle has to be stretched in width,
        // and Bar in both directions.
        spriteSizes({{"Cap", {10, 20}}, {"Middle", {4, 20}}, {"Bar", {8, 10}}});
    }
    // The extra text has to start with a comma, because it is pasted in before the closing brace.
    std::shared_ptr<NodeProgressIndicator> bar(const std::string& extra)
    {
        return make<NodeProgressIndicator>("ProgressIndicator",
                                           R"({"Width": 100, "Height": 20, "SpriteFill": "Bar")" + extra + "}", "Bar");
    }
    static float centreX(const std::shared_ptr<NodeBase>& part) { return part->getTransformation().position.x; }
};

} // namespace

TEST_F(NodeProgressIndicatorTest, CapsCentreAndFillAreLaidOutAlongTheBar)
{
    auto node = bar(R"(, "BackgroundSpriteLeft": "Cap", "BackgroundSpriteCenter": "Middle", "BackgroundSpriteRight": "Cap", "ProgressPercent": 0.5)");
    ASSERT_NE(node, nullptr) << "\"ProgressIndicator\" makes a progress bar";
    ASSERT_TRUE(node->getIsSetUp());
    using P = NodeProgressIndicator;
    // The bar runs from -50 to 50, so a cap 10 wide is centred at -50 + 5 = -45, and 100 - 2 x 10
    // = 80 remain for the centre.
    EXPECT_FLOAT_EQ(centreX(node->getPart(P::Left)), -45.0f);
    EXPECT_FLOAT_EQ(centreX(node->getPart(P::Right)), 45.0f);
    EXPECT_FLOAT_EQ(centreX(node->getPart(P::Center)), 0.0f);
    EXPECT_FLOAT_EQ(node->getPart(P::Center)->getSpriteSize().width, 80.0f);
    EXPECT_FLOAT_EQ(node->getPart(P::Left)->getSpriteSize().height, 20.0f);

    const auto fill = node->getPart(P::Fill);
    EXPECT_FLOAT_EQ(fill->getSpriteSize().width, 40.0f) << "half of the 80 between the caps";
    EXPECT_FLOAT_EQ(fill->getSpriteSize().height, 20.0f);
    // The fill starts at -40, so its centre is at -40 + 40 / 2 = -20.
    EXPECT_FLOAT_EQ(centreX(fill), -20.0f);
    EXPECT_FLOAT_EQ(fill->getLayerField(), 1.0f);

    struct Case {
        float given, stored, width, centre;
    };
    // At 0.25 the fill is 20 wide and centred at -40 + 10 = -30; at 0 it has no width and its
    // centre sits on the left edge. The 0.25 case has to stay last, because the check after the
    // loop expects that value.
    for (const Case& c : {Case{1.5f, 1.0f, 80, 0}, Case{-0.2f, 0.0f, 0, -40}, Case{0.25f, 0.25f, 20, -30}}) {
        node->setProgressPercent(c.given);
        EXPECT_FLOAT_EQ(node->getProgressPercent(), c.stored) << c.given;
        EXPECT_NEAR(fill->getSpriteSize().width, c.width, 1e-4) << c.given;
        EXPECT_NEAR(centreX(fill), c.centre, 1e-4) << "the left edge stays at -40";
    }
    const std::string log = zptest::widgets::logOf([&] { node->setNodeValue(json("most"), "ProgressPercent"); });
    EXPECT_NE(log.find("NodeProgressIndicator setNodeValue: Invalid value for key ProgressPercent."), std::string::npos);
    EXPECT_FLOAT_EQ(node->getProgressPercent(), 0.25f) << "a word is no progress";
}

TEST_F(NodeProgressIndicatorTest, WithoutCapsTheFillSpansTheWholeWidth)
{
    auto node = bar(R"(, "BackgroundSpriteCenter": "Middle", "ProgressPercent": 1)");
    using P = NodeProgressIndicator;
    EXPECT_FLOAT_EQ(node->getPart(P::Center)->getSpriteSize().width, 100.0f);
    EXPECT_FLOAT_EQ(node->getPart(P::Fill)->getSpriteSize().width, 100.0f);
    EXPECT_FLOAT_EQ(centreX(node->getPart(P::Fill)), 0.0f);

    // A second load builds nothing new.
    const std::size_t children = node->getChildren().size();
    // Loading can run again on a node that is already built, and a second set of parts would show
    // up as extra children.
    node->onClusterLoaded();
    EXPECT_EQ(node->getChildren().size(), children);
}

TEST_F(NodeProgressIndicatorTest, ColourKeepsTheFillHueAndTakesTheAlpha)
{
    auto node = bar(R"(, "BackgroundSpriteCenter": "Middle", "FillColor": {"R": 0.2, "G": 0.8})");
    using P = NodeProgressIndicator;
    EXPECT_FLOAT_EQ(node->getFillColor().x, 0.2f);
    EXPECT_FLOAT_EQ(node->getFillColor().z, 1.0f) << "components the data leaves out stay";
    // The centre takes all four components, while the fill keeps its 0.2 and 0.8 and takes only
    // the alpha. Fading the node thus fades the fill without recolouring it.
    node->setColor(zcore::Vec4(1.0f, 0.0f, 0.0f, 0.5f));
    const zcore::Vec4 fill = node->getPart(P::Fill)->getColor();
    EXPECT_FLOAT_EQ(fill.x, 0.2f);
    EXPECT_FLOAT_EQ(fill.y, 0.8f);
    EXPECT_FLOAT_EQ(fill.w, 0.5f);
    const zcore::Vec4 centre = node->getPart(P::Center)->getColor();
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    EXPECT_FLOAT_EQ(centre.w, 0.5f);

    // Starts non-null so that the reset to null can be seen. Writing through a raw pointer would
    // bypass setColor, and the parts would miss the change.
    void* pointer = reinterpret_cast<void*>(1);
    NodeBase::ValueTypes kind = NodeBase::ValueTypeVec4;
    EXPECT_FALSE(node->getPointerForKey("Color", &pointer, &kind)) << "colour animations go through setColor";
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(node->getValueTypeForKey("FillColor"), node->getValueTypeForKey("Color"));
    EXPECT_EQ(node->getJSONValueForKey("ProgressPercent"), json(0.0f));

    node->setRenderEnabled(false);
    EXPECT_FALSE(node->getPart(P::Fill)->getRenderEnabled());
}

TEST_F(NodeProgressIndicatorTest, MissingFillAndBadValues)
{
    std::shared_ptr<NodeProgressIndicator> node;
    // The alert comes while the node loads, so make has to run inside the capture.
    const std::string log = zptest::widgets::logOf([&] {
        node = make<NodeProgressIndicator>("ProgressIndicator", R"({"Width": 100, "BackgroundSpriteCenter": "Middle"})");
    });
    EXPECT_NE(log.find("NodeProgressIndicator onClusterLoaded: SpriteFill is required."), std::string::npos) << log;
    ASSERT_NE(node->getPart(NodeProgressIndicator::Center), nullptr) << "the background still builds";
    // The value must be stored even though there is no fill to resize.
    node->setProgressPercent(0.7f);
    EXPECT_FLOAT_EQ(node->getProgressPercent(), 0.7f);

    // NaN is a number by its json type, so a type check alone would let it through.
    for (const json& bad : {json("full"), json(std::numeric_limits<double>::quiet_NaN()), json::object()})
        node->setNodeValue(bad, "ProgressPercent");
    EXPECT_FLOAT_EQ(node->getProgressPercent(), 0.7f);
    node->setNodeValue(json(std::numeric_limits<double>::infinity()), "Width");
    EXPECT_FLOAT_EQ(node->getWidth(), 100.0f) << "a width that is not finite is refused";

    // The 30 lives in the node only; rereading the data restores 100.
    node->setNodeValue(30, "Width");
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getWidth(), 100.0f);
    EXPECT_FLOAT_EQ(node->getHeight(), 1.0f) << "no \"Height\" in the data: the default";
}
