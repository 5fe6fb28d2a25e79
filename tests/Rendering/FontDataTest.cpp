/*
 * Builds font descriptions as JSON and checks how they become glyph tables, first through
 * ZPFontData::createFromMapData alone and then through fonts constructed over a test bundle. The
 * direct tests edit one small valid document per case, so each refusal or skipped glyph has a
 * single cause. The bundle tests write FontData.json content with addFontData and construct a font
 * afterwards, because a font takes its tables at construction. Those tables are shared between
 * fonts and outlive them until ZPFontData::clearCache, so the order of writing, clearing and
 * constructing decides which content a font measures with.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FontTestKit.h"
#include "Rendering/ZPFont.h"
#include "SceneGraph/ZPNodeController.h"
#include "TextCount.h"
#include "TestFiles.h"

using zptest::capturedStdout;

namespace {

using namespace zptest::fonttest;
using nlohmann::json;

// The id is passed as JSON so that a test can give it as text or as a number; the other values are
// written as text. Differing x or advance values let a test tell which of several entries for one
// code was stored.
json entry(const json& id, int x = 0, int advance = 5)
{
    return {{"_id", id},          {"_x", std::to_string(x)}, {"_y", "0"},          {"_width", "4"},
            {"_height", "6"},     {"_xoffset", "0"},         {"_yoffset", "1"},    {"_xadvance", std::to_string(advance)}};
}

// The list goes in unchecked, so callers can also pass malformed entries. The texture width of 64
// is the divisor behind the texture coordinates expected below.
json fontWith(const json& chars)
{
    return {{"font", {{"common", {{"_scaleW", "64"}, {"_scaleH", "64"}}}, {"chars", {{"char", chars}}}}}};
}

TEST(FontData, UnusableFilesAreRefusedAsAWhole)
{
    // The first glyph is valid and only the second is broken, so a null result shows that no
    // partial table is handed back.
    json badNumber = fontWith(json::array({entry("65"), entry("66")}));
    badNumber["font"]["chars"]["char"][1]["_x"] = "12px";
    json missingKey = fontWith(json::array({entry("65")}));
    missingKey["font"]["chars"]["char"][0].erase("_xadvance");
    json zeroWidth = fontWith(json::array({entry("65")}));
    zeroWidth["font"]["common"]["_scaleW"] = "0";
    json notAList = fontWith(json::array());
    notAList["font"]["chars"]["char"] = json::object();
    json infinite = fontWith(json::array({entry("65")}));
    // Too large even for a double, unlike the 1e39 below, which only a float cannot hold.
    infinite["font"]["chars"]["char"][0]["_x"] = "1e999";
    // Finite as a double, infinite as a float: refused as well.
    json beyondFloat = fontWith(json::array({entry("65")}));
    beyondFloat["font"]["chars"]["char"][0]["_x"] = "1e39";
    json beyondFloatNumber = fontWith(json::array({entry("65")}));
    // A negative JSON number in the common block, so the range check has to cover both signs,
    // unquoted values and fields outside the glyph list.
    beyondFloatNumber["font"]["common"]["_scaleW"] = -1e39;
    const std::vector<std::pair<std::string, json>> cases{
        {"bad number", badNumber}, {"missing key", missingKey}, {"zero texture width", zeroWidth},
        {"glyph list is an object", notAList}, {"number out of range", infinite}, {"beyond float range", beyondFloat},
        {"beyond float range as a number", beyondFloatNumber}, {"not an object", json::array()},
        {"entry not an object", fontWith(json::array({42}))}, {"null", json()},
    };
    for (const auto& [label, data] : cases) {
        std::shared_ptr<ZPFontData> tables;
        // The init-capture gives the lambda an ordinary variable, since C++17 does not let a
        // lambda capture a structured binding by reference. The pointer starts out null anyway, so
        // the warning checked below is what proves the data was refused.
        std::string log = capturedStdout([&, &data = data] { tables = ZPFontData::createFromMapData(data, "Odd"); });
        EXPECT_EQ(tables, nullptr) << label;
        EXPECT_NE(log.find("WARNING - Unable to load font data file Odd"), std::string::npos) << label;
    }
    // Plain JSON numbers are read as well as numbers written as text.
    json numbers = fontWith(json::array({entry(65)}));
    // Here both the id and the advance are unquoted, and the fraction has to survive.
    numbers["font"]["chars"]["char"][0]["_xadvance"] = 7.5;
    auto tables = ZPFontData::createFromMapData(numbers, "Numbers");
    ASSERT_NE(tables, nullptr);
    EXPECT_FLOAT_EQ(tables->xAdvance[65], 7.5f);
}

TEST(FontData, AtMostTwoHundredFiftySixGlyphsAndOnlyEightBitCodes)
{
    // 300 entries for the same code: the tables stop at 256 with a report.
    json same = json::array();
    // Each entry's x equals its position, which makes the stored coordinate reveal the entry it
    // came from.
    for (int i = 0; i < 300; ++i) same.push_back(entry("65", i));
    std::shared_ptr<ZPFontData> tables;
    std::string log = capturedStdout([&] { tables = ZPFontData::createFromMapData(fontWith(same), "Many"); });
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->glyphCount, 256);
    // For a repeated code the last stored entry wins: index 255, whose x of 255 over the width of
    // 64 gives about 3.98, so the coordinate is not clamped to 1.
    EXPECT_EQ(tables->glyphIndex[65], 255);
    EXPECT_FLOAT_EQ(tables->glyphTextureCoordinates[255][4], 255.f / 64);
    // The 44 surplus entries produce one report between them, not one each.
    EXPECT_EQ(zptest::countOf(log, "has more than 256 glyphs"), 1u) << log;

    // Codes outside 0..255 are left out instead of aliasing their low 8 bits.
    json wide = json::array({entry("65", 1, 5), entry("321", 2, 9), entry("-191", 3, 9), entry("65.5", 4, 9),
                             entry("66", 5, 6)});
    // Keeping only the low 8 bits would turn 321 (256 + 65) and -191 (65 - 256) into 65, and
    // truncation would do the same to 65.5. All three advance by 9, so an advance of 5 for code 65
    // shows that none of them overwrote it.
    log = capturedStdout([&] { tables = ZPFontData::createFromMapData(fontWith(wide), "Wide"); });
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->glyphCount, 2);
    EXPECT_FLOAT_EQ(tables->xAdvance[65], 5.0f);
    // Skipped entries take no slot: the fifth entry becomes the second glyph.
    EXPECT_EQ(tables->glyphIndex[66], 1);
    EXPECT_NE(log.find("skipped 3 glyphs"), std::string::npos) << log;

    // Every code 0..255 exactly once fits.
    json all = json::array();
    for (int code = 0; code < 256; ++code) all.push_back(entry(std::to_string(code)));
    tables = ZPFontData::createFromMapData(fontWith(all), "All");
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->glyphCount, 256);
    EXPECT_EQ(tables->glyphIndex[255], 255);
}

// A font whose package has no usable "FontData.json" is still built: it reports the problem,
// measures 0 and draws nothing; the data is read again once the package is there.
TEST(FontData, MissingOrBrokenDataGivesAFontThatDrawsNothing)
{
    zptest::ObjectStoreFixture bundle = makeFontBundle();
    auto controller = ZPNodeController::createNodeController();
    std::unique_ptr<ZPFont> font;
    std::string log = capturedStdout([&] { font = std::make_unique<ZPFont>("Bold", 180, controller); });
    EXPECT_NE(log.find("Unable to find FontData.json for font Bold"), std::string::npos) << log;
    EXPECT_FALSE(font->hasFontData());
    EXPECT_FLOAT_EQ(font->getRenderedTextLength("abc"), 0.0f);
    // With a measured width of 0, centring shifts nothing and the start stays at the given x of 1.
    EXPECT_FLOAT_EQ(font->calculateStartPointAndSizeWithText("abc", zcore::Vec3(1, 2, 3)), 1.0f);
    EXPECT_FLOAT_EQ(font->renderedTextStartPoint.y, 2.0f);
    font->maxLength = 0;  // every byte reaches the limit; the walk still ends
    EXPECT_EQ(font->splitTextByMaxLength("ab c").size(), 3u);

    struct Case {
        std::string label;
        std::string content;
    };
    // The second content breaks off in the middle of the document, while the third parses but
    // holds a number where an object is needed.
    const std::vector<Case> cases{{"empty", ""}, {"not JSON", "{\"font\": "}, {"wrong types", "{\"font\": 3}"}};
    for (const Case& c : cases) {
        addFontData(bundle, "Bold", c.content);
        // The cache is not cleared between these fonts, so the test also requires that a failed
        // load is not remembered: each new font must read the content just written.
        log = capturedStdout([&] { font = std::make_unique<ZPFont>("Bold", 180, controller); });
        EXPECT_NE(log.find("WARNING - Unable to load font data file Bold"), std::string::npos) << c.label << log;
        EXPECT_FALSE(font->hasFontData()) << c.label;
    }

    addFontData(bundle, "Bold", fixtureFontData());
    font = std::make_unique<ZPFont>("Bold", 180, controller);
    EXPECT_TRUE(font->hasFontData());
    // "W" alone measures 3 at this size, so "ab" contributes the other 2.
    EXPECT_FLOAT_EQ(font->getRenderedTextLength("abW"), 5.0f);
}

// Fonts of one face and size made one after another (a screen's labels) measure alike and
// share one set of glyph tables; another size keeps its own scale; an unknown name takes the
// Standard density on every font; and once the tables are forgotten the next font reads the file as it is now.
TEST(FontData, FontsOfOneFaceAndSizeShareTheirMetricsUntilTheTablesAreForgotten)
{
    zptest::ObjectStoreFixture bundle = makeFontBundle();
    addFontData(bundle, "Bold", fixtureFontData());
    addFontData(bundle, "Comic", fixtureFontData());
    // Tables left by an earlier test in the same process would otherwise answer for these names.
    ZPFontData::clearCache();
    auto controller = ZPNodeController::createNodeController();

    struct Case {
        const char* name;
        float size;
        float baseScale;
        float lengthOfW;
    };
    // The scale is the size over 180, so 90 halves the "W" advance of 3 to 1.5. Sizes alternate
    // and repeat to show that shared tables do not carry one font's scale into the next.
    // "Standard" has no glyph data in this bundle, hence its length of 0.
    const std::vector<Case> cases = {{"Bold", 180, 1.0f, 3.0f}, {"Bold", 90, 0.5f, 1.5f}, {"Bold", 180, 1.0f, 3.0f},
                                     {"Standard", 360, 2.0f, 0.0f}, {"Bold", 90, 0.5f, 1.5f}};
    // Kept alive to the end, past the clearing of the cache, for the last check.
    std::unique_ptr<ZPFont> firstBold = std::make_unique<ZPFont>("Bold", 180, controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        const ZPFont font(c.name, c.size, controller);
        EXPECT_FLOAT_EQ(font.baseScale, c.baseScale);
        EXPECT_FLOAT_EQ(font.getRenderedTextLength("W"), c.lengthOfW);
        EXPECT_EQ(font.hasFontData(), c.lengthOfW != 0.0f);
    }

    // The second pass meets tables that are already loaded and must still arrive at the same
    // density.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ZPFont unknown("Comic", 90, controller);
        EXPECT_FLOAT_EQ(unknown.baseScale, 0.5f) << "the Standard density";
        EXPECT_FLOAT_EQ(unknown.getRenderedTextLength("W"), 1.5f);
    }

    // Only "W" now, advancing 7.
    const std::string changed = R"({"font":{"common":{"_scaleW":"64","_scaleH":"32"},"chars":{"char":[)"
                                R"({"_id":"87","_x":"0","_y":"16","_width":"10","_height":"12","_xoffset":"0",)"
                                R"("_yoffset":"-1","_xadvance":"7"}]}}})";
    addFontData(bundle, "Bold", changed);
    EXPECT_FLOAT_EQ(ZPFont("Bold", 180, controller).getRenderedTextLength("W"), 3.0f) << "the tables are kept";
    ZPFontData::clearCache();
    EXPECT_FLOAT_EQ(ZPFont("Bold", 180, controller).getRenderedTextLength("W"), 7.0f);
    // The new advance of 7 at half scale.
    EXPECT_FLOAT_EQ(ZPFont("Bold", 90, controller).getRenderedTextLength("W"), 3.5f);
    EXPECT_FLOAT_EQ(firstBold->getRenderedTextLength("W"), 3.0f) << "a font built before keeps its tables";
}

TEST(FontData, UnknownFontNameUsesTheStandardDensity)
{
    zptest::ObjectStoreFixture bundle = makeFontBundle();
    // The test above may have left tables for this name, but they come from the same fixture data,
    // so the lengths agree whichever is used.
    addFontData(bundle, "Comic", fixtureFontData());
    auto controller = ZPNodeController::createNodeController();
    ZPFont font("Comic", 90, controller);
    EXPECT_EQ(font.getFontName(), "Comic");
    EXPECT_FLOAT_EQ(font.baseScale, 0.5f);
    // The glyph tables are still those of the given name.
    EXPECT_FLOAT_EQ(font.getRenderedTextLength("W"), 1.5f);
}

}  // namespace
