#pragma once

#include <cstdint>

namespace zcore {
class Director;
}

// The display-link driver: owns the display link of the main run loop and turns every
// tick into one Director frame, with the time since the previous tick. Frames are made
// only while the application is active. Main thread only.
class ZCDirectorCaller {
public:
    // The driver, made on the first call.
    static ZCDirectorCaller* sharedDirectorCaller();
    // Stops the loop and deletes the driver.
    static void destroy();

    ZCDirectorCaller(const ZCDirectorCaller&) = delete;
    ZCDirectorCaller& operator=(const ZCDirectorCaller&) = delete;

    // Replaces the display link with a new one firing every interval() refreshes.
    void startMainLoop();
    void stopMainLoop();
    // interval = seconds x 60, truncated; then the loop starts again with it. An interval
    // below one refresh fires on every refresh.
    void setAnimationInterval(double seconds);

    // The per-refresh tick: timestamp is the refresh time on the host clock, in seconds.
    void doCaller(double timestamp);

    // The next tick then measures about one frame, not the time spent inactive.
    void initLastDisplayTime();
    void appDidBecomeActive();
    void appDidBecomeInactive();

    int interval() const { return _interval; }
    // Stores the interval; the running link keeps its own until the loop starts again.
    void setInterval(int interval) { _interval = interval; }
    bool isAppActive() const { return _isAppActive; }
    double lastDisplayTime() const { return _lastDisplayTime; }
    // True while a display link is registered.
    bool isRunning() const { return _displayLink != 0; }

private:
    ZCDirectorCaller();
    ~ZCDirectorCaller();

    std::uint64_t _displayLink = 0;  // the run loop's link id; 0 when stopped
    int _interval = 1;
    bool _isAppActive = false;
    double _lastDisplayTime = 0.0;
    int _stateObserver = 0;

    static ZCDirectorCaller* s_sharedDirectorCaller;
};
