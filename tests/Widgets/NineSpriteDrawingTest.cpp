// A nine-slice in a tree draws its nine parts through one child node until the parts are asked
// for as nodes; either way the surface gets the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WidgetSceneKit.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

namespace {

class NineSpriteDrawing : public zptest::widgets::WidgetScene {
protected:
    NineSpriteDrawing() : WidgetScene(256, 128) {}

    // The slice scale is a global that outlives the fixture, so it goes back to 0 before the base
    // class tears down. Without this, a later test in the same process would build its slices at
    // scale 1.
    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WidgetScene::TearDown();
    }

    // A box of the menu's white slices, uneven corners kept by the art, and a label over it.
    std::shared_ptr<NodeNineSprite> box(const std::string& name, float x, const std::string& extra = "")
    {
        // The string passed as extra is pasted in after the Transformation object has closed, so
        // it has to begin with a comma to keep the JSON valid. The name matters too: the parts and
        // the drawing node take it as a prefix, as in Left_TopLeft.
        return add<NodeNineSprite>("NineSprite", name,
                                   R"({"NineSprites": ["BGwhiteBox_TL", "BGwhiteBox_TC", "BGwhiteBox_TR",
                                       "BGwhiteBox_CL", "BGwhiteBox_CC", "BGwhiteBox_CR", "BGwhiteBox_BL",
                                       "BGwhiteBox_BC", "BGwhiteBox_BR"], "SpriteMapBaseResourceID": "KaloMenu+NineSlice",
                                       "NineSpriteWidth": 90, "NineSpriteHeight": 60,
                                       "Color": {"R": 1, "G": 0.85, "B": 0.35, "A": 1},
                                       "Transformation": {"Position": {"X": )" +
                                       std::to_string(x) + "}}" + extra + "}");
    }

    std::vector<uint8_t> drawn()
    {
        // A frame is run before reading back, so the pixels show the tree as it stands now, with
        // changes made since the previous frame.
        frame();
        return gl->readPixels();
    }

    // Walks the buffer four bytes at a time and counts a pixel when its first, second or third
    // byte is above 40. The fourth byte is ignored, and the i + 3 bound keeps an incomplete last
    // pixel from being read.
    static int lit(const std::vector<uint8_t>& pixels)
    {
        int count = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] > 40 || pixels[i + 1] > 40 || pixels[i + 2] > 40;
        return count;
    }
};

} // namespace

