// Chat-style widgets built the way a screen's fill builds them (createAndLoad under a scroll
// container, in the menu packages and bundled fonts): the nine-slice parts, their drawn vertices
// and the laid-out lines must stay what they were for a table of sizes and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Rendering/ZPFont.h"
#include "Rendering/ZPSpriteManager.h"
#include "WidgetSceneKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

using nlohmann::json;

// Builds nodes from JSON and turns what they hold into text, which the tests compare with expected
// strings kept in tables of cases. Most nodes hang under one scroll container made in SetUp, and a
// few go straight under the scene's root. Two overloads of describe render a box or a multi-line
// text, calling verticesOf and glyphsOf to sum up the geometry that a draw puts into shared vertex
// buffers. The tests on kept drawing nodes instead read a running copy counter before and after
// each build. The nine-slice tests set a global scale first, which TearDown puts back to 0.
class WidgetBuildPin : public zptest::widgets::WidgetScene {
protected:
    WidgetBuildPin() : WidgetScene(256, 192) {}

    void SetUp() override
    {
        // The base scene has to stand before add can create a node in it.
        WidgetScene::SetUp();
        scroll = add<NodeScrollContainer>("ScrollContainer", "ChatScroll",
                                          R"({"Dimensions": {"Width": 800, "Height": 1100},
                                              "SpriteMapBaseResourceID": "KaloMenu+Default"})");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use scroll
        // without checking it again.
        ASSERT_NE(scroll, nullptr);
    }

    void TearDown() override
    {
        // The scale is a global and outlives the fixture. Left at 0.75, it would carry over into
        // whichever test runs next in the same process.
        Universal9SliceScale = 0.0f;
        WidgetScene::TearDown();
    }

    // Settings for one chat box whose centre lies at x 40 and 55 above y. For a height of 110, y
    // is therefore the bottom edge: y 0 gives a box from 0 to 110. Other heights stay centred on
    // that point, so a box 60 high at y -260 runs from -235 to -175.
    static json bubble(const std::string& sprite, float width, float height, float y)
    {
        json names = json::array();
        // Row by row from the top left. The expected tables and the parts of the drawing node
        // follow the same order, so the order here decides which sprite lands in which part.
        for (const char* suffix : {"_TL", "_TC", "_TR", "_CL", "_CC", "_CR", "_BL", "_BC", "_BR"})
            names.push_back(sprite + suffix);
        // The JSON library reads a braced list as an object when each element is a pair starting
        // with a string. That makes the colour and the positions objects, while names stays an
        // array.
        return {{"NineSprites", names},
                {"NineSpriteWidth", width},
                {"NineSpriteHeight", height},
                {"Color", {{"R", 0.25}, {"G", 0.45}, {"B", 0.8}, {"A", 1}}},
                {"Transformation", {{"Position", {{"X", 40}, {"Y", y}, {"Z", 2}}}, {"Offset", {{"X", 0}, {"Y", 55}, {"Z", 0}}}}}};
    }

    // Parent of the nodes the tests build with createAndLoad; its panel's name shows up in the
    // expected texts.
    std::shared_ptr<NodeScrollContainer> scroll;
};

std::string fixed(float value)
{
    // Adding 0.0 turns a negative zero into a plain one, so a coordinate of -0.0 prints as 0.00
    // and not as -0.00. A small negative number that rounds to zero still keeps its sign.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return text;
}

