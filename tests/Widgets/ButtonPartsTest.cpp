// A button's parts against parts made by the node factory from the descriptions a button gives
// them, under the same button in the bundled menu packages on real GLES2: the same names,
// descriptions (value types included), placements, looks and drawn pixels, for a table of
// buttons; and buttons of one description that change apart afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneGraph/NodeTouch.h"
#include "WidgetSceneKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPWidgetValues.h"

namespace button_parts_test {

using nlohmann::json;

// Row by row from the top left, so index 0 is the top left slice. The order matters because the
// slices are later compared by index.
const json kNames = {"button_TL", "button_TC", "button_TR", "button_CL", "button_CC",
                     "button_CR", "button_BL", "button_BC", "button_BR"};

// Gives each test a small GLES2 scene with one holder node, a way to make a button as a layout
// would, and helpers that rebuild the descriptions of the button's parts. Those descriptions are
// read back through the button's getters, so the tests can make a second set of parts and compare
// the two.
class ButtonParts : public zptest::widgets::WidgetScene {
protected:
    ButtonParts() : WidgetScene(256, 192) {}

    void SetUp() override
    {
        WidgetScene::SetUp();
        // The holder names the sprite map; button() passes the holder's resource specification and
        // sprite map ID on to the factory, so the buttons' sprite names are looked up from there.
        holder = add<NodeBase>("Base", "Holder", R"({"SpriteMapBaseResourceID": "KaloMenu+Default"})");
        ASSERT_NE(holder, nullptr);
    }
    void TearDown() override
    {
        // This scale is a global that the tests set to 0.75, so it is put back to 0 or the next
        // test would build its buttons with it.
        Universal9SliceScale = 0.0f;
        WidgetScene::TearDown();
    }

    // Returns null when the factory makes nothing or the node is of another type, so callers
    // assert on the result before using it.
    std::shared_ptr<NodeButton> button(const std::string& name, const json& data)
    {
        // As a layout makes it: the factory's "Button" under the holder, then loaded.
        std::shared_ptr<NodeBase> node =
            ZPNodeFactory::sharedManager()->createNode("Button", data, name, holder->getBaseResourceSpecification(),
                                                       holder->getSpriteMapResourceID(), "", holder);
        // Creating the node and telling it that its cluster has loaded are separate steps; the
        // second is skipped when the first gave no node.
        if (node)
            node->onClusterLoaded();
        return std::dynamic_pointer_cast<NodeButton>(node);
    }

    // The parts' descriptions, written out key by key as a button describes its parts.
    static json backgroundOf(const NodeButton& b, const json& names, const std::string& setName)
    {
        // The sizes come from the button's getters and not from the case's JSON, so a width given
        // as "50%SW" is already a plain number here. The value types count too: the descriptions
        // are compared as dumped text, where a float 180 prints as 180.0 and an integer as 180.
        json data = {{"NineSpriteWidth", b.getNineSpriteWidth()},
                     {"NineSpriteHeight", b.getNineSpriteHeight()},
                     {"LayerField", -0.0001},
                     {"RenderEnabled", b.getRenderEnabled()}};
        // A list of slice names wins over a set name, and just one of the two keys is written. An
        // empty array means the button was described by its set name.
        if (!names.empty())
            data["NineSprites"] = names;
        else
            data["NineSpriteName"] = setName;
        return data;
    }
    static json textOf(const NodeButton& b, const std::string& font, int alignment, const json& color)
    {
        // A case without a text colour passes null here. The "Color" key is then still present
        // with a null value, and it has to be, because the dumps are compared key for key.
        return {{"Text", b.getText()},
                {"Font", font},
                {"FontSize", b.getFontSize()},
                {"TextAlignment", alignment},
                {"Transformation", b.getTextTransformation()},
                {"Color", color},
                {"MaxLength", b.getTextMaxWidth()},
                {"LayerField", 0.001},
                {"RenderEnabled", b.getRenderEnabled()}};
    }
    static json touchOf(const NodeButton& b, zcore::Size size)
    {
        // The common factor and the factor of the axis multiply. With TouchExpand 1.5,
        // TouchExpandY 2 and an X factor of 1, a 220 by 70 button gets a touch area of 330 by 210.
        return {{"TouchEvents", {{"TouchUp", "touchEvent"}}},
                {"Width", size.width * b.getTouchExpand() * b.getTouchExpandX()},
                {"Height", size.height * b.getTouchExpand() * b.getTouchExpandY()},
                {"Sensitivity", 15},
                {"LayerField", 0.0001}};
    }

