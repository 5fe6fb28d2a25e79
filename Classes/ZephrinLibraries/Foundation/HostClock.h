#pragma once

#include <atomic>
#include <memory>

namespace zhost {

// The one time base of the program. Every elapsed-time reading (frame timestamps, timers,
// the director's delta time) goes through the current clock, so a headless run on the
// virtual clock is exact and repeatable.
//
// A real clock follows the system's boot-time clock (monotonic, deaf to date changes, and
// counting the time the machine sleeps) and really sleeps. A virtual clock
// stands still until advance() or advanceTo() moves it; sleepFor() returns at once and
// does not move it (only the run loop decides how time passes).
//
// Both kinds read 0 at creation. Every reading is safe from any thread.
class HostClock {
public:
    enum class Kind { Real, Virtual };

    // launchWallTime: seconds since the Unix epoch that wallNow() reports at creation;
    // a negative value (the default) takes the system's wall time now.
    static std::shared_ptr<HostClock> createReal(double launchWallTime = -1.0);
    static std::shared_ptr<HostClock> createVirtual(double launchWallTime = -1.0);

    // The process-wide clock. The application chooses it at start; until then (and in
    // tests that never choose) a real clock made on first use.
    static std::shared_ptr<HostClock> current();
    // Replaces the process-wide clock; a null pointer goes back to a fresh real clock.
    static void setCurrent(std::shared_ptr<HostClock> clock);
    // Seconds on the system clock that real clocks follow (boot time, sleep included).
    static double systemSeconds();

    HostClock(const HostClock&) = delete;
    HostClock& operator=(const HostClock&) = delete;
    ~HostClock() = default;

    Kind kind() const { return kind_; }
    bool isVirtual() const { return kind_ == Kind::Virtual; }

    // Seconds since the clock was made; never goes backwards.
    double now() const;
    // The wall time: launch wall time plus now(), seconds since the Unix epoch.
    double wallNow() const;
    double launchWallTime() const { return launchWall_; }

    // Real: blocks for the given seconds. Virtual: returns at once. Non-positive or
    // non-finite durations return at once.
    void sleepFor(double seconds) const;
    // Real: blocks until now() reaches the deadline. Virtual: returns at once.
    void sleepUntil(double deadline) const;

    // Virtual only: moves time forward by the given seconds (non-positive or non-finite
    // values are ignored). Returns false, changing nothing, on a real clock.
    bool advance(double seconds);
    // Virtual only: moves time forward to the given reading; a reading in the past is
    // ignored, so time never runs backwards. Lets a loop land exactly on k/60 s.
    bool advanceTo(double reading);

private:
    HostClock(Kind kind, double launchWallTime);

    Kind kind_;
    double launchWall_;
    long long originNanos_ = 0;         // real: the boot-time reading at creation
    std::atomic<double> virtualNow_{0.0};
};

}  // namespace zhost
