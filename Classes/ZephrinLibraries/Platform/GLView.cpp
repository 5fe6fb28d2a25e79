/*
 * Derives scale factors, viewport and visible area from a frame and a design size, and turns
 * platform touch reports into Touch objects for the application. Setting a design resolution
 * recomputes the scales and tells the director; the visible-area getters then work from those
 * results. A finger takes a slot when it goes down, is found by its identifier while it moves, and
 * gives the slot up on end or cancel. The slot table, bit mask and identifier map are shared by
 * all views and take no lock, so touch reports must not run concurrently. A hook registered during
 * static initialisation lets the director reach view and application.
 */
#include "Platform/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Touch.h"
#include "Platform/Application.h"

namespace zcore {

namespace {

// Each slot needs its own bit in the int g_indexBitsUsed, so this count has to stay below the
// number of bits in an int.
constexpr int kMaxTouches = 15;

// Touches alive across all GL views, by slot number.
Touch* g_touches[kMaxTouches] = {};
// Bit n set while slot n is in use.
int g_indexBitsUsed = 0;
// Platform touch identifier -> slot number.
std::map<intptr_t, int> g_touchIdReorderMap;

// Claims the lowest free slot and marks it used in the same step. With slots 0, 1 and 3 taken the
// mask is 0b1011, so 2 is returned and the mask becomes 0b1111. Returns -1 when all 15 bits are
// set.
int getUnUsedIndex()
{
    for (int i = 0; i < kMaxTouches; ++i) {
        if ((g_indexBitsUsed & (1 << i)) == 0) {
            g_indexBitsUsed |= (1 << i);
            return i;
        }
    }
    return -1;
}

// Clears only the bit; the caller has to clear the matching entries in g_touches and
// g_touchIdReorderMap itself. An index out of range is ignored, which also keeps the shift valid.
void removeUsedIndexBit(int index)
{
    if (index < 0 || index >= kMaxTouches) {
        return;
    }
    g_indexBitsUsed &= ~(1 << index);
}

// An empty report, or one without its arrays, carries nothing to track.
bool isUsableReport(int num, const intptr_t* ids, const float* xs, const float* ys)
{
    return num > 0 && ids != nullptr && xs != nullptr && ys != nullptr;
}

}  // namespace

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs)
{
    _glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return _glContextAttrs;
}

GLView::GLView()
    : _scaleX(1.0f)
    , _scaleY(1.0f)
    , _resolutionPolicy(ResolutionPolicy::UNKNOWN)
{
}

GLView::~GLView() = default;

bool GLView::windowShouldClose()
{
    return false;
}

void GLView::pollInputEvents()
{
    pollEvents();
}

void GLView::pollEvents() {}

const Size& GLView::getFrameSize() const
{
    return _screenSize;
}

void GLView::setFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
    // Until a design size exists the first frame size stands in for it. Later calls change only
    // the frame; scales and viewport stay as they are until updateDesignResolutionSize runs.
    if (_designResolutionSize.equals(Size::ZERO)) {
        _designResolutionSize = _screenSize;
    }
}

void GLView::setFrameZoomFactor(float) {}

float GLView::getFrameZoomFactor() const
{
    return 1.0f;
}

void GLView::setCursorVisible(bool) {}

int GLView::getRetinaFactor() const
{
    return 1;
}

bool GLView::setContentScaleFactor(float)
{
    return false;
}

float GLView::getContentScaleFactor() const
{
    return 1.0f;
}

bool GLView::isRetinaDisplay() const
{
    return false;
}

void* GLView::getEAGLView() const
{
    return nullptr;
}

