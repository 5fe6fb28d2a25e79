/*
 * Creates the view that holds the OpenGL ES drawable, sizes it, presents its frames and passes
 * touches on to the director's GL view. Creation runs from viewWithFrame() through initWithFrame()
 * to the renderer, whose context the view then borrows for scale, captures and presenting. A
 * layout pass reads the drawable's size and may draw a scene; swapBuffers() later saves due
 * captures, runs the hook and presents. The surface kind, main screen and two hooks are shared by
 * the views, so they must be set before the view that needs them is made. At static initialisation
 * a hook object is registered through which the host reaches these settings and the director's
 * view.
 */
#include "Platform/ZCEAGLView.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <GLES2/gl2.h>

#include <unistd.h>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPThreading.h"
#include "Platform/Application.h"
#include "Platform/GLView.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCES2Renderer.h"
#include "Platform/ZPPlatform.h"

namespace {

constexpr unsigned int kGLRGB565 = 0x8D62;
constexpr unsigned int kGLRGBA8 = 0x8058;

// Host settings shared by every view (main thread only).
zhost::SurfaceKind s_defaultSurfaceKind = zhost::SurfaceKind::Pbuffer;
// In points: with the default scale of 2, a pbuffer view of this size is 1792 x 828 pixels.
zcore::Rect s_mainScreenBounds(0.0f, 0.0f, 896.0f, 414.0f);
float s_mainScreenScale = 2.0f;

// The function-local static is built on first use, so a hook can be set even while other files are
// still running their static initialisers.
std::function<void(ZCEAGLView&)>& beforePresentHook()
{
    static std::function<void(ZCEAGLView&)> hook;
    return hook;
}

std::function<void(ZCEAGLView&)>& accessoryViewInitializer()
{
    static std::function<void(ZCEAGLView&)> initializer;
    return initializer;
}

// The thread that runs the app: the one recorded at launch, or the process's first thread.
bool onMainThread()
{
    // On Linux the thread id equals the process id just for the process's first thread, which
    // makes the second test work without any recorded id.
    return ZPThreading::isMainThread() || ::gettid() == ::getpid();
}

// Looked up anew for each touch event, because the director may have no GL view; callers test for
// null and then drop the event.
zcore::GLView* currentGLView()
{
    return zcore::Director::getInstance()->getOpenGLView();
}

}  // namespace

// --- host settings ---

void ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind kind)
{
    s_defaultSurfaceKind = kind;
}

zhost::SurfaceKind ZCEAGLView::getDefaultSurfaceKind()
{
    return s_defaultSurfaceKind;
}

void ZCEAGLView::setMainScreen(const zcore::Rect& boundsInPoints, float scale)
{
    s_mainScreenBounds = boundsInPoints;
    // Zero, negative and NaN scales all fail the comparison and become 1, so sizes multiplied by
    // the scale do not collapse to zero. A pbuffer view copies the scale when it is made and keeps
    // its copy when this changes.
    s_mainScreenScale = scale > 0.0f ? scale : 1.0f;
}

zcore::Rect ZCEAGLView::getMainScreenBounds()
{
    return s_mainScreenBounds;
}

float ZCEAGLView::getMainScreenScale()
{
    return s_mainScreenScale;
}

void ZCEAGLView::setBeforePresentHook(std::function<void(ZCEAGLView&)> hook)
{
    beforePresentHook() = std::move(hook);
}

void ZCEAGLView::setCustomAccessoryViewInitializer(std::function<void(ZCEAGLView&)> initializer)
{
    accessoryViewInitializer() = std::move(initializer);
}

// --- creation ---

