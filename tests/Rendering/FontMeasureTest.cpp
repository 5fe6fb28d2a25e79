#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "FontTestKit.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

using namespace zptest::fonttest;
using nlohmann::json;

// A font of the fixture glyphs; at height 180 one glyph pixel is one unit.
class FontMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        addFontData(bundle, "Standard", fixtureFontData());
        controller = ZPNodeController::createNodeController();
    }
    std::unique_ptr<ZPFont> makeFont(const std::string& name = "Standard", float height = 180)
    {
        return std::make_unique<ZPFont>(name, height, controller);
    }

    zptest::ObjectStoreFixture bundle = makeFontBundle();
    std::shared_ptr<ZPNodeController> controller;
};

TEST_F(FontMeasure, GlyphTablesScaleAndFontNames)
{
    auto font = makeFont();
    ASSERT_TRUE(font->hasFontData());
    EXPECT_FLOAT_EQ(font->baseScale, 1.0f);
    EXPECT_FLOAT_EQ(font->minGlyphTop, -1.0f);
    EXPECT_FLOAT_EQ(font->maxGlyphBottom, 11.0f);
    EXPECT_FLOAT_EQ(font->lastGlyphHeight, 12.0f);
    EXPECT_FLOAT_EQ(makeFont("Standard", 90)->baseScale, 0.5f);

    // "StandardNoShadow" is the same font; "Bold" is known too.
    auto noShadow = makeFont("StandardNoShadow");
    EXPECT_EQ(noShadow->getFontName(), "Standard");
    EXPECT_FLOAT_EQ(noShadow->getRenderedTextLength("abcW"), font->getRenderedTextLength("abcW"));
    EXPECT_FLOAT_EQ(ZPFont::getPixelsPerMillimeterForFont("Bold"), 11.25f);
    EXPECT_FLOAT_EQ(ZPFont::getPixelsPerMillimeterForFont("Comic"), 0.0f);

    // Corners of "a" (list position 1): x 2, y 4, 6 x 8, offset (1, 2), texture 64 x 32.
    auto data = ZPFontData::getFontDataForFontName("Standard");
    const int k = data->glyphIndex['a'];
    EXPECT_EQ(k, 1);
    const ZPFontData::Corners positions{7, -10, 7, -2, 1, -10, 1, -2};
    const ZPFontData::Corners coordinates{8.f / 64, 12.f / 32, 8.f / 64, 4.f / 32, 2.f / 64, 12.f / 32, 2.f / 64, 4.f / 32};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(data->glyphPositions[k][i], positions[i]) << i;
        EXPECT_FLOAT_EQ(data->glyphTextureCoordinates[k][i], coordinates[i]) << i;
    }
    // A character without an entry: list position 0, no advance.
    EXPECT_EQ(data->glyphIndex['~'], 0);
    EXPECT_FLOAT_EQ(data->xAdvance['~'], 0.0f);
    EXPECT_EQ(ZPFontData::getFontDataForFontName("Standard"), data) << "tables are read once per font";
}

TEST_F(FontMeasure, AlignmentPlacesStartMiddleOrEnd)
{
    struct Case {
        int alignment;
        float startX;
    };
    const std::vector<Case> cases{{0, 10}, {1, 8}, {2, 6}, {7, 8}, {-1, 8}};
    auto font = makeFont();
    for (const Case& c : cases) {
        font->alignment = c.alignment;
        EXPECT_FLOAT_EQ(font->calculateStartPointAndSizeWithText("abcd", zcore::Vec3(10, 20, 3)), 1.0f);
        // y moves to the middle of the glyph box (top -1, bottom 11).
        EXPECT_FLOAT_EQ(font->renderedTextStartPoint.x, c.startX) << c.alignment;
        EXPECT_FLOAT_EQ(font->renderedTextStartPoint.y, 25.0f) << c.alignment;
        EXPECT_FLOAT_EQ(font->renderedTextStartPoint.z, 3.0f) << c.alignment;
        EXPECT_FLOAT_EQ(font->getRenderedTextStartPoint().y, 26.0f);
        EXPECT_FLOAT_EQ(font->getRenderedTextDrawSize().x, 4.0f);
        EXPECT_FLOAT_EQ(font->getRenderedTextDrawSize().y, 12.0f);
    }
}