// Rebuilds everything that depends on both sizes. Take a 1920x1080 frame and a 960x640 design: the
// raw factors are 2 and 1.6875, and the policy then decides which of them survive.
void GLView::updateDesignResolutionSize()
{
    // Both sizes are divisors, here or in the getters, so with an empty one the previous scales
    // and viewport are kept.
    if (_screenSize.width <= 0.0f || _screenSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f) {
        return;
    }

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // In the example both factors become 2; the viewport is 1920x1280 at y -100, so 100 pixels
        // are cut off at top and bottom.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // Both become 1.6875 here; the viewport is 1620x1080 at x 150, leaving a bar on either
        // side.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The requested width is replaced: 1920 / 1.6875 is about 1137.8, rounded up to 1138 so
        // that the design covers the whole frame.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        // Likewise for the height: 1080 / 2 gives 540 instead of the requested 640.
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        // EXACT_FIT and UNKNOWN keep the two independent factors, so the viewport equals the
        // frame.
        break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Must come after the switch, because the fixed policies may have changed the design size.
    Director::getInstance()->setWinSize(_designResolutionSize);

    // The GL viewport covers the whole frame, not _viewPortRect, and the call needs a current GL
    // context.
    glViewport(0, 0, static_cast<GLsizei>(_screenSize.width), static_cast<GLsizei>(_screenSize.height));
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // A zero side leaves the earlier size and policy untouched.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const
{
    return _designResolutionSize;
}

// Under NO_BORDER part of the design lies outside the frame, so the frame is converted back to
// design units: 1920x1080 at scale 2 shows 960x540 of a 960x640 design.
Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

// Half of what is cut off on each axis, in design units. For the 960x640 design above that is (0,
// 50), since 640 - 540 leaves 100 hidden rows.
Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2(0.0f, 0.0f);
}

