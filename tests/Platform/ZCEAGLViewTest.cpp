/*
 * Exercises the OpenGL view, its renderer and the GL view wrapper on real OpenGL ES contexts,
 * checking results by reading pixels and GL state back. In most tests install() makes a
 * ZCEAGLView, wraps it in a GLViewImpl and hands that to the Director; a layout pass or a tick
 * then draws through DrawingApp::drawScreen, and a hook can read the frame before it is presented.
 * Touches go from the view to the application's callbacks, where DrawingApp records them. The
 * surface kind, main screen and hook are static settings of the view class, so the fixture
 * restores or clears them, and it purges the Director before destroying the application.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Touch.h"
#include "HeadlessGL.h"
#include "XvfbServer.h"
#include "Platform/Application.h"
#include "Platform/GLView.h"
#include "Platform/GLViewImpl.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCES2Renderer.h"
#include "TextShape.h"

using zcore::Director;
using zcore::GLViewImpl;
using zcore::Rect;
using zcore::Touch;

namespace {

using Rgba = std::array<uint8_t, 4>;

// Plain values copied out of a Touch during the callback, so a record does not depend on the Touch
// object living on after the dispatch.
struct ViewSeenTouch {
    int id;
    float x;
    float y;
    float force;
    float maxForce;
};

// The game's side: draws a solid colour and records the touches it is given.
class DrawingApp : public zcore::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    void drawScreen() override
    {
        ++frames;
        // GL takes channels from 0 to 1, so the bytes are divided by 255. The tests use 0 and 255,
        // which come back exactly and can be compared for equality.
        glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void onTouchesBegan(const std::vector<Touch*>& t) override { record("began", t); }
    void onTouchesMoved(const std::vector<Touch*>& t) override { record("moved", t); }
    void onTouchesEnded(const std::vector<Touch*>& t) override { record("ended", t); }
    void onTouchesCancelled(const std::vector<Touch*>& t) override { record("cancelled", t); }

    int frames = 0;
    Rgba clear{255, 0, 0, 255};
    // One entry per callback: the name of the callback, then the touches it was given in their
    // order.
    std::vector<std::pair<std::string, std::vector<ViewSeenTouch>>> events;

private:
    void record(const char* kind, const std::vector<Touch*>& touches)
    {
        std::vector<ViewSeenTouch> seen;
        for (Touch* t : touches) {
            seen.push_back({t->getID(), t->getLocation().x, t->getLocation().y, t->getCurrentForce(), t->getMaxForce()});
        }
        events.emplace_back(kind, std::move(seen));
    }
};

GLint glInteger(GLenum name)
{
    // Starts at -1 so that a rejected query, which writes nothing, cannot pass for a real count of
    // 0.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Rows are packed without padding at four bytes a pixel: pixel (39, 23) of an image 40 wide starts
// at (23 * 40 + 39) * 4 = 3836. Nothing checks the range, so x and y must lie inside the image.
Rgba pixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// A view as the game makes it: in the window, wrapped by a GL view that the Director holds.
class EAGLViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedKind = ZCEAGLView::getDefaultSurfaceKind();
        savedBounds = ZCEAGLView::getMainScreenBounds();
        savedScale = ZCEAGLView::getMainScreenScale();
        // Tests draw off screen unless they ask for another kind; the window test switches to
        // Window after starting an X server.
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        app = std::make_unique<DrawingApp>();
    }

    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is cleared before anything that might present another frame.
        ZCEAGLView::setBeforePresentHook(nullptr);
        // A test may have purged the Director itself, in which case there is nothing left to do
        // here.
        if (zcore::s_SharedDirector != nullptr) {
            Director::getInstance()->purgeDirector();
        }
        app.reset();  // also drains and removes the autorelease pools
        ZCEAGLView::setDefaultSurfaceKind(savedKind);
        ZCEAGLView::setMainScreen(savedBounds, savedScale);
    }

    // Makes the view at the given scale and installs it; false when no surface could be made.
    bool install(const Rect& frame, float scale, const char* format = kEAGLColorFormatRGBA8,
                 unsigned depth = 0x88F0)
    {
        // Has to come before the view is made, since an off-screen view takes its content scale
        // from the main screen.
        ZCEAGLView::setMainScreen(frame, scale);
        view = ZCEAGLView::viewWithFrame(frame, format, depth, false, nullptr, false, 0);
        if (view == nullptr) {
            return false;
        }
        view->setMultipleTouchEnabled(true);
        // The window's reference keeps the view alive once the autorelease pool drains, because
        // the GL view made next does not retain it.
        view->addToWindow();
        glview = GLViewImpl::createWithEAGLView(view);
        Director::getInstance()->setOpenGLView(glview);
        return glview != nullptr;
    }

    std::unique_ptr<DrawingApp> app;
    // Neither this pointer nor glview owns its object. The view lives by the pool's and the
    // window's references, the GL view by the pool's and the Director's, so both pointers can
    // dangle after a purge and a drain.
    ZCEAGLView* view = nullptr;
    GLViewImpl* glview = nullptr;

private:
    zhost::SurfaceKind savedKind{};
    Rect savedBounds;
    float savedScale = 1.0f;
};


TEST_F(EAGLViewTest, DrawsAFrameThatTheCaptureHookSeesBeforePresent)
{
    ASSERT_TRUE(install(Rect(0, 0, 40, 24), 1.0f));
    ASSERT_NE(view->context(), nullptr);
    EXPECT_EQ(view->context()->kind(), zhost::SurfaceKind::Pbuffer);
    EXPECT_EQ(view->isDiscardFramebufferSupported(), view->context()->discardFramebufferSupported());
    EXPECT_STREQ(view->pixelFormat(), "EAGLColorFormatRGBA8");
    EXPECT_EQ(view->depthFormat(), 0x88F0u);
    EXPECT_TRUE(glview->isOpenGLReady());
    EXPECT_EQ(glview->getEAGLView(), view);

    // The game's format: RGBA8 with one 24/8 depth-stencil buffer.
    EXPECT_EQ(glInteger(GL_RED_BITS), 8);
    EXPECT_EQ(glInteger(GL_ALPHA_BITS), 8);
    EXPECT_EQ(glInteger(GL_DEPTH_BITS), 24);
    EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);

    std::vector<Rgba> captured;
    // The pixel read is the last one, (39, 23), which exists only if the surface really has 40 x
    // 24 pixels. Reading happens in the hook because a surface need not keep its colour content
    // after a swap.
    ZCEAGLView::setBeforePresentHook([&](ZCEAGLView& v) {
        EXPECT_EQ(&v, view);
        captured.push_back(pixelOf(zptest::readFramebufferRGBA(40, 24), 40, 39, 23));
    });

    // A layout pass resizes and draws one frame at once.
    view->layoutSubviews();
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 40);
    EXPECT_FLOAT_EQ(view->surfaceSize().height, 24);
    EXPECT_EQ(app->frames, 1);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], (Rgba{255, 0, 0, 255}));

    // The regular tick: drawScreen, then the swap through the GL view.
    app->clear = {0, 0, 255, 255};
    // Blue follows red, so a leftover first frame could not pass for the second.
    Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(app->frames, 2);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[1], (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "present (with its depth discard) is clean";
}

TEST_F(EAGLViewTest, WindowKindGivesAWindowWhosePixelsSetTheScale)
{
    // The server is a local of the test body and stops before TearDown runs. That is why the
    // Director and the application are taken down at the end of the body and not left to the
    // fixture.
    zptest::XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Window);
    // A window's own drawable decides the pixels per point, not the configured screen scale.
    ASSERT_TRUE(install(Rect(0, 0, 160, 120), 3.0f));
    EXPECT_EQ(view->context()->kind(), zhost::SurfaceKind::Window);
    EXPECT_FLOAT_EQ(view->contentScaleFactor(), view->context()->contentScale());
    // The expected size is asked of the context and not written as a number, since the window's
    // drawable decides it.
    int w = 0;
    int h = 0;
    view->context()->drawableSize(w, h);
    EXPECT_EQ(view->getWidth(), w);
    EXPECT_EQ(view->getHeight(), h);

    std::vector<Rgba> captured;
    ZCEAGLView::setBeforePresentHook([&](ZCEAGLView&) { captured.push_back(pixelOf(zptest::readFramebufferRGBA(w, h), w, w / 2, h / 2)); });
    view->layoutSubviews();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], (Rgba{255, 0, 0, 255}));

    // The window goes before the X server does.
    Director::getInstance()->purgeDirector();
    app.reset();
}

// Point sizes are cut to whole numbers and then multiplied by the scale: 390 x 8 at scale 3 gives
// 1170 x 24, and 33.7 x 9.9 at scale 1 gives 33 x 9. Among these cases only scale 2 counts as
// retina; scale 3 does not.
TEST_F(EAGLViewTest, SizesAreInPixelsAtTheScreenScale)
{
    struct Case {
        float pointsW, pointsH, scale;
        int pixelsW, pixelsH;
        bool retina;
    };
    const Case cases[] = {
        {390, 8, 3.0f, 1170, 24, false},
        {40, 20, 2.0f, 80, 40, true},
        {33.7f, 9.9f, 1.0f, 33, 9, false},  // bounds are truncated before scaling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointsW);
        ASSERT_TRUE(install(Rect(0, 0, c.pointsW, c.pointsH), c.scale));
        EXPECT_EQ(view->getWidth(), c.pixelsW);
        EXPECT_EQ(view->getHeight(), c.pixelsH);
        EXPECT_FLOAT_EQ(view->contentScaleFactor(), c.scale);
        EXPECT_FLOAT_EQ(glview->getFrameSize().width, static_cast<float>(c.pixelsW));
        EXPECT_FLOAT_EQ(glview->getFrameSize().height, static_cast<float>(c.pixelsH));
        EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().width, static_cast<float>(c.pixelsW));
        EXPECT_FLOAT_EQ(glview->getVisibleSize().height, static_cast<float>(c.pixelsH));
        EXPECT_FLOAT_EQ(glview->getContentScaleFactor(), c.scale);
        EXPECT_EQ(glview->isRetinaDisplay(), c.retina);
        view->layoutSubviews();
        EXPECT_FLOAT_EQ(view->surfaceSize().width, static_cast<float>(c.pixelsW)) << "the drawable has that many pixels";
        EXPECT_FLOAT_EQ(view->surfaceSize().height, static_cast<float>(c.pixelsH));
        // A view point maps onto the backing in proportion.
        const zcore::Vec2 p = view->convertPointFromViewToSurface(zcore::Vec2(c.pointsW / 2, 0));
        // A pixel of slack covers the fractional case, where 33.7 points lie on 33 pixels.
        EXPECT_NEAR(p.x, c.pixelsW / 2.0f, 1.0f);
        // Drops the Director's, the window's and the pool's references in turn, so this case's
        // objects are gone before install() overwrites the pointers. The drain comes last because
        // the pool keeps the view alive for the call before it.
        Director::getInstance()->purgeDirector();
        view->removeFromSuperview();
        zcore::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(EAGLViewTest, TouchesReachTheApplicationInPixelsAtMostTenPerEvent)
{
    ASSERT_TRUE(install(Rect(0, 0, 40, 20), 2.0f));
    std::vector<ZCTouchPoint> twelve;
    for (int i = 0; i < 12; ++i) {
        // The ids run from 0x100 to 0x10B. The application does not see them but small numbers
        // counted from 0, so the tenth touch arrives as 9.
        twelve.push_back({static_cast<intptr_t>(0x100 + i), static_cast<float>(i), 1.5f, 0, 0});
    }
    view->touchesBegan(twelve);
    ASSERT_EQ(app->events.size(), 1u);
    const auto& began = app->events[0].second;
    ASSERT_EQ(began.size(), 10u) << "touches past the tenth are not reported";
    EXPECT_EQ(began[9].id, 9);
    // The fourth touch lies at (3, 1.5) points, which the scale of 2 turns into (6, 3) pixels.
    // Forces, checked further down, pass through unscaled.
    EXPECT_FLOAT_EQ(began[3].x, 6.0f) << "points times the content scale";
    EXPECT_FLOAT_EQ(began[3].y, 3.0f);

    // Moves carry force; the eleventh finger was never reported, so it is unknown.
    view->touchesMoved({{0x103, 10, 10, 0.5f, 6.0f}, {0x10A, 1, 1, 1, 1}});
    ASSERT_EQ(app->events.size(), 2u);
    ASSERT_EQ(app->events[1].second.size(), 1u);
    EXPECT_FLOAT_EQ(app->events[1].second[0].x, 20.0f);
    EXPECT_FLOAT_EQ(app->events[1].second[0].force, 0.5f);
    EXPECT_FLOAT_EQ(app->events[1].second[0].maxForce, 6.0f);

    // A cancelled event reaches the application as ended, like an ended one.
    view->touchesCancelled(std::vector<ZCTouchPoint>(twelve.begin(), twelve.begin() + 5));
    // Seven ids end here, 0x105 to 0x10B. The last two were beyond the limit of ten and never
    // became known, which leaves five to report.
    view->touchesEnded(std::vector<ZCTouchPoint>(twelve.begin() + 5, twelve.end()));
    ASSERT_EQ(app->events.size(), 4u);
    EXPECT_EQ(app->events[2].first, "ended");
    EXPECT_EQ(app->events[2].second.size(), 5u);
    EXPECT_EQ(app->events[3].first, "ended");
    EXPECT_EQ(app->events[3].second.size(), 5u) << "the tenth of the seven reported ids is the last known one";

    // An empty event reaches the GL view and dispatches nothing.
    view->touchesBegan({});
    EXPECT_EQ(app->events.size(), 4u);
}

TEST_F(EAGLViewTest, ATouchWhileTheKeyboardIsShownRunsTheKeyboardHandlerFirst)
{
    ASSERT_TRUE(install(Rect(0, 0, 16, 16), 1.0f));
    std::vector<std::string> order;
    // The handler notes how many events the application has had so far. "keyboard:1" means that
    // just the first touch had arrived; had the second been reported before the handler ran, it
    // would read "keyboard:2".
    view->setTouchesAfterKeyboardShowHandler([&] { order.push_back("keyboard:" + std::to_string(app->events.size())); });
    view->touchesBegan({{1, 1, 1, 0, 0}});
    EXPECT_TRUE(order.empty()) << "not while the keyboard is hidden";
    view->setKeyboardShown(true);
    view->touchesBegan({{2, 1, 1, 0, 0}});
    EXPECT_EQ(order, (std::vector<std::string>{"keyboard:1"})) << "before the touch is reported";
    EXPECT_EQ(app->events.size(), 2u);
    view->touchesEnded({{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}});

    // The GL view's keyboard requests move the focus.
    glview->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    // The text-field flag runs opposite to the focus: it is off while the keyboard is requested
    // and on again once it is dismissed.
    EXPECT_FALSE(view->isUseUITextField());
    glview->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(view->isUseUITextField());
}

// The printed place is where the pending error was noticed, not where it arose: glEnable() raises
// it before the layout, and the check in resizeFromLayer is the first to find it.
TEST_F(EAGLViewTest, PendingGLErrorsArePrintedWithTheirPlace)
{
    ASSERT_TRUE(install(Rect(0, 0, 16, 16), 1.0f));
    glEnable(0xFFFF);  // an invalid capability leaves GL_INVALID_ENUM pending
    testing::internal::CaptureStdout();
    view->layoutSubviews();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(zptest::matchesShape(out, "OpenGL error 0x0500 in -[ZCES2Renderer resizeFromLayer:] {digits}\n{any}"))
        << out;
    // The search starts at index 1 to step over the message that opens the output, so a hit would
    // mean a second report.
    EXPECT_EQ(out.find("OpenGL error", 1), std::string::npos) << "one error, printed once: " << out;
    EXPECT_EQ(app->frames, 1) << "the error is otherwise ignored";

    // A second pass stays silent because reading a GL error also clears it.
    testing::internal::CaptureStdout();
    view->layoutSubviews();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no error, no print";
}

TEST_F(EAGLViewTest, LayoutWhileTheAnimationIsStoppedNeitherResizesNorDraws)
{
    ASSERT_TRUE(install(Rect(0, 0, 16, 16), 1.0f));
    Director::getInstance()->stopAnimation();
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // The layout pass uses up the request, so needsLayout() is false afterwards even though the
    // surface keeps its initial size of 0 and no frame was drawn.
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 0);
    EXPECT_EQ(app->frames, 0);
    EXPECT_FALSE(view->needsLayout());

    // setContentScaleFactor on the GL view asks for a layout and sets its scales.
    EXPECT_TRUE(glview->setContentScaleFactor(2.0f));
    EXPECT_TRUE(view->needsLayout());
    EXPECT_FLOAT_EQ(glview->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(glview->getScaleY(), 2.0f);
}

TEST_F(EAGLViewTest, LayoutOffTheMainThreadResizesWithoutDrawing)
{
    ASSERT_TRUE(install(Rect(0, 0, 16, 8), 1.0f));
    // Joined before the checks, so the resize has finished and its results can be read here
    // without a race.
    std::thread other([this] { view->layoutSubviews(); });
    other.join();
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 16);
    EXPECT_FLOAT_EQ(view->surfaceSize().height, 8);
    EXPECT_EQ(app->frames, 0);
    // A context can be current on one thread at a time. The worker has used it, so this thread
    // takes it back before the fixture tears down, and the assertion shows that the worker no
    // longer holds it.
    ASSERT_TRUE(view->context()->makeCurrent());
}

// The two objects have separate owners: the Director holds the GL view and the window holds the
// view behind it. Code that drops the window's reference must therefore be done with the GL view
// first.
TEST_F(EAGLViewTest, FactoryMadeGLViewIsHeldByTheDirectorAfterTheDrain)
{
    ASSERT_TRUE(install(Rect(0, 0, 16, 16), 1.0f));
    EXPECT_EQ(glview->getReferenceCount(), 2u) << "the pool's and the Director's";
    EXPECT_EQ(view->getReferenceCount(), 2u) << "the pool's and the window's";
    zcore::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(glview->getReferenceCount(), 1u);
    EXPECT_EQ(view->getReferenceCount(), 1u) << "the GL view does not retain the game's view";
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), glview);
}

TEST_F(EAGLViewTest, GLViewMadeFromARectKeepsItsOwnViewAlive)
{
    ZCEAGLView::setMainScreen(Rect(0, 0, 20, 10), 2.0f);
    // The scale comes from the main screen and not from the last argument: 24 x 12 points at
    // screen scale 2 give a frame of 48 x 24 pixels, although 1.0 is passed.
    GLViewImpl* made = GLViewImpl::createWithRect("rect", Rect(0, 0, 24, 12), 1.0f);
    ASSERT_NE(made, nullptr);
    // Without this reference the drain on the next line would free the GL view, and its own view
    // along with it.
    made->retain();
    zcore::PoolManager::getInstance()->getCurrentPool()->clear();
    auto* own = static_cast<ZCEAGLView*>(made->getEAGLView());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getReferenceCount(), 1u) << "held by the GL view once the pool has drained";
    EXPECT_TRUE(own->isMultipleTouchEnabled());
    EXPECT_FALSE(own->isInWindow());
    EXPECT_EQ(made->getViewName(), "") << "the name is not stored";
    // The formats come from the context attributes in force (initially 565 with depth 16).
    EXPECT_STREQ(own->pixelFormat(), GLViewImpl::_pixelFormat);
    EXPECT_EQ(own->depthFormat(), GLViewImpl::_depthFormat);
    EXPECT_FLOAT_EQ(own->contentScaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(made->getFrameSize().width, 48);
    EXPECT_FLOAT_EQ(made->getFrameSize().height, 24);
    made->release();

    GLViewImpl* full = GLViewImpl::createWithFullScreen("full");
    ASSERT_NE(full, nullptr);
    EXPECT_FLOAT_EQ(full->getFrameSize().width, 40) << "main screen points times its scale";
    EXPECT_FLOAT_EQ(full->getFrameSize().height, 20);
}

// Failure to get a surface is reported as null, and createWithRect() passes on the failure of the
// view it makes, so callers have to test the result before using it.
TEST_F(EAGLViewTest, ViewsThatCannotGetASurfaceAreNull)
{
    EXPECT_EQ(ZCEAGLView::viewWithFrame(Rect(0, 0, 0, 0), kEAGLColorFormatRGBA8, 0x88F0), nullptr);
    EXPECT_EQ(GLViewImpl::createWithRect("empty", Rect(0, 0, 0, 0), 1.0f), nullptr);
    // Serves only as a non-null address. The request is refused because a share group is given at
    // all, whatever it points to.
    int dummy = 0;
    EXPECT_EQ(ZCEAGLView::viewWithFrame(Rect(0, 0, 8, 8), kEAGLColorFormatRGBA8, 0, false, &dummy, false, 0),
              nullptr)
        << "share groups cannot be honoured here";
}

TEST_F(EAGLViewTest, ColourAndDepthFormatsReachTheDrawable)
{
    struct Case {
        const char* format;
        unsigned depth;
        int red, green, alpha, depthBits, stencilBits;
    };
    const Case cases[] = {
        {"EAGLColorFormatRGBA8", 0x88F0, 8, 8, 8, 24, 8},
        {"EAGLColorFormat565", 0, 5, 6, 0, 0, 0},
        {"EAGLColorFormat565", 0x81A5, 5, 6, 0, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.depth));
        ZCEAGLView::setMainScreen(Rect(0, 0, 8, 8), 1.0f);
        // The view is neither put in a window nor given to the Director, so the pool's reference
        // alone keeps it until the fixture's teardown drains it.
        ZCEAGLView* v = ZCEAGLView::viewWithFrame(Rect(0, 0, 8, 8), c.format, c.depth);
        ASSERT_NE(v, nullptr);
        // The bit counts belong to the current context, and the views of earlier cases are still
        // alive, so each view must be made current before its formats are queried.
        ASSERT_TRUE(v->context()->makeCurrent());
        EXPECT_EQ(glInteger(GL_RED_BITS), c.red);
        EXPECT_EQ(glInteger(GL_GREEN_BITS), c.green);
        EXPECT_EQ(glInteger(GL_ALPHA_BITS), c.alpha);
        EXPECT_EQ(glInteger(GL_DEPTH_BITS), c.depthBits);
        EXPECT_EQ(glInteger(GL_STENCIL_BITS), c.stencilBits);
        EXPECT_EQ(v->renderer()->pixelFormat(), ZCEAGLView::convertPixelFormat(c.format));
        // Framebuffer 0 is the surface's own, which is why the bit counts above describe the
        // drawable and not a separate framebuffer object.
        EXPECT_EQ(v->renderer()->defaultFramebuffer(), 0u);
    }
}

TEST(ZCES2Renderer, PixelFormatsSamplesAndDescription)
{
    struct FormatCase {
        const char* name;
        unsigned gl;
    };
    const FormatCase formats[] = {
        {"EAGLColorFormat565", 0x8D62},
        {"EAGLColorFormatRGBA8", 0x8058},
        {"anything else", 0x8058},
        {nullptr, 0x8058},
    };
    for (const FormatCase& f : formats) {
        // The 565 name has a value of its own; an unknown name and null both fall back to the
        // value for RGBA8.
        EXPECT_EQ(ZCEAGLView::convertPixelFormat(f.name), f.gl) << (f.name ? f.name : "null");
    }

    struct SampleCase {
        unsigned requested;
        int deviceMax;
        unsigned used;
    };
    // The request is capped at the device's maximum: 8 of 4 gives 4, while 2 of 4 stays 2. A
    // maximum of 0 sets no cap, so 4 stays 4, and a request of 0 stays 0.
    const SampleCase samples[] = {{8, 4, 4}, {2, 4, 2}, {4, 4, 4}, {4, 0, 4}, {0, 4, 0}};
    for (const SampleCase& s : samples) {
        EXPECT_EQ(ZCES2Renderer::samplesFor(s.requested, s.deviceMax), s.used) << s.requested << " of " << s.deviceMax;
    }

    zhost::SurfaceAttributes layer;
    // Width and height differ so that swapping the two would show, both in the backing size and in
    // the description.
    layer.width = 12;
    layer.height = 7;
    auto renderer = ZCES2Renderer::create(0x88F0, 0x8058, nullptr, false, 0, layer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->resizeFromLayer());
    int w = 0;
    int h = 0;
    renderer->backingSize(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    // The hexadecimal part can differ between runs, so the text is matched by shape while the size
    // in it must be exact.
    EXPECT_TRUE(zptest::matchesShape(renderer->description(), "<ZCES2Renderer = {HEX:8+} | size = 12x7>"))
        << renderer->description();
    // The renderer was created with multisampling off and 0 samples, so it has no multisample
    // framebuffer and both values stay 0.
    EXPECT_EQ(renderer->samplesToUse(), 0u);
    EXPECT_EQ(renderer->msaaFramebuffer(), 0u);
}

// The tests share the fixtures' unnamed namespace: in a unity batch a test class outside it
// would derive from a type with internal linkage.
}  // namespace
