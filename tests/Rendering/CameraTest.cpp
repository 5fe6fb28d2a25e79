/*
 * Checks how a camera turns rectangles, heights, widths and touches into a view state, eases that
 * state over time and hands it to GL. The tests make a ZPOpenGLTransformation, move it by a jump
 * or a transition, drive the clock by hand with advanceTime and compare the resulting
 * ZPTransformState with numbers worked out beforehand. A camera takes its viewport from the
 * thread's ZPOpenGLManager at construction, so the screen size has to be reported before the
 * camera is made, or given to it later with setViewportSize. Apart from the last test, which reads
 * uniforms back from a real shader program, the checks are plain arithmetic on the camera's state.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "HeadlessGL.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "TestPaths.h"

namespace {

// Absolute tolerance, in world units or pixels. Fractions and device coordinates span about 0 to 1
// and get tighter limits where they are checked.
constexpr float kTol = 1e-3f;

// Uses EXPECT rather than ASSERT, so one wrong field doesn't hide the others, and the trace puts
// the case's label on each failure.
void expectState(const ZPTransformState& actual, const ZPTransformState& expected, const std::string& label)
{
    SCOPED_TRACE(label);
    EXPECT_NEAR(actual.height, expected.height, kTol);
    EXPECT_NEAR(actual.width, expected.width, kTol);
    EXPECT_NEAR(actual.fieldOfView, expected.fieldOfView, kTol);
    EXPECT_NEAR(actual.aspectRatio, expected.aspectRatio, kTol);
    EXPECT_NEAR(actual.x, expected.x, kTol);
    EXPECT_NEAR(actual.y, expected.y, kTol);
}

// The manager reads its shader configuration when it is made, so the bundle is chosen before
// the first camera of the process asks it for the screen size.
void useBuiltBundle()
{
    // The variable is set, overwriting an earlier value, before the FileUtils instance is dropped,
    // so an instance made afterwards finds the new bundle in the environment.
    setenv("KALOVEX_BUNDLE", zptest::builtBundleDir().c_str(), 1);
    zcore::FileUtils::destroyInstance();
}

// A 1024 x 768 screen in the calling thread's GL manager, as the app delegate reports it.
class CameraTest : public ::testing::Test {
protected:
    // The bundle has to come first because sharedManager() may create the manager here. Members of
    // a derived fixture are constructed before this runs and so don't see the size reported below.
    void SetUp() override
    {
        useBuiltBundle();
        ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 1024.0f, 768.0f);
    }
};

// Runs on a 256 x 192 surface, which has the same 4:3 aspect as the 1024 x 768 screen of
// CameraTest, so a default view is 1500 x 2000 here too.
class CameraGLTest : public zptest::HeadlessGLTest {
protected:
    CameraGLTest() : zptest::HeadlessGLTest(256, 192) {}
    void SetUp() override
    {
        useBuiltBundle();
        HeadlessGLTest::SetUp();
    }
};

TEST_F(CameraTest, DefaultCameraShows1500UnitsHighCentredOnOriginAtViewportAspect)
{
    ZPOpenGLTransformation camera;
    expectState(camera.getCurrentTransform(), {1500, 2000, 50, 1024.0f / 768.0f, 0, 0}, "default");
    EXPECT_EQ(camera.getViewportSize().width, 1024.0f);
    EXPECT_EQ(camera.getViewportSize().height, 768.0f);
    EXPECT_FALSE(camera.isInTransition());
    // Pixels per unit is viewport height over view height, 768 / 1500 = 0.512. The screen scale
    // factor is units per pixel across the width, 2000 / 1024 = 1.953, its inverse as long as view
    // and viewport share one aspect.
    EXPECT_FLOAT_EQ(camera.getCurrentPPM(), 768.0f / 1500.0f);
    EXPECT_FLOAT_EQ(camera.getScreenScaleFactor(), 2000.0f / 1024.0f);
}

// Braced states read height, width, field of view, aspect ratio, x, y. A normal fit takes the
// larger of the rectangle's height and its width over the aspect as the view height, so the whole
// rectangle stays visible.
TEST_F(CameraTest, ConstructionFitsGrowsAndCentres)
{
    struct Case {
        std::string label;
        zcore::Rect rect;
        float margin;
        float aspect;
        bool keepCenter;
        bool distorted;
        ZPTransformState expected;
    };
    const float screen = 1024.0f / 768.0f;
    // For 400 x 100 at aspect 2 the height is max(100, 400 / 2) = 200 and the width 400. The
    // negative rectangle counts as 50 x 20, giving max(20, 50 / 1.3333) = 37.5, while its centre
    // keeps the signs: 100 - 25 = 75 and 100 - 10 = 90. The distorted case takes 300 x 100 as it
    // is, with a 90 degree field of view and a stored aspect of 0.
    const std::vector<Case> cases = {
        {"wide rect fills the width", {0, 0, 400, 100}, 0, 2, true, false, {200, 400, 50, 2, 200, 50}},
        {"square rect fills the height", {0, 0, 100, 100}, 0, 2, true, false, {100, 200, 50, 2, 50, 50}},
        // (0,0,100,50) grows to (-10,-5,120,60): 60 high at aspect 4, 120 wide at aspect 1.
        {"margin grows height", {0, 0, 100, 50}, 0.1f, 4, true, false, {60, 240, 50, 4, 50, 25}},
        {"margin grows width", {0, 0, 100, 50}, 0.1f, 1, true, false, {120, 120, 50, 1, 50, 25}},
        {"centre dropped without keepCenter", {300, 400, 100, 100}, 0, 1, false, false, {100, 100, 50, 1, 0, 0}},
        {"aspect 0 is the viewport's", {0, 0, 30, 300}, 0, 0, true, false, {300, 400, 50, screen, 15, 150}},
        {"negative size fits by magnitude", {100, 100, -50, -20}, 0, 0, true, false,
         {37.5f, 50, 50, screen, 75, 90}},
        {"distorted ignores margin, aspect, keepCenter", {10, 20, 300, 100}, 0.5f, 3, false, true,
         {100, 300, 90, 0, 160, 70}},
    };
    for (const Case& c : cases) {
        ZPOpenGLTransformation camera(c.rect, c.margin, c.aspect, c.keepCenter, c.distorted);
        expectState(camera.getCurrentTransform(), c.expected, c.label);
    }
}

TEST_F(CameraTest, StateMakersUseViewportAspectForZero)
{
    ZPOpenGLTransformation camera;
    // The viewport is cut to whole pixels, which makes its aspect exactly 1000 / 500 = 2. With the
    // fractions kept, the width for height 100 would be about 200.1 and miss the tolerance.
    camera.setViewportSize(zcore::Size(1000.9f, 500.2f));
    EXPECT_EQ(camera.getViewportSize().width, 1000.0f);
    EXPECT_EQ(camera.getViewportSize().height, 500.0f);
    // The view in force is not refitted to the new viewport.
    expectState(camera.getCurrentTransform(), {1500, 2000, 50, 1024.0f / 768.0f, 0, 0}, "unchanged");

    expectState(camera.transformationWithHeightMatch(100, 0), {100, 200, 50, 2, 0, 0}, "height, viewport");
    expectState(camera.transformationWithHeightMatch(100, 3), {100, 300, 50, 3, 0, 0}, "height, given");
    expectState(camera.transformationWithWidthMatch(400, 0), {200, 400, 50, 2, 0, 0}, "width, viewport");
    expectState(camera.transformationWithWidthMatch(400, 4), {100, 400, 50, 4, 0, 0}, "width, given");
    // With no width the height decides: max(10, 0 / 2) = 10, so the view is 20 wide and centred on
    // the degenerate rectangle at (0, 5).
    expectState(camera.transformationWithRect({0, 0, 0, 10}, 0), {10, 20, 50, 2, 0, 5}, "zero width");
}

// Jumps end a running transition wherever it is and put the view where they say.
TEST_F(CameraTest, JumpsEndRunningTransition)
{
    // Each jump is wrapped in a function so that calls with different parameters run through the
    // same interrupted transition below.
    struct Case {
        std::string label;
        std::function<void(ZPOpenGLTransformation&)> jump;
        ZPTransformState expected;
    };
    const float screen = 1024.0f / 768.0f;
    const std::vector<Case> cases = {
        {"goToRect", [](ZPOpenGLTransformation& c) { c.goToRect({0, 0, 100, 50}, 0.1f, 1); },
         {120, 120, 50, 1, 50, 25}},
        {"goToRect aspect 0", [](ZPOpenGLTransformation& c) { c.goToRect({0, 0, 10, 300}, 0, 0); },
         {300, 400, 50, screen, 5, 150}},
        // The distorted view keeps the aspect of the view it replaces.
        {"goToDistortedRect", [](ZPOpenGLTransformation& c) { c.goToDistortedRect({-10, 0, 40, 20}); },
         {20, 40, 90, screen, 10, 10}},
        {"setCurrentTransform", [](ZPOpenGLTransformation& c) { c.setCurrentTransform({7, 8, 60, 1.5f, 1, 2}); },
         {7, 8, 60, 1.5f, 1, 2}},
    };
    for (const Case& c : cases) {
        ZPOpenGLTransformation camera;
        // One second into a two second transition the view is between start and target, so neither
        // end could be mistaken for the jump's result.
        camera.transitionToHeightMatch(3000, 2);
        camera.advanceTime(1);
        c.jump(camera);
        EXPECT_FALSE(camera.isInTransition()) << c.label;
        expectState(camera.getCurrentTransform(), c.expected, c.label);
        // Five seconds is longer than the whole transition. If the jump had left it alive, the
        // view would now sit at height 3000.
        camera.advanceTime(5);
        expectState(camera.getCurrentTransform(), c.expected, c.label + " after advancing");
    }
}

// The view eases along (1 - cos(pi i / 15)) / 2 sampled at 16 points, read linearly between.
TEST_F(CameraTest, TransitionEasesSmoothlyFromStartToTarget)
{
    struct Case {
        float elapsed;
        float t;
    };
    // With a duration of one second the sample position is elapsed * 15. At 0.25 that is 3.75, so
    // the value is sample 3 plus 0.75 of the step to sample 4: 0.0954915 + 0.0524574 = 0.1479489.
    const std::vector<Case> cases = {
        {0.0f, 0.0f},
        {1.0f / 15.0f, 0.0109262f},                 // the first sample
        {0.25f, 0.0954915f + 0.75f * 0.0699432f},   // between samples 3 and 4
        {0.5f, 0.5f},
        {0.75f, 0.8345653f + 0.25f * 0.0699432f},   // between samples 11 and 12
        {14.0f / 15.0f, 0.9890738f},
        {1.0f / 30.0f, 0.0054631f},                 // halfway to the first sample
    };
    for (const Case& c : cases) {
        ZPOpenGLTransformation camera;
        camera.setCurrentTransform({1000, 1000, 50, 1, 0, 0});
        // The last argument is the duration in seconds, not an aspect. The target's aspect comes
        // from the viewport, so the width heads for 2000 * 4 / 3 = 2666.7.
        camera.transitionToRect({100, 200, 2000, 2000}, 0, 1);  // (2000, 2000*aspect) at (1100, 1200)
        camera.advanceTime(c.elapsed);
        ASSERT_TRUE(camera.isInTransition()) << c.elapsed;
        SCOPED_TRACE(c.elapsed);
        const ZPTransformState view = camera.getCurrentTransform();
        // Every field moves by the same eased fraction.
        const float t = (view.height - 1000) / 1000;
        // The fraction is recovered from the height and checked against the curve here. The other
        // fields are then compared using this measured fraction, because an error of 1e-4 over a
        // width change of 1667 units would already exceed kTol.
        EXPECT_NEAR(t, c.t, 1e-4f);
        const float screen = 1024.0f / 768.0f;
        expectState(view, {1000 + 1000 * t, 1000 + (2000 * screen - 1000) * t, 50, 1 + (screen - 1) * t, 1100 * t,
                           1200 * t},
                    "eased");
    }
}

// Half the duration falls at sample position 7.5. Samples 7 and 8 lie symmetrically about 0.5, so
// the height is 1500 + 0.5 * 1500 = 2250.
TEST_F(CameraTest, TwoSecondTransitionIsHalfwayAtOneSecondAndEndsExactlyOnTarget)
{
    ZPOpenGLTransformation camera;
    camera.transitionToHeightMatch(3000, 2);
    const ZPTransformState target{3000, 3000 * (1024.0f / 768.0f), 50, 1024.0f / 768.0f, 0, 0};

    camera.advanceTime(1);
    EXPECT_TRUE(camera.isInTransition());
    EXPECT_NEAR(camera.getHeight(), 2250, kTol);
    EXPECT_NEAR(camera.getWidth(), 3000, kTol);

    camera.advanceTime(1);
    EXPECT_FALSE(camera.isInTransition());
    // Compared exactly, not within a tolerance: a finished transition must leave the target
    // itself, with no rounding from interpolation, and further time must not move it.
    EXPECT_EQ(camera.getCurrentTransform(), target);
    camera.advanceTime(1);
    EXPECT_EQ(camera.getCurrentTransform(), target);
}

TEST_F(CameraTest, WidthMatchTransitionTargetsWidthOverAspect)
{
    ZPOpenGLTransformation camera;
    camera.transitionToWidthMathch(400, 0.5f);
    camera.advanceTime(0.5f);
    expectState(camera.getCurrentTransform(), {300, 400, 50, 1024.0f / 768.0f, 0, 0}, "width match");
}

TEST_F(CameraTest, NewTransitionStartsFromMomentaryView)
{
    ZPOpenGLTransformation camera;
    camera.transitionToHeightMatch(3000, 2);
    camera.advanceTime(1);  // 2250 high
    camera.transitionToHeightMatch(1500, 2);
    // Starting the second transition must not make the view jump. It then runs from 2250 to 1500
    // and is at 1875 after half its time.
    EXPECT_NEAR(camera.getHeight(), 2250, kTol);  // elapsed back at 0
    camera.advanceTime(1);
    EXPECT_NEAR(camera.getHeight(), 1875, kTol);
    camera.advanceTime(1);
    EXPECT_FLOAT_EQ(camera.getHeight(), 1500);

    // After a jump interrupted a transition, the next one starts at the jump's view.
    ZPOpenGLTransformation jumped;
    jumped.transitionToHeightMatch(3000, 2);
    jumped.advanceTime(1.5f);
    jumped.goToRect({0, 0, 100, 100}, 0, 1);  // 100 high
    // Were the interrupted transition's start or progress still in use, the halfway height would
    // not be (100 + 300) / 2 = 200.
    jumped.transitionToHeightMatch(300, 2);
    EXPECT_NEAR(jumped.getHeight(), 100, kTol);
    jumped.advanceTime(1);
    EXPECT_NEAR(jumped.getHeight(), 200, kTol);
}

TEST_F(CameraTest, StopKeepsMomentaryView)
{
    ZPOpenGLTransformation camera;
    camera.transitionToHeightMatch(3000, 2);
    camera.advanceTime(1);
    camera.stopCurrentTransition();
    EXPECT_FALSE(camera.isInTransition());
    EXPECT_NEAR(camera.getHeight(), 2250, kTol);
    camera.advanceTime(2);
    EXPECT_NEAR(camera.getHeight(), 2250, kTol);
    // Once stopped, pixels per unit follows the frozen height of 2250 and no longer the abandoned
    // target of 3000.
    EXPECT_NEAR(camera.getCurrentPPM(), 768.0f / 2250.0f, 1e-6f);
}

// With no duration there is no elapsed fraction to compute, so the target shows before time moves.
// The transition still counts as running until advanceTime is called, and a step of 0 is enough to
// end it.
TEST_F(CameraTest, ZeroDurationShowsTargetAtOnceAndEndsOnNextAdvance)
{
    ZPOpenGLTransformation camera;
    camera.transitionToHeightMatch(3000, 0);
    EXPECT_TRUE(camera.isInTransition());
    EXPECT_FLOAT_EQ(camera.getHeight(), 3000);
    camera.advanceTime(0);
    EXPECT_FALSE(camera.isInTransition());
    EXPECT_FLOAT_EQ(camera.getHeight(), 3000);
}

// During a transition the scale is already that of the target, 768 / 3000 = 0.256, although the
// view is only about 1722 high at this point. Code that needs the scale of the momentary view has
// to derive it from getHeight().
TEST_F(CameraTest, PPMReportsTransitionTargetAndOverride)
{
    ZPOpenGLTransformation camera;
    camera.transitionToHeightMatch(3000, 2);
    camera.advanceTime(0.5f);
    EXPECT_GT(camera.getHeight(), 1500);
    EXPECT_LT(camera.getHeight(), 3000);
    EXPECT_FLOAT_EQ(camera.getCurrentPPM(), 768.0f / 3000.0f);

    // A non-zero override replaces the computed value, and 0 removes it again, bringing back the
    // transition's target scale.
    camera.setPPMOverride(12.5f);
    EXPECT_FLOAT_EQ(camera.getCurrentPPM(), 12.5f);
    camera.setPPMOverride(0);
    EXPECT_FLOAT_EQ(camera.getCurrentPPM(), 768.0f / 3000.0f);
}

// A view 2000 x 1500 centred at (100, -50): x runs from -900 to 1100, y from -800 to 700.
class OffCentreCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Made with the fixture, before the screen size was known.
        camera.setViewportSize(zcore::Size(1024, 768));
        // Set after the viewport, and needed as well, because changing the viewport doesn't refit
        // the view.
        camera.setCurrentTransform({1500, 2000, 50, 1024.0f / 768.0f, 100, -50});
    }
    ZPOpenGLTransformation camera;
};

TEST_F(OffCentreCameraTest, EdgePositions)
{
    struct Case {
        std::string label;
        std::function<float(const ZPOpenGLTransformation&)> read;
        float expected;
    };
    // Distances count inward from the named side, so they add from the left and bottom and
    // subtract from the right and top. Percentages are fractions of the view's size: 0.1 from the
    // left is -900 + 0.1 * 2000 = -700, and 0.1 from the top is 700 - 0.1 * 1500 = 550.
    const std::vector<Case> cases = {
        {"units left", [](const auto& c) { return c.positionForUnitsFromLeftSide(10); }, -890},
        {"units right", [](const auto& c) { return c.positionForUnitsFromRightSide(10); }, 1090},
        {"units top", [](const auto& c) { return c.positionForUnitsFromTopSide(10); }, 690},
        {"units bottom", [](const auto& c) { return c.positionForUnitsFromBottomSide(10); }, -790},
        {"percent left", [](const auto& c) { return c.positionForPercentFromLeftSide(0.1f); }, -700},
        {"percent right", [](const auto& c) { return c.positionForPercentFromRightSide(0.1f); }, 900},
        {"percent top", [](const auto& c) { return c.positionForPercentFromTopSide(0.1f); }, 550},
        {"percent bottom", [](const auto& c) { return c.positionForPercentFromBottomSide(0.1f); }, -650},
        {"percent left 0", [](const auto& c) { return c.positionForPercentFromLeftSide(0); }, -900},
        {"percent top 1", [](const auto& c) { return c.positionForPercentFromTopSide(1); }, -800},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.read(camera), c.expected, kTol) << c.label;

    // Here both fractions count from the bottom left corner, so y = 1 is the top edge: -900 + 0.25
    // * 2000 = -400 and -800 + 1500 = 700. percentFromPointX undoes this.
    const zcore::Vec2 point = camera.pointFromPercentX(0.25f, 1.0f);
    EXPECT_NEAR(point.x, -400, kTol);
    EXPECT_NEAR(point.y, 700, kTol);
    const zcore::Vec2 same = camera.pointFromPercent(zcore::Vec2(0.25f, 1.0f));
    EXPECT_EQ(same.x, point.x);
    EXPECT_EQ(same.y, point.y);
    const zcore::Vec2 back = camera.percentFromPointX(point.x, point.y);
    EXPECT_NEAR(back.x, 0.25f, 1e-6f);
    EXPECT_NEAR(back.y, 1.0f, 1e-6f);
}

// Touches come in screen pixels from the top left with y down; the world has y up.
TEST_F(OffCentreCameraTest, TouchPointsFlipYBothWays)
{
    struct Case {
        std::string label;
        float px, py;
        float wx, wy;
    };
    // For the quarter point, x = -900 + 256 / 1024 * 2000 = -400 and y = 700 - 192 / 768 * 1500 =
    // 325.
    const std::vector<Case> cases = {
        {"top left", 0, 0, -900, 700},
        {"centre", 512, 384, 100, -50},
        {"bottom right", 1024, 768, 1100, -800},
        {"top right", 1024, 0, 1100, 700},
        {"quarter", 256, 192, -400, 325},
    };
    for (const Case& c : cases) {
        float x = c.px;
        float y = c.py;
        // Both calls overwrite their arguments, so the inverse works on the world point just
        // produced and has to give back the starting pixels.
        camera.transformTouchPoints(x, y);
        EXPECT_NEAR(x, c.wx, kTol) << c.label;
        EXPECT_NEAR(y, c.wy, kTol) << c.label;
        camera.inverseTransformTouchPoints(x, y);
        EXPECT_NEAR(x, c.px, kTol) << c.label;
        EXPECT_NEAR(y, c.py, kTol) << c.label;
    }
}

TEST_F(OffCentreCameraTest, BoundingRectGivesOnlyTheOriginInPixels)
{
    // The rectangle's origin is the view's top left corner, which is pixel (0, 0). The 400 x 300
    // size is not converted but comes back as zero.
    const zcore::Rect r = camera.boundingRectToViewport({-900, 700, 400, 300});
    EXPECT_NEAR(r.origin.x, 0, kTol);
    EXPECT_NEAR(r.origin.y, 0, kTol);
    EXPECT_EQ(r.size.width, 0);
    EXPECT_EQ(r.size.height, 0);
}

// World point -> normalised device coordinates through the camera's projection.
zcore::Vec2 toDevice(const zcore::Mat4& projection, float x, float y, float z)
{
    zcore::Vec4 clip;
    projection.transformVector(zcore::Vec4(x, y, z, 1), &clip);
    // The perspective divide needs a non-zero w, which holds for the points used here since they
    // lie in front of the eye.
    return zcore::Vec2(clip.x / clip.w, clip.y / clip.w);
}

// The view's rectangle at z = 0 fills the screen exactly, for the normal and the distorted
// field of view.
TEST_F(CameraTest, ProjectionShowsExactlyTheViewAtZeroDepth)
{
    struct Case {
        std::string label;
        ZPTransformState view;
        float distance;
    };
    // The distance is half the view's height over the tangent of half the field of view. The
    // distorted case is 50 / tan(45 degrees) = 50.
    const std::vector<Case> cases = {
        {"default", {1500, 2000, 50, 1024.0f / 768.0f, 0, 0}, 750.0f / std::tan(25.0f * 3.14159265f / 180.0f)},
        {"off centre", {100, 400, 50, 4, -30, 60}, 50.0f / std::tan(25.0f * 3.14159265f / 180.0f)},
        {"distorted", {100, 300, 90, 0, 160, 70}, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZPOpenGLTransformation camera;
        camera.setCurrentTransform(c.view);
        zcore::Vec3 eye;
        const zcore::Mat4 projection = camera.makeProjection(eye);
        // The eye sits straight above the view's centre, so x and y are the view's own and the
        // distance is all in z.
        EXPECT_NEAR(eye.x, c.view.x, kTol);
        EXPECT_NEAR(eye.y, c.view.y, kTol);
        EXPECT_NEAR(eye.z, c.distance, 0.01f);

        // The corner comes from the view's width and height. In the distorted case the stored
        // aspect is 0, so a projection built on that field could not put this corner at (-1, 1).
        const float left = c.view.x - c.view.width / 2;
        const float top = c.view.y + c.view.height / 2;
        const zcore::Vec2 topLeft = toDevice(projection, left, top, 0);
        EXPECT_NEAR(topLeft.x, -1, 1e-4f);
        EXPECT_NEAR(topLeft.y, 1, 1e-4f);
        const zcore::Vec2 centre = toDevice(projection, c.view.x, c.view.y, 0);
        EXPECT_NEAR(centre.x, 0, 1e-4f);
        EXPECT_NEAR(centre.y, 0, 1e-4f);
    }
    // Ties the formula to the literal 1608.4 that the GL test below scales by 1.5.
    EXPECT_NEAR(750.0f / std::tan(25.0f * 3.14159265f / 180.0f), 1608.4f, 0.05f);
}

// Applying hands the projection of the momentary view to the program in force in the calling
// thread's manager, after drawing the queued sprite batch.
TEST_F(CameraGLTest, ApplySendsMomentaryProjectionToCurrentProgram)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // Reported before the camera is made further down, which is how it gets the surface's 256 x
    // 192 as its viewport.
    manager->UpdateHardwareScreenScale(1.0f, 256.0f, 192.0f);
    // Output from loading the shaders is held back and printed only if the program did not become
    // current, where it helps to find the cause.
    testing::internal::CaptureStdout();
    manager->loadShaders();
    const std::string log = testing::internal::GetCapturedStdout();
    // "Standard" lights by the camera position, so GL keeps both uniforms.
    manager->useShader("Standard");
    ASSERT_EQ(manager->getCurrentShader(), "Standard") << log;
    const GLuint program = manager->getShaderConfig().at("Standard").at("Program").get<GLuint>();
    const GLint projectionLocation = glGetUniformLocation(program, "projectionMatrix");
    const GLint cameraLocation = glGetUniformLocation(program, "cameraPosition");
    // GL returns -1 for a uniform that is not active in the program. Stopping here keeps the reads
    // below from using such a location.
    ASSERT_GE(projectionLocation, 0);
    ASSERT_GE(cameraLocation, 0);
    int flushes = 0;
    // The callback refers to a local counter, so it has to be removed before this function
    // returns. The checks from here on are EXPECTs, which don't return early and skip that.
    manager->setSpriteBatchFlush([&flushes] { ++flushes; });

    ZPOpenGLTransformation camera;
    EXPECT_EQ(camera.getViewportSize().width, 256.0f);
    EXPECT_EQ(camera.getViewportSize().height, 192.0f);
    camera.transitionToHeightMatch(3000, 2);
    camera.advanceTime(1);  // 2250 high, seen from 1.5 times the distance
    camera.applyOpenGLTransformation();
    EXPECT_GT(flushes, 0);

    zcore::Vec3 expectedEye;
    const zcore::Mat4 expected = camera.makeProjection(expectedEye);
    // The distance grows with the height at a fixed field of view: 2250 / 1500 = 1.5 times the
    // default distance.
    EXPECT_NEAR(expectedEye.z, 1608.4f * 1.5f, 0.1f);
    // Exact equality is expected because the position stored by applying and the one from
    // makeProjection come from the same unchanged view.
    const zcore::Vec3 eye = camera.getCameraPosition();
    EXPECT_EQ(eye.x, expectedEye.x);
    EXPECT_EQ(eye.y, expectedEye.y);
    EXPECT_EQ(eye.z, expectedEye.z);

    GLfloat sent[16] = {};
    glGetUniformfv(program, projectionLocation, sent);
    // The uniform is compared element by element with m, so the matrix must reach GL in its stored
    // order, without being transposed.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(sent[i], expected.m[i]) << i;
    GLfloat sentEye[3] = {};
    glGetUniformfv(program, cameraLocation, sentEye);
    EXPECT_FLOAT_EQ(sentEye[0], eye.x);
    EXPECT_FLOAT_EQ(sentEye[1], eye.y);
    EXPECT_FLOAT_EQ(sentEye[2], eye.z);
    // GL keeps an error until it is read, so this also catches one raised by an earlier call in
    // the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    manager->setSpriteBatchFlush({});
}

}  // namespace
