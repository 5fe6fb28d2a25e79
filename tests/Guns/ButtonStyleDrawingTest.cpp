// A button restyled on a real surface: the look it already has draws the same pixels whether its
// background's slices stay drawn by one node or become nodes of their own, and the inactive look
// and back draws the button as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../Widgets/WidgetSceneKit.h"
#include "Common/KaloStyleHelper.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"

namespace button_style_drawing_test {

class ButtonStyleDrawing : public zptest::widgets::WidgetScene {
protected:
    ButtonStyleDrawing() : WidgetScene(256, 128) {}

    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WidgetScene::TearDown();
    }

    std::shared_ptr<NodeButton> button(const std::string& name, float x)
    {
        return add<NodeButton>("Button", name,
                               R"({"Text": "OK", "FontSize": 18, "NineSpriteName": "button",
                                   "NineSpriteWidth": 100, "NineSpriteHeight": 44,
                                   "Transformation": {"Position": {"X": )" +
                                   std::to_string(x) + "}}}");
    }

    static std::vector<std::string> slices(const NodeButton& b)
    {
        std::vector<std::string> names;
        for (const auto& part : b.getBackgroundNode()->getNineSpriteNodes())
            names.push_back(part ? part->getSprite() : "");
        return names;
    }

    std::vector<uint8_t> drawn()
    {
        frame();
        return gl->readPixels();
    }
};

TEST_F(ButtonStyleDrawing, TheLookAButtonHasNeedsNoSliceNodesAndTheInactiveLookComesAndGoes)
{
    Universal9SliceScale = 1.0f;
    auto styled = button("Styled", -60);
    auto other = button("Other", 60);
    ASSERT_TRUE(styled && other && styled->getBackgroundNode() && other->getBackgroundNode());
    ASSERT_NE(styled->getBackgroundNode()->getNineSpriteMesh(), nullptr) << "the slices start drawn by one node";
    const std::vector<uint8_t> fresh = drawn();

    setButtonStyle(styled, 0);
    EXPECT_NE(styled->getBackgroundNode()->getNineSpriteMesh(), nullptr) << "nothing to rename: no slice nodes made";
    EXPECT_TRUE(drawn() == fresh) << "the normal look of a normal button draws as before";

    setButtonStyle(styled, 4);
    setButtonStyle(other, 4);
    const std::vector<uint8_t> inactive = drawn();
    EXPECT_FALSE(inactive == fresh) << "the inactive look shows";
    for (const auto& b : {styled, other})
        for (const std::string& sprite : slices(*b))
            EXPECT_EQ(sprite.rfind("buttonInactive_", 0), 0u) << sprite;
    // Styling again to the look it has changes nothing, slice nodes or not.
    setButtonStyle(other, 4);
    EXPECT_TRUE(drawn() == inactive);

    setButtonStyle(styled, 0);
    setButtonStyle(other, 0);
    for (const auto& b : {styled, other})
        for (const std::string& sprite : slices(*b))
            EXPECT_EQ(sprite.rfind("button_", 0), 0u) << sprite;
    EXPECT_TRUE(drawn() == fresh) << "back to the normal look, drawn by the slice nodes";
}

} // namespace button_style_drawing_test
