// The zoom viewer on a headless surface: its timed states, hiding and locking, where its
// window lands, and what it draws (a black square showing the scene enlarged, the crosshair).

#include "EditorNodeTestKit.h"
#include "Items/ZoomViewer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneFrame.h"

#include <GLES2/gl2.h>

using namespace editornodetest;

namespace zoom_viewer_test {

// Steps a zoom viewer through its states with advanceByTime and reads back either its state or the
// pixels it leaves. From a hidden viewer, show() starts a wait of four steps of 0.1 seconds, and
// two more steps open the window fully. The drawing test passes the scene as a callback and counts
// its calls, so it can tell a viewer that skipped the scene from one that drew it.
class ZoomViewerTest : public EditorNodeTest {
protected:
    // Needs a viewer that is hidden or already full: show() is ignored in other states, and six
    // steps cover the wait and the opening.
    void fullyShown(ZoomViewer& viewer)
    {
        viewer.show();
        for (int i = 0; i < 6; ++i)
            viewer.advanceByTime(0.1f);
        ASSERT_EQ(viewer.getCurrentState(), ZoomViewer::Shown);
    }

    // A scene: a white square of side 8 around the world point (30, 0).
    void drawMarker()
    {
        zcore::Mat4 model = zcore::Mat4::IDENTITY;
        // The translation comes before the scale, so the 30 stays in world units. In the other
        // order it would be scaled too and put the square at 240.
        model.translate(30.0f, 0.0f, 0.0f);
        model.scale(8.0f, 8.0f, 1.0f);
        ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, model,
                                                          zcore::Vec4(1, 1, 1, 1), nullptr, zcore::Rect::ZERO);
    }
};

}  // namespace zoom_viewer_test

using namespace zoom_viewer_test;

TEST_F(ZoomViewerTest, TimedStatesOnTenthSecondSteps)
{
    ZoomViewer viewer(camera);
    ASSERT_TRUE(viewer.getControlPackage()) << "the crosshair's package is in the bundle";
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hidden);
    viewer.show();
    for (int i = 0; i < 3; ++i) {
        viewer.advanceByTime(0.1f);
        EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Waiting) << "step " << i + 1;
    }
    // The fourth step ends the wait. The state time starts again at zero, so nothing of the wait
    // counts towards the opening.
    viewer.advanceByTime(0.1f);
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Showing);
    EXPECT_FLOAT_EQ(viewer.getStateTime(), 0.0f);
    viewer.advanceByTime(0.1f);
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Showing);
    // After the fifth step the progress still reads 0 although the state time is already 0.1; it
    // reaches 1 on the sixth.
    EXPECT_FLOAT_EQ(viewer.getZoomProgress(), 0.0f);
    EXPECT_NEAR(viewer.getStateTime(), 0.1f, 1e-6);
    viewer.advanceByTime(0.1f);
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Shown) << "full on the sixth step";
    EXPECT_FLOAT_EQ(viewer.getZoomProgress(), 1.0f);

    // show() changes nothing unless hidden; hide() animates only from the full window.
    viewer.show();
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Shown);
    viewer.hide();
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hiding);
    viewer.show();
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hiding);
    viewer.advanceByTime(0.1f);
    viewer.advanceByTime(0.1f);
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hidden);
    // One step leaves the viewer waiting and four leave it showing, so both states before the full
    // window are covered.
    for (int steps : {1, 4}) {
        viewer.show();
        for (int i = 0; i < steps; ++i)
            viewer.advanceByTime(0.1f);
        viewer.hide();
        EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hidden) << "hiding while waiting or showing ends at once";
    }

    // Locking ends the wait; the next show waits again.
    viewer.show();
    viewer.setLocked(true);
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Hidden);
    // The lock is still set here, yet the wait begins: locking does not keep the states from
    // running, it stops the drawing.
    viewer.show();
    EXPECT_EQ(viewer.getCurrentState(), ZoomViewer::Waiting);
}