// The quads one draw of the mesh queues: corner positions, texture corners and colours summed.
std::string verticesOf(NodeNineSpriteMesh& mesh)
{
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    // Flushes what earlier drawing left in the shared queue, so that the count and the buffer read
    // below belong to this mesh alone.
    sprites->executeDraw();
    mesh.render();
    const int count = sprites->getQueuedVertexCount();
    const ZPSpriteVertex* v = sprites->getVertexBuffer();
    // Plain sums alone would miss changes that cancel out around zero, so the absolute values are
    // summed too. For a box symmetric about its centre the plain sum is 36 times the centre:
    // centre (40, 55) gives 1440 and 1980.
    double x = 0, y = 0, ax = 0, ay = 0, u = 0, w = 0, colour = 0;
    for (int i = 0; i < count; ++i) {
        x += v[i].x, y += v[i].y, ax += std::fabs(v[i].x), ay += std::fabs(v[i].y);
        u += v[i].u, w += v[i].v;
        // Different weights make swapped channels show up in the sum. The bubble colour 0.25,
        // 0.45, 0.8, 1 arrives as 63, 114, 204, 255, which gives 63 + 228 + 612 + 1020 = 1923 a
        // vertex and 69228 for 36 of them.
        colour += v[i].r + 2.0 * v[i].g + 3.0 * v[i].b + 4.0 * v[i].a;
    }
    // The queue is emptied only after the vertices have been read, and nothing of this mesh is
    // left for the next caller.
    sprites->executeDraw();
    char text[200];
    std::snprintf(text, sizeof text, "%d %.2f %.2f %.2f %.2f %.4f %.4f %.0f", count, x, y, ax, ay, u, w, colour);
    return text;
}

// The box as built: its drawing node's name and parent, each part's name, sprite and world
// rectangle, the vertices of one draw.
std::string describe(NodeNineSprite& node)
{
    // A box without a drawing node yields a short text, so the comparison fails with a readable
    // message and no null pointer is followed.
    const std::shared_ptr<NodeNineSpriteMesh> mesh = node.getNineSpriteMesh();
    if (!mesh)
        return "no drawing node";
    // The parent is held weakly and followed without a check, so the node must still be attached
    // when it is described.
    std::string out = mesh->getName() + " under " + node.getName() + " under " + node.getParent().lock()->getName() + "\n";
    for (const NodeNineSpriteMesh::Part& part : mesh->getParts()) {
        // The parts are plain records and not nodes, so their rectangle is worked out from raw
        // size and transformation. A negative size comes out as a positive one with its origin
        // moved.
        const zcore::Rect r = NodeBase::generateBoundingRectForSize(part.rawSize, part.transformation);
        out += part.name + " " + part.sprite + " " + fixed(r.origin.x) + " " + fixed(r.origin.y) + " " +
               fixed(r.size.width) + " " + fixed(r.size.height) + "\n";
    }
    return out + verticesOf(*mesh);
}

// The glyph quads of a line drawn at (10, 20): their count and corners and texture corners summed.
std::string glyphsOf(const ZPFont& font, const std::string& line)
{
    // Filling glyphs needs a font that is not const, so a copy is used and the caller's font stays
    // as the layout left it.
    ZPFont drawn = font;
    const int quads = drawn.fillGlyphs(line, zcore::Vec3(10, 20, 0), nullptr);
    // The glyph buffer is reached through the class and not through this copy, so it must be read
    // before another font fills it.
    const ZPSpriteVertex* v = ZPFont::getGlyphBuffer();
    double x = 0, y = 0, u = 0, w = 0;
    // Four corners to a quad. Spaces count as quads too: "Would you add one more card" has 27
    // characters and gives 27 quads.
    for (int i = 0; i < 4 * quads; ++i)
        x += v[i].x, y += v[i].y, u += v[i].u, w += v[i].v;
    char text[120];
    std::snprintf(text, sizeof text, "%d %.2f %.2f %.4f %.4f", quads, x, y, u, w);
    return text;
}

// Each line with its face, size, limit, alignment and measured length.
std::string describe(const NodeTextMultiLine& text)
{
    std::string out = "size " + fixed(text.getOverrideDimensions().width) + " x " +
                      fixed(text.getOverrideDimensions().height) + " visible " +
                      std::to_string(text.getVisibleLineFonts().size()) + "\n";
    for (std::size_t i = 0; i < text.getLines().size(); ++i) {
        // Lines and fonts run in parallel. The checked access throws if there are fewer fonts than
        // lines, which fails the test where plain indexing would read past the end.
        const ZPFont& font = *text.getLineFonts().at(i);
        out += "[" + text.getLines()[i] + "] " + font.getFontName() + " " + fixed(font.getFontHeight()) + " " +
               fixed(font.maxLength) + " " + std::to_string(font.alignment) + " " +
               fixed(font.getRenderedTextLength(text.getLines()[i])) + " " + glyphsOf(font, text.getLines()[i]) + "\n";
    }
    return out;
}

} // namespace

