/*
 * Checks a tab bar built from JSON: the percentage texts that place its tabs, the children made
 * for each title, and what a tap changes and reports. The fixture builds bars through the widget
 * kit and taps them by sending a touch to one of their touch nodes; the tests then read the
 * selection, the label colours and the action journal. That journal outlives a single tap, so a
 * test clears it before checking that nothing more was recorded. Messages are caught by running
 * the call inside logOf.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WidgetTestKit.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTab.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

class NodeTabTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // This is a global, so it is set after the base set-up and put back to 0 in TearDown;
        // otherwise the value would reach tests that run later.
        Universal9SliceScale = 1.0f;
    }
    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WidgetTest::TearDown();
    }
    std::shared_ptr<NodeTab> bar(const std::string& extra = "")
    {
        // The extra text lands just before the closing brace, so it must be empty or start with a
        // comma.
        return make<NodeTab>("Tab", R"({"Dimensions": {"Width": 300, "Height": 40})" + extra + "}", "Bar");
    }
    // Red alone tells the two colours apart: a selected label has more than 0.6 of it, and an
    // unselected one must not.
    static bool selectedColour(const NodeTextLabel& label) { return label.getColor().x > 0.6f; }
    // Which labels show the selected colour, as a text of 0s and 1s.
    static std::string colours(const NodeTab& node)
    {
        std::string out;
        for (const auto& label : node.getTextLabels())
            out += selectedColour(*label) ? "1" : "0";
        return out;
    }
    static void tapTab(NodeTab& node, std::size_t index)
    {
        // at() throws for an index without a tab, so a wrong index fails the test instead of
        // reading past the list.
        sendTouch(*node.getTouchNodes().at(index), TouchInformation::TouchUp);
    }
};

} // namespace

TEST_F(NodeTabTest, WidthAndPositionTexts)
{
    struct Case {
        std::size_t count;
        std::string width;
        std::vector<std::string> positions;
    };
    // A tab is 100 / count wide and centred at (index + 0.5) of that width: with three tabs, index
    // 2 lies at 2.5 * 33.33 = 83.33.
    const std::vector<Case> cases = {
        {1, "100.00%PSW", {"50.00%PL"}},
        {3, "33.33%PSW", {"16.67%PL", "50.00%PL", "83.33%PL"}},
        {4, "25.00%PSW", {"12.50%PL", "37.50%PL", "62.50%PL", "87.50%PL"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NodeTab::widthText(c.count), c.width);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(NodeTab::positionText(c.count, i), c.positions[i]) << c.count << "/" << i;
    }
}

TEST_F(NodeTabTest, ChildrenAndTheFirstSelection)
{
    // Without titles the bar still has one tab, "NONE", and it is selected.
    auto none = bar();
    ASSERT_NE(none, nullptr) << "\"Tab\" makes a tab bar";
    EXPECT_EQ(none->getTitles(), (std::vector<std::string>{"NONE"}));
    EXPECT_EQ(colours(*none), "1");
    EXPECT_EQ(none->getSprite(), "1x1");

    // Selected counts from 0, so 2 marks the third label and gives "001".
    auto node = bar(R"(, "Titles": ["One", "Two", "Three"], "Selected": 2)");
    ASSERT_EQ(node->getNineSprites().size(), 3u);
    EXPECT_EQ(node->getNineSprites()[0]->getName(), "Bar0_NineSprite");
    EXPECT_EQ(node->getNineSprites()[1]->getNineSpriteName(), "MainBar");
    EXPECT_EQ(node->getNineSprites()[1]->getNodeData()["NineSpriteWidth"], "33.33%PSW");
    EXPECT_EQ(node->getNineSprites()[1]->getNodeData()["Transformation"]["Position"]["X"], "50.00%PL");
    EXPECT_EQ(node->getTextLabels()[2]->getParent().lock(), node->getNineSprites()[2]) << "texts sit on their tabs";
    EXPECT_EQ(node->getTextLabels()[2]->getText(), "Three");
    // The tab's index travels as the suffix of the activity name, which handleNodeActivity reads
    // back.
    EXPECT_EQ(node->getTouchNodes()[1]->getTouchEvents(), json::parse(R"({"TouchUp": "tabTouch-1"})"));
    EXPECT_FLOAT_EQ(node->getTouchNodes()[1]->getSensitivity(), 15.0f);
    EXPECT_EQ(colours(*node), "001");
}

TEST_F(NodeTabTest, ATapSelectsPlaysAndReports)
{
    auto node = bar(R"(, "Titles": ["One", "Two"], "TappedSound": "Tick", "GenerateActivity": {"tabChanged": 7})");
    tapTab(*node, 1);
    EXPECT_EQ(node->getSelected(), 1);
    EXPECT_EQ(colours(*node), "01");
    std::vector<std::string> got;
    // Only screen reports and started actions are kept, so other journal lines cannot disturb the
    // comparison of their order.
    for (const std::string& line : zptest::actionJournal())
        if (line.rfind("screen ", 0) == 0 || line.find(" start") != std::string::npos)
            got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"screen tabTouch-1 Bar_Touch TouchUp", " start",
                                             "screen tabChanged Bar_Touch 7"}))
        << "the sound action, then the activity from the tapped tab's touch area";

    // The selected tab again: accepted, nothing happens.
    zptest::actionJournal().clear();
    // The handler is called directly here, because a tap through the touch node would itself put a
    // screen line into the journal.
    TouchInformation up;
    up.touchState = TouchInformation::TouchUp;
    EXPECT_TRUE(node->handleNodeActivity("tabTouch-1", node->getTouchNodes()[1], NodeActivityData::ofTouch(up)));
    EXPECT_TRUE(zptest::actionJournal().empty());

    // Other states, other activities.
    TouchInformation down;
    EXPECT_FALSE(node->handleNodeActivity("tabTouch-0", node->getTouchNodes()[0], NodeActivityData::ofTouch(down)));
    EXPECT_TRUE(node->handleNodeActivity("tabTouch-tabTouch-0", node->getTouchNodes()[0], NodeActivityData::ofTouch(up))) << "two prefixes: ignored";
    // The whole suffix must be a number: "0x" is not taken as 0. The activity still counts as
    // handled, but it is logged and the selection stays at 1.
    const std::string log = zptest::widgets::logOf(
        [&] { EXPECT_TRUE(node->handleNodeActivity("tabTouch-0x", node->getTouchNodes()[0], NodeActivityData::ofTouch(up))); });
    EXPECT_NE(log.find("NodeTab handleNodeActivity: no tab index in tabTouch-0x."), std::string::npos) << log;
    EXPECT_FALSE(node->handleNodeActivity("other", node, NodeActivityData::ofTouch(up)));
    EXPECT_EQ(node->getSelected(), 1);
}

TEST_F(NodeTabTest, DisabledBarsAndBadSelections)
{
    // TouchEnabled reaches the tabs' touch nodes, and the handler also declines an activity that
    // is passed to it directly.
    auto off = bar(R"(, "Titles": ["One", "Two"], "TouchEnabled": false)");
    EXPECT_FALSE(off->getTouchNodes()[0]->touchEnabled);
    TouchInformation up;
    up.touchState = TouchInformation::TouchUp;
    EXPECT_FALSE(off->handleNodeActivity("tabTouch-1", off->getTouchNodes()[1], NodeActivityData::ofTouch(up)));

    // With two titles only 0 and 1 are valid, so these are the nearest wrong values on either
    // side.
    for (const char* selected : {"2", "-1"}) {
        std::shared_ptr<NodeTab> node;
        // The selection is made while the bar loads, so the building itself has to run inside
        // logOf.
        const std::string log = zptest::widgets::logOf(
            [&] { node = bar(std::string(R"(, "Titles": ["One", "Two"], "GenerateActivity": "changed", "Selected": )") + selected); });
        EXPECT_NE(log.find("Tab select out of range"), std::string::npos) << selected;
        EXPECT_EQ(colours(*node), "00") << "no tab takes the selected colour";
        // A later tap selects a real tab and addresses only tabs of the lists.
        tapTab(*node, 0);
        EXPECT_EQ(node->getSelected(), 0);
        EXPECT_EQ(colours(*node), "10");
        // A plain string as GenerateActivity carries no value and reports null, unlike the object
        // form above, which sends its 7.
        EXPECT_EQ(zptest::widgets::screenLines().back(), "screen changed Bar_Touch null");
        zptest::actionJournal().clear();
    }

    // A wrong colour value does not stop the bar from loading; it is reported on the tap, which
    // then leaves the selection at 0.
    auto red = bar(R"(, "Titles": ["One", "Two"], "TextColor": "red")");
    const std::string log = zptest::widgets::logOf([&] { tapTab(*red, 1); });
    EXPECT_NE(log.find("Your tab colors must be an array of 4 numbers"), std::string::npos) << log;
    EXPECT_EQ(red->getSelected(), 0) << "the selection stays";
    // Three numbers are one too few, since the fourth component is required as well.
    auto redSelected = bar(R"(, "Titles": ["One", "Two"], "TextColorSelected": [1, 0, 0])");
    const std::string second = zptest::widgets::logOf([&] { tapTab(*redSelected, 1); });
    EXPECT_NE(second.find("Your tab selected colors must be an array of 4 numbers"), std::string::npos);
    EXPECT_EQ(redSelected->getSelected(), 0);
}
