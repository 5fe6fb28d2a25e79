#pragma once

#include <cstdint>

#include "Foundation/Core/DirectorHooks.h"
#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Ref.h"
#include "Foundation/Core/Vec2.h"

namespace zcore {

class Console;
class GLView;
class Scheduler;
class TextureCache;

// The engine version text.
const char* zcoreVersion();

// The frame driver: turns each display-link tick into one frame (delta time, scheduler
// pass, the application's drawScreen, buffer swap, autorelease pool drain), owns the
// scheduler and holds the GL view. Main thread only.
class Director : public Ref {
public:
    // The singleton, made and initialised on the first call.
    static Director* getInstance();

    Director();
    ~Director() override;

    virtual void startAnimation(SetIntervalReason reason);
    virtual void setAnimationInterval(float interval, SetIntervalReason reason);

    bool init();

    GLView* getOpenGLView() const { return _openGLView; }
    // Retains the new view and releases the old one; the window size follows the view's
    // design resolution.
    void setOpenGLView(GLView* openGLView);

    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    Console* getConsole() const { return _console; }
    // There is no texture cache in this engine: always null.
    TextureCache* getTextureCache() const { return nullptr; }

    float getDeltaTime() const { return _deltaTime; }
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The GL view keeps this equal to its design resolution.
    void setWinSize(const Size& size) { _winSizeInPoints = size; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }

    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }

    // Purge and restart wait for the next tick, so they never happen inside a frame.
    void end() { _purgeDirectorInNextLoop = true; }
    void restart() { _restartDirectorInNextLoop = true; }

    void stopAnimation() { _invalid = true; }
    void startAnimation() { startAnimation(SetIntervalReason::BY_ENGINE); }
    // False while the animation is stopped: the main loop then does nothing.
    bool isAnimationRunning() const { return !_invalid; }
    void setAnimationInterval(float interval) { setAnimationInterval(interval, SetIntervalReason::BY_GAME); }
    float getAnimationInterval() const { return _animationInterval; }

    // Slows the loop to four frames a second and stops the scheduler; drawing goes on.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // The display-link entry: this frame's delta time comes from the caller.
    void mainLoop(float dt);
    void mainLoop();
    void drawScene();

    void reset();
    void purgeDirector();
    void restartDirector();

protected:
    void calculateDeltaTime();

    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    Scheduler* _scheduler = nullptr;  // one reference
    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;
    GLView* _openGLView = nullptr;    // retained
    float _animationInterval = 0.0f;
    float _oldAnimationInterval = 0.0f;
    bool _paused = false;
    std::int64_t _lastUpdate = 0;     // host clock, nanoseconds
    bool _nextDeltaTimeZero = false;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Console* _console = nullptr;      // owned
    bool _invalid = true;
};

extern Director* s_SharedDirector;

}  // namespace zcore