TEST_F(WidgetBuildPin, NineSliceBoxesKeepTheirPartsAndVertices)
{
    // The expected rectangles, with their corners of 12 x 12, were recorded at this scale.
    Universal9SliceScale = 0.75f;
    // Corners keep their size and the middle takes the rest: 600 x 110 leaves 576 x 86. At 20 x 12
    // the rest is -4 x -12, so the middle column runs back from x 42 to 38 and is listed as 4 wide
    // starting at 38.
    struct Case {
        const char* sprite;
        float width, height;
        const char* name;
        const char* built;
    };
    // Two chat bubbles of one template (the second may be made from the first), a small box, a
    // box of other slices, and one smaller than its corners (negative inner sizes); placed down
    // the panel, the later ones outside the container's box draw nothing.
    const Case cases[] = {
{"button", 600, 110, "backgroundleft", R"(backgroundleft_NineSlice under backgroundleft under ChatScroll_ScrollPanel
backgroundleft_TopLeft button_TL -260.00 98.00 12.00 12.00
backgroundleft_TopCenter button_TC -248.00 98.00 576.00 12.00
backgroundleft_TopRight button_TR 328.00 98.00 12.00 12.00
backgroundleft_CenterLeft button_CL -260.00 12.00 12.00 86.00
backgroundleft_Center button_CC -248.00 12.00 576.00 86.00
backgroundleft_CenterRight button_CR 328.00 12.00 12.00 86.00
backgroundleft_BottomLeft button_BL -260.00 0.00 12.00 12.00
backgroundleft_BottomCenter button_BC -248.00 0.00 576.00 12.00
backgroundleft_BottomRight button_BR 328.00 0.00 12.00 12.00
36 1440.00 1980.00 10512.00 1980.00 17.2500 6.3750 69228)"},
{"button", 600, 110, "backgroundright", R"(backgroundright_NineSlice under backgroundright under ChatScroll_ScrollPanel
backgroundright_TopLeft button_TL -260.00 -32.00 12.00 12.00
backgroundright_TopCenter button_TC -248.00 -32.00 576.00 12.00
backgroundright_TopRight button_TR 328.00 -32.00 12.00 12.00
backgroundright_CenterLeft button_CL -260.00 -118.00 12.00 86.00
backgroundright_Center button_CC -248.00 -118.00 576.00 86.00
backgroundright_CenterRight button_CR 328.00 -118.00 12.00 86.00
backgroundright_BottomLeft button_BL -260.00 -130.00 12.00 12.00
backgroundright_BottomCenter button_BC -248.00 -130.00 576.00 12.00
backgroundright_BottomRight button_BR 328.00 -130.00 12.00 12.00
36 1440.00 -2700.00 10512.00 2700.00 17.2500 6.3750 69228)"},
{"button", 90, 60, "small", R"(small_NineSlice under small under ChatScroll_ScrollPanel
small_TopLeft button_TL -5.00 -187.00 12.00 12.00
small_TopCenter button_TC 7.00 -187.00 66.00 12.00
small_TopRight button_TR 73.00 -187.00 12.00 12.00
small_CenterLeft button_CL -5.00 -223.00 12.00 36.00
small_Center button_CC 7.00 -223.00 66.00 36.00
small_CenterRight button_CR 73.00 -223.00 12.00 36.00
small_BottomLeft button_BL -5.00 -235.00 12.00 12.00
small_BottomCenter button_BC 7.00 -235.00 66.00 12.00
small_BottomRight button_BR 73.00 -235.00 12.00 12.00
36 1440.00 -7380.00 1500.00 7380.00 17.2500 6.3750 69228)"},
{"BGwhiteBox", 300, 40, "white", R"(white_NineSlice under white under ChatScroll_ScrollPanel
white_TopLeft BGwhiteBox_TL -110.00 -327.00 12.00 12.00
white_TopCenter BGwhiteBox_TC -98.00 -327.00 276.00 12.00
white_TopRight BGwhiteBox_TR 178.00 -327.00 12.00 12.00
white_CenterLeft BGwhiteBox_CL -110.00 -343.00 12.00 16.00
white_Center BGwhiteBox_CC -98.00 -343.00 276.00 16.00
white_CenterRight BGwhiteBox_CR 178.00 -343.00 12.00 16.00
white_BottomLeft BGwhiteBox_BL -110.00 -355.00 12.00 12.00
white_BottomCenter BGwhiteBox_BC -98.00 -355.00 276.00 12.00
white_BottomRight BGwhiteBox_BR 178.00 -355.00 12.00 12.00
36 1440.00 -12060.00 5112.00 12060.00 19.2500 16.3750 69228)"},
{"button", 20, 12, "tiny", R"(tiny_NineSlice under tiny under ChatScroll_ScrollPanel
tiny_TopLeft button_TL 30.00 -471.00 12.00 12.00
tiny_TopCenter button_TC 38.00 -471.00 4.00 12.00
tiny_TopRight button_TR 38.00 -471.00 12.00 12.00
tiny_CenterLeft button_CL 30.00 -471.00 12.00 12.00
tiny_Center button_CC 38.00 -471.00 4.00 12.00
tiny_CenterRight button_CR 38.00 -471.00 12.00 12.00
tiny_BottomLeft button_BL 30.00 -471.00 12.00 12.00
tiny_BottomCenter button_BC 38.00 -471.00 4.00 12.00
tiny_BottomRight button_BR 38.00 -471.00 12.00 12.00
36 1440.00 -16740.00 1440.00 16740.00 17.2500 6.3750 69228)"},
    };
    float y = 0;
    for (const Case& c : cases) {
        auto node = ZPNodeFactory::createAndLoad<NodeNineSprite>(c.name, scroll, bubble(c.sprite, c.width, c.height, y));
        // Stepped after the box is built, so the five boxes stand at 0, -130, -260, -390 and -520.
        // A bubble 110 high leaves a gap of 20 to the next.
        y -= 130;
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(describe(*node), c.built) << c.name;
    }
    // Adding the boxes must not change which nodes the container holds as its topmost and
    // bottommost; both are still its touch node.
    EXPECT_EQ(scroll->topmostNode->getName(), "ChatScroll_Touch");
    EXPECT_EQ(scroll->bottommostNode->getName(), "ChatScroll_Touch");

    // From a name, under the root; the parts as nodes afterwards stand where the drawing node put them.
    auto named = add<NodeNineSprite>("NineSprite", "Frame",
                                     R"({"NineSpriteName": "BGwhiteBox", "SpriteMapBaseResourceID": "KaloMenu+NineSlice",
                                         "NineSpriteWidth": 90, "NineSpriteHeight": 60,
                                         "Transformation": {"Position": {"X": -30, "Y": 10}}})");
    ASSERT_NE(named, nullptr);
    // No offset here, so the box is centred on (-30, 10) and spans x -75 to 15 and y -20 to 40.
    // Without a colour the vertices come out white: 255 times the weights' sum of 10, times 36, is
    // 91800.
    EXPECT_EQ(describe(*named), R"(Frame_NineSlice under Frame under Root
Frame_TopLeft BGwhiteBox_TL -75.00 28.00 12.00 12.00
Frame_TopCenter BGwhiteBox_TC -63.00 28.00 66.00 12.00
Frame_TopRight BGwhiteBox_TR 3.00 28.00 12.00 12.00
Frame_CenterLeft BGwhiteBox_CL -75.00 -8.00 12.00 36.00
Frame_Center BGwhiteBox_CC -63.00 -8.00 66.00 36.00
Frame_CenterRight BGwhiteBox_CR 3.00 -8.00 12.00 36.00
Frame_BottomLeft BGwhiteBox_BL -75.00 -20.00 12.00 12.00
Frame_BottomCenter BGwhiteBox_BC -63.00 -20.00 66.00 12.00
Frame_BottomRight BGwhiteBox_BR 3.00 -20.00 12.00 12.00
36 -1080.00 360.00 1332.00 792.00 19.2500 16.3750 91800)");
    const auto parts = named->getNineSpriteNodes();
    // Fatal, because the part is looked up by index right after.
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(parts[NodeNineSprite::TopLeft]->getName(), "Frame_TopLeft");
    const zcore::Rect corner = parts[NodeNineSprite::TopLeft]->getRenderBoundingRect();
    EXPECT_NEAR(corner.origin.x, -75.0f, 1e-3);
    EXPECT_NEAR(corner.origin.y, 28.0f, 1e-3);
}

