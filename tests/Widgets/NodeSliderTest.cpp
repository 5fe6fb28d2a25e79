/*
 * Checks a slider whose icon travels between its caps as the status goes from 0 to 1. A drag on
 * the icon's touch node moves the status by a relative amount, and a tap on the track's touch node
 * jumps to an absolute place. The tests hand TouchInformation straight to those nodes and read the
 * resulting screen calls from the action journal. That journal is shared, so it has to be cleared
 * before the input whose calls are compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WidgetTestKit.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Widgets/NodeSlider.h"

using nlohmann::json;

namespace {

using zptest::widgets::WidgetTest;

// A 300 x 20 slider with both caps; the kit's camera maps pixel (px, py) to world
// (px - 512, 512 - py), and the GL manager's hardware is as wide as the view.
class NodeSliderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        spriteSizes({{"cap", zcore::Size(10.0f, 10.0f)},
                     {"mid", zcore::Size(4.0f, 10.0f)},
                     {"knob", zcore::Size(16.0f, 16.0f)}});
        ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 1024, 1024);
        // Cleared last, so that nothing recorded during the set-up is left when a test reads the
        // journal.
        zptest::actionJournal().clear();
    }

    // The extra text has to start with a comma. It may repeat a key of the base data, and the
    // later one wins: an extra DefaultStatus of 0.2 replaces the 0.5.
    std::shared_ptr<NodeSlider> slider(const std::string& extra = "", std::shared_ptr<NodeBase> parent = nullptr)
    {
        return make<NodeSlider>("Slider",
                                R"({"Width": 300, "Height": 20, "SpriteLeft": "cap", "SpriteRight": "cap",
                                    "SpriteCenter": "mid", "SpriteIcon": "knob", "DefaultStatus": 0.5)" +
                                    extra + "}",
                                "S", parent);
    }

    // World units to screen pixels along x: the drag a finger makes for a world distance.
    float pixels(float world) const { return world / camera->getScreenScaleFactor(); }

    // The delta is in screen pixels with positive dy upwards, unlike tap locations, whose y runs
    // downwards. This helper and tapAt dereference a touch node, so they need a slider that was
    // built with its icon.
    static void drag(NodeSlider& node, float dx, float dy)
    {
        TouchInformation info;
        info.touchState = TouchInformation::TouchMove;
        info.delta = zcore::Vec2(dx, dy);
        node.iconTouch->handleWithTouchInfo(info);
    }
    // The slider acts on the release, so no touch down has to come before it.
    static void tapAt(NodeSlider& node, float px, float py)
    {
        TouchInformation info;
        info.touchState = TouchInformation::TouchUp;
        info.location = zcore::Vec2(px, py);
        node.trackTouch->handleWithTouchInfo(info);
    }
};

} // namespace

TEST_F(NodeSliderTest, CapsCentreAndIconFollowTheStatus)
{
    auto node = slider();
    ASSERT_NE(node, nullptr) << "\"Slider\" makes a slider";
    EXPECT_EQ(node->getType(), "NodeSlider");
    ASSERT_TRUE(node->getPart(NodeSlider::Left) && node->getPart(NodeSlider::Right) && node->getPart(NodeSlider::Center));
    ASSERT_NE(node->getIconNode(), nullptr);
    EXPECT_EQ(node->getIconNode()->getName(), "S_Icon");
    EXPECT_EQ(node->iconTouch->getName(), "S_TouchMove");
    EXPECT_EQ(node->trackTouch->getName(), "S_Touch");
    EXPECT_FLOAT_EQ(node->trackTouch->getWidth(), 300.0f);
    EXPECT_FLOAT_EQ(node->iconTouch->getWidth(), 27.0f) << "the icon's touch area takes the icon's size";
    auto roomy = slider(R"(, "SpriteTouchScale": 2)");
    const zcore::Size icon = roomy->getIconNode()->getSpriteSize();
    // The touch scale applies on top of the drawn size, which is the sprite size times the icon's
    // own scale.
    EXPECT_FLOAT_EQ(roomy->iconTouch->getWidth(), icon.width * roomy->getIconNode()->getTransformation().scale.x * 2.0f);

    const auto left = node->getPart(NodeSlider::Left);
    const auto right = node->getPart(NodeSlider::Right);
    const auto centre = node->getPart(NodeSlider::Center);
    // A 10 x 10 cap is enlarged to the slider's height of 20 and keeps its proportions, so it is
    // 20 wide and centred at -150 + 10 = -140. The centre piece gets 300 - 2 x 20 = 260.
    EXPECT_FLOAT_EQ(left->getSpriteSize().width, 20.0f);
    EXPECT_FLOAT_EQ(left->getSpriteSize().height, 20.0f);
    EXPECT_FLOAT_EQ(left->getTransformation().position.x, -140.0f);
    EXPECT_FLOAT_EQ(right->getTransformation().position.x, 140.0f);
    EXPECT_FLOAT_EQ(centre->getSpriteSize().width, 260.0f);
    EXPECT_FLOAT_EQ(node->getIconNode()->getSpriteSize().width, 27.0f);
    EXPECT_FLOAT_EQ(node->getIconNode()->getSpriteSize().height, 27.0f);
    EXPECT_FLOAT_EQ(node->getIconNode()->getTransformation().position.x, 0.0f) << "the default status 0.5";

    // The icon's centre covers the 260 between the caps, x = -130 + status x 260, so 0.25 gives
    // -65. Values outside 0 to 1 are clamped before the icon is placed.
    const struct {
        float given, kept, iconX;
    } cases[] = {{0.25f, 0.25f, -65.0f}, {0.0f, 0.0f, -130.0f}, {1.0f, 1.0f, 130.0f}, {1.5f, 1.0f, 130.0f},
                 {-0.2f, 0.0f, -130.0f}};
    for (const auto& c : cases) {
        node->setCurrentStatus(c.given);
        EXPECT_FLOAT_EQ(node->getCurrentStatus(), c.kept) << c.given;
        EXPECT_FLOAT_EQ(node->getIconNode()->getTransformation().position.x, c.iconX) << c.given;
    }

    // Colour reaches every part, the icon too.
    node->setColor(zcore::Vec4(0.2f, 0.3f, 0.4f, 1.0f));
    for (const auto& part : {left, right, centre, node->getIconNode()})
        EXPECT_FLOAT_EQ(part->getColor().y, 0.3f) << part->getName();
    node->setRenderEnabled(false);
    EXPECT_FALSE(node->getIconNode()->getRenderEnabled());
    EXPECT_FALSE(centre->getRenderEnabled());
}

TEST_F(NodeSliderTest, DragsMoveAlongTheSlidersOwnAxisAndClamp)
{
    auto node = slider(R"(, "GenerateActivity": "moved")");
    // 65 world units are 65 / 260 = 0.25 of the travel and take 0.5 to 0.75. The next 130 would
    // lead to 1.25 and stop at 1.
    drag(*node, pixels(65.0f), 0.0f);
    EXPECT_NEAR(node->getCurrentStatus(), 0.75f, 1e-4f);
    drag(*node, pixels(130.0f), 0.0f);
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 1.0f) << "past the end clamps";
    drag(*node, pixels(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 1.0f);
    EXPECT_EQ(zptest::widgets::screenLines(),
              (std::vector<std::string>{"screen moved S 0.75", "screen moved S 1.0", "screen moved S 1.0"}))
        << "every drag reports, clamped or not";
    drag(*node, 0.0f, pixels(100.0f));
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 1.0f) << "a horizontal slider ignores vertical moves";

    // Turned by 90 degrees, the slider's axis points up the screen, so only the vertical part of a
    // drag counts: -65 / 260 takes 0.5 to 0.25. The travel is still 260 without a centre sprite,
    // as it depends on the caps.
    auto upright = make<NodeSlider>("Slider",
                                    R"({"Width": 300, "Height": 20, "SpriteLeft": "cap", "SpriteRight": "cap",
                                        "SpriteIcon": "knob", "DefaultStatus": 0.5,
                                        "Transformation": {"Rotation": {"Z": 90}}})",
                                    "Up");
    drag(*upright, pixels(65.0f), 0.0f);
    EXPECT_NEAR(upright->getCurrentStatus(), 0.5f, 1e-4f) << "sideways drags do nothing at 90 degrees";
    drag(*upright, 0.0f, pixels(-65.0f));
    EXPECT_NEAR(upright->getCurrentStatus(), 0.25f, 1e-4f) << "downwards lowers the value";
}

TEST_F(NodeSliderTest, TapsJumpUnderTheFingerWhereverTheParentIs)
{
    auto node = slider();
    tapAt(*node, 512.0f, 512.0f);
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 0.5f);
    // World x is 447 - 512 = -65, and (-65 + 130) / 260 = 0.25. The tap is 12 above the centre
    // line, which makes no difference here.
    tapAt(*node, 512.0f - 65.0f, 500.0f);
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 0.25f);

    // The slider sits 200 to the right of the world origin through its parent: a tap on its
    // centre still means the middle.
    auto moved = make<NodeBase>("Base", R"({"Transformation": {"Position": {"X": 200, "Y": -50}}})", "Shelf");
    auto shifted = slider("", moved);
    // Moved away from the middle, so that the 0.5 below can only come from the tap.
    shifted->setCurrentStatus(0.1f);
    // This pixel is world (200, -50), the parent's position, and therefore 0 along the slider.
    // Taken as a world x, 200 would lie past the end at 130 and clamp to 1.
    tapAt(*shifted, 712.0f, 562.0f);
    EXPECT_NEAR(shifted->getCurrentStatus(), 0.5f, 1e-4f);
    tapAt(*shifted, 712.0f + 65.0f, 562.0f);
    EXPECT_NEAR(shifted->getCurrentStatus(), 0.75f, 1e-4f);
}

TEST_F(NodeSliderTest, ReportsEachChangeAsItsKeysSay)
{
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> heard;
    };
    // An object sends each key with its own value and then the status; an array sends the status
    // under each text and skips the 5. The argument in the delegate text is not passed on, the
    // status goes out instead. The delegate strings use R"j( because the )" inside them would end
    // a plain raw string.
    const std::vector<Case> cases = {
        {"object", R"(, "GenerateActivity": {"a": 1, "b": "two"})",
         {"screen a S 1", "screen b S \"two\"", "screen CurrentStatus S 0.25"}},
        {"array", R"(, "GenerateActivity": ["x", 5, "y"])", {"screen x S 0.25", "screen y S 0.25"}},
        {"a number is refused, the call stands", R"j(, "GenerateActivity": 3, "Delegate": "Delegate('call')")j",
         {"screen call S 0.25"}},
        {"delegate call", R"j(, "Delegate": "Delegate('sliderMoved', 1)")j", {"screen sliderMoved S 0.25"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        auto node = slider(c.keys);
        zptest::actionJournal().clear();
        // The screen claims the first tap, so the status must stay at 0.5; the second tap, at the
        // same place, is let through and gives 0.25.
        screen->consumes = [](const std::string& activity) { return activity == "touchEvent"; };
        tapAt(*node, 512.0f - 65.0f, 512.0f);
        EXPECT_FLOAT_EQ(node->getCurrentStatus(), 0.5f) << c.what << ": a screen that takes the tap keeps it";
        screen->consumes = [](const std::string&) { return false; };
        // Drops what the claimed tap recorded, so that only the second tap is compared.
        zptest::actionJournal().clear();
        tapAt(*node, 512.0f - 65.0f, 512.0f);
        std::vector<std::string> heard;
        // The screen is also offered the tap itself as touchEvent; those lines are not reports of
        // a change.
        for (const std::string& line : zptest::widgets::screenLines())
            if (line.find("touchEvent") == std::string::npos)
                heard.push_back(line);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

TEST_F(NodeSliderTest, ANodeWithoutIconBuildsNothing)
{
    std::shared_ptr<NodeSlider> node;
    // A left cap is named, yet a missing icon stops the whole build and not just the icon.
    const std::string log = zptest::widgets::logOf(
        [&] { node = make<NodeSlider>("Slider", R"({"Width": 300, "Height": 20, "SpriteLeft": "cap"})", "S"); });
    EXPECT_NE(log.find("NodeSlider Error! SpriteIcon is required!"), std::string::npos) << log;
    EXPECT_EQ(node->getIconNode(), nullptr);
    EXPECT_EQ(node->getPart(NodeSlider::Left), nullptr);
    EXPECT_EQ(node->trackTouch, nullptr) << "and takes no touches";
    // The setter clamps 2 to 1 even with no icon to move.
    node->setCurrentStatus(2.0f);
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 1.0f);

    // "CurrentStatus" from the layout is stored as it is; the parts' set-up replaces it.
    node->setNodeValue(json(7.5), "CurrentStatus");
    EXPECT_FLOAT_EQ(node->getCurrentStatus(), 7.5f);
    // Building the parts starts from DefaultStatus, so the 0.9 is lost.
    auto built = slider(R"(, "CurrentStatus": 0.9, "DefaultStatus": 0.2)");
    EXPECT_FLOAT_EQ(built->getCurrentStatus(), 0.2f);
    EXPECT_FLOAT_EQ(built->getDefaultStatus(), 0.2f);
}