TEST_F(FontMeasure, MaxLengthShrinksToExactlyTheLimit)
{
    struct Case {
        float userScale;
        float maxLength;
        float scale;
        float length;
    };
    // 300 units of text at height 180.
    const std::vector<Case> cases{
        {1, 200, 2.f / 3, 200}, {1, -1, 1, 300}, {0.5f, 200, 0.5f, 150}, {2, 300, 1, 300}, {2, 900, 2, 600}, {1, 300, 1, 300}};
    auto font = makeFont();
    const std::string text(300, 'a');
    for (const Case& c : cases) {
        font->userScale = c.userScale;
        font->maxLength = c.maxLength;
        EXPECT_FLOAT_EQ(font->calculateStartPointAndSizeWithText(text, zcore::Vec3(0, 0, 0)), c.scale);
        EXPECT_FLOAT_EQ(font->renderedTextLength, c.length);
        EXPECT_FLOAT_EQ(font->getScaleFromUserAndMaxLengthWithBaseLength(300), c.scale);
        // Measuring alone never applies the owner's scale.
        EXPECT_FLOAT_EQ(font->getRenderedTextLength(text), 300.0f);
    }
    // An empty text is never shrunk (no division by a zero length).
    font->maxLength = 10;
    font->userScale = 2;
    EXPECT_FLOAT_EQ(font->calculateStartPointAndSizeWithText("", zcore::Vec3(0, 0, 0)), 2.0f);
}

TEST_F(FontMeasure, LengthsAndPrefixes)
{
    auto font = makeFont("Standard", 360);  // baseScale 2
    EXPECT_FLOAT_EQ(font->getRenderedTextLength("aWb"), 10.0f);
    EXPECT_FLOAT_EQ(font->getCStringRenderLength("aWb"), 10.0f);
    EXPECT_FLOAT_EQ(font->getCStringRenderLength(""), 0.0f);
    struct Case {
        std::string text;
        float width;
        std::string prefix;
    };
    const std::vector<Case> cases{{"aWb", 10, "aWb"}, {"aWb", 9.9f, "aW"}, {"aWb", 8, "aW"}, {"aWb", 7.9f, "a"},
                                  {"aWb", 1, ""},      {"", 5, ""},         {"a~b", 4, "a~b"}};
    for (const Case& c : cases) EXPECT_EQ(font->getRenderedStringFrom(c.text, c.width), c.prefix) << c.width;
}

TEST_F(FontMeasure, SplittingIntoLines)
{
    struct Case {
        std::string text;
        float maxLength;
        std::vector<std::string> lines;
    };
    // Every advance used here is 1 at baseScale 1. A line closes when it reaches maxLength.
    const std::vector<Case> cases{
        {"", 5, {""}},
        {"  aaa bbb ", -1, {"  aaa bbb "}},
        {"aaa bbb", 5, {"aaa", "bbb"}},
        {"aaa\tbbb", 5, {"aaa", "bbb"}},
        {"aa bb cc dd", 5, {"aa", "bb", "cc", "dd"}},
        {" abc", 5, {"abc"}},
        // An over-long word: no empty first line, the "-" ends the cut piece.
        {"abcdefgh", 5, {"abc-", "def-", "gh"}},
        {"aa abcdefgh", 5, {"aa", "abc-", "def-", "gh"}},
        // Narrower than one character plus "-": one character per line, and the walk ends.
        {"abc", 0.5f, {"a", "b", "c"}},
        // Blanks that fill a line make an empty line of their own, before and after words too.
        {"   ", 2, {"", ""}},
        {"aaa      bbb", 5, {"aaa", "", "bbb"}},
        {"aaaa ", 5, {"aaaa", ""}},
    };
    auto font = makeFont();
    for (const Case& c : cases) {
        font->maxLength = c.maxLength;
        EXPECT_EQ(font->splitTextByMaxLength(c.text), c.lines) << "\"" << c.text << "\" at " << c.maxLength;
    }
    // Every split line fits.
    font->maxLength = 5;
    for (const std::string& line : font->splitTextByMaxLength("ab cdefghabcdefgh a bcdefg hh"))
        EXPECT_LT(font->getRenderedTextLength(line), 5.0f) << line;
}