TEST_F(WidgetBuildPin, BoxesTakeKeptDrawingNodesOnlyFromTheirOwnKind)
{
    Universal9SliceScale = 0.75f;
    const json first = bubble("button", 600, 110, 0);
    // Stays alive for the whole test, so each later box can be compared with its drawing node.
    auto original = ZPNodeFactory::createAndLoad<NodeNineSprite>("first", scroll, first);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(original->getNineSpriteMesh(), nullptr);
    // A box that differs in a key of its own sets its drawing node up; one that differs only in
    // where it stands and how large it is may take a copy of the first one's.
    struct Case {
        const char* what;
        json changes;
        bool copied;
    };
    const Case cases[] = {
        {"blend mode", {{"BlendMode", 1}}, false},
        {"layer", {{"LayerField", 0.5}}, false},
        {"parent alpha", {{"UseParentAlpha", true}}, false},
        {"background box", {{"RenderBackgroundBoxEnabled", true}}, false},
        {"placement and size", {{"Transformation", {{"Position", {{"X", -10}, {"Y", -300}, {"Z", 2}}}}},
                                {"NineSpriteWidth", 200}, {"NineSpriteHeight", 80}}, true},
    };
    for (const Case& c : cases) {
        json data = first;
        // The update replaces whole top-level keys and does not merge nested ones. The placement
        // case thus loses the template's offset of 55 along with its old position, and must still
        // be served by a copy.
        data.update(c.changes);
        // The counter runs on across boxes and tests, so only the difference around one build says
        // anything.
        const long before = NodeNineSprite::getKeptMeshCopyCount();
        auto box = ZPNodeFactory::createAndLoad<NodeNineSprite>("other", scroll, data);
        ASSERT_NE(box, nullptr) << c.what;
        const std::shared_ptr<NodeNineSpriteMesh> mesh = box->getNineSpriteMesh();
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(NodeNineSprite::getKeptMeshCopyCount() - before, c.copied ? 1 : 0) << c.what;
        // Taking a copy must not mean sharing: the new box needs a drawing node of its own, with
        // its own name, parent and part names, or two boxes would move and draw as one.
        EXPECT_NE(mesh, original->getNineSpriteMesh()) << c.what;
        EXPECT_EQ(mesh->getName(), "other_NineSlice") << c.what;
        EXPECT_EQ(mesh->getParent().lock(), box) << c.what;
        EXPECT_EQ(mesh->getParts()[NodeNineSprite::TopLeft].name, "other_TopLeft") << c.what;
        // Takes the box out of the container before the next case is built.
        scroll->detachChild(*box);
    }

    // A chat of both bubble kinds, built as a screen's fill builds it: the first bubble of the
    // new kind is set up, every other one is a copy (the first kind was set up above).
    const json left = bubble("button", 600, 110, 0);
    json right = left;
    // Only the colour differs, and that is enough to make a second kind.
    right["Color"] = {{"R", 0.35}, {"G", 0.35}, {"B", 0.4}, {"A", 1}};
    scroll->removeAllChildren();
    // A fresh baseline, since the cases above already raised the counter by one.
    const long before = NodeNineSprite::getKeptMeshCopyCount();
    float y = 0;
    for (int i = 0; i < 20; ++i, y -= 130) {
        // Colours change in runs of three: 0 to 2 left, 3 to 5 right, and so on up to 18 and 19,
        // which are left again. The names below alternate on every step instead, so a name does
        // not tell the kind.
        json data = (i / 3) % 2 ? right : left;
        data["Transformation"]["Position"]["Y"] = y;
        ASSERT_NE(ZPNodeFactory::createAndLoad<NodeNineSprite>(i % 2 ? "backgroundright" : "backgroundleft", scroll, data),
                  nullptr);
    }
    // Only the box at step 3, the first of the right colour, is set up from scratch. The left ones
    // match the box named "first", although their names and heights on the panel differ.
    EXPECT_EQ(NodeNineSprite::getKeptMeshCopyCount() - before, 20 - 1);
}

