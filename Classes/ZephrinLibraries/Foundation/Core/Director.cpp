#include "Foundation/Core/Director.h"

#include <cmath>
#include <new>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Configuration.h"
#include "Foundation/Core/Console.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPMessages.h"

namespace zcore {

Director* s_SharedDirector = nullptr;

namespace {

constexpr SetIntervalReason kReasonPause = SetIntervalReason::BY_DIRECTOR_PAUSE;
constexpr float kPausedAnimationInterval = 0.25f;

// The host clock in nanoseconds: the one time base of frames, timers and this Director, so a
// headless run on virtual time gets exact delta times.
std::int64_t nowNanos()
{
    return static_cast<std::int64_t>(std::llround(zhost::HostClock::current()->now() * 1e9));
}

}  // namespace

std::shared_ptr<DirectorPlatformHook> DirectorPlatformHook::registeredOrReport()
{
    std::shared_ptr<DirectorPlatformHook> hook = registeredHook();
    static bool reported = false;
    if (!hook && !reported) {
        reported = true;
        ZPLogMessage("Director: no platform view and application are registered; frames run without them");
    }
    return hook;
}

const char* zcoreVersion()
{
    return "zcore-3.16";
}

Director* Director::getInstance()
{
    if (!s_SharedDirector) {
        s_SharedDirector = new (std::nothrow) Director();
        if (s_SharedDirector)
            s_SharedDirector->init();
    }
    return s_SharedDirector;
}

Director::Director() = default;

bool Director::init()
{
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _lastUpdate = nowNanos();
    _paused = false;
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;
    // Built with its command table but never told to listen.
    _console = new (std::nothrow) Console();
    _scheduler = new (std::nothrow) Scheduler();
    // Results of the async task pool come back through this scheduler's main-thread queue.
    if (_scheduler)
        _scheduler->installAsMainThreadPoster();
    return true;
}

Director::~Director()
{
    if (_scheduler)
        _scheduler->release();
    _scheduler = nullptr;
    delete _console;
    _console = nullptr;
    Configuration::destroyInstance();
    if (s_SharedDirector == this)
        s_SharedDirector = nullptr;
}

void Director::setOpenGLView(GLView* openGLView)
{
    if (openGLView == _openGLView)
        return;
    if (Configuration* configuration = Configuration::getInstance())
        configuration->gatherGPUInfo();
    const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport();
    if (!platform)
        return;
    if (openGLView)
        platform->retainView(openGLView);
    if (_openGLView)
        platform->releaseView(_openGLView);
    _openGLView = openGLView;
    if (_openGLView)
        _winSizeInPoints = platform->designResolutionSize(_openGLView);
}

void Director::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    if (scheduler)
        scheduler->retain();
    if (_scheduler)
        _scheduler->release();
    _scheduler = scheduler;
    if (_scheduler)
        _scheduler->installAsMainThreadPoster();
}

Size Director::getWinSizeInPixels() const
{
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    if (!_openGLView)
        return Size::ZERO;
    const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport();
    return platform ? platform->visibleSize(_openGLView) : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    if (!_openGLView)
        return Vec2::ZERO;
    const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport();
    return platform ? platform->visibleOrigin(_openGLView) : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != _contentScaleFactor)
        _contentScaleFactor = scaleFactor;
}

void Director::startAnimation(SetIntervalReason reason)
{
    _lastUpdate = nowNanos();
    _invalid = false;
    if (const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport())
        platform->setAnimationInterval(_animationInterval, reason);
    _nextDeltaTimeZero = true;
}

void Director::setAnimationInterval(float interval, SetIntervalReason reason)
{
    _animationInterval = interval;
    if (_invalid)
        return;  // the next start uses it
    stopAnimation();
    startAnimation(reason);
}

void Director::pause()
{
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval, kReasonPause);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_oldAnimationInterval, SetIntervalReason::BY_ENGINE);
    _paused = false;
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

void Director::mainLoop(float dt)
{
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::mainLoop()
{
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
        return;
    }
    if (_invalid)
        return;
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::drawScene()
{
    calculateDeltaTime();
    const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport();
    if (_openGLView && platform)
        platform->pollEvents(_openGLView);
    if (!_paused && _scheduler)
        _scheduler->update(_deltaTime);
    if (platform)
        platform->drawScreen();
    if (_openGLView && platform)
        platform->swapBuffers(_openGLView);
}

void Director::calculateDeltaTime()
{
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
        return;
    }
    if (!_deltaTimePassedByCaller) {
        const std::int64_t now = nowNanos();
        _deltaTime = static_cast<float>((now - _lastUpdate) / 1000) / 1000000.0f;
        _lastUpdate = now;
    }
    // Negative and NaN become 0; a long stall stays one long frame. An infinite one cannot
    // be a real stall and would never let a repeating timer catch up.
    if (!(_deltaTime > 0.0f) || std::isinf(_deltaTime))
        _deltaTime = 0.0f;
}

void Director::reset()
{
    if (_scheduler)
        _scheduler->unscheduleAll();
    _invalid = true;
    // The pool first: it lets a running file task finish before the file utilities go.
    AsyncTaskPool::destroyInstance();
    FileUtils::destroyInstance();
}

void Director::purgeDirector()
{
    reset();
    if (_openGLView) {
        // Ends the display link and gives back the view's reference.
        if (const std::shared_ptr<DirectorPlatformHook> platform = DirectorPlatformHook::registeredOrReport())
            platform->endView(_openGLView);
        _openGLView = nullptr;
    }
    release();
}

void Director::restartDirector()
{
    reset();
    PoolManager::getInstance()->getCurrentPool()->clear();
    startAnimation(SetIntervalReason::BY_ENGINE);
}

}  // namespace zcore