TEST_F(ZoomViewerTest, WindowSitsAboveTheFingerAndNeverLeavesTheTop)
{
    ZoomViewer viewer(camera);
    fullyShown(viewer);
    const float H = kEditorHeight;
    // Screen points count down from the top, the window's rectangle up from the bottom. With a
    // height of 192, the finger at 150 is 42 above the bottom, and adding 0.14 of the height puts
    // the window's lower edge at 68.88. The window is 48 wide and centred on the finger, so it
    // starts at 100 - 24 = 76.
    const zcore::Rect low = viewer.windowRectForScreenPoint(zcore::Vec2(100.0f, 150.0f));
    EXPECT_FLOAT_EQ(low.size.width, H * 0.25f);
    EXPECT_FLOAT_EQ(low.origin.y, (1.0f - 150.0f / H) * H + H * 0.14f);
    EXPECT_FLOAT_EQ(low.origin.x, 100.0f - H * 0.125f);
    // Without the clamp the lower edge would be at 182 + 26.88 = 208.88, which is already above
    // the surface's 192.
    const zcore::Rect top = viewer.windowRectForScreenPoint(zcore::Vec2(100.0f, 10.0f));
    EXPECT_FLOAT_EQ(top.origin.y + top.size.height, H) << "clamped to the top edge";
}

TEST_F(ZoomViewerTest, DrawsTheSceneEnlargedAndNothingWhileLocked)
{
    ZoomViewer viewer(camera);
    auto clear = [] {
        // The blue of 0.8 reads back as 204 (0.8 times 255), the value that marks an untouched
        // pixel below.
        glClearColor(0.2f, 0.2f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // A finger at world (30, 0): screen (158, 96).
    const zcore::Vec2 finger(kEditorWidth / 2.0f + 30.0f, kEditorHeight / 2.0f);
    int drawn = 0;
    viewer.show();
    viewer.advanceByTime(0.1f);
    clear();
    viewer.drawZoomAtScreenPoint(finger, [&] { ++drawn; });
    EXPECT_EQ(drawn, 0) << "nothing during the wait";

    // With the step taken during the wait this makes six, so the window is full when the lock
    // comes.
    for (int i = 0; i < 5; ++i)
        viewer.advanceByTime(0.1f);
    viewer.setLocked(true);
    viewer.show();
    for (int i = 0; i < 6; ++i)
        viewer.advanceByTime(0.1f);
    clear();
    viewer.drawZoomAtScreenPoint(finger, [&] { ++drawn; });
    glFinish();
    EXPECT_EQ(drawn, 0) << "nothing while locked";
    // This pixel lies where the window would be: for this finger it spans columns 134 to 182 and
    // roughly rows 21 to 69.
    const auto untouched = this->gl->pixel(158, 30);
    EXPECT_EQ(untouched[2], 204) << "the screen is left as it was";

    viewer.setLocked(false);
    fullyShown(viewer);
    // As a screen draws: the start state (blending on), its camera, its scene, then the viewer.
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    camera->applyOpenGLTransformation();
    clear();
    viewer.drawZoomAtScreenPoint(finger, [&] {
        ++drawn;
        drawMarker();
    });
    glFinish();
    EXPECT_EQ(drawn, 1);
    const zcore::Rect window = viewer.windowRectForScreenPoint(finger);
    // The window in top-left pixel rows: its middle shows the white marker enlarged.
    const int middleX = static_cast<int>(window.origin.x + window.size.width / 2.0f);
    const int middleY = kEditorHeight - static_cast<int>(window.origin.y + window.size.height / 2.0f);
    // Five pixels off the middle tells enlarged from plain: the marker reaches 4 pixels from its
    // centre at its own size, and 10 when enlarged 2.5 times.
    const auto centre = this->gl->pixel(middleX + 5, middleY + 5);
    EXPECT_GT(centre[0], 200) << "the marker, 2.5 times larger, fills the window's middle";
    // One pixel inside the window's top left corner, well beyond the 10 pixels that the enlarged
    // marker covers.
    const auto corner = this->gl->pixel(static_cast<int>(window.origin.x) + 1,
                                        kEditorHeight - static_cast<int>(window.origin.y + window.size.height) + 1);
    EXPECT_LT(corner[2], 40) << "black around the marker";
    const auto outside = this->gl->pixel(5, 5);
    EXPECT_EQ(outside[2], 204) << "nothing outside the window";
}
