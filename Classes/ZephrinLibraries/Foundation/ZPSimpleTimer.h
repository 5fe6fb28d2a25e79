#pragma once

#include <cstdint>

// A stopwatch with a slow-motion factor and a cap on every reading.
//
// Elapsed times come from the host's monotonic clock (zhost::HostClock), so a change of
// the device's date never shows up as a jump or a negative reading, and headless runs on
// the virtual clock are exact. Only GetCurrentTime is a wall-clock reading.
class ZPSimpleTimer {
public:
    ZPSimpleTimer();

    // Starts measuring from now.
    void Reset();
    // Elapsed seconds (times the slow-motion factor, capped), then starts again from now.
    float GetElapsedTime();
    // Elapsed seconds (times the slow-motion factor, capped); the start stays where it is.
    float PeekElapsedTime() const;
    // Moves the start so that the elapsed time is now the given value.
    void SetElapsedTime(float seconds);
    void SetSlowMotion(float factor);
    void SetMaxElapsedTime(float seconds);

    // Whole seconds since 1 January 1970 (the host's wall time).
    static int64_t GetCurrentTime();
    // 0 on the first call in the process; afterwards the seconds since that first call.
    static double GetGlobalTime();

private:
    static double now();

    double start;          // clock reading the elapsed time is measured from
    float slowMotion;
    float maxElapsed;
};
