// The custom colour screen over its bundled layout on the headless surface with the real screen
// manager: the HSP model, the sliders and labels, brightness that keeps the hue, the wheel pick
// read back from a real render (inside the ellipse only) and the back button's report.

#include "../Screens/BundledScreensKit.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Customisation/CustomColorScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeSlider.h"
#include "Widgets/NodeTextLabel.h"

namespace custom_color_test {

using zcore::Vec3;

struct Report {
    Vec3 color;
    bool done;
};

class CustomColorScreenTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        screen = CustomColorScreen::screen();
    }

    void TearDown() override
    {
        screen->colorCallback = nullptr;
        EnginePopupsFixture::TearDown();
    }

    void showScreen()
    {
        screen->show();
        settle();
        ASSERT_TRUE(shown("CustomColorScreen"));
        ASSERT_TRUE(screen->redSlider && screen->greenSlider && screen->blueSlider && screen->brightnessSlider);
        ASSERT_TRUE(screen->colorWheel);
    }

    void listen()
    {
        screen->colorCallback = [this](const Vec3& color, bool done) { reports.push_back({color, done}); };
    }

    bool activity(const std::string& name) { return screen->handleNodeActivity(name, nullptr, NodeActivityData()); }

    Vec3 sliders() const
    {
        return Vec3(screen->redSlider->getCurrentStatus(), screen->greenSlider->getCurrentStatus(),
                    screen->blueSlider->getCurrentStatus());
    }

    std::vector<std::string> labels() const
    {
        std::vector<std::string> texts;
        for (const auto& label : {screen->redValue, screen->greenValue, screen->blueValue, screen->brightnessValue})
            texts.push_back(label ? label->getText() : "<none>");
        return texts;
    }

    // The surface pixel (origin top left) of a point of the wheel's touch area, given as a
    // fraction of its half width and half height from its centre (up positive).
    zcore::Vec2 wheelPoint(float fx, float fy) const
    {
        std::shared_ptr<NodeBase> touch = screen->nodeNamed("ColorWheelTouch", false, nullptr);
        EXPECT_TRUE(touch);
        const zcore::Rect rect = touch->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width * 0.5f * (1.0f + fx);
        float y = rect.origin.y + rect.size.height * 0.5f * (1.0f + fy);
        screen->cameraTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }

    void touchDownAndUp(zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{1, at}});
        frame();
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{1, at}});
        frame();
    }

    CustomColorScreen* screen = nullptr;
    std::vector<Report> reports;
};

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace custom_color_test

using namespace custom_color_test;