ZCEAGLView* ZCEAGLView::viewWithFrame(const zcore::Rect& frame)
{
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

ZCEAGLView* ZCEAGLView::viewWithFrame(const zcore::Rect& frame, const char* format)
{
    return viewWithFrame(frame, format, 0, false, nullptr, false, 0);
}

ZCEAGLView* ZCEAGLView::viewWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth)
{
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

ZCEAGLView* ZCEAGLView::viewWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth,
                                      bool retained, void* sharegroup, bool multisampling, unsigned int samples)
{
    // The new view starts with one reference. On failure release() gives it back; on success
    // autorelease() hands it to the pool, so a caller that wants to keep the view must retain it
    // or put it in the window.
    auto* view = new (std::nothrow) ZCEAGLView();
    if (view == nullptr) {
        return nullptr;
    }
    if (!view->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

ZCEAGLView::ZCEAGLView() = default;

// Defined here, where ZCES2Renderer is a complete type: the unique_ptr member cannot delete the
// renderer with just the header's forward declaration.
ZCEAGLView::~ZCEAGLView() = default;

bool ZCEAGLView::initWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth, bool retained,
                               void* sharegroup, bool multisampling, unsigned int samples)
{
    // The frame, format, depth and sampling fields must be set before the surface is made, because
    // layerAttributes() reads them from the view and not from parameters.
    frame_ = frame;
    // The renderer and context are still null here, so the initialiser must not draw. Whatever it
    // sets in the fields assigned below is overwritten.
    if (auto& initializer = accessoryViewInitializer()) {
        initializer(*this);
    }
    isUseUITextField_ = true;
    // Stores one of the two constants, never the caller's pointer, so the caller's string need not
    // outlive this call. Null and unknown names become RGB565.
    pixelformat_ = (format != nullptr && std::strcmp(format, kEAGLColorFormatRGBA8) == 0) ? kEAGLColorFormatRGBA8
                                                                                           : kEAGLColorFormatRGB565;
    depthFormat_ = depth;
    multiSampling_ = multisampling;
    requestedSamples_ = samples;
    preserveBackbuffer_ = retained;

    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }

    keyboardType_ = 1;        // ASCII capable
    // Keeps the frame the view was created with; setFrame() leaves it alone.
    originalRect_ = frame_;
    autocorrectionType_ = 1;  // off
    spellCheckingType_ = 1;   // off
    // A window's drawable decides its own pixels per point; a pbuffer was made at the main
    // screen's scale.
    contentScaleFactor_ = context_->kind() == zhost::SurfaceKind::Window ? context_->contentScale()
                                                                          : s_mainScreenScale;
    return true;
}

// Null and unknown names fall to RGBA8 here, the opposite of initWithFrame(). The two do not clash
// within a view, since pixelformat_ holds one of the known names by the time it is passed in.
unsigned int ZCEAGLView::convertPixelFormat(const char* pixelFormat)
{
    if (pixelFormat != nullptr && std::strcmp(pixelFormat, kEAGLColorFormatRGB565) == 0) {
        return kGLRGB565;
    }
    return kGLRGBA8;
}

zhost::SurfaceAttributes ZCEAGLView::layerAttributes() const
{
    zhost::SurfaceAttributes attrs;
    attrs.kind = s_defaultSurfaceKind;
    attrs.colorFormat = std::strcmp(pixelformat_, kEAGLColorFormatRGB565) == 0 ? zhost::SurfaceColorFormat::RGB565
                                                                                : zhost::SurfaceColorFormat::RGBA8;
    attrs.depthFormat = depthFormat_;
    attrs.multiSampling = multiSampling_;
    attrs.samples = requestedSamples_;
    if (attrs.kind == zhost::SurfaceKind::Window) {
        // A window is sized in points; the platform gives it the pixels it has.
        attrs.width = static_cast<int>(frame_.size.width);
        attrs.height = static_cast<int>(frame_.size.height);
    } else {
        // The points are cut to whole numbers before scaling: a width of 375.5 at scale 2 gives
        // 750, not 751. getWidth() and getHeight() round in the same order, so for a pbuffer they
        // agree with the size asked for here.
        attrs.width = static_cast<int>(static_cast<int>(frame_.size.width) * s_mainScreenScale);
        attrs.height = static_cast<int>(static_cast<int>(frame_.size.height) * s_mainScreenScale);
    }
    return attrs;
}

bool ZCEAGLView::setupSurfaceWithSharegroup(void* sharegroup)
{
    renderer_ = ZCES2Renderer::create(depthFormat_, convertPixelFormat(pixelformat_), sharegroup, multiSampling_,
                                      requestedSamples_, layerAttributes());
    if (!renderer_) {
        return false;
    }
    // Borrowed from the renderer, so it must not be used once renderer_ is replaced or destroyed.
    context_ = renderer_->context();
    discardFramebufferSupported_ = context_->discardFramebufferSupported();
    ZCPrintPendingGLError("-[ZCEAGLView setupSurfaceWithSharegroup:]", __LINE__);
    return true;
}