TEST_F(FontMeasure, WhiteSpaceIsTheCLocales)
{
    for (int code : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(ZPFont::my_isspace(code)) << code;
    for (int code : {0, int('a'), int('-'), 0xA0, 0x85, 255}) EXPECT_FALSE(ZPFont::my_isspace(code)) << code;
}

TEST_F(FontMeasure, GlyphQuadsColourAndTheThreeHundredGlyphCap)
{
    auto font = makeFont();
    font->alignment = 0;
    font->color = zcore::Vec4(1, 0.5f, -0.1f, 0.8f);
    ASSERT_EQ(font->fillGlyphs("a~a", zcore::Vec3(0, 0, 0), nullptr), 3);
    const ZPSpriteVertex* v = ZPFont::getGlyphBuffer();
    // "a" at pen 0, origin y 5: right-bottom (7, -5), left-top (1, 3).
    EXPECT_FLOAT_EQ(v[0].x, 7.0f);
    EXPECT_FLOAT_EQ(v[0].y, -5.0f);
    EXPECT_FLOAT_EQ(v[3].x, 1.0f);
    EXPECT_FLOAT_EQ(v[3].y, 3.0f);
    EXPECT_FLOAT_EQ(v[0].u, 8.f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 12.f / 32);
    EXPECT_FLOAT_EQ(v[0].rotation, 0.0f);
    // The unknown "~" draws list entry 0 (the empty space) and does not advance the pen.
    for (int c = 4; c < 8; ++c) EXPECT_FLOAT_EQ(v[c].x, 1.0f) << c;
    EXPECT_FLOAT_EQ(v[8].x, 8.0f);
    // Colour bytes truncate; out-of-range channels clamp instead of wrapping.
    EXPECT_EQ(v[0].r, 255);
    EXPECT_EQ(v[0].g, 127);
    EXPECT_EQ(v[0].b, 0);
    EXPECT_EQ(v[0].a, 204);

    ZPFont::setGlobalTextAlpha(0.5f);
    font->fillGlyphs("a", zcore::Vec3(0, 0, 0), nullptr);
    EXPECT_EQ(v[0].a, 102);
    ZPFont::setGlobalTextAlpha(1.0f);

    EXPECT_EQ(font->fillGlyphs(std::string(300, 'a'), zcore::Vec3(0, 0, 0), nullptr), 300);
    EXPECT_EQ(font->fillGlyphs(std::string(301, 'b'), zcore::Vec3(0, 0, 0), nullptr), 300);
    // The 300th glyph (pen 299) is the last one written; the measured length is still all 301.
    EXPECT_FLOAT_EQ(v[4 * 299].x, 299.0f + 7.0f);
    EXPECT_FLOAT_EQ(font->renderedTextLength, 301.0f);
}

TEST_F(FontMeasure, MatrixFormMovesEveryCornerAndDividesByW)
{
    auto font = makeFont();
    font->alignment = 0;
    zcore::Mat4 matrix;  // identity
    matrix.m[12] = 10;
    matrix.m[13] = 20;
    matrix.m[14] = 30;
    matrix.m[15] = 2;  // w = 2 for every point
    font->fillGlyphs("a", zcore::Vec3(0, 0, 0), &matrix);
    const ZPSpriteVertex* v = ZPFont::getGlyphBuffer();
    EXPECT_FLOAT_EQ(v[0].x, (7.0f + 10) / 2);
    EXPECT_FLOAT_EQ(v[0].y, (-5.0f + 20) / 2);
    EXPECT_FLOAT_EQ(v[0].z, 30.0f / 2);
}

TEST_F(FontMeasure, RandomSpreadIsSeededByTheText)
{
    auto font = makeFont();
    auto corners = [&](const std::string& text) {
        font->fillGlyphs(text, zcore::Vec3(0, 0, 0), nullptr);
        const ZPSpriteVertex* v = ZPFont::getGlyphBuffer();
        std::vector<float> out;
        for (std::size_t i = 0; i < 4 * text.size(); ++i) out.insert(out.end(), {v[i].x, v[i].y, v[i].z});
        return out;
    };
    const auto still = corners("abcd");
    font->randomSpread = 0.001f;  // off at 0.001 and below
    EXPECT_EQ(corners("abcd"), still);

    font->randomSpread = 4;
    const auto shaken = corners("abcd");
    EXPECT_NE(shaken, still);
    EXPECT_EQ(corners("abcd"), shaken) << "the same text shakes the same way every frame";
    EXPECT_NE(corners("abce"), corners("abcd"));
    for (std::size_t i = 0; i < still.size(); ++i) EXPECT_LE(std::abs(shaken[i] - still[i]), 2.0f) << i;

    font->randomSpreadAxes = zcore::Vec3(1, 0, 0);
    const auto sideways = corners("abcd");
    for (std::size_t i = 0; i < still.size(); i += 3) {
        EXPECT_FLOAT_EQ(sideways[i + 1], still[i + 1]);
        EXPECT_FLOAT_EQ(sideways[i + 2], still[i + 2]);
    }
    font->randomSeed = 7;
    EXPECT_NE(corners("abcd"), sideways);
}

}  // namespace
