/*
 * Checks a text block that is split into lines, each with its own font: wrapping, bold title
 * lines, the block's size and which lines are visible. Loading lays the text out at once; later
 * changes either mark the layout as dirty or wait for setupText, depending on the setter. Height
 * follows from the number of lines times the leading, and a bounding box then picks the line fonts
 * to draw. Fixed character widths make the wrapping predictable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/ZPFont.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeTextMultiLine.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeTextMultiLineTest : public WidgetTest {
protected:
    // The fixed font at height 180: 10 units per character.
    std::shared_ptr<NodeTextMultiLine> block(const std::string& extra)
    {
        // The extra keys must start with a comma, as they continue the object after FontSize.
        return make<NodeTextMultiLine>("TextMultiLine", R"({"FontSize": 180)" + extra + "}", "Block");
    }
};

} // namespace

TEST_F(NodeTextMultiLineTest, DefaultTextMakesTwoLinesAndTheNodesSize)
{
    // The width is the wrap length itself, not the longest line, and the height is two lines of
    // the default leading: 2 * 56 = 112.
    auto node = make<NodeTextMultiLine>("TextMultiLine", R"({"MaxLength": 1000})");
    ASSERT_NE(node, nullptr) << "\"TextMultiLine\" makes a multi-line text";
    EXPECT_EQ(node->getLines(), (std::vector<std::string>{"Default text", "Next Line"}));
    EXPECT_FLOAT_EQ(node->getOverrideDimensions().width, 1000.0f);
    EXPECT_FLOAT_EQ(node->getOverrideDimensions().height, 112.0f);
    const zcore::Rect box = node->getRenderBoundingRect();
    // Half of 56 is 28, so the box reaches above y = 0, where the first line sits.
    EXPECT_FLOAT_EQ(box.origin.y + box.size.height, 28.0f) << "the top lies half a leading above the first line";
    EXPECT_EQ(node->getVisibleLineFonts().size(), 2u);
    EXPECT_FALSE(node->isLayoutDirty());
}

TEST_F(NodeTextMultiLineTest, ParagraphsWrappingAndTrimming)
{
    struct Case {
        std::string text;
        float maxLength;
        std::vector<std::string> lines;
    };
    // At 80 wide, "aaa bbb" takes 70 and fits, while adding " ccc" would need 110. A line break at
    // the end opens one more empty line, and an empty text still counts as one line.
    const std::vector<Case> cases = {
        {"one\n\ntwo", 1000, {"one", "", "two"}},            // an empty line still takes its place
        {"  padded  ", 1000, {"padded"}},                    // spaces around the text go
        {"\tindented", -1, {"\tindented"}},                  // a tab stays (no wrapping)
        {"aaa bbb ccc", 80, {"aaa bbb", "ccc"}},            // wrapped at white space
        {"end\n", 1000, {"end", ""}},
        {"", 1000, {""}},
        {"Caf\xC3\xA9 au lait", 1000, {"Caf au lait"}},
    };
    for (const Case& c : cases) {
        // dump() quotes and escapes the text, so line breaks and tabs arrive as the parser expects
        // them.
        auto node = block(R"(, "MaxLength": )" + std::to_string(c.maxLength) + R"(, "Text": )" + json(c.text).dump());
        EXPECT_EQ(node->getLines(), c.lines) << json(c.text).dump();
        // Empty lines count in full: "one", "" and "two" make 3 * 56 = 168.
        EXPECT_FLOAT_EQ(node->getOverrideDimensions().height, 56.0f * static_cast<float>(c.lines.size()));
    }
}

TEST_F(NodeTextMultiLineTest, StarredLinesAreBoldAndLarger)
{
    // In the raw string \n stays two characters, and the JSON parser turns it into the line break.
    // The starred line loses its markers and grows by a fifth: 180 * 1.2 = 216.
    auto node = block(R"(, "MaxLength": 1000, "UseLineModifiers": true, "Text": "**Title**\nbody")");
    ASSERT_EQ(node->getLines(), (std::vector<std::string>{"Title", "body"}));
    EXPECT_EQ(node->getLineFonts()[0]->getFontName(), "Bold");
    EXPECT_FLOAT_EQ(node->getLineFonts()[0]->getFontHeight(), 216.0f);
    EXPECT_EQ(node->getLineFonts()[1]->getFontName(), "Standard");
    EXPECT_FLOAT_EQ(node->getLineFonts()[1]->getFontHeight(), 180.0f);

    auto plain = block(R"(, "MaxLength": 1000, "Text": "**Title**")");
    EXPECT_EQ(plain->getLines(), (std::vector<std::string>{"**Title**"})) << "markers stay without the modifier key";

    // Alignment only takes effect at the next layout.
    plain->setNodeValue(2, "TextAlignment");
    EXPECT_EQ(plain->getLineFonts()[0]->alignment, 0);
    EXPECT_FALSE(plain->isLayoutDirty());
    // The alignment did not mark the layout as dirty, so it has to be laid out by hand before the
    // line fonts take it over.
    plain->setupText();
    EXPECT_EQ(plain->getLineFonts()[0]->alignment, 2);
    // A new text does mark the layout, in contrast to the alignment.
    plain->setText("again");
    EXPECT_TRUE(plain->isLayoutDirty());
}

TEST_F(NodeTextMultiLineTest, OnlyLinesMeetingTheBoxAreVisible)
{
    auto node = block(R"(, "MaxLength": 1000, "Leading": 50, "Text": "a\nb\nc\nd\ne\nf")");
    ASSERT_EQ(node->getLines().size(), 6u);
    EXPECT_EQ(node->getVisibleLineFonts().size(), 6u);

    // Line i is tested with the rectangle from y = -50 (i + 2) up to y = -50 i.
    struct Case {
        float bottom, height;
        std::vector<std::size_t> visible;
    };
    const std::vector<Case> cases = {
        {-40, 30, {0}},          // meets only line 0's test rectangle (y -100 .. 0)
        {-140, 20, {1, 2}},      // y -140 .. -120
        {-1000, 10, {}},
        {-175, 1, {2, 3}},
    };
    for (const Case& c : cases) {
        node->handleOutOfBoundsRenderingWithBoundingBox(zcore::Rect(0, c.bottom, 100, c.height));
        std::vector<std::size_t> got;
        // Visible fonts are the same objects as the line fonts, so comparing pointers gives back
        // the line numbers, in ascending order because the outer loop runs over the lines.
        for (std::size_t i = 0; i < node->getLineFonts().size(); ++i)
            for (const auto& font : node->getVisibleLineFonts())
                if (font == node->getLineFonts()[i])
                    got.push_back(i);
        EXPECT_EQ(got, c.visible) << c.bottom;
    }

    // Without a wrap width the node is -1 wide and its own box lets no line through.
    auto unwrapped = block(R"(, "Text": "a\nb")");
    EXPECT_TRUE(unwrapped->getVisibleLineFonts().empty());
    unwrapped->handleOutOfBoundsRenderingWithBoundingBox(zcore::Rect(-500, -500, 1000, 1000));
    EXPECT_EQ(unwrapped->getVisibleLineFonts().size(), 2u) << "an outside box lets the lines through";
}

TEST_F(NodeTextMultiLineTest, SizesAreReadAgainAndBadValuesReported)
{
    auto node = block(R"(, "MaxLength": 400, "Leading": 40, "Text": "a")");
    // The setter changes only the field; reading the data again brings back 40, and the single
    // line then makes the block 40 high.
    node->setLeading(90.0f);
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getLeading(), 40.0f);
    EXPECT_FLOAT_EQ(node->getMaxLength(), 400.0f);
    EXPECT_FLOAT_EQ(node->getFontSize(), 180.0f);
    EXPECT_FLOAT_EQ(node->getOverrideDimensions().height, 40.0f) << "laid out again";

    for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{{"Text", 3}, {"Leading", "tall"}, {"MaxLength", json::array()}}) {
        // Before C++20 a lambda cannot capture structured bindings by name, so both are bound
        // again as references in the capture list.
        const std::string log = zptest::widgets::logOf([&, &key = key, &value = value] { node->setNodeValue(value, key); });
        EXPECT_NE(log.find("NodeTextMultiLine setNodeValue: Invalid value for key " + key + "."), std::string::npos) << key;
    }
    // A refused value leaves the field as it was.
    EXPECT_EQ(node->getText(), "a");
    EXPECT_FLOAT_EQ(node->getLeading(), 40.0f);
}