// --- size and coordinates ---

int ZCEAGLView::getWidth() const
{
    // Follows the current frame and scale, so after setFrame() it can differ from surfaceSize(),
    // which changes at the next layout pass.
    return static_cast<int>(static_cast<int>(frame_.size.width) * contentScaleFactor_);
}

int ZCEAGLView::getHeight() const
{
    return static_cast<int>(static_cast<int>(frame_.size.height) * contentScaleFactor_);
}

zcore::Vec2 ZCEAGLView::convertPointFromViewToSurface(const zcore::Vec2& point) const
{
    // Guards the divisions below. The mapping goes by proportion: with bounds of 896 x 414 and a
    // backing of 1792 x 828, the point (448, 207) becomes (896, 414). The backing size comes from
    // layoutSubviews(), so a layout has to run before results are meaningful.
    const zcore::Rect b = bounds();
    if (b.size.width == 0.0f || b.size.height == 0.0f) {
        return zcore::Vec2(0.0f, 0.0f);
    }
    return zcore::Vec2((point.x - b.origin.x) / b.size.width * size_.width,
                       (point.y - b.origin.y) / b.size.height * size_.height);
}

zcore::Rect ZCEAGLView::convertRectFromViewToSurface(const zcore::Rect& rect) const
{
    const zcore::Rect b = bounds();
    if (b.size.width == 0.0f || b.size.height == 0.0f) {
        return zcore::Rect::ZERO;
    }
    // The origin is shifted and scaled like a point, while the width and height are just scaled.
    return zcore::Rect((rect.origin.x - b.origin.x) / b.size.width * size_.width,
                       (rect.origin.y - b.origin.y) / b.size.height * size_.height,
                       rect.size.width * size_.width / b.size.width, rect.size.height * size_.height / b.size.height);
}

// --- frame ---

void ZCEAGLView::layoutSubviews()
{
    // Cleared first, so a layout requested while the scene below is being drawn stays pending for
    // the next layoutIfNeeded().
    needsLayout_ = false;
    zcore::Director* director = zcore::Director::getInstance();
    if (!director->isAnimationRunning()) {
        return;  // the animation is stopped (background): no resize, no frame
    }
    // Must come before backingSize(), which would otherwise report the size from before the
    // resize.
    renderer_->resizeFromLayer();
    int width = 0;
    int height = 0;
    renderer_->backingSize(width, height);
    size_ = zcore::Size(static_cast<float>(width), static_cast<float>(height));
    // A new size shows everything anew.
    zcore::ScreenChange::mark();
    // Off the main thread no scene is drawn here; the mark set above is left for a later frame.
    if (onMainThread()) {
        director->drawScene();
    }
}

void ZCEAGLView::layoutIfNeeded()
{
    if (needsLayout_) {
        layoutSubviews();
    }
}

namespace zceaglview_detail {
// The second parameter is the key under which the count is stored, not a value. Without a journal
// service nothing is written.
void journalFrames(const char* event, const char* counted, std::uint64_t count)
{
    if (const auto& journal = zhost::services().journal)
        journal->append({{"event", event}, {counted, count}});
}

// Saves the drawn frame for the captures and screenshots due now: the whole drawable, top row
// first, opaque as the screen shows it.
void saveDueCaptures(zhost::HostSurface& surface)
{
    // Leaves early on ordinary frames, because reading pixels back makes the CPU wait for the GPU.
    if (!zhost::HostCapture::anythingPending())
        return;
    // The loop counts the refresh before the display link draws it.
    const std::uint64_t counted = zhost::HostRunLoop::main().refreshCount();
    // With a refresh count of 61 the frame being drawn is number 60. A count of 0 stays 0, as
    // subtracting from it would wrap around to a huge unsigned number.
    const std::vector<zhost::HostCapture::Due> due = zhost::HostCapture::takeDue(counted > 0 ? counted - 1 : 0);
    if (due.empty())
        return;
    int width = 0;
    int height = 0;
    surface.drawableSize(width, height);
    if (width <= 0 || height <= 0) {
        // Nothing to read: each file is reported as not written rather than dropped unsaid.
        for (const zhost::HostCapture::Due& file : due)
            zhost::HostCapture::recordWritten(file, false);
        return;
    }
    // Four bytes per RGBA pixel: a width of 1792 gives 7168 bytes a row. Widening before the
    // multiplication keeps large sizes from overflowing int.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> image(pixels.size());
    // OpenGL returns the bottom row first, so the rows are reversed: at a height of 828, image row
    // 0 comes from pixel row 827.
    for (int row = 0; row < height; ++row) {
        std::memcpy(image.data() + static_cast<std::size_t>(row) * rowBytes,
                    pixels.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes);
    }
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. Without
    // this, blended areas could come out transparent in the PNG.
    for (std::size_t i = 3; i < image.size(); i += 4) {
        image[i] = 255;
    }
    std::vector<zhost::HostCapture::Due> files = due;
    std::vector<bool> written;
    for (const zhost::HostCapture::Due& file : files)
        written.push_back(ZPPlatform::saveBufferToPNG(image.data(), file.path, width, height));
    // The tree is read now, as the frame just drawn shows it.
    zhost::HostCapture::writeTrees(files, written, width, height);
    // Both lists share one index: written[i] is the result of saving files[i], so neither may be
    // reordered alone.
    for (std::size_t i = 0; i < files.size(); ++i)
        zhost::HostCapture::recordWritten(files[i], written[i]);
}
}  // namespace zceaglview_detail

