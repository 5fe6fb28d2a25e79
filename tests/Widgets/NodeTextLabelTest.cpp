/*
 * Checks a single-line text label: its defaults, how too long a text is cut or shrunk, its bounds,
 * its shadow copies, and how it treats bad values, reloading and cloning. Labels are made from
 * JSON by the widget kit in a font of fixed character width, so expected lengths can be worked out
 * by counting characters. The tests tell apart the full text, the text really drawn and the font
 * behind both. Keys set after loading change fields and may only mark the font as waiting, while
 * reassignTransformationData goes back to the data the label was made from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/ZPFont.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

// Widths in these tests rest on the helper's font height: at 180 a text of n characters is 10 * n
// wide, so another size would change every length below.
class NodeTextLabelTest : public WidgetTest {
protected:
    // A label in the fixed font at height 180: each character 10 wide.
    std::shared_ptr<NodeTextLabel> label(const std::string& extra = "")
    {
        // The extra keys follow FontSize inside the same object, so they must start with a comma.
        return make<NodeTextLabel>("TextLabel", R"({"FontSize": 180)" + extra + "}", "Label");
    }
};

} // namespace

TEST_F(NodeTextLabelTest, FactoryTypeDefaultsAndReadBack)
{
    // An empty object leaves every key at its default; -1 as the longest length means no limit.
    auto node = make<NodeTextLabel>("TextLabel", "{}");
    ASSERT_NE(node, nullptr) << "\"TextLabel\" makes a text label";
    EXPECT_EQ(node->getType(), "NodeTextLabel");
    EXPECT_TRUE(node->amIOfType("NodeTextLabel"));
    EXPECT_TRUE(node->amIOfType("NodeBase"));
    EXPECT_EQ(node->getText(), "Default_Text");
    EXPECT_EQ(node->getDrawText(), "Default_Text");
    EXPECT_EQ(node->getFontName(), "Standard");
    EXPECT_FLOAT_EQ(node->getMaxLength(), -1.0f);
    EXPECT_FALSE(node->getScaleForPPM());
    ASSERT_NE(node->getFont(), nullptr);
    // The font is built during loading, so a fresh label is ready to draw.
    EXPECT_FALSE(node->isFontDirty());
    EXPECT_EQ(node->getValueTypeForKey("RandomSpreadComponents"), NodeBase::ValueTypeVec3);
    // A key that the layout never gave is still read back, with its default written as an object
    // of X, Y and Z.
    EXPECT_EQ(node->getJSONValueForKey("RandomSpreadComponents"), json::parse(R"({"X":1.0,"Y":1.0,"Z":1.0})"));
    const std::vector<std::string> priority = node->getPriorityKeys();
    // The order matters in this comparison: the size, the longest length and the alignment all
    // come before Font.
    EXPECT_EQ(priority, (std::vector<std::string>{"SpriteMapBaseResourceID", "Sprite", "FontSize", "MaxLength",
                                                  "TextAlignment", "Font"}));

    // Keys after set-up only mark the font; the next draw builds it again.
    node->setNodeValue("Bold", "Font");
    EXPECT_TRUE(node->isFontDirty());
    EXPECT_EQ(node->getJSONValueForKey("Font"), "Bold");
}

TEST_F(NodeTextLabelTest, EllipsisCutsToTheRoomLeftBesideTheDots)
{
    struct Case {
        const char* text;
        bool ellipsis;
        const char* drawn;
    };
    // Max length 100: ten characters fit; "..." takes 30, so a cut keeps seven.
    const std::vector<Case> cases = {
        {"abcdefghijklmno", true, "abcdefg..."},
        {"abcdefghij", true, "abcdefghij"},     // exactly at the maximum: whole
        {"abcdefghijk", true, "abcdefg..."},
        {"abcdefghijklmno", false, "abcdefghijklmno"}, // shrunk by the font instead
        {"", true, ""},
    };
    for (const Case& c : cases) {
        // The text goes into the JSON unescaped, so a case must not contain quotes or backslashes.
        auto node = label(std::string(R"(, "MaxLength": 100, "UseEllipsis": )") + (c.ellipsis ? "true" : "false") +
                          R"(, "Text": ")" + c.text + "\"");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getDrawText(), c.drawn) << c.text;
        // For labels without an ellipsis 1000 is just a loose bound; their text stays whole and
        // the font's own limit does the shrinking.
        EXPECT_LE(node->getFont()->getRenderedTextLength(node->getDrawText()), c.ellipsis ? 100.0f : 1000.0f);
        // An ellipsis label has already cut its text to fit, so its font gets -1 and does not
        // shrink the letters as well.
        EXPECT_FLOAT_EQ(node->getFont()->maxLength, c.ellipsis ? -1.0f : 100.0f) << "only a shrinking label limits its font";
    }
}

TEST_F(NodeTextLabelTest, BoundingRectangleMeasuresTheWholeText)
{
    auto node = label(R"(, "MaxLength": 100, "UseEllipsis": true, "TextAlignment": 0, "Text": "abcdefghijklmno")");
    // Makes sure the text really is cut, since otherwise the width below would prove nothing: 15
    // characters make 150, the drawn ten only 100.
    ASSERT_EQ(node->getDrawText(), "abcdefg...");
    const zcore::Rect box = node->getRenderBoundingRect();
    EXPECT_FLOAT_EQ(box.size.width, 150.0f) << "the full text, not the 100 drawn";
    EXPECT_FLOAT_EQ(box.origin.x, 0.0f) << "alignment 0 starts at the node";
}

TEST_F(NodeTextLabelTest, ZeroMaxLengthBecomesTheParentsScaledWidth)
{
    auto parent = make<NodeBase>("Base", R"({"Dimensions": {"Width": 200, "Height": 40}, "Transformation": {"Scale": {"X": 0.5, "Y": 1}}})", "Parent");
    ASSERT_NE(parent, nullptr);
    // 0 asks for the parent's width, so the parent has to be known while the label loads: 200 *
    // 0.5 = 100. The result replaces the 0 in the label and also limits its font.
    auto node = make<NodeTextLabel>("TextLabel", R"({"FontSize": 180, "MaxLength": 0, "Text": "abc"})", "Child", parent);
    EXPECT_FLOAT_EQ(node->getMaxLength(), 100.0f);
    EXPECT_FLOAT_EQ(node->getFont()->maxLength, 100.0f);

    // -1 stays: no limit.
    auto free = make<NodeTextLabel>("TextLabel", R"({"FontSize": 180, "Text": "abc"})", "Free", parent);
    EXPECT_FLOAT_EQ(free->getMaxLength(), -1.0f);
}

TEST_F(NodeTextLabelTest, TextKeepsOnlyWholeAsciiCharacters)
{
    auto node = label();
    struct Case {
        std::string given;
        std::string kept;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: without the
    // gap the e of "Zoe" and the 5 would become part of the byte before them.
    const std::vector<Case> cases = {
        {"Cafe\xC3\xA9", "Cafe"},                  // two-byte letter: both bytes go
        {"Zo\xC3\xAB" "e", "Zoe"},
        {"\xE2\x82\xAC" "5", "5"},                 // three-byte euro sign
        {"\xF0\x9F\x98\x80!", "!"},                // four-byte emoji
        {"", ""},
    };
    // One label serves all the cases, so the empty text at the end also shows that the previous
    // "!" is really replaced.
    for (const Case& c : cases) {
        node->setText(c.given);
        EXPECT_EQ(node->getText(), c.kept);
        EXPECT_EQ(node->getDrawText(), c.kept);
        // The JSON writer throws on broken UTF-8, so a letter that lost only some of its bytes
        // would fail here.
        EXPECT_TRUE(json(node->getText()).dump().size() > 0) << "valid for the JSON writer";
    }
}

TEST_F(NodeTextLabelTest, ShadowsComeInOneTwoOrFourCopies)
{
    struct Case {
        float length;
        bool dual;
        bool quad;
        std::vector<zcore::Vec3> offsets;
    };
    // A length of 0 gives no shadow whatever the flags say. Quad holds the dual pair plus the
    // other diagonal, so setting both flags gives four copies and not six.
    const std::vector<Case> cases = {
        {0, true, true, {}},
        {2, false, false, {{2, -2, 0}}},
        {2, true, false, {{2, -2, 0}, {-2, 2, 0}}},
        {2, false, true, {{2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {-2, -2, 0}}},
        {2, true, true, {{2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {-2, -2, 0}}},
    };
    for (const Case& c : cases) {
        auto node = label();
        node->setNodeValue(c.length, "ShadowLength");
        node->setNodeValue(c.dual, "DualShadow");
        node->setNodeValue(c.quad, "QuadShadow");
        const auto got = node->shadowOffsets();
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(got.size(), c.offsets.size()) << c.length << c.dual << c.quad;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.offsets[i].x);
            EXPECT_FLOAT_EQ(got[i].y, c.offsets[i].y);
        }
    }
}

TEST_F(NodeTextLabelTest, WrongKindsAreReportedAndKeepTheField)
{
    // Text and length differ from their defaults, so a bad value that reset a field instead of
    // leaving it alone would be noticed.
    auto node = label(R"(, "Text": "keep", "MaxLength": 50)");
    struct Case {
        const char* key;
        json value;
    };
    // Infinity is a number but no usable length, and 1 is not accepted in place of true.
    const std::vector<Case> cases = {
        {"Text", 5},
        {"MaxLength", "wide"},
        {"MaxLength", std::numeric_limits<double>::infinity()},
        {"FontSize", json::array()},
        {"TextAlignment", "left"},
        {"UseEllipsis", 1},
        {"ShadowColor", "black"},
    };
    for (const Case& c : cases) {
        const std::string log =
            zptest::widgets::logOf([&] { EXPECT_TRUE(node->setNodeValue(c.value, c.key)) << c.key; });
        EXPECT_NE(log.find(std::string("NodeTextLabel setNodeValue: Invalid value for key ") + c.key + "."),
                  std::string::npos)
            << c.key << ": " << log;
    }
    EXPECT_EQ(node->getText(), "keep");
    EXPECT_FLOAT_EQ(node->getMaxLength(), 50.0f);
    EXPECT_FLOAT_EQ(node->getFontSize(), 180.0f);
    EXPECT_EQ(node->getTextAlignment(), 0);
    EXPECT_FALSE(node->getUseEllipsis());
}

TEST_F(NodeTextLabelTest, ReassigningSizesReadsThemAgainFromTheData)
{
    auto node = label(R"(, "MaxLength": 70)");
    // Both ways of changing a size touch only the fields. The data from loading still says 180 and
    // 70, and those values come back.
    node->setFontSize(90.0f);
    node->setNodeValue(20, "MaxLength");
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getFontSize(), 180.0f);
    EXPECT_FLOAT_EQ(node->getMaxLength(), 70.0f);

    // With no FontSize in its data the label cannot find an earlier value, so it falls back to 1
    // instead of keeping the 90.
    auto bare = make<NodeTextLabel>("TextLabel", "{}");
    bare->setFontSize(90.0f);
    bare->reassignTransformationData();
    EXPECT_FLOAT_EQ(bare->getFontSize(), 1.0f) << "back to the default";
}

TEST_F(NodeTextLabelTest, CloneSharesTheFontAndDrawsItsText)
{
    auto node = label(R"(, "Text": "abc", "MaxLength": 100)");
    // The cast gives null if the clone is not a text label itself, which the next check catches.
    auto copy = std::dynamic_pointer_cast<NodeTextLabel>(node->cloneNode());
    ASSERT_NE(copy, nullptr);
    // Both labels point to the same font object, so cloning builds no second one.
    EXPECT_EQ(copy->getFont(), node->getFont());
    EXPECT_EQ(copy->getText(), "abc");
    EXPECT_EQ(copy->getDrawText(), "abc");
    EXPECT_FLOAT_EQ(copy->getMaxLength(), 100.0f);

    // Cloning a label whose font waits to be rebuilt is allowed (an alert only).
    node->setFont("Bold");
    auto dirty = std::dynamic_pointer_cast<NodeTextLabel>(node->cloneNode());
    ASSERT_NE(dirty, nullptr);
    EXPECT_TRUE(dirty->isFontDirty());
}