TEST_F(NineSpriteDrawing, OneNodeDrawsWhatTheNinePartNodesDraw)
{
    // Set before the boxes are built, since their slices are laid out while loading.
    Universal9SliceScale = 1.0f;
    auto left = box("Left", -60);
    auto right = box("Right", 60);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // A label on the box: the slices must stay behind it whichever way they are drawn.
    const auto label = ZPNodeFactory::createAndLoad<NodeTextLabel>(
        "Over", left, nlohmann::json::parse(R"({"Text": "42", "FontSize": 20, "TextAlignment": 1,
            "Color": {"R": 0, "G": 0, "B": 1, "A": 1}})"));
    ASSERT_NE(label, nullptr);

    ASSERT_TRUE(left->getIsSetUp());
    ASSERT_EQ(left->getChildren().size(), 2u) << "one node draws the nine parts, beside the label";
    // Holding the pointer here keeps the mesh alive after it leaves the tree, so its parts can
    // still be compared with the nodes that replace it.
    const std::shared_ptr<NodeNineSpriteMesh> mesh = left->getNineSpriteMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(left->getChildren().front(), mesh);
    EXPECT_EQ(mesh->getParts()[NodeNineSprite::TopLeft].name, "Left_TopLeft");
    // The bounds and the pixels have to be taken now, because asking for the part nodes below
    // changes the tree for good.
    const zcore::Rect meshBounds = mesh->getRenderBoundingRect();
    const std::vector<uint8_t> asOne = drawn();
    // Two blank frames would also compare equal at the end, so this floor proves that something
    // was drawn.
    ASSERT_GT(lit(asOne), 800) << "both boxes are drawn";

    // Asked for, the parts become nodes in the drawing node's place, placed as it placed them.
    const auto& parts = left->getNineSpriteNodes();
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(left->getNineSpriteMesh(), nullptr);
    // Nine parts and the label. The label has to stay last in the list, or the slices would be
    // drawn over it.
    ASSERT_EQ(left->getChildren().size(), 10u);
    EXPECT_EQ(left->getChildren().front(), parts.front()) << "the parts stand where the drawing node stood";
    EXPECT_EQ(left->getChildren().back(), label);
    EXPECT_EQ(parts[NodeNineSprite::TopLeft]->getName(), "Left_TopLeft");
    EXPECT_EQ(parts[NodeNineSprite::BottomRight]->getName(), "Left_BottomRight");
    EXPECT_EQ(controller->getNodesWithName("Left_NineSlice").size(), 0u) << "the drawing node left the tree";
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(parts[i]->getSprite(), mesh->getParts()[i].sprite);
        const ZPTransformation& node = parts[i]->getTransformation();
        const ZPTransformation& part = mesh->getParts()[i].transformation;
        EXPECT_FLOAT_EQ(node.position.x, part.position.x) << i;
        EXPECT_FLOAT_EQ(node.position.y, part.position.y) << i;
        EXPECT_FLOAT_EQ(node.scale.x, part.scale.x) << i;
        EXPECT_FLOAT_EQ(node.scale.y, part.scale.y) << i;
    }
    // The box starts inside out, so the first part replaces all four limits and the rest widen
    // them. The result is the union of the nine parts, which the single node should have reported
    // as its own bounds.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& part : parts) {
        const zcore::Rect r = part->getRenderBoundingRect();
        minX = std::min(minX, r.origin.x), maxX = std::max(maxX, r.origin.x + r.size.width);
        minY = std::min(minY, r.origin.y), maxY = std::max(maxY, r.origin.y + r.size.height);
    }
    EXPECT_NEAR(meshBounds.origin.x, minX, 1e-3);
    EXPECT_NEAR(meshBounds.size.width, maxX - minX, 1e-3);
    EXPECT_NEAR(meshBounds.origin.y, minY, 1e-3);
    EXPECT_NEAR(meshBounds.size.height, maxY - minY, 1e-3);
    // Right was not asked for its parts, so this frame has one box made of nodes beside one still
    // drawn by its mesh.
    EXPECT_TRUE(drawn() == asOne) << "the same pixels from nine nodes";
}

TEST_F(NineSpriteDrawing, ColourFlagAndCopiesReachTheDrawnParts)
{
    Universal9SliceScale = 1.0f;
    auto original = box("Original", 0);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(original->getNineSpriteMesh(), nullptr);
    // The reference frame for the whole test: the restored colour and the copy are both compared
    // with it, byte for byte.
    const std::vector<uint8_t> shown = drawn();
    ASSERT_GT(lit(shown), 400) << "the box is drawn";

    original->setRenderEnabled(false);
    EXPECT_EQ(lit(drawn()), 0) << "the flag reaches the drawing node";
    original->setRenderEnabled(true);
    original->setColor(zcore::Vec4(1, 1, 1, 0));
    EXPECT_EQ(lit(drawn()), 0) << "so does the colour";
    // These are the values from the JSON in box(); any other colour would make the comparison with
    // the reference frame fail.
    original->setColor(zcore::Vec4(1, 0.85f, 0.35f, 1));
    EXPECT_TRUE(drawn() == shown);

    // A copy of the tree is the nine parts as nodes, drawn where the original was.
    std::shared_ptr<NodeBase> copy = original->cloneTreeWithNewParent(controller->getRootNode());
    ASSERT_NE(copy, nullptr);
    // The copy has nine children where the original has one, so they can be indexed by slice.
    ASSERT_EQ(copy->getChildren().size(), 9u);
    EXPECT_EQ(copy->getChildren()[NodeNineSprite::Center]->getName(), "Original_Center");
    EXPECT_EQ(copy->getChildren()[NodeNineSprite::Center]->getSprite(), "BGwhiteBox_CC");
    copy->updatePositionForSubTree();
    // Original and copy lie on the same spot, so the original is hidden to make sure that the
    // pixels come from the copy.
    original->setRenderEnabled(false);
    EXPECT_TRUE(drawn() == shown);
}