void ZCEAGLView::swapBuffers()
{
    // A frame that shows what the last one showed was not drawn: the display keeps that one.
    // The journal notes where the presents stop and start again, not each frame.
    static bool still = false;
    // For frames drawn, skipped, skipped, drawn, the second writes "frames.still" and the fourth
    // "frames.moving"; the third writes nothing. The flag is static, so all views share one such
    // sequence. A skipped frame also bypasses the captures and the hook.
    if (!zcore::ScreenChange::frameDrawn()) {
        if (!still) {
            still = true;
            zceaglview_detail::journalFrames("frames.still", "presented", zcore::ScreenChange::presentedFrames());
        }
        return;
    }
    if (still) {
        still = false;
        zceaglview_detail::journalFrames("frames.moving", "skipped", zcore::ScreenChange::skippedFrames());
    }
    zcore::ScreenChange::countPresent();
    // Has to happen before present(), since the back buffer's content is not guaranteed after a
    // swap. It also precedes the hook, so anything the hook draws is not in the saved picture.
    zceaglview_detail::saveDueCaptures(*context_);
    if (auto& hook = beforePresentHook()) {
        hook(*this);
    }
    // The surface discards depth itself (when the driver can) before it swaps.
    context_->present();
}

// --- touches ---

ZCEAGLView::TouchReport ZCEAGLView::collectTouches(const std::vector<ZCTouchPoint>& touches, bool withForce) const
{
    // Converts points to pixels: at scale 2 a touch at (100, 50) is reported as (200, 100).
    // Without force, fs and ms keep their zeros.
    TouchReport report;
    for (const ZCTouchPoint& touch : touches) {
        // The arrays have a fixed size, so this test must come before the count is raised and used
        // as an index.
        if (report.count == kMaxTouchesPerEvent) {
            break;  // the rest of this event is not reported
        }
        const int i = report.count++;
        report.ids[i] = touch.id;
        report.xs[i] = touch.x * contentScaleFactor_;
        report.ys[i] = touch.y * contentScaleFactor_;
        if (withForce) {
            report.fs[i] = touch.force;
            report.ms[i] = touch.maximumPossibleForce;
        }
    }
    return report;
}

void ZCEAGLView::touchesBegan(const std::vector<ZCTouchPoint>& touches)
{
    // Runs first, so the handler can put the keyboard away before the GL view learns of the touch.
    // The flag is not cleared here: until setKeyboardShown(false) is called, each new touch event
    // runs the handler again.
    if (isKeyboardShown_) {
        handleTouchesAfterKeyboardShow();
    }
    TouchReport r = collectTouches(touches, false);
    if (zcore::GLView* glview = currentGLView()) {
        glview->handleTouchesBegin(r.count, r.ids, r.xs, r.ys);
    }
}

void ZCEAGLView::touchesMoved(const std::vector<ZCTouchPoint>& touches)
{
    // Moves are the one event reported with force, through the two extra arrays.
    TouchReport r = collectTouches(touches, true);
    if (zcore::GLView* glview = currentGLView()) {
        glview->handleTouchesMove(r.count, r.ids, r.xs, r.ys, r.fs, r.ms);
    }
}