TEST_F(WidgetBuildPin, ButtonBackgroundsKeepTheirOwnStyle)
{
    Universal9SliceScale = 0.75f;
    // Buttons of two slice styles, each style at two sizes: every background draws its own
    // style's slices at its own size, whichever was built before it.
    struct Case {
        const char* name;
        const char* style;
        float width, height;
        bool copied;
    };
    // The order matters: the first entry of a style is the one expected to be set up, and later
    // ones to be copies. The styles alternate, so Decline follows a box of the other style and
    // must still get the button slices.
    const Case cases[] = {
        {"Accept", "button", 360, 110, false},  {"Panel", "BGwhiteBox", 900, 100, false},
        {"Decline", "button", 200, 80, true},   {"Wide", "BGwhiteBox", 300, 60, true},
        {"Counter", "button", 360, 110, true},
    };
    for (const Case& c : cases) {
        json names = json::array();
        for (const char* suffix : {"_TL", "_TC", "_TR", "_CL", "_CC", "_CR", "_BL", "_BC", "_BR"})
            names.push_back(std::string(c.style) + suffix);
        const json data = {{"NineSprites", names}, {"NineSpriteWidth", c.width}, {"NineSpriteHeight", c.height},
                           {"Text", c.name}, {"FontSize", 36}, {"TextAlignment", 1}};
        // Read before the button is made, because the button builds its background while it loads.
        const long before = NodeNineSprite::getKeptMeshCopyCount();
        // Under one parent, so that they share its resource identity as a layout's buttons do.
        auto button = ZPNodeFactory::createAndLoad<NodeButton>(c.name, scroll, data);
        ASSERT_NE(button, nullptr) << c.name;
        const std::shared_ptr<NodeNineSprite> background = button->getBackgroundNode();
        ASSERT_NE(background, nullptr) << c.name;
        ASSERT_NE(background->getNineSpriteMesh(), nullptr) << c.name;
        EXPECT_EQ(NodeNineSprite::getKeptMeshCopyCount() - before, c.copied ? 1 : 0) << c.name;
        const auto& parts = background->getNineSpriteMesh()->getParts();
        // Compares part by part with the names passed in, which catches a copy that kept the
        // slices of another style.
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i].sprite, names[i].get<std::string>()) << c.name;
        // The slices tile the button's box around its origin.
        const NodeNineSpriteMesh::Part& topLeft = parts[NodeNineSprite::TopLeft];
        const NodeNineSpriteMesh::Part& bottomRight = parts[NodeNineSprite::BottomRight];
        // Two opposite corners fix all four edges: the top left part gives the left and top, the
        // bottom right part the right and bottom. Y grows upwards, so the top edge is origin plus
        // height.
        const zcore::Rect first = NodeBase::generateBoundingRectForSize(topLeft.rawSize, topLeft.transformation);
        const zcore::Rect last = NodeBase::generateBoundingRectForSize(bottomRight.rawSize, bottomRight.transformation);
        const zcore::Rect box = background->getRenderBoundingRect();
        // Without this, an empty box with empty parts could pass the edge checks below.
        EXPECT_GT(box.size.width, 0.0f) << c.name;
        EXPECT_NEAR(first.origin.x, box.origin.x, 1e-3) << c.name;
        EXPECT_NEAR(first.origin.y + first.size.height, box.origin.y + box.size.height, 1e-3) << c.name;
        EXPECT_NEAR(last.origin.x + last.size.width, box.origin.x + box.size.width, 1e-3) << c.name;
        EXPECT_NEAR(last.origin.y, box.origin.y, 1e-3) << c.name;
        ASSERT_NE(button->getTextNode(), nullptr) << c.name;
        EXPECT_EQ(button->getTextNode()->getDrawText(), c.name);
    }
}