    std::vector<uint8_t> drawn()
    {
        // The pixels are read from what was last rendered, so a frame is drawn first to show the
        // current state of the scene.
        frame();
        return gl->readPixels();
    }

    // Compares everything exactly, floats included, because both nodes should come from the same
    // arithmetic on the same inputs. World matrices take in the parent's placing, so the two nodes
    // must have been placed under the same button for this to hold.
    static void expectSamePlace(const NodeBase& got, const NodeBase& want, const std::string& what)
    {
        EXPECT_EQ(got.getName(), want.getName()) << what;
        EXPECT_EQ(got.getNodeData().dump(), want.getNodeData().dump()) << what;
        EXPECT_EQ(got.getRenderEnabled(), want.getRenderEnabled()) << what;
        const zcore::Vec4 a = got.getColor(), b = want.getColor();
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << what;
        const zcore::Size sa = got.getSpriteSize(), sb = want.getSpriteSize();
        EXPECT_TRUE(sa.width == sb.width && sa.height == sb.height) << what;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(got.getTransformation().worldMatrix.m[i], want.getTransformation().worldMatrix.m[i])
                << what << " matrix " << i;
    }

    std::shared_ptr<NodeBase> holder;
};

// One row of the table. Font and alignment are stated apart from the data because a button fills
// them in when its description leaves them out: rows without "Font" expect "Bold", and rows
// without "TextAlignment" expect 1.
struct Case {
    const char* what;
    json data;
    // The button's font, alignment and text colour as its description sets them.
    const char* font;
    int alignment;
};

// For each row, makes a button and keeps its pixels, takes its own parts off, hangs factory-made
// ones in their place, then compares the two sets part by part and as a picture.
TEST_F(ButtonParts, PartsEqualThoseMadeFromTheirDescriptions)
{
    // Set before the first button is made, so the button's parts and the factory's are built under
    // the same scale.
    Universal9SliceScale = 0.75f;
    const std::vector<Case> cases = {
        {"listed slices",
         {{"NineSprites", kNames}, {"NineSpriteWidth", 180}, {"NineSpriteHeight", 60}, {"FontSize", 30},
          {"TextAlignment", 1}, {"Text", "ACCEPT"}, {"GenerateActivity", "accept"}},
         "Bold", 1},
        {"named set, colours, placed left text",
         {{"NineSpriteName", "BGwhiteBox"}, {"NineSpriteWidth", 200}, {"NineSpriteHeight", 80}, {"Text", "KEEP"},
          {"TextAlignment", 0}, {"TextMargin", 0.2}, {"TextColor", {{"R", 1}, {"G", 0.2}, {"B", 0.1}, {"A", 1}}},
          {"Color", {{"R", 0.3}, {"G", 0.6}, {"B", 0.9}, {"A", 1}}}, {"TextTransformation", {{"Position", {{"X", 10}}}}},
          {"Position", {{"X", -20}, {"Y", 30}, {"Z", 3}}}},
         "Bold", 0},
        {"percent text place, icon, wide touch",
         {{"NineSprites", kNames}, {"NineSpriteWidth", 220}, {"NineSpriteHeight", 70}, {"Text", "VALUES"},
          {"Font", "Regular"}, {"TextTransformation", {{"Position", {{"X", "50%PW"}, {"Y", 4}}}}},
          {"ButtonSprite", "button_CC"}, {"ButtonSpriteResourceID", "KaloMenu+NineSlice"}, {"TouchExpand", 1.5},
          {"TouchExpandY", 2}},
         "Regular", 1},
        {"disabled look",
         {{"NineSprites", kNames}, {"NineSpriteWidth", 180}, {"NineSpriteHeight", 60}, {"Text", "DECLINE"},
          {"TouchEnabled", false}, {"Color", {{"R", 0.5}, {"G", 0.5}, {"B", 0.5}, {"A", 0.5}}}},
         "Bold", 1},
        {"expression size, no text",
         {{"NineSprites", kNames}, {"NineSpriteWidth", "50%SW"}, {"NineSpriteHeight", 50}}, "Bold", 1},
        {"hidden", {{"NineSprites", kNames}, {"NineSpriteWidth", 150}, {"NineSpriteHeight", 50}, {"Text", "X"},
                    {"RenderEnabled", false}}, "Bold", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name "B" is the prefix of the part names, so the factory's parts below must be
        // called "B_NineSprite", "B_Icon", "B_Text" and "B_Touch" to match.
        const std::shared_ptr<NodeButton> made = button("B", c.data);
        ASSERT_NE(made, nullptr);
        const std::shared_ptr<NodeNineSprite> background = made->getBackgroundNode();
        ASSERT_NE(background, nullptr);
        ASSERT_NE(made->getTouchNode(), nullptr);
        const bool hasText = !made->getText().empty();
        EXPECT_EQ(made->getTextNode() != nullptr, hasText);
        // Taken while the button still has its own parts; after the detaching below this picture
        // could not be drawn again.
        const std::vector<uint8_t> pixels = drawn();

        // The same parts made by the factory from their descriptions, under the same button.
        const std::vector<std::shared_ptr<NodeBase>> parts = made->getChildren();
        // The empty array sends backgroundOf to its set name branch for rows that give
        // "NineSpriteName".
        const json names = c.data.contains("NineSprites") ? kNames : json::array();
        const std::string setName = c.data.value("NineSpriteName", "");
        const zcore::Size size = made->getSpriteSize();
        const json textColor = c.data.value("TextColor", json());
        for (const auto& part : parts)
            made->detachChild(*part);
        auto box = ZPNodeFactory::createAndLoad<NodeNineSprite>("B_NineSprite", made,
                                                                backgroundOf(*made, names, setName));
        // Colour is not among the background's description keys, so it is copied from the button
        // afterwards, as the half-transparent grey row needs.
        box->setColor(made->getColor());
        box->setRenderEnabled(made->getRenderEnabled());
        std::shared_ptr<NodeBase> icon;
        // The icon's sprite map is read from the row with operator[] on constant JSON, which
        // requires the key to exist. A new row with "ButtonSprite" must therefore give
        // "ButtonSpriteResourceID" as well.
        if (!made->getButtonSprite().empty())
            icon = ZPNodeFactory::createAndLoad<NodeBase>(
                "B_Icon", made,
                {{"Sprite", made->getButtonSprite()}, {"Transformation", nullptr}, {"Color", nullptr},
                 {"LayerField", 0.0001}, {"RenderEnabled", made->getRenderEnabled()},
                 {"SpriteMapBaseResourceID", c.data["ButtonSpriteResourceID"]}});
        std::shared_ptr<NodeTextLabel> text;
        if (hasText)
            text = ZPNodeFactory::createAndLoad<NodeTextLabel>("B_Text", made,
                                                               textOf(*made, c.font, c.alignment, textColor));
        auto touch = ZPNodeFactory::createAndLoad<NodeTouch>("B_Touch", made, touchOf(*made, size));
        // The touch description has no key for this flag, so it is carried over by hand.
        touch->touchEnabled = made->touchEnabled;

        expectSamePlace(*background, *box, "background");
        ASSERT_NE(background->getNineSpriteMesh(), nullptr);
        ASSERT_NE(box->getNineSpriteMesh(), nullptr);
        // Slices are matched by index, so their order must agree as well as their names, sprites
        // and matrices.
        for (std::size_t i = 0; i < 9; ++i) {
            const auto& got = background->getNineSpriteMesh()->getParts()[i];
            const auto& want = box->getNineSpriteMesh()->getParts()[i];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.sprite, want.sprite);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(got.transformation.worldMatrix.m[k], want.transformation.worldMatrix.m[k]) << got.name;
        }
        if (icon)
            expectSamePlace(*made->getIconNode(), *icon, "icon");
        if (text) {
            expectSamePlace(*made->getTextNode(), *text, "text");
            EXPECT_EQ(made->getTextNode()->getDrawText(), text->getDrawText());
            EXPECT_EQ(made->getTextNode()->getFontSize(), text->getFontSize());
            EXPECT_EQ(made->getTextNode()->getMaxLength(), text->getMaxLength());
        }
        expectSamePlace(*made->getTouchNode(), *touch, "touch");
        EXPECT_EQ(made->getTouchNode()->getWidth(), touch->getWidth());
        EXPECT_EQ(made->getTouchNode()->getHeight(), touch->getHeight());
        EXPECT_EQ(made->getTouchNode()->touchEnabled, touch->touchEnabled);

        // Drawn alone, the factory's parts give the button's pixels.
        EXPECT_EQ(drawn(), pixels);
        // Without this the button would stay under the holder and be drawn into the next row's
        // pixels.
        controller->removeNode(made);
    }
}

// Two buttons made from equal data must share nothing that can change: each edit is made on one
// button and checked on both.
TEST_F(ButtonParts, ButtonsOfOneDescriptionChangeApart)
{
    Universal9SliceScale = 0.75f;
    const json data = {{"NineSprites", kNames}, {"NineSpriteWidth", 180}, {"NineSpriteHeight", 60},
                       {"FontSize", 30}, {"Text", "SEND"}};
    // JSON copies by value, so the positions added below stay with one button each.
    json left = data, right = data;
    left["Position"] = {{"X", -60}, {"Y", 40}};
    right["Position"] = {{"X", 60}, {"Y", -40}};
    const auto first = button("First", left);
    const auto second = button("Second", right);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::vector<uint8_t> before = drawn();

    first->setText("GO");
    second->setColor(zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    second->setTouchEnabled(false);
    EXPECT_EQ(first->getTextNode()->getDrawText(), "GO");
    EXPECT_EQ(second->getTextNode()->getDrawText(), "SEND");
    // The y component is green: 1 in the white both buttons start with, 0 in the red given to the
    // second.
    EXPECT_EQ(first->getBackgroundNode()->getColor().y, 1.0f) << "the first keeps its colour";
    EXPECT_EQ(second->getBackgroundNode()->getColor().y, 0.0f);
    EXPECT_EQ(second->getBackgroundNode()->getNineSpriteMesh()->getColor().y, 0.0f);
    EXPECT_EQ(first->getBackgroundNode()->getNineSpriteMesh()->getColor().y, 1.0f);
    EXPECT_TRUE(first->getTouchNode()->touchEnabled);
    EXPECT_FALSE(second->getTouchNode()->touchEnabled);
    EXPECT_NE(first->getBackgroundNode()->getNineSpriteMesh(), second->getBackgroundNode()->getNineSpriteMesh());
    // Slice names are built from the button's own name, which two buttons using one mesh could not
    // both have.
    EXPECT_EQ(first->getBackgroundNode()->getNineSpriteMesh()->getParts()[0].name, "First_NineSprite_TopLeft");
    EXPECT_EQ(second->getBackgroundNode()->getNineSpriteMesh()->getParts()[0].name, "Second_NineSprite_TopLeft");
    EXPECT_NE(drawn(), before);

    // A size read again after load changes the one button's fields, not its parts or the other's.
    const float touchWidth = second->getTouchNode()->getWidth();
    first->setNodeValue(240, "NineSpriteWidth");
    EXPECT_EQ(first->getNineSpriteWidth(), 240.0f);
    EXPECT_EQ(second->getNineSpriteWidth(), 180.0f);
    EXPECT_EQ(second->getTouchNode()->getWidth(), touchWidth);

    // Both back as they were: the same pixels as at first.
    first->setText("SEND");
    second->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // The first button's width field is still 240 and the second's touch is still off here, so the
    // equal pixels also show that neither changes the picture.
    EXPECT_EQ(drawn(), before);
}

} // namespace button_parts_test