// Hue, saturation and perceived brightness of a colour, by its largest component (ties go red,
// then green, then blue), and back: the colour comes back whole; a grey has hue and saturation 0.
TEST(CustomColorModelTest, HueSaturationAndBrightnessAndBack)
{
    struct Case {
        const char* name;
        Vec3 rgb;
        Vec3 hsp;
    };
    const float p = std::sqrt(0.299f);
    const Case cases[] = {
        {"grey", {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.5f}},
        {"black", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        // Red with blue not below green takes the wrapping branch: hue 1, the same as 0.
        {"pure red", {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, p}},
        {"red over green", {1.0f, 0.5f, 0.0f}, {1.0f / 12.0f, 1.0f, std::sqrt(0.299f + 0.587f * 0.25f)}},
        {"red over blue", {1.0f, 0.0f, 0.5f}, {11.0f / 12.0f, 1.0f, std::sqrt(0.299f + 0.114f * 0.25f)}},
        {"green over red", {0.5f, 1.0f, 0.0f}, {3.0f / 12.0f, 1.0f, std::sqrt(0.299f * 0.25f + 0.587f)}},
        {"green over blue", {0.0f, 1.0f, 0.5f}, {5.0f / 12.0f, 1.0f, std::sqrt(0.587f + 0.114f * 0.25f)}},
        {"blue over green", {0.0f, 0.5f, 1.0f}, {7.0f / 12.0f, 1.0f, std::sqrt(0.587f * 0.25f + 0.114f)}},
        {"blue over red", {0.5f, 0.0f, 1.0f}, {9.0f / 12.0f, 1.0f, std::sqrt(0.299f * 0.25f + 0.114f)}},
        {"pastel", {0.8f, 0.4f, 0.6f}, {1.0f - 0.2f / 2.4f, 0.5f, std::sqrt(0.299f * 0.64f + 0.587f * 0.16f + 0.114f * 0.36f)}},
        // Ties: red and green equal is the red branch (B < G); green and blue equal the green one.
        {"yellow", {1.0f, 1.0f, 0.0f}, {1.0f / 6.0f, 1.0f, std::sqrt(0.299f + 0.587f)}},
        {"cyan", {0.0f, 1.0f, 1.0f}, {0.5f, 1.0f, std::sqrt(0.587f + 0.114f)}},
        {"magenta", {1.0f, 0.0f, 1.0f}, {5.0f / 6.0f, 1.0f, std::sqrt(0.299f + 0.114f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 hsp = CustomColorScreen::rgbToHSP(c.rgb);
        expectNear(hsp, c.hsp, 1e-5f);
        expectNear(CustomColorScreen::hspToRGB(hsp), c.rgb, 1e-4f);
    }
    // Full red at full brightness would be 1.828 red: capped, so the colour stays.
    expectNear(CustomColorScreen::hspToRGB(Vec3(0.0f, 1.0f, 1.0f)), Vec3(1.0f, 0.0f, 0.0f), 1e-6f);
    EXPECT_EQ(CustomColorScreen::valueLabelText(0.5f), "127");
    EXPECT_EQ(CustomColorScreen::valueLabelText(1.0f), "255");
    EXPECT_EQ(CustomColorScreen::valueLabelText(0.999f), "254");
}

// The opener's colour sets sliders, labels and brightness without a report; the wheel is shaded
// only when asked. Each slider reports the slider colour; brightness goes to black and back
// without losing the hue, since it works from the colour last set, not from the sliders.
TEST_F(CustomColorScreenTest, SlidersLabelsAndBrightnessKeepTheHue)
{
    showScreen();
    listen();

    screen->setCurrentColor(Vec3(255.0f, 0.0f, 0.0f), true);
    expectNear(sliders(), Vec3(1.0f, 0.0f, 0.0f), 1e-6f);
    EXPECT_NEAR(screen->brightnessSlider->getCurrentStatus(), std::sqrt(0.299f), 1e-5f);
    EXPECT_EQ(labels(), (std::vector<std::string>{"255", "0", "0", "139"}));
    EXPECT_EQ(screen->colorWheel->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(reports.empty()) << "setting the colour reports nothing";

    screen->setCurrentColor(Vec3(0.0f, 64.0f, 32.0f), false);
    EXPECT_EQ(screen->colorWheel->getColor(), zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f)) << "the wheel keeps its shading";
    screen->setCurrentColor(Vec3(255.0f, 0.0f, 0.0f), false);

    // Brightness up to 1: red stays (1, 0, 0) as the red is capped.
    screen->brightnessSlider->setCurrentStatus(1.0f);
    EXPECT_TRUE(activity("BrightnessSlider"));
    expectNear(sliders(), Vec3(1.0f, 0.0f, 0.0f), 1e-6f);
    // Down to 0: black; back up: the red of baseColor returns.
    screen->brightnessSlider->setCurrentStatus(0.0f);
    EXPECT_TRUE(activity("BrightnessSlider"));
    expectNear(sliders(), Vec3(0.0f, 0.0f, 0.0f), 1e-6f);
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(screen->colorWheel->getColor(), zcore::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    screen->brightnessSlider->setCurrentStatus(std::sqrt(0.299f) / 2.0f);
    EXPECT_TRUE(activity("BrightnessSlider"));
    expectNear(sliders(), Vec3(0.5f, 0.0f, 0.0f), 1e-5f);
    expectNear(screen->baseColor, Vec3(1.0f, 0.0f, 0.0f), 1e-6f);
    ASSERT_EQ(reports.size(), 3u);
    expectNear(reports[2].color, Vec3(127.5f, 0.0f, 0.0f), 1e-3f);
    EXPECT_FALSE(reports[2].done);

    // A colour slider: its label, baseColor and brightness follow the sliders.
    screen->greenSlider->setCurrentStatus(0.5f);
    EXPECT_TRUE(activity("GreenSlider"));
    expectNear(screen->baseColor, Vec3(0.5f, 0.5f, 0.0f), 1e-5f);
    EXPECT_EQ(labels()[1], "127");
    EXPECT_NEAR(screen->brightnessSlider->getCurrentStatus(), 0.5f * std::sqrt(0.299f + 0.587f), 1e-5f);
    ASSERT_EQ(reports.size(), 4u);
    expectNear(reports[3].color, Vec3(127.5f, 127.5f, 0.0f), 1e-3f);
    EXPECT_EQ(screen->colorWheel->getColor(), zcore::Vec4(0.5f, 0.5f, 0.5f, 1.0f));

    EXPECT_TRUE(activity("DeadTouch"));
    EXPECT_FALSE(activity("somethingElse"));
    EXPECT_EQ(reports.size(), 4u);
}

// Without a callback the back button neither reports nor closes; with one it reports the
// sliders with done = true and the screen leaves.
TEST_F(CustomColorScreenTest, BackReportsTheSlidersAndClosesOnlyWithACallback)
{
    showScreen();
    screen->setCurrentColor(Vec3(10.0f, 200.0f, 30.0f), true);
    EXPECT_TRUE(activity("BackButtonTapped"));
    settle();
    EXPECT_TRUE(shown("CustomColorScreen"));

    listen();
    EXPECT_TRUE(activity("BackButtonTapped"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].done);
    expectNear(reports[0].color, Vec3(10.0f, 200.0f, 30.0f), 1e-3f);
    for (int i = 0; i < 120 && shown("CustomColorScreen"); ++i)
        frame();
    EXPECT_FALSE(shown("CustomColorScreen"));
    EXPECT_FALSE(screen->redSlider) << "the nodes are dropped when the screen unloads";
}

// A touch on the wheel picks the colour the wheel shows there (hue by angle, saturation by the
// distance from the centre, the wheel's shading included) and reports it; a touch in a corner
// of the touch area, outside the wheel's ellipse, changes nothing.
TEST_F(CustomColorScreenTest, WheelPickReadsTheColourShownUnderTheFinger)
{
    showScreen();
    listen();
    struct Case {
        const char* name;
        float fx, fy;
        Vec3 expected;  // 0..255
    };
    // Hue 0 to the right, a third of a turn counter-clockwise is green; saturation 0.7.
    const float s = 0.7f;
    const float c = std::cos(2.0f * static_cast<float>(M_PI) / 3.0f) * s;
    const float d = std::sin(2.0f * static_cast<float>(M_PI) / 3.0f) * s;
    const Case cases[] = {
        {"right: red", s, 0.0f, {255.0f, 255.0f * (1.0f - s), 255.0f * (1.0f - s)}},
        {"upper left: green", c, d, {255.0f * (1.0f - s), 255.0f, 255.0f * (1.0f - s)}},
        {"centre: white", 0.0f, 0.0f, {255.0f, 255.0f, 255.0f}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        reports.clear();
        touchDownAndUp(wheelPoint(t.fx, t.fy));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FALSE(reports[0].done);
        expectNear(reports[0].color, t.expected, 20.0f);
        expectNear(screen->baseColor * 255.0f, reports[0].color, 1e-3f);
        expectNear(sliders() * 255.0f, reports[0].color, 1e-3f);
        EXPECT_NEAR(screen->brightnessSlider->getCurrentStatus(), CustomColorScreen::rgbToHSP(screen->baseColor).z, 1e-5f);
    }

    // The wheel darkened to half: the pick reads half of the colour, and keeps the shading.
    screen->setCurrentColor(Vec3(128.0f, 0.0f, 0.0f), true);
    reports.clear();
    touchDownAndUp(wheelPoint(0.0f, 0.0f));
    ASSERT_EQ(reports.size(), 1u);
    expectNear(reports[0].color, Vec3(128.0f, 128.0f, 128.0f), 6.0f);
    EXPECT_NEAR(screen->colorWheel->getColor().x, 128.0f / 255.0f, 1e-5f);

    reports.clear();
    const Vec3 before = screen->baseColor;
    touchDownAndUp(wheelPoint(0.9f, 0.9f));
    EXPECT_TRUE(reports.empty()) << "a corner of the touch area lies outside the wheel";
    expectNear(screen->baseColor, before, 0.0f);
}