TEST_F(WidgetBuildPin, MultiLineTextsKeepTheirLinesAndGlyphs)
{
    // The height is the leading of 40 times the line count, so 2 lines give 80 and an empty text
    // still counts as one line. With modifiers, a line with a bold mark is set wholly in Bold at
    // 1.2 times the size: 24 becomes 28.80. A word too long for the limit is split with hyphens,
    // whose width counts towards it. A limit of -1 means no wrapping, and that case reports no
    // visible line fonts.
    struct Case {
        const char* text;
        float fontSize, maxLength;
        bool modifiers;
        int alignment;
        const char* laidOut;
    };
    const Case cases[] = {
        {"Would you add one more card from that set? #3", 30, 520, false, 0,
         R"(size 520.00 x 80.00 visible 2
[Would you add one more card] Standard 30.00 520.00 0 453.67 27 26026.33 2604.69 37.6406 68.2031
[from that set? #3] Standard 30.00 520.00 0 266.17 17 9460.67 1680.06 32.3750 41.2656
)"},
        {"Not sure yet, the print run of that card was small and I would like to keep it for a while longer unless "
         "you can add the gold variant from the winter set as well. #7",
         30, 520, false, 0,
         R"(size 520.00 x 200.00 visible 5
[Not sure yet, the print run of that] Standard 30.00 520.00 0 502.33 35 37192.00 3401.81 65.4375 92.1875
[card was small and I would like to] Standard 30.00 520.00 0 508.00 34 37176.33 3402.75 59.2500 83.7031
[keep it for a while longer unless] Standard 30.00 520.00 0 480.33 33 32473.00 3189.81 60.0938 81.6094
[you can add the gold variant from] Standard 30.00 520.00 0 512.67 33 35385.00 3186.69 62.5625 80.3438
[the winter set as well. #7] Standard 30.00 520.00 0 384.83 26 21055.67 2545.00 44.7188 68.1875
)"},
        {"  **Offer**\nfirst line\n\nafter a gap  ", 24, 300, true, 1,
         R"(size 300.00 x 160.00 visible 4
[Offer] Bold 28.80 300.00 1 83.20 5 264.96 436.00 12.7812 9.8750
[first line] Standard 24.00 300.00 1 97.87 10 236.53 911.10 22.6250 22.4062
[] Standard 24.00 300.00 1 0.00 0 0.00 0.00 0.0000 0.0000
[after a gap] Standard 24.00 300.00 1 132.13 11 270.40 997.95 26.0312 26.2969
)"},
        {"**Bold** start\n**second bold**\nplain", 20, 200, true, 2,
         R"(size 200.00 x 120.00 visible 3
[Bold start] Bold 24.00 200.00 2 133.87 10 -2153.33 901.60 16.7812 26.2188
[second bold] Bold 24.00 200.00 2 163.20 11 -3093.33 981.60 22.1875 25.6562
[plain] Standard 20.00 200.00 2 48.67 5 -280.67 407.29 16.7188 9.0625
)"},
        {"Supercalifragilisticexpialidociousandmore words here", 30, 200, false, 0,
         R"(size 200.00 x 200.00 visible 5
[Supercalifra-] Standard 30.00 200.00 0 191.33 13 5983.67 1070.94 33.1250 28.7344
[gilisticexpial-] Standard 30.00 200.00 0 197.50 15 6435.00 1250.94 36.7500 29.9531
[idociousan-] Standard 30.00 200.00 0 171.67 11 4127.33 909.69 21.4219 26.2344
[dmore words] Standard 30.00 200.00 0 196.67 11 4977.67 982.94 15.2656 28.4375
[here] Standard 30.00 200.00 0 68.33 4 725.33 333.75 7.1250 9.8906
)"},
        {"", 30, 520, false, 0,
         R"(size 520.00 x 40.00 visible 1
[] Standard 30.00 520.00 0 0.00 0 0.00 0.00 0.0000 0.0000
)"},
        {"one line no wrap at all even when it is long", 18, -1, false, 0,
         R"(size -1.00 x 40.00 visible 0
[one line no wrap at all even when it is long] Standard 18.00 -1.00 0 387.20 44 36217.00 4039.37 83.9531 114.6875
)"},
    };
    float y = 0;
    for (const Case& c : cases) {
        const json data = {{"Text", c.text},
                           {"FontSize", c.fontSize},
                           {"MaxLength", c.maxLength},
                           {"UseLineModifiers", c.modifiers},
                           {"TextAlignment", c.alignment},
                           {"Leading", 40},
                           {"Transformation", {{"Position", {{"X", -220}, {"Y", y}, {"Z", 3}}}}}};
        // The settings above already hold the old y, so this moves only the next text.
        y -= 150;
        auto text = ZPNodeFactory::createAndLoad<NodeTextMultiLine>("text", scroll, data);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(describe(*text), c.laidOut) << c.text;
        // Every line has a font of its own: the visible ones are told apart by their font.
        for (std::size_t i = 1; i < text->getLineFonts().size(); ++i)
            EXPECT_NE(text->getLineFonts()[i], text->getLineFonts()[i - 1]) << c.text;
    }
}

TEST_F(WidgetBuildPin, LabelsKeepTheirDrawnTextAndGlyphs)
{
    // With an ellipsis the text itself is shortened to "A name fa..." and the font ends up without
    // a limit, shown as -1.00. Without one, all 38 characters are kept and the font carries the
    // limit of 150.
    struct Case {
        const char* text;
        float fontSize, maxLength;
        bool ellipsis;
        const char* font;
        const char* shown;
    };
    const Case cases[] = {
        {"Partner", 24, -1, false, "Standard", R"([Partner] Standard -1.00 1 7 324.80 575.75 19.8750 18.5938)"},
        {"A name far too long for its place here", 24, 150, true, "Standard", R"([A name fa...] Standard -1.00 1 12 861.07 1043.20 30.9531 32.8906)"},
        {"A name far too long for its place here", 24, 150, false, "Bold", R"([A name far too long for its place here] Bold 150.00 1 38 1695.70 3201.54 89.9219 105.2031)"},
        {"", 24, 100, true, "Standard", R"([] Standard -1.00 1 0 0.00 0.00 0.0000 0.0000)"},
    };
    for (const Case& c : cases) {
        const json data = {{"Text", c.text}, {"FontSize", c.fontSize}, {"MaxLength", c.maxLength},
                           {"UseEllipsis", c.ellipsis}, {"Font", c.font}, {"TextAlignment", 1}};
        auto label = ZPNodeFactory::createAndLoad<NodeTextLabel>("name", scroll, data);
        ASSERT_NE(label, nullptr) << c.text;
        // Checked before the font is dereferenced below.
        ASSERT_NE(label->getFont(), nullptr) << c.text;
        const ZPFont& font = *label->getFont();
        // Uses the text the label draws and not the one it was given, since the two differ once an
        // ellipsis cuts it.
        EXPECT_EQ("[" + label->getDrawText() + "] " + font.getFontName() + " " + fixed(font.maxLength) + " " +
                      std::to_string(font.alignment) + " " + glyphsOf(font, label->getDrawText()),
                  c.shown)
            << c.text;
    }
}
