/*
 * Builds buttons from JSON and checks their children, their text and icon layout, and what they
 * report when tapped. A touch is offered to the screen first; if it is not consumed, a touch-up
 * becomes a tap that plays the sound, runs the action, sends ButtonPressed and then the generated
 * activities. The order of these steps is read from the shared action journal, so a test that
 * checks a second round clears it in between. Layout is checked partly on the node data, where
 * positions keep their units, and partly on the resolved values of the child nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TextCount.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the global slice scale is set for the backgrounds
        // that the tests build.
        WidgetTest::SetUp();
        Universal9SliceScale = 1.0f;
    }
    void TearDown() override
    {
        // Put back to 0 because the global would otherwise carry over into the next fixture.
        Universal9SliceScale = 0.0f;
        WidgetTest::TearDown();
    }
    // A button named B on a background of w x h (slice set "Panel"), with more keys.
    std::shared_ptr<NodeButton> button(const std::string& extra, float w = 100, float h = 40)
    {
        // The text in extra follows the height directly, so it must be empty or start with a
        // comma. The node name B is what gives the children their names B_Touch and B_Text.
        return make<NodeButton>("Button",
                                R"({"NineSpriteName": "Panel", "NineSpriteWidth": )" + std::to_string(w) +
                                    R"(, "NineSpriteHeight": )" + std::to_string(h) + extra + "}",
                                "B");
    }
    // The journal without the action steps between start and end.
    static std::vector<std::string> events()
    {
        // Keeps lines that begin with "screen " and lines with " start" anywhere in them, in
        // journal order. Step and end lines of an action fall out, so an action counts as one
        // event.
        std::vector<std::string> lines;
        for (const std::string& line : zptest::actionJournal())
            if (line.rfind("screen ", 0) == 0 || line.find(" start") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // Reads the node data and not the resolved transformation, because the data still holds unit
    // strings such as "45.500000%PL".
    static json textPositionX(const NodeBase& node) { return node.getNodeData()["Transformation"]["Position"]["X"]; }
};

} // namespace

TEST_F(NodeButtonTest, TapPlaysSoundRunsActionThenTellsTheScreen)
{
    auto node = button(R"(, "Action": {"ActionType": "Record", "ActionName": "Tap", "TargetNode": "Self"},
                          "TappedSound": "Click", "GenerateActivity": {"b": 2, "a": "x"})");
    ASSERT_NE(node, nullptr) << "\"Button\" makes a button";
    ASSERT_NE(node->getTouchNode(), nullptr);
    EXPECT_EQ(node->getTouchNode()->getName(), "B_Touch");
    EXPECT_FLOAT_EQ(node->getTouchNode()->getSensitivity(), 15.0f);

    sendTouch(*node->getTouchNode(), TouchInformation::TouchDown);
    EXPECT_TRUE(zptest::actionJournal().empty()) << "nothing happens before the finger lifts";
    sendTouch(*node->getTouchNode(), TouchInformation::TouchUp);
    // The sound action has no name of its own; it is the first action to start.
    const std::vector<std::string> got = events();
    // This has to be an ASSERT: the lines below index up to got[5] and would read past the end of
    // a shorter list.
    ASSERT_EQ(got.size(), 6u) << ::testing::PrintToString(zptest::actionJournal());
    EXPECT_EQ(got[0], "screen touchEvent B_Touch TouchUp") << "the screen is offered the touch first";
    EXPECT_NE(got[1].find(" start"), std::string::npos) << got[1];
    EXPECT_EQ(got[2], "Tap start");
    EXPECT_EQ(got[3], "screen ButtonPressed B null");
    // The JSON object lists b before a, but nlohmann::json keeps object keys sorted, so a is sent
    // first.
    EXPECT_EQ(got[4], "screen a B_Touch \"x\"") << "generated activities come from the touch child";
    EXPECT_EQ(got[5], "screen b B_Touch 2");
    EXPECT_EQ(node->getTappedSound(), "Click");
}

TEST_F(NodeButtonTest, AScreenThatConsumesTheTouchKeepsTheTapFromHappening)
{
    auto node = button(R"(, "Action": {"ActionType": "Record", "ActionName": "Tap", "TargetNode": "Self"}, "GenerateActivity": "go")");
    // Just the raw touch is consumed. The offer itself is still in the journal, while the sound,
    // the action, ButtonPressed and "go" must all be missing.
    screen->consumes = [](const std::string& activity) { return activity == "touchEvent"; };
    sendTouch(*node->getTouchNode(), TouchInformation::TouchUp);
    EXPECT_EQ(events(), (std::vector<std::string>{"screen touchEvent B_Touch TouchUp"}));
}

TEST_F(NodeButtonTest, HandlerCallAndSilentButtons)
{
    // The raw string uses the delimiter j because the text contains a closing bracket followed by
    // a quote, which would end a plain raw string early.
    auto node = button(R"j(, "SoundEnabled": false, "TouchHandler": "Delegate('buy', sword, 3)")j");
    // Tapping by call skips the touch child, so no touchEvent line comes first, and with the sound
    // off there is no start line either.
    node->buttonTapped();
    // The first argument of the call names the activity. The others arrive joined, each followed
    // by a bar: sword and 3 become "sword|3|".
    EXPECT_EQ(events(), (std::vector<std::string>{"screen ButtonPressed B null", "screen buy B sword|3|"}));
    // Switching the sound off leaves the default sound name in place; it is just not played.
    EXPECT_EQ(node->getTappedSound(), "ZPDefault+Default+ButtonTouch.wav");

    // Declined states and a disabled button do nothing.
    zptest::actionJournal().clear();
    TouchInformation down;
    // False means that the button did not take the activity. A freshly made TouchInformation is
    // not a touch-up, so it is declined.
    EXPECT_FALSE(node->handleNodeActivity("touchEvent", node->getTouchNode(), NodeActivityData::ofTouch(down)));
    node->setTouchEnabled(false);
    TouchInformation up;
    // The same touch-up that would tap an enabled button, so the refusal comes from the disabled
    // flag alone.
    up.touchState = TouchInformation::TouchUp;
    EXPECT_FALSE(node->handleNodeActivity("touchEvent", node->getTouchNode(), NodeActivityData::ofTouch(up)));
    EXPECT_TRUE(events().empty());
}

TEST_F(NodeButtonTest, TheTouchControllerTapsAndADragCancels)
{
    auto node = button(R"(, "GenerateActivity": ["pressed"])");
    ASSERT_NE(node, nullptr);
    const std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
    // The button sits at the world origin, which is pixel (512, 512).
    touches->touchBegin(512, 512, 1);
    touches->touchEnd(512, 512);
    EXPECT_EQ(zptest::countOf(::testing::PrintToString(events()), "screen ButtonPressed"), 1u)
        << ::testing::PrintToString(events());

    // Without this the press from the first tap would still be counted after the drag.
    zptest::actionJournal().clear();
    touches->touchBegin(512, 512, 2);
    touches->touchMove(512 + 20, 512);
    touches->touchEnd(512 + 20, 512);
    const auto after = events();
    EXPECT_EQ(std::count(after.begin(), after.end(), "screen ButtonPressed B null"), 0)
        << "20 pixels is past the button's sensitivity of 15: " << ::testing::PrintToString(after);
    EXPECT_EQ(std::count(after.begin(), after.end(), "screen touchEvent B_Touch TouchUp"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "screen touchEvent B_Touch TouchCancel"), 0)
        << "a touch-up-only area hears of no cancel either";
}

TEST_F(NodeButtonTest, VisibilitySettersDecideTouchability)
{
    auto node = button("");
    node->setTouchEnabled(false);
    node->setRenderEnabled(true);
    EXPECT_TRUE(node->touchEnabled) << "showing the button makes it touchable again";
    EXPECT_TRUE(node->getTouchNode()->touchEnabled);

    // Stopping out-of-bounds rendering switches touch off on the button and on its touch child
    // together, so an unseen button cannot be hit.
    node->setStopOutOfBoundsRendering(true);
    EXPECT_FALSE(node->touchEnabled);
    EXPECT_FALSE(node->getTouchNode()->touchEnabled);
    node->setStopOutOfBoundsRendering(false);
    node->setRenderEnabled(false);
    EXPECT_FALSE(node->getTouchNode()->touchEnabled);
    EXPECT_FALSE(node->getBackgroundNode()->getRenderEnabled());

    // The button is hidden at this point; a colour set now still has to reach the background.
    node->setColor(zcore::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(node->getBackgroundNode()->getColor().x, 0.5f);
}

TEST_F(NodeButtonTest, TextPositionsAreMappedIntoTheMargins)
{
    struct Case {
        std::string keys;
        // The JSON type of the expected value picks the comparison: numbers are checked within a
        // tolerance, unit strings must match exactly, including the six decimals.
        json x;
    };
    // Background 100 wide, margin 0.1: the text band is 80 wide.
    const std::vector<Case> cases = {
        {R"("TextAlignment": 0, "TextTransformation": {"Position": {"X": 0}})", -40.0},
        {R"("TextAlignment": 2, "TextTransformation": {"Position": {"X": 0}})", 40.0},
        {R"("TextAlignment": 1, "TextTransformation": {"Position": {"X": 5}})", 5},
        {R"("TextTransformation": {"Position": {"X": "50%PW"}})", "50.000000%PW"},
        {R"("TextTransformation": {"Position": {"X": "0%PL"}})", "10.000000%PL"},
        {R"("TextTransformation": {"Position": {"X": "48BY48%RPS"}})", "48BY48%RPS"}, // no number: kept
    };
    // With a margin of 10 on each side the band runs from -40 to 40. Left-aligned 0 lands on -40,
    // right-aligned 0 on 40, and centred 5 stays 5. The expected percentages fit p x 0.8 + 10: 50
    // stays 50 and 0 becomes 10.
    for (const Case& c : cases) {
        auto node = button(R"(, "Text": "ab", )" + c.keys);
        ASSERT_NE(node->getTextNode(), nullptr) << c.keys;
        const json& x = node->getTextTransformation()["Position"]["X"];
        if (c.x.is_number())
            EXPECT_NEAR(x.get<double>(), c.x.get<double>(), 1e-4) << c.keys;
        else
            EXPECT_EQ(x, c.x) << c.keys;
        // 100 less two margins of 10. The limit does not depend on alignment, nor on whether the
        // position could be rewritten.
        EXPECT_FLOAT_EQ(node->getTextNode()->getMaxLength(), 80.0f);
        EXPECT_EQ(node->getTextNode()->getName(), "B_Text");
    }
    // An array position is rewritten in its first element.
    auto array = button(R"(, "Text": "ab", "TextAlignment": 0, "TextTransformation": {"Position": [10, 3]})");
    // The left edge of the band plus the offset: -40 + 10 = -30.
    EXPECT_NEAR(array->getTextTransformation()["Position"][0].get<double>(), -30.0, 1e-4);
}

TEST_F(NodeButtonTest, AutoAlignmentPlacesIconAndTextAsACentredGroup)
{
    // 300 x 100: 28 % would be 84 wide, but 70 % of the height x 0.9 caps it at 63 (21 %).
    auto shortText = button(R"(, "AutoAlignTextToIcons": true, "ButtonSprite": "Star", "Text": "ab", "FontSize": 180)",
                            300, 100);
    EXPECT_FLOAT_EQ(shortText->getAlignedIconWidth(), 63.0f);
    EXPECT_FLOAT_EQ(shortText->getAlignedIconPercent(), 21.0f);
    ASSERT_NE(shortText->getIconNode(), nullptr);
    ASSERT_NE(shortText->getTextNode(), nullptr);
    // "ab" in Bold is 24 wide (8 %); the room left is 300 - 63 - 36 - 3 = 198.
    EXPECT_EQ(textPositionX(*shortText->getIconNode()), "45.500000%PL");
    EXPECT_EQ(textPositionX(*shortText->getTextNode()), "39.000000%PR");
    // The scale in the data keeps the uncapped 28 percent; the cap shows in the aligned width of
    // 63.
    EXPECT_EQ(shortText->getIconNode()->getNodeData()["Transformation"]["Scale"]["X"], "28.000000BY70.000000%RPS");
    EXPECT_FLOAT_EQ(shortText->getTextNode()->getMaxLength(), 198.0f);

    // A text longer than the room: icon 6 % from the left, text 6 % from the right.
    auto longText = button(R"(, "AutoAlignTextToIcons": true, "ButtonSprite": "Star", "Text": "abcdefghijklmnopqrst", "FontSize": 180)",
                           300, 100);
    // The margin plus half the icon: 6 + 21 / 2 = 16.5.
    EXPECT_EQ(textPositionX(*longText->getIconNode()), "16.500000%PL");
    // The text now fills the room of 198, which is 66 percent, so its centre is 6 + 33 = 39 from
    // the right. That equals the short text's value by coincidence; the icon's position is what
    // tells the two layouts apart.
    EXPECT_EQ(textPositionX(*longText->getTextNode()), "39.000000%PR");

    // setText rebuilds the pair.
    const auto oldText = longText->getTextNode();
    longText->setText("ab");
    EXPECT_NE(longText->getTextNode(), oldText);
    EXPECT_EQ(oldText->getParent().lock(), nullptr) << "the old text is detached";
    EXPECT_EQ(textPositionX(*longText->getTextNode()), "39.000000%PR");
    EXPECT_EQ(textPositionX(*longText->getIconNode()), "45.500000%PL");
}

TEST_F(NodeButtonTest, WithoutABackgroundAutoAlignmentShowsNothing)
{
    // Made directly because button() would give it a slice set, and so a background to align
    // against.
    auto node = make<NodeButton>("Button", R"({"AutoAlignTextToIcons": true, "ButtonSprite": "Star", "Text": "ab"})", "B");
    EXPECT_EQ(node->getBackgroundNode(), nullptr);
    EXPECT_EQ(node->getIconNode(), nullptr);
    EXPECT_EQ(node->getTextNode(), nullptr);
    // The new text is stored, but still no label is built for it.
    node->setText("cd");
    EXPECT_EQ(node->getTextNode(), nullptr);
    EXPECT_EQ(node->getText(), "cd");
    ASSERT_NE(node->getTouchNode(), nullptr) << "the touch child is always built";
}

TEST_F(NodeButtonTest, IconHidingMovesTheTextToTheCentre)
{
    auto node = button(R"(, "Text": "ab", "ButtonSprite": "Star", "TextAlignment": 0, "TextTransformation": {"Position": {"X": 10}})");
    ASSERT_NE(node->getIconNode(), nullptr);
    const float x = node->getTextNode()->getTransformation().position.x;
    // The offset of 10 counts from the left edge of the band at -40.
    EXPECT_NEAR(x, -30.0f, 1e-4);

    node->showButtonIconNode();
    EXPECT_FLOAT_EQ(node->getTextNode()->getTransformation().position.x, 0.0f) << "nothing was hidden: back to 0";

    // A fresh button is needed, since the call above has already moved the first one's text to 0.
    auto other = button(R"(, "Text": "ab", "ButtonSprite": "Star", "TextAlignment": 0, "TextTransformation": {"Position": {"X": 10}})");
    other->hideButtonIconNode();
    EXPECT_FALSE(other->getIconNode()->getRenderEnabled());
    EXPECT_FLOAT_EQ(other->getTextNode()->getTransformation().position.x, 0.0f);
    // Showing brings back the x that the text had before hiding, not the raw 10 from the layout.
    other->showButtonIconNode();
    EXPECT_NEAR(other->getTextNode()->getTransformation().position.x, -30.0f, 1e-4);
    EXPECT_TRUE(other->getIconNode()->getRenderEnabled());

    other->swapButtonIconNode("Moon");
    EXPECT_EQ(other->getIconNode()->getSprite(), "Moon");
    // The two escaped bytes are an accented e in UTF-8. They do not reach the label, which keeps
    // the three letters before them.
    other->setText("Caf\xC3\xA9");
    EXPECT_EQ(other->getTextNode()->getText(), "Caf");
}

TEST_F(NodeButtonTest, SizesAreReadAgainAndBadValuesKeepTheirFields)
{
    auto node = button(R"(, "TouchExpand": 2)");
    EXPECT_FLOAT_EQ(node->getTouchNode()->getWidth(), 200.0f) << "100 x 2";
    node->setNodeValue(3, "TouchExpand");
    node->setNodeValue(5, "TouchExpandX");
    node->setNodeValue(0.3, "TextMargin");
    // Sizes are read again from the JSON the button was built with. TouchExpand returns from 3 to
    // the 2 given there, while TouchExpandX and TextMargin are absent from it and return to 1 and
    // 0.1.
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getTouchExpand(), 2.0f);
    EXPECT_FLOAT_EQ(node->getTouchExpandX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getTextMargin(), 0.1f);
    EXPECT_FLOAT_EQ(node->getNineSpriteWidth(), 100.0f);

    struct Case {
        const char* key;
        json value;
    };
    // Most of these have the wrong type. Infinity is a number but not a usable size, and the slice
    // list is refused as a whole because one entry is not a string.
    const std::vector<Case> cases = {{"TextMargin", "wide"},
                                     {"NineSpriteWidth", std::numeric_limits<double>::infinity()},
                                     {"TouchExpand", json::array()},
                                     {"GenerateActivity", 5},
                                     {"Text", 12},
                                     {"NineSprites", json::parse(R"(["a", 1])")},
                                     {"FontSize", "big"}};
    for (const Case& c : cases) {
        // The setter returns true even for a refused value: the key was recognised, and the
        // complaint goes to the log alone.
        const std::string log = zptest::widgets::logOf([&] { EXPECT_TRUE(node->setNodeValue(c.value, c.key)); });
        EXPECT_NE(log.find(std::string("NodeButton setNodeValue: Invalid value for key ") + c.key + "."),
                  std::string::npos)
            << c.key << ": " << log;
    }
    // Each refused value must leave its field as it was, here the values that the reassignment
    // above restored.
    EXPECT_FLOAT_EQ(node->getTextMargin(), 0.1f);
    EXPECT_FLOAT_EQ(node->getNineSpriteWidth(), 100.0f);
    EXPECT_FLOAT_EQ(node->getTouchExpand(), 2.0f);
    EXPECT_TRUE(node->getJSONValueForKey("GenerateActivity").is_null());
    EXPECT_EQ(node->getFontSize(), "35%PSH");
}