void ZCEAGLView::touchesEnded(const std::vector<ZCTouchPoint>& touches)
{
    TouchReport r = collectTouches(touches, false);
    if (zcore::GLView* glview = currentGLView()) {
        glview->handleTouchesEnd(r.count, r.ids, r.xs, r.ys);
    }
}

void ZCEAGLView::touchesCancelled(const std::vector<ZCTouchPoint>& touches)
{
    // Reported separately from a normal end, so the GL view can tell an interrupted touch from a
    // lifted finger.
    TouchReport r = collectTouches(touches, false);
    if (zcore::GLView* glview = currentGLView()) {
        glview->handleTouchesCancel(r.count, r.ids, r.xs, r.ys);
    }
}

// --- keyboard focus ---

bool ZCEAGLView::becomeFirstResponder()
{
    // The two focus flags move in opposite directions here and in resignFirstResponder(), but
    // setUseUITextField() can change the first by itself. Neither method can refuse; both return
    // true.
    isUseUITextField_ = false;
    firstResponder_ = true;
    return true;
}

bool ZCEAGLView::resignFirstResponder()
{
    isUseUITextField_ = true;
    firstResponder_ = false;
    return true;
}

void ZCEAGLView::setTouchesAfterKeyboardShowHandler(std::function<void()> handler)
{
    touchesAfterKeyboardShow_ = std::move(handler);
}

void ZCEAGLView::handleTouchesAfterKeyboardShow()
{
    // Calling an empty std::function throws, so a view without a handler has to skip the call.
    if (touchesAfterKeyboardShow_) {
        touchesAfterKeyboardShow_();
    }
}

// --- window ---

void ZCEAGLView::addToWindow()
{
    // Makes repeated calls harmless: a second retain() would have no matching release() and the
    // view would never be deleted.
    if (inWindow_) {
        return;
    }
    inWindow_ = true;
    retain();
}

void ZCEAGLView::removeFromSuperview()
{
    if (!inWindow_) {
        return;
    }
    // Written before the release, because the object may be gone afterwards.
    inWindow_ = false;
    release();  // may delete this view: nothing may follow
}

namespace zceaglview_detail {
// The host application's reach to the views and the application.
class HostViews : public zhost::HostViewHook {
public:
    zhost::SurfaceKind defaultSurfaceKind() override { return ZCEAGLView::getDefaultSurfaceKind(); }
    void setDefaultSurfaceKind(zhost::SurfaceKind kind) override { ZCEAGLView::setDefaultSurfaceKind(kind); }
    zcore::Rect mainScreenBounds() override { return ZCEAGLView::getMainScreenBounds(); }
    float mainScreenScale() override { return ZCEAGLView::getMainScreenScale(); }
    void setMainScreen(const zcore::Rect& boundsInPoints, float scale) override
    {
        ZCEAGLView::setMainScreen(boundsInPoints, scale);
    }
    zhost::HostTouchView* directorView() override
    {
        // Reads the shared pointer itself and accepts null, so the host can ask before a director
        // exists.
        zcore::Director* director = zcore::s_SharedDirector;
        zcore::GLView* glView = director ? director->getOpenGLView() : nullptr;
        // The pointer is cast to ZCEAGLView and then converted to its HostTouchView base. That
        // base can lie at a different address, because the class has two bases, so the first step
        // must not be left out.
        return glView ? static_cast<ZCEAGLView*>(glView->getEAGLView()) : nullptr;
    }
    zhost::HostTextInput* directorTextInput() override
    {
        // The downcast holds because directorView() returns either a ZCEAGLView or null, and null
        // stays null.
        auto* view = static_cast<ZCEAGLView*>(directorView());
        return view ? view->hostTextInput() : nullptr;
    }
    void setURLOpener(std::function<bool(const std::string& url)> opener) override
    {
        zcore::Application::setURLOpener(std::move(opener));
    }
};

// The registration is a side effect of initialising this constant, so the host has the hook
// without calling anything in this class first.
const bool kHostViewsRegistered = [] {
    zhost::HostViewHook::registerHook(std::make_shared<HostViews>());
    return true;
}();
}  // namespace zceaglview_detail
