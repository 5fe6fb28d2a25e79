/*
 * Checks that a touch-up on a checkbox's touch child flips its state, shows or hides the check
 * mark and then tells the screen. What the screen hears depends on the layout: named activities, a
 * delegate call, or nothing beyond the offered touch. Setting the state in code changes the mark
 * but sends nothing. The later tests cover how the text is placed beside the box and how the font
 * size is passed on to the label.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WidgetTestKit.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeCheckboxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();

    }
    // A 100-wide box with more keys.
    std::shared_ptr<NodeCheckbox> box(const std::string& extra)
    {
        // As the text in extra is pasted in behind the Dimensions object, it must be empty or
        // start with a comma.
        return make<NodeCheckbox>("Checkbox", R"({"Dimensions": {"Width": 100, "Height": 40})" + extra + "}", "C");
    }
    // Sends a lone touch-up with no touch-down before it, which is enough for the box to toggle.
    void tap(NodeCheckbox& node) { sendTouch(*node.touchNode, TouchInformation::TouchUp); }
};

} // namespace

TEST_F(NodeCheckboxTest, TapsToggleAndTellTheScreenInOrder)
{
    auto node = box(R"(, "GenerateActivity": {"A": 1, "B": 2})");
    ASSERT_NE(node, nullptr) << "\"Checkbox\" makes a checkbox";
    ASSERT_NE(node->checkedNode, nullptr);
    EXPECT_EQ(node->touchNode->getName(), "C_Touch");
    EXPECT_EQ(node->checkedNode->getName(), "C_Checked");
    EXPECT_EQ(node->textNode->getName(), "C_Text");
    EXPECT_FALSE(node->checkedNode->getRenderEnabled()) << "the check mark starts hidden";
    EXPECT_FLOAT_EQ(node->touchNode->getWidth(), 100.0f) << "the touch area takes the box's size";

    tap(*node);
    EXPECT_TRUE(node->currentStatus);
    EXPECT_TRUE(node->checkedNode->getRenderEnabled());
    // With an object, each activity carries its own value from the JSON, so the new state needs
    // the separate CurrentStatus line, which comes last.
    EXPECT_EQ(zptest::widgets::screenLines(),
              (std::vector<std::string>{"screen touchEvent C_Touch TouchUp", "screen A C 1", "screen B C 2",
                                        "screen CurrentStatus C true"}));

    zptest::actionJournal().clear();
    sendTouch(*node->touchNode, TouchInformation::TouchDown);
    EXPECT_TRUE(node->currentStatus) << "only a touch-up toggles";
    tap(*node);
    EXPECT_FALSE(node->currentStatus);
    EXPECT_EQ(zptest::widgets::screenLines().back(), "screen CurrentStatus C false");
}

TEST_F(NodeCheckboxTest, ListsTextsAndDelegateCalls)
{
    struct Case {
        std::string keys;
        // What the screen hears after the offered touch, in order.
        std::vector<std::string> heard;
    };
    // In these forms the state itself is the value sent. The 3 in the list is not a string and is
    // skipped, and the argument loud does not reach the screen.
    const std::vector<Case> cases = {
        {R"(, "GenerateActivity": ["stateA", 3, "stateB"])", {"screen stateA C true", "screen stateB C true"}},
        {R"(, "GenerateActivity": "stateOnly")", {"screen stateOnly C true"}},
        {R"j(, "Delegate": "Delegate('stateSound', loud)")j", {"screen stateSound C true"}},
        {R"(, "Delegate": "not a call")", {"screen  C true"}}, // empty name, still the state
        {"", {}},
    };
    for (const Case& c : cases) {
        // A new box for each case, so every one starts unchecked and a single tap must give true.
        auto node = box(c.keys);
        zptest::actionJournal().clear();
        screen->consumes = [](const std::string& activity) { return activity == "touchEvent"; };
        // A screen that consumes the touch keeps it from the box.
        tap(*node);
        EXPECT_FALSE(node->currentStatus) << c.keys;
        screen->consumes = [](const std::string&) { return false; };
        // Drops the line left by the consumed touch, so that the first line afterwards belongs to
        // the second tap.
        zptest::actionJournal().clear();
        tap(*node);
        EXPECT_TRUE(node->currentStatus) << c.keys;
        std::vector<std::string> heard = zptest::widgets::screenLines();
        // There is a line to erase even in the case without activities, because the touch is
        // offered to the screen before the box handles it.
        heard.erase(heard.begin()); // the touch offered to the screen
        EXPECT_EQ(heard, c.heard) << c.keys;
    }
}

TEST_F(NodeCheckboxTest, SettingTheStateTellsNobody)
{
    auto node = box(R"(, "GenerateActivity": ["stateA"], "DefaultStatus": true)");
    EXPECT_TRUE(node->defaultStatus);
    EXPECT_FALSE(node->currentStatus) << "the default is only read by screens";
    node->setCurrentStatus(true);
    EXPECT_TRUE(node->checkedNode->getRenderEnabled());
    EXPECT_TRUE(zptest::widgets::screenLines().empty());
    // The state was set to true above, so this tap turns it off, and the screen hears false.
    tap(*node);
    EXPECT_FALSE(node->checkedNode->getRenderEnabled());
    EXPECT_EQ(zptest::widgets::screenLines().back(), "screen stateA C false");

    // Without a screen the box still toggles.
    ZPNodeController::setDelegateLookup(nullptr);
    // The state goes from false back to true although there is nobody to tell.
    tap(*node);
    EXPECT_TRUE(node->currentStatus);
}

TEST_F(NodeCheckboxTest, TextIsShiftedBesideTheBox)
{
    struct Case {
        std::string keys;
        json x;
    };
    // The shift is half the box's width, 50, away from the centre: left-aligned 10 becomes 10 + 50
    // = 60 and right-aligned 10 becomes 10 - 50 = -40. Centred text and positions with a unit stay
    // as given.
    const std::vector<Case> cases = {
        {R"("TextAlignment": 0, "TextTransformation": {"Position": {"X": 10, "Y": 0}})", 60.0},
        {R"("TextAlignment": 2, "TextTransformation": {"Position": {"X": 10, "Y": 0}})", -40.0},
        {R"("TextAlignment": 1, "TextTransformation": {"Position": {"X": 10, "Y": 0}})", 10},
        {R"("TextAlignment": 0, "TextTransformation": {"Position": [10, 0]})", 60.0},
        {R"("TextAlignment": 0, "TextTransformation": {"Position": {"X": "10%PW"}})", "10%PW"},
    };
    for (const Case& c : cases) {
        auto node = box(", " + c.keys);
        const json& position = node->getTextTransformation()["Position"];
        // The position keeps the form it was written in, so x is either the first element or the
        // key X.
        const json x = position.is_array() ? position[0] : position["X"];
        if (c.x.is_number())
            EXPECT_NEAR(x.get<double>(), c.x.get<double>(), 1e-4) << c.keys;
        else
            EXPECT_EQ(x, c.x) << c.keys;
    }
}

TEST_F(NodeCheckboxTest, FontSizeIsHandedToTheTextAsGiven)
{
    auto unit = box("");
    EXPECT_EQ(unit->getFontSize(), "35%PSH");
    // The label receives the unit string unresolved and works out the size itself.
    EXPECT_EQ(unit->textNode->getNodeData()["FontSize"], "35%PSH");
    EXPECT_EQ(unit->getCheckedSpriteResourceID(), "ZPDefault+Default");

    auto number = box(R"(, "FontSize": 20, "MaxLength": 90, "Text": "Music")");
    EXPECT_EQ(number->textNode->getNodeData()["FontSize"], 20.0);
    EXPECT_FLOAT_EQ(number->textNode->getFontSize(), 20.0f);
    EXPECT_FLOAT_EQ(number->textNode->getMaxLength(), 90.0f);
    EXPECT_EQ(number->textNode->getText(), "Music");

    // Not numbers: reported, the previous values stay.
    for (const char* key : {"FontSize", "MaxLength"}) {
        // The default font size is such a string, yet the setter takes numbers alone for both
        // keys, so the same text is refused here.
        const std::string log = zptest::widgets::logOf([&] { number->setNodeValue("35%PSH", key); });
        EXPECT_NE(log.find(std::string("NodeCheckbox setNodeValue: Invalid value for key ") + key + "."),
                  std::string::npos);
    }
    EXPECT_EQ(number->getFontSize(), 20.0);
    EXPECT_FLOAT_EQ(number->getMaxLength(), 90.0f);

    number->setNodeValue(30, "FontSize");
    // The 30 was set on the field; the layout still says 20, and that wins when the data is read
    // again.
    number->reassignTransformationData();
    EXPECT_EQ(number->getFontSize(), 20.0) << "read again from the data";
}
