/*
 * Connects the engine's GL view to one ZCEAGLView, either handed in or created from a rectangle.
 * The static factories allocate, run an init method and return an autoreleased object, or null on
 * failure. Initialisation copies the platform view's pixel size into frame and design size;
 * afterwards swaps, keyboard requests and scale queries go to that view. The chosen colour and
 * depth formats are static, hence shared by all instances.
 */
#include "Platform/GLViewImpl.h"

#include <new>

#include "Platform/ZCDirectorCaller.h"
#include "Platform/ZCEAGLView.h"

namespace zcore {

namespace {

ZCEAGLView* asEAGLView(void* view)
{
    // Valid only because _eaglview is stored from a ZCEAGLView pointer; callers of
    // createWithEAGLView must pass exactly that type as void*.
    return static_cast<ZCEAGLView*>(view);
}

}  // namespace

const char* GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
unsigned int GLViewImpl::_depthFormat = 0x81A5;

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglview)
{
    auto* ret = new (std::nothrow) GLViewImpl();
    if (ret != nullptr && ret->initWithEAGLView(eaglview)) {
        ret->autorelease();
        return ret;
    }
    // Reached with null after a failed allocation or with an object whose init failed; deleting
    // null does nothing.
    delete ret;
    return nullptr;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return createWithFullScreen(viewName);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor)
{
    auto* ret = new (std::nothrow) GLViewImpl();
    if (ret != nullptr && ret->initWithRect(viewName, rect, frameZoomFactor)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    auto* ret = new (std::nothrow) GLViewImpl();
    if (ret != nullptr && ret->initWithFullScreen(viewName)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

// Only the listed combinations change a format; others keep the value in force. The default
// attributes 5, 6, 5, 0, 16, 0 select RGB565 and leave the depth format alone.
void GLViewImpl::convertAttrs()
{
    const GLContextAttrs& a = _glContextAttrs;
    if (a.redBits == 8 && a.greenBits == 8 && a.blueBits == 8 && a.alphaBits == 8) {
        _pixelFormat = kEAGLColorFormatRGBA8;
    } else if (a.redBits == 5 && a.greenBits == 6 && a.blueBits == 5 && a.alphaBits == 0) {
        _pixelFormat = kEAGLColorFormatRGB565;
    }

    if (a.depthBits == 24 && a.stencilBits == 8) {
        _depthFormat = 0x88F0;  // depth 24 with stencil 8
    } else if (a.depthBits == 0 && a.stencilBits == 0) {
        _depthFormat = 0;
    }
}

GLViewImpl::GLViewImpl()
    : _eaglview(nullptr)
    , _ownsEAGLView(false)
{
}

GLViewImpl::~GLViewImpl()
{
    // A view made by initWithRect is held here; one handed in by the game is not.
    if (_ownsEAGLView && _eaglview != nullptr) {
        asEAGLView(_eaglview)->release();
    }
}

bool GLViewImpl::initWithEAGLView(void* eaglview)
{
    if (eaglview == nullptr) {
        return false;
    }
    _eaglview = eaglview;
    auto* view = asEAGLView(eaglview);
    const Size pixels(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    _screenSize = pixels;
    _designResolutionSize = pixels;
    return true;
}

bool GLViewImpl::initWithRect(const std::string&, const Rect& rect, float)
{
    // Has to run before the view is made, since its results are passed to viewWithFrame.
    convertAttrs();
    ZCEAGLView* view = ZCEAGLView::viewWithFrame(rect, _pixelFormat, _depthFormat, false, nullptr, false, 0);
    if (view == nullptr) {
        return false;
    }
    view->setMultipleTouchEnabled(true);
    // The view is autoreleased and in no window: keep it alive for as long as this GL view.
    view->retain();
    // Pairs with the retain above: the destructor releases the view only when this is set.
    _ownsEAGLView = true;
    const Size pixels(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    _screenSize = pixels;
    _designResolutionSize = pixels;
    _eaglview = view;
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    return initWithRect(viewName, ZCEAGLView::getMainScreenBounds(), 1.0f);
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    // Replaces the factors computed from the design resolution until updateDesignResolutionSize
    // next runs.
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview != nullptr) {
        asEAGLView(_eaglview)->setNeedsLayout();
    }
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    // Asks the platform view rather than returning _scaleX, which may hold a design scale.
    return _eaglview != nullptr ? asEAGLView(_eaglview)->contentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    return getContentScaleFactor() == 2.0f;
}

void GLViewImpl::end()
{
    ZCDirectorCaller::destroy();
    if (_eaglview != nullptr) {
        // Must precede release(), after which _eaglview may no longer be readable.
        asEAGLView(_eaglview)->removeFromSuperview();
    }
    release();  // may delete this view: nothing may follow
}

bool GLViewImpl::isOpenGLReady()
{
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_eaglview != nullptr) {
        asEAGLView(_eaglview)->swapBuffers();
    }
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (_eaglview == nullptr) {
        return;
    }
    // Keyboard input follows first-responder status, so opening and closing mean gaining and
    // giving up that status.
    if (open) {
        asEAGLView(_eaglview)->becomeFirstResponder();
    } else {
        asEAGLView(_eaglview)->resignFirstResponder();
    }
}

}  // namespace zcore
