/*
 * Checks the free helper functions that fill star ratings, word a player's last activity and
 * restyle buttons. The fixture builds real nodes under a host node, applies a helper and reads
 * back sprite names and colours, so nothing has to be drawn. Activity texts depend on a virtual
 * clock fixed in SetUp. Button styles work by renaming the sprites already present, so the result
 * of a call depends on the names left by the call before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloStyleHelper.h"
#include "FixedAdvanceFont.h"
#include "Foundation/HostClock.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace interface_helpers_test_detail {
// Compares exactly, without a tolerance. That suits these tests, where colours are expected to be
// assigned from constants and not calculated.
bool sameColor(const zcore::Vec4& a, const zcore::Vec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace interface_helpers_test_detail

using interface_helpers_test_detail::sameColor;

class InterfaceHelpersTest : public ::testing::Test {
protected:
    // The font and the slice scale are in place before a test creates its first button, and the
    // clock before a test asks for an activity text. The 1.7e9 seconds here and in hoursAgo must
    // stay equal, or the activity ages shift.
    void SetUp() override
    {
        zptest::addFixedAdvanceFont(bundle, "Standard", 10);
        Universal9SliceScale = 1.0f;
        clock = zhost::HostClock::createVirtual(1.7e9);
        zhost::HostClock::setCurrent(clock);
        host = ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Host", nullptr, "", "",
                                                          controller->getRootNode());
    }
    // The scale is a global that outlives the fixture, so it is set back for whatever test runs
    // next.
    void TearDown() override { Universal9SliceScale = 0.0f; }

    std::vector<std::shared_ptr<NodeBase>> stars(int count)
    {
        std::vector<std::shared_ptr<NodeBase>> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(ZPNodeFactory::create<NodeBase>(json::object(), "Star" + std::to_string(i), nullptr, "",
                                                            "", host));
        // The marker sprite lets a test tell a node that was left alone from one that was given an
        // empty star.
        for (const auto& node : nodes)
            node->setSprite("untouched");
        return nodes;
    }

    static std::vector<std::string> sprites(const std::vector<std::shared_ptr<NodeBase>>& nodes)
    {
        std::vector<std::string> names;
        for (const auto& node : nodes)
            names.push_back(node->getSprite());
        return names;
    }

    // A button with a text, an icon sprite and a background of the nine given slice sprites.
    std::shared_ptr<NodeButton> button(const std::string& icon, const std::vector<std::string>& slices)
    {
        const json data = {{"Text", "Buy"}, {"ButtonSprite", icon}, {"NineSprites", slices},
                           {"NineSpriteWidth", 100}, {"NineSpriteHeight", 40}};
        auto node = std::dynamic_pointer_cast<NodeButton>(
            ZPNodeFactory::sharedManager()->createNode("Button", data, "B", nullptr, "", "", host));
        // The node is created directly and not by loading a cluster, so this notice is sent by
        // hand before the tests read the icon, text and background.
        node->onClusterLoaded();
        return node;
    }

    // The names come back in the order given to button(): top, centre and bottom rows, left to
    // right. Index 0 is therefore TL, 3 is CL and 4 is CC.
    static std::vector<std::string> slices(const NodeButton& b) { return sprites(b.getBackgroundNode()->getNineSpriteNodes()); }

    // Milliseconds of the server clock the given hours ago.
    static double hoursAgo(double hours) { return (1.7e9 - hours * 3600.0) * 1000.0; }

    // Members are built in this order and destroyed in reverse, so the bundle exists before the
    // controller and outlives it and the nodes.
    zptest::ObjectStoreFixture bundle = zptest::makeFixedFontBundle();
    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<NodeBase> host;
};

TEST_F(InterfaceHelpersTest, StarsShowHalfStarRatings)
{
    const std::string F = "star", H = "starHalf", O = "starOutline";
    struct Case {
        int rating;
        std::vector<std::string> expected;
    };
    // The rating counts half stars: 7 gives three full stars, one half and one outline. Values
    // outside 0 to 10 are clamped, so 12 looks like 10 and -3 like 0.
    for (const Case& c : {Case{0, {O, O, O, O, O}}, Case{1, {H, O, O, O, O}}, Case{7, {F, F, F, H, O}},
                          Case{10, {F, F, F, F, F}}, Case{12, {F, F, F, F, F}}, Case{-3, {O, O, O, O, O}}}) {
        auto nodes = stars(5);
        setStarsToRating(nodes, c.rating);
        EXPECT_EQ(sprites(nodes), c.expected) << "rating " << c.rating;
    }
}

TEST_F(InterfaceHelpersTest, StarsRefuseAnotherNumberOfNodes)
{
    auto four = stars(4);
    const std::string printed = zptest::capturedStdout([&] { setStarsToRating(four, 10); });
    EXPECT_NE(printed.find("Put in stars array without 5 items in setStarsToRating"), std::string::npos);
    // A wrong count must change nothing, not even the four nodes that are there.
    EXPECT_EQ(sprites(four), std::vector<std::string>(4, "untouched"));
}

TEST_F(InterfaceHelpersTest, ActivityTextFollowsTheServerClock)
{
    struct Case {
        double hours;
        const char* text;
    };
    // Ages are cut down to whole units, not rounded: 23.9 hours reads 23, and 4.99 days reads 4.
    // Exactly 12 hours already counts as idle, 24 hours switches to days, and from 5 days on the
    // text stays at "4+". A time in the future counts as active.
    for (const Case c : {Case{-5.0, "Active"}, Case{0.0, "Active"}, Case{11.99, "Active"}, Case{12.0, "Idle 12 Hours"},
                         Case{23.9, "Idle 23 Hours"}, Case{24.0, "Idle 1 Days"}, Case{4.99 * 24.0, "Idle 4 Days"},
                         Case{5.0 * 24.0, "Idle 4+ Days"}, Case{1e6, "Idle 4+ Days"}}) {
        EXPECT_EQ(getActivityStringForTime(hoursAgo(c.hours)), c.text) << c.hours << " hours";
    }
    // Comparisons with NaN are false, so it matches none of the shorter ranges and gets the text
    // for the longest.
    EXPECT_EQ(getActivityStringForTime(std::nan("")), "Idle 4+ Days");
}

TEST_F(InterfaceHelpersTest, GreyedStyleFourRenamesOneWordPerSliceAndCall)
{
    // The names mix the cases on purpose: both words, "button" alone, "black" alone and neither. A
    // call replaces one word per slice, "black" before "button", so button_black_TL first becomes
    // button_white_TL and keeps its "button".
    auto b = button("cart", {"button_black_TL", "button_TC", "plain_TR", "black_CL", "button_CC", "button_CR",
                             "button_BL", "button_BC", "button_BR"});
    ASSERT_NE(b->getBackgroundNode(), nullptr);
    ASSERT_NE(b->getIconNode(), nullptr);
    ASSERT_NE(b->getTextNode(), nullptr);
    setButtonStyle(b, 4);
    EXPECT_EQ(slices(*b), (std::vector<std::string>{"button_white_TL", "buttonInactive_TC", "plain_TR", "white_CL",
                                                     "buttonInactive_CC", "buttonInactive_CR", "buttonInactive_BL",
                                                     "buttonInactive_BC", "buttonInactive_BR"}));
    EXPECT_TRUE(sameColor(b->getTextNode()->getColor(), KaloStyleHelper::ButtonDisabledColor));
    EXPECT_TRUE(sameColor(b->getIconNode()->getColor(), KaloStyleHelper::ButtonDisabledColor));

    setButtonStyle(b, 4);
    EXPECT_EQ(slices(*b)[0], "buttonInactive_white_TL") << "the second call renames the remaining word";
    EXPECT_EQ(slices(*b)[3], "white_CL");

    // Style 0 turns "buttonInactive" back into "button" but has no way to know that "white" was
    // once "black", so that change is permanent.
    setButtonStyle(b, 0);
    EXPECT_EQ(slices(*b)[0], "button_white_TL") << "white stays white";
    EXPECT_EQ(slices(*b)[1], "button_TC");
    EXPECT_TRUE(sameColor(b->getTextNode()->getColor(), KaloStyleHelper::ButtonTextColor));
    EXPECT_TRUE(sameColor(b->getIconNode()->getColor(), KaloStyleHelper::ButtonIconColor));
}

TEST_F(InterfaceHelpersTest, GreyedStyleTwoTurnsWhiteButtonsInactive)
{
    const std::vector<std::string> white = {"buttonWhite_TL", "buttonWhite_TC", "buttonWhite_TR",
                                            "buttonWhite_CL", "buttonWhite_CC", "buttonWhite_CR",
                                            "buttonWhite_BL", "buttonWhite_BC", "buttonWhite_BR"};
    auto b = button("coin", white);
    // The slices are darkened first, because otherwise the check for plain white below would pass
    // without the style having reset anything.
    for (const auto& piece : b->getBackgroundNode()->getNineSpriteNodes())
        piece->setColor(zcore::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    setButtonStyle(b, 2);
    for (const auto& piece : b->getBackgroundNode()->getNineSpriteNodes()) {
        EXPECT_EQ(piece->getSprite().rfind("buttonInactive_", 0), 0u) << piece->getSprite();
        EXPECT_TRUE(sameColor(piece->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
    }
    EXPECT_TRUE(sameColor(b->getIconNode()->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f))) << "the coin icon";
    // The greyed name no longer holds the word "White", so it cannot be restored from there.
    setButtonStyle(b, 0);
    EXPECT_EQ(slices(*b)[4], "button_CC") << "normal afterwards is a plain button, not a white one";
}

TEST_F(InterfaceHelpersTest, CurrencyIconsAreNamedExactly)
{
    struct Case {
        const char* icon;
        bool currency;
    };
    const std::vector<std::string> plain(9, "button_X");
    for (const Case c : {Case{"coin", true}, Case{"ruby", true}, Case{"coins", false}, Case{"Coin", false}}) {
        for (int style : {2, 4}) {
            // A new button for each style, since a second style on the same one would start from
            // an already changed icon and slices.
            auto b = button(c.icon, plain);
            setButtonStyle(b, style);
            const zcore::Vec4 expected =
                c.currency ? zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f) : KaloStyleHelper::ButtonDisabledColor;
            EXPECT_TRUE(sameColor(b->getIconNode()->getColor(), expected)) << c.icon << " style " << style;
        }
    }
}

TEST_F(InterfaceHelpersTest, SelectedThenGreyedTabButton)
{
    // Starts from inactive slices, so selecting has to rename them to the active form and greying
    // has to bring them back. Repeating the grey style must not add "Inactive" a second time.
    auto b = button("tab", std::vector<std::string>(9, "buttonInactive_Tab"));
    setButtonStyle(b, 1);
    EXPECT_TRUE(sameColor(b->getTextNode()->getColor(), KaloStyleHelper::RedFont));
    EXPECT_EQ(slices(*b), std::vector<std::string>(9, "button_Tab"));
    setButtonStyle(b, 2);
    EXPECT_TRUE(sameColor(b->getTextNode()->getColor(), KaloStyleHelper::ButtonDisabledColor));
    EXPECT_EQ(slices(*b), std::vector<std::string>(9, "buttonInactive_Tab"));
    setButtonStyle(b, 2);
    EXPECT_EQ(slices(*b), std::vector<std::string>(9, "buttonInactive_Tab")) << "repeating changes nothing";
    // A null button must be ignored; the check is simply that the call returns.
    setButtonStyle(nullptr, 2);
}
