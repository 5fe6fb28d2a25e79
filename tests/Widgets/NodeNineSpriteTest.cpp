/*
 * Checks how a nine-slice node divides a box: corners are drawn at a shared scale, and the edges
 * and the centre are stretched over what remains. The tests register sprite sizes, build a 200 x
 * 100 box and compare the centre and drawn size of its parts. Universal9SliceScale is global and
 * is used when a box is built, so a test that needs a certain scale sets it before making the box.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/ZPOpenGLManager.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeNineSprite.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeNineSpriteTest : public WidgetTest {
protected:
    // The scale outlives the nodes. 0 stands for not chosen yet, and a value left over from one
    // test would keep the next from deriving its own.
    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WidgetTest::TearDown();
    }
    // Part sprites "P_TL" ... "P_BR": two corners as given, the rest 20 x 20 but the centre 10 x 10.
    void partSizes(zcore::Size bottomLeft, zcore::Size topRight)
    {
        // The differing centre sprite shows that each part is stretched from its own size: 160 x
        // 60 takes factors of 16 and 6 from 10 x 10, while the 160 x 20 top edge takes 8 and 1
        // from 20 x 20.
        const zcore::Size s(20, 20);
        spriteSizes({{"P_TL", s}, {"P_TR", topRight}, {"P_BL", bottomLeft}, {"P_BR", s}, {"P_TC", s}, {"P_BC", s},
                     {"P_CL", s}, {"P_CR", s}, {"P_CC", {10, 10}}});
    }
    // The extra text goes in before the closing brace, so it has to start with a comma.
    std::shared_ptr<NodeNineSprite> box(const std::string& extra = "")
    {
        return make<NodeNineSprite>("NineSprite",
                                    R"({"NineSpriteName": "P", "NineSpriteWidth": 200, "NineSpriteHeight": 100)" +
                                        extra + "}",
                                    "Frame");
    }
};

struct Placed {
    int location;
    float x, y;       // centre
    float width, height; // drawn size: sprite size times scale
};

// Parts that the table leaves out are not compared. A failed ASSERT ends this helper only; the
// calling test goes on.
void expectPlaced(const NodeNineSprite& node, const std::vector<Placed>& table)
{
    for (const Placed& p : table) {
        const auto& part = node.getNineSpriteNodes().at(static_cast<std::size_t>(p.location));
        ASSERT_NE(part, nullptr);
        const std::string where = NodeNineSprite::getNineSpriteLocationName(p.location);
        const ZPTransformation& t = part->getTransformation();
        EXPECT_NEAR(t.position.x, p.x, 1e-4) << where;
        EXPECT_NEAR(t.position.y, p.y, 1e-4) << where;
        EXPECT_NEAR(part->getSpriteSize().width, p.width, 1e-3) << where;
        EXPECT_NEAR(part->getSpriteSize().height, p.height, 1e-3) << where;
    }
}

} // namespace

TEST_F(NodeNineSpriteTest, GeometryAtFullScale)
{
    Universal9SliceScale = 1.0f;
    partSizes({20, 20}, {20, 20});
    auto node = box();
    ASSERT_NE(node, nullptr) << "\"NineSprite\" makes a nine-slice node";
    ASSERT_TRUE(node->getIsSetUp());
    EXPECT_EQ(node->getChildren().size(), 9u);
    EXPECT_EQ(node->getNineSpriteNodes()[0]->getName(), "Frame_TopLeft");
    EXPECT_EQ(node->getNineSpriteNodes()[8]->getName(), "Frame_BottomRight");
    // The box spans -100 to 100 and -50 to 50, so a 20 x 20 corner is centred 10 in from its
    // sides, at -90 and 40. Between the corners remain 200 - 40 = 160 and 100 - 40 = 60.
    expectPlaced(*node, {{NodeNineSprite::TopLeft, -90, 40, 20, 20},
                         {NodeNineSprite::TopCenter, 0, 40, 160, 20},
                         {NodeNineSprite::TopRight, 90, 40, 20, 20},
                         {NodeNineSprite::CenterLeft, -90, 0, 20, 60},
                         {NodeNineSprite::Center, 0, 0, 160, 60},
                         {NodeNineSprite::BottomLeft, -90, -40, 20, 20},
                         {NodeNineSprite::BottomRight, 90, -40, 20, 20}});
}

TEST_F(NodeNineSpriteTest, GeometryAtHalfScaleAndWithUnevenCorners)
{
    Universal9SliceScale = 0.5f;
    partSizes({20, 20}, {20, 20});
    auto half = box();
    // Corners shrink to 20 x 0.5 = 10, so their centres move out to 95 and 45 and the middle grows
    // to 180 x 80.
    expectPlaced(*half, {{NodeNineSprite::TopLeft, -95, 45, 10, 10},
                         {NodeNineSprite::TopCenter, 0, 45, 180, 10},
                         {NodeNineSprite::Center, 0, 0, 180, 80},
                         {NodeNineSprite::BottomRight, 95, -45, 10, 10}});

    // A wide bottom-left and a narrow top-right corner shift the middle column to the right.
    Universal9SliceScale = 1.0f;
    // The middle column runs from -100 + 30 = -70 to 100 - 10 = 90, which puts its centre at 10.
    partSizes({30, 20}, {10, 20});
    auto uneven = box();
    const auto& centre = uneven->getNineSpriteNodes()[NodeNineSprite::Center];
    EXPECT_NEAR(centre->getTransformation().position.x, 10.0f, 1e-4);
    EXPECT_NEAR(centre->getSpriteSize().width, 160.0f, 1e-3) << "200 - (30 + 10)";
}

TEST_F(NodeNineSpriteTest, TheFirstBoxTakesItsScaleFromTheScreenAspect)
{
    partSizes({20, 20}, {20, 20});
    // The box derives a scale only from this starting value; a scale already set is kept, as the
    // geometry tests need.
    ASSERT_FLOAT_EQ(Universal9SliceScale, 0.0f);
    box();
    EXPECT_FLOAT_EQ(Universal9SliceScale, ZPOpenGLManager::sharedManager()->GetAspectRatio() / 2.1642f);
}

TEST_F(NodeNineSpriteTest, NamesSizesAndLocations)
{
    Universal9SliceScale = 1.0f;
    auto named = box();
    // The order is row by row from the top left, the same as that of the part indices.
    EXPECT_EQ(named->getNineSprites(),
              (std::vector<std::string>{"P_TL", "P_TC", "P_TR", "P_CL", "P_CC", "P_CR", "P_BL", "P_BC", "P_BR"}));
    auto given = box(R"(, "NineSprites": ["a","b","c","d","e","f","g","h","i"])");
    EXPECT_EQ(given->getNineSprites().front(), "a") << "\"NineSprites\" wins over the name";

    // NineSpriteName is still in the data, but a list that is one name short does not fall back to
    // it.
    auto eight = box(R"(, "NineSprites": ["a","b","c","d","e","f","g","h"])");
    EXPECT_FALSE(eight->getIsSetUp());
    EXPECT_TRUE(eight->getChildren().empty()) << "no parts without exactly nine names";

    EXPECT_EQ(box()->getSpriteSize().width, 200.0f);
    // With no NineSpriteHeight the height stays at 1, and the given width of 300 is then dropped
    // too.
    auto tall = make<NodeNineSprite>("NineSprite", R"({"NineSpriteName": "P", "NineSpriteWidth": 300})");
    EXPECT_FLOAT_EQ(tall->getSpriteSize().width, 1.0f) << "a side left at 1 makes the size 1 x 1";
    EXPECT_FLOAT_EQ(tall->getSpriteSize().height, 1.0f);

    EXPECT_EQ(NodeNineSprite::getNineSpriteLocationName(4), "Center");
    EXPECT_EQ(NodeNineSprite::getNineSpriteLocationName(9), "Unknown");
    EXPECT_EQ(NodeNineSprite::getNineSpriteLocationName(-1), "Unknown");

    // Colour and render flag reach every part.
    named->setColor(zcore::Vec4(1, 0, 0, 0.5f));
    named->setRenderEnabled(false);
    for (const auto& part : named->getNineSpriteNodes()) {
        EXPECT_FLOAT_EQ(part->getColor().w, 0.5f);
        EXPECT_FALSE(part->getRenderEnabled());
    }
}

TEST_F(NodeNineSpriteTest, SizesThatAreNoNumbersAreRefused)
{
    auto node = box();
    // JSON text cannot express infinity, so it is passed as a ready json value; dump would print
    // it as null in a failure message.
    for (const json& bad : {json("wide"), json(true), json(std::numeric_limits<double>::infinity())}) {
        const std::string log = zptest::widgets::logOf([&] { node->setNodeValue(bad, "NineSpriteWidth"); });
        EXPECT_NE(log.find("NodeNineSprite setNodeValue: Invalid value for key NineSpriteWidth."), std::string::npos)
            << bad.dump();
    }
    EXPECT_FLOAT_EQ(node->getNineSpriteWidth(), 200.0f);
    node->setNodeValue(json::parse(R"(["a", 3])"), "NineSprites");
    EXPECT_EQ(node->getNineSprites().size(), 9u) << "a list with a non-text keeps the names";

    // This changes the node's value but not its data, so the reassignment brings back 200.
    node->setNodeValue(50, "NineSpriteWidth");
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getNineSpriteWidth(), 200.0f) << "read again from the data";
}
