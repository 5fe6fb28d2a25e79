// Tutorial steps and their text blocks, built from trigger data.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Screens/ZPTutorialStep.h"

namespace {

// Each row gives one JSON block and the complete set of values expected from it, so a row also
// checks that a missing or unusable key leaves its neighbours alone. In the second row only Text
// and Y are given: y becomes 20 while x stays at 50.
TEST(TutorialStepTest, TextBlocksFillWhatTheyLackFromTheDefaults)
{
    struct Case {
        const char* block;
        const char* text;
        float size, maxLength;
        int alignment;
        float x, y;
    };
    const Case cases[] = {
        {R"({})", "EmptyText", 50, 1800, 1, 50, 50},
        {R"({"Text": "Tap here", "Y": 20})", "Tap here", 50, 1800, 1, 50, 20},
        {R"({"Text": "t", "Size": 30.5, "MaxLength": 900, "Alignment": 0, "X": 10, "Y": 80, "Extra": 1})", "t", 30.5f,
         900, 0, 10, 80},
        // Values of the wrong type keep the default.
        {R"({"Text": 5, "Size": "big", "Alignment": "left", "X": [1]})", "EmptyText", 50, 1800, 1, 50, 50},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure names its row by printing the JSON.
        SCOPED_TRACE(c.block);
        const TutorialText text(nlohmann::json::parse(c.block));
        EXPECT_EQ(text.text, c.text);
        EXPECT_FLOAT_EQ(text.size, c.size);
        EXPECT_FLOAT_EQ(text.maxLength, c.maxLength);
        EXPECT_EQ(text.alignment, c.alignment);
        EXPECT_FLOAT_EQ(text.x, c.x);
        EXPECT_FLOAT_EQ(text.y, c.y);
    }
}

TEST(TutorialStepTest, StepsReadTheirRulesAndTheButtonOnlyWithBothCoordinates)
{
    const std::vector<zcore::Rect> areas{zcore::Rect(1, 2, 3, 4)};
    // The parsed JSON is a temporary destroyed at the end of this declaration, so the checks below
    // need values the step holds itself.
    const ZPTutorialStep full(nlohmann::json::parse(R"({
        "Text": [{"Text": "a"}, {"Text": "b"}], "LockTime": 1.5, "MaxClicks": 3, "ButtonText": "Next",
        "AllowClickThrough": true, "ButtonX": 30, "ButtonY": 70})"),
                              areas, "Key1", "Trigger1", "Screen1");
    // Fatal on a mismatch, because the next check indexes the second text.
    ASSERT_EQ(full.texts.size(), 2u);
    EXPECT_EQ(full.texts[1]->text, "b");
    EXPECT_FLOAT_EQ(full.lockTime, 1.5f);
    EXPECT_FLOAT_EQ(full.maxClicks, 3.0f);
    EXPECT_EQ(full.buttonText, "Next");
    EXPECT_TRUE(full.allowClickThrough);
    EXPECT_FLOAT_EQ(full.buttonX, 30.0f);
    EXPECT_FLOAT_EQ(full.buttonY, 70.0f);
    EXPECT_EQ(full.touchRects.size(), 1u);
    EXPECT_EQ(full.tutorialKey, "Key1");
    EXPECT_EQ(full.triggerName, "Trigger1");
    EXPECT_EQ(full.screenName, "Screen1");

    // ButtonX alone does not move the button; no Text gives no texts.
    const ZPTutorialStep half(nlohmann::json::parse(R"({"ButtonX": 30, "MaxClicks": 2})"), {}, "K", "T", "");
    EXPECT_TRUE(half.texts.empty());
    // The given 30 is dropped because ButtonY is missing, and both coordinates stay at their
    // defaults, 50 and 90.
    EXPECT_FLOAT_EQ(half.buttonX, 50.0f);
    EXPECT_FLOAT_EQ(half.buttonY, 90.0f);
    // The incomplete button position does not stop the other rules from being read.
    EXPECT_FLOAT_EQ(half.maxClicks, 2.0f);

    // Data of other shapes builds an empty step instead of throwing.
    for (const char* odd : {R"([1, 2])", R"("text")", R"({"Text": "not a list", "LockTime": "soon"})",
                            R"({"Text": [1, {"Text": "kept"}]})"}) {
        SCOPED_TRACE(odd);
        const ZPTutorialStep step(nlohmann::json::parse(odd), {}, "K", "T", "");
        // One bound serves all four inputs: only the last has an object in its Text list, next to
        // a number that cannot form a text block.
        EXPECT_LE(step.texts.size(), 1u);
        EXPECT_FLOAT_EQ(step.lockTime, 0.0f);
    }
}

}  // namespace