Rect GLView::getVisibleRect() const
{
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewName(const std::string& viewname)
{
    _viewName = viewname;
}

const std::string& GLView::getViewName() const
{
    return _viewName;
}

const Rect& GLView::getViewPortRect() const
{
    return _viewPortRect;
}

float GLView::getScaleX() const
{
    return _scaleX;
}

float GLView::getScaleY() const
{
    return _scaleY;
}

// Creates one Touch per new finger and reports the accepted ones in a single call. An identifier
// already in the map is skipped, so a repeated begin neither takes a second slot nor replaces the
// live Touch.
void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    if (!isUsableReport(num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touchEvents;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        if (g_touchIdReorderMap.find(id) != g_touchIdReorderMap.end()) {
            continue;  // already down
        }
        const int unusedIndex = getUnUsedIndex();
        if (unusedIndex == -1) {
            continue;  // all slots taken: this finger is dropped for its whole life
        }
        Touch* touch = new (std::nothrow) Touch();
        if (touch == nullptr) {
            // The slot was claimed before the allocation, so it has to be given back or it would
            // stay taken for good.
            removeUsedIndexBit(unusedIndex);
            continue;
        }
        g_touches[unusedIndex] = touch;
        touch->setTouchInfo(unusedIndex, xs[i], ys[i]);
        g_touchIdReorderMap.emplace(id, unusedIndex);
        touchEvents.push_back(touch);
    }

    if (touchEvents.empty()) {
        return;
    }
    // Without an application the touches remain registered, and later moves and ends still find
    // them.
    if (Application* app = Application::getInstance()) {
        app->onTouchesBegan(touchEvents);
    }
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

// Updates the existing Touch objects in place, so the application gets the same pointers as at the
// begin. Unknown identifiers, such as fingers that found no free slot, are skipped.
void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[])
{
    if (!isUsableReport(num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touchEvents;
    for (int i = 0; i < num; ++i) {
        const float force = fs != nullptr ? fs[i] : 0.0f;
        const float maxForce = ms != nullptr ? ms[i] : 0.0f;
        auto iter = g_touchIdReorderMap.find(ids[i]);
        if (iter == g_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = g_touches[iter->second];
        if (touch == nullptr) {
            return;  // inconsistent bookkeeping: drop the whole report
        }
        touch->setTouchInfo(iter->second, xs[i], ys[i], force, maxForce);
        touchEvents.push_back(touch);
    }

    if (touchEvents.empty()) {
        return;
    }
    if (Application* app = Application::getInstance()) {
        app->onTouchesMoved(touchEvents);
    }
}

// Shared by end and cancel: takes each known finger out of the bookkeeping, reports them all
// together and then releases them.
void GLView::handleTouchesOfEndOrCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    if (!isUsableReport(num, ids, xs, ys)) {
        return;
    }
    std::vector<Touch*> touchEvents;
    for (int i = 0; i < num; ++i) {
        auto iter = g_touchIdReorderMap.find(ids[i]);
        if (iter == g_touchIdReorderMap.end()) {
            continue;
        }
        // Copied out first because erasing the map entry below invalidates iter.
        const int index = iter->second;
        Touch* touch = g_touches[index];
        if (touch == nullptr) {
            return;  // inconsistent bookkeeping: drop the whole report
        }
        touch->setTouchInfo(index, xs[i], ys[i]);
        touchEvents.push_back(touch);
        // Table entry, bit and map entry go together; a map entry left behind would lead later
        // reports to an empty slot.
        g_touches[index] = nullptr;
        removeUsedIndexBit(index);
        g_touchIdReorderMap.erase(iter);
    }

    if (touchEvents.empty()) {
        return;
    }
    if (Application* app = Application::getInstance()) {
        app->onTouchesEnded(touchEvents);
    }
    // The slots are free now; an application that keeps a touch has retained it.
    for (Touch* touch : touchEvents) {
        // Released only after the callback, which still reads these objects.
        touch->release();
    }
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(num, ids, xs, ys);
}

namespace glview_detail {
// The director's and the console's calls on the view and the application.
class DirectorCalls : public DirectorPlatformHook {
public:
    void retainView(GLView* view) override { view->retain(); }
    void releaseView(GLView* view) override { view->release(); }
    void endView(GLView* view) override { view->end(); }
    void pollEvents(GLView* view) override { view->pollEvents(); }
    void swapBuffers(GLView* view) override { view->swapBuffers(); }
    Size designResolutionSize(GLView* view) override { return view->getDesignResolutionSize(); }
    Size visibleSize(GLView* view) override { return view->getVisibleSize(); }
    Vec2 visibleOrigin(GLView* view) override { return view->getVisibleOrigin(); }
    Rect visibleRect(GLView* view) override { return view->getVisibleRect(); }
    int resolutionPolicy(GLView* view) override { return static_cast<int>(view->getResolutionPolicy()); }
    void setDesignResolutionSize(GLView* view, float width, float height, int policy) override
    {
        // The policy travels as a plain int through the hook, so its numbers must match the
        // ResolutionPolicy enumerators; resolutionPolicy above makes the opposite cast.
        view->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
    }
    void handleTouch(GLView* view, TouchPhase phase, intptr_t id, float x, float y) override
    {
        // The handlers take parallel arrays, so a single touch is passed as arrays of length one.
        intptr_t ids[1] = {id};
        float xs[1] = {x};
        float ys[1] = {y};
        switch (phase) {
        case TouchPhase::Begin:
            view->handleTouchesBegin(1, ids, xs, ys);
            break;
        case TouchPhase::Move:
            view->handleTouchesMove(1, ids, xs, ys);
            break;
        case TouchPhase::End:
            view->handleTouchesEnd(1, ids, xs, ys);
            break;
        }
    }
    void setAnimationInterval(float interval, SetIntervalReason reason) override
    {
        // Without an application the request is dropped, not stored.
        if (Application* application = Application::getInstance())
            application->setAnimationInterval(interval, reason);
    }
    void drawScreen() override
    {
        if (Application* application = Application::getInstance())
            application->drawScreen();
    }
};

// The constant exists for its initialiser, which installs the hook when this unit's static objects
// are set up.
const bool kDirectorCallsRegistered = [] {
    DirectorPlatformHook::registerHook(std::make_shared<DirectorCalls>());
    return true;
}();
}  // namespace glview_detail

}  // namespace zcore
