#include "Platform/ZCDirectorCaller.h"

#include <cmath>
#include <limits>
#include <new>

#include "Foundation/Core/Director.h"
#include "Platform/GLView.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/ZCEAGLView.h"

ZCDirectorCaller* ZCDirectorCaller::s_sharedDirectorCaller = nullptr;

namespace {

constexpr double kRefreshPeriod = 1.0 / 60.0;

// seconds x 60 truncated toward zero; a value no int can hold gives 0 (every refresh).
int framesFor(double seconds)
{
    const double frames = seconds * 60.0;
    if (!std::isfinite(frames) || frames <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0
        || frames >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return static_cast<int>(frames);
}

}  // namespace

ZCDirectorCaller* ZCDirectorCaller::sharedDirectorCaller()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new (std::nothrow) ZCDirectorCaller();
    return s_sharedDirectorCaller;
}

void ZCDirectorCaller::destroy()
{
    if (!s_sharedDirectorCaller)
        return;
    ZCDirectorCaller* caller = s_sharedDirectorCaller;
    s_sharedDirectorCaller = nullptr;
    caller->stopMainLoop();
    delete caller;
}

ZCDirectorCaller::ZCDirectorCaller()
    : _isAppActive(zhost::HostApplication::applicationState() == zhost::ApplicationState::Active)
{
    _stateObserver = zhost::HostApplication::addObserver([this](zhost::ApplicationNotification notification) {
        if (notification == zhost::ApplicationNotification::DidBecomeActive)
            appDidBecomeActive();
        else if (notification == zhost::ApplicationNotification::WillResignActive)
            appDidBecomeInactive();
    });
}

ZCDirectorCaller::~ZCDirectorCaller()
{
    zhost::HostApplication::removeObserver(_stateObserver);
    stopMainLoop();
}

void ZCDirectorCaller::appDidBecomeActive()
{
    initLastDisplayTime();
    _isAppActive = true;
}

void ZCDirectorCaller::appDidBecomeInactive()
{
    _isAppActive = false;
}

void ZCDirectorCaller::startMainLoop()
{
    stopMainLoop();
    _displayLink = zhost::HostRunLoop::main().addDisplayLink(_interval, [this](double timestamp) {
        doCaller(timestamp);
    });
}

void ZCDirectorCaller::stopMainLoop()
{
    if (_displayLink != 0) {
        zhost::HostRunLoop::main().removeDisplayLink(_displayLink);
        _displayLink = 0;
    }
}

void ZCDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    _interval = framesFor(seconds);
    startMainLoop();
}

void ZCDirectorCaller::initLastDisplayTime()
{
    // The display clock and this reading are the same host clock.
    _lastDisplayTime = zhost::HostClock::current()->now() - _interval * kRefreshPeriod;
}

void ZCDirectorCaller::doCaller(double timestamp)
{
    if (!_isAppActive)
        return;

    zcore::Director* director = zcore::Director::getInstance();
    if (zcore::GLView* glview = director->getOpenGLView()) {
        // Another context may have been made current between ticks (the preview's);
        // switching contexts flushes the other one's commands first.
        auto* eaglview = static_cast<ZCEAGLView*>(glview->getEAGLView());
        if (eaglview && eaglview->context())
            eaglview->context()->makeCurrent();
    }

    const double dt = timestamp - _lastDisplayTime;
    _lastDisplayTime = timestamp;
    // The frame may purge the Director and with it this driver: nothing of this object is
    // touched after it.
    director->mainLoop(static_cast<float>(dt));
}
