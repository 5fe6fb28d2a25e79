/*
 * Checks virtual clocks, whose reading changes only through advance and advanceTo, and real
 * clocks, which follow the system's boot time and refuse to be pushed. The tests create clocks
 * directly, mostly with a fixed launch wall time, so wallNow can be checked as that time plus the
 * reading. Virtual readings are compared exactly, while real ones are held between bounds because
 * time passes between calls. The last test replaces the process-wide current clock, so it holds a
 * guard that puts the old one back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <time.h>

#include "Platform/Host/HostClock.h"

using zhost::HostClock;

namespace {

// The half second has an exact binary form, so kLaunchWall + 121.0 has no rounding and can be
// compared with EXPECT_EQ.
constexpr double kLaunchWall = 1700000000.5;

// Puts the process-wide clock back after a test that replaces it.
struct CurrentClockRestorer {
    // The old clock is taken when the guard is constructed, so the guard must be declared before
    // the first setCurrent. The shared pointer keeps that clock alive while another one is
    // installed.
    std::shared_ptr<HostClock> saved = HostClock::current();
    ~CurrentClockRestorer() { HostClock::setCurrent(saved); }
};

}  // namespace

TEST(HostClock, VirtualClockMovesOnlyWhenAdvanced)
{
    auto clock = HostClock::createVirtual(kLaunchWall);
    EXPECT_TRUE(clock->isVirtual());
    EXPECT_EQ(clock->now(), 0.0);
    EXPECT_EQ(clock->wallNow(), kLaunchWall);

    // Sleeping neither blocks nor moves virtual time.
    const auto before = std::chrono::steady_clock::now();
    // A sleep that really blocked would last at least 5 s here and break the 1 s bound below.
    clock->sleepFor(5.0);
    clock->sleepUntil(100.0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(clock->now(), 0.0);

    EXPECT_TRUE(clock->advance(121.0));
    EXPECT_EQ(clock->now(), 121.0);
    EXPECT_EQ(clock->wallNow(), kLaunchWall + 121.0);
}

TEST(HostClock, VirtualAdvanceIgnoresValuesThatWouldBreakMonotonicity)
{
    struct Case {
        const char* what;
        double step;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"zero", 0.0}, {"negative", -1.0}, {"NaN", nan}, {"infinity", inf}, {"minus infinity", -inf},
    };
    for (const auto& c : cases) {
        auto clock = HostClock::createVirtual(kLaunchWall);
        // Starting from 2.0 makes a wrong step visible: accepting -1.0 would read 1.0, and
        // advanceTo(0.0) would read 0.0.
        clock->advance(2.0);
        clock->advance(c.step);
        EXPECT_EQ(clock->now(), 2.0) << c.what;
        // The same value now serves as an absolute reading instead of a step; the clock must still
        // stay at 2.0.
        clock->advanceTo(c.step);
        EXPECT_EQ(clock->now(), 2.0) << "advanceTo " << c.what;
    }
}

TEST(HostClock, AdvanceToLandsExactlyOnFrameBoundaries)
{
    // Refresh k of a headless run happens at exactly k/60 s, so every frame's dt is the same.
    auto clock = HostClock::createVirtual(kLaunchWall);
    double previous = clock->now();
    for (int k = 1; k <= 600; ++k) {
        // The target is worked out afresh from k. Adding 1/60 six hundred times would gather
        // rounding error and miss the exact comparison below.
        clock->advanceTo(k / 60.0);
        ASSERT_EQ(clock->now(), k / 60.0) << "refresh " << k;
        // Neighbouring quotients are rounded separately, so their difference can be compared only
        // within a tolerance.
        EXPECT_NEAR(clock->now() - previous, 1.0 / 60.0, 1e-12);
        previous = clock->now();
    }
    // A reading in the past does not turn time back.
    clock->advanceTo(1.0);
    // The loop ended at 600 / 60 = 10.0, and the call with 1.0 leaves that reading in place.
    EXPECT_EQ(clock->now(), 10.0);
}

TEST(HostClock, ConcurrentAdvancesAreNotLost)
{
    auto clock = HostClock::createVirtual(kLaunchWall);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads add 10000 steps of 0.25, which makes 10000.0. Sums of 0.25 are exact at
            // this size in whatever order they happen, so a smaller total means an update was
            // lost.
            for (int i = 0; i < 10000; ++i)
                clock->advance(0.25);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clock->now(), 10000.0);
}

TEST(HostClock, RealClockIsMonotonicAndSleeps)
{
    auto clock = HostClock::createReal(kLaunchWall);
    EXPECT_FALSE(clock->isVirtual());
    const double start = clock->now();
    EXPECT_GE(start, 0.0);
    EXPECT_LT(start, 1.0);

    clock->sleepFor(0.05);
    const double afterSleep = clock->now();
    // The scheduler may wake the thread late but the sleep may not end early, so only the lower
    // bound is checked.
    EXPECT_GE(afterSleep - start, 0.05);

    clock->sleepUntil(afterSleep + 0.03);
    EXPECT_GE(clock->now(), afterSleep + 0.03);

    // Bad durations return at once instead of blocking for ever.
    const double beforeBad = clock->now();
    clock->sleepFor(-1.0);
    clock->sleepFor(std::numeric_limits<double>::infinity());
    clock->sleepFor(std::numeric_limits<double>::quiet_NaN());
    clock->sleepUntil(std::numeric_limits<double>::infinity());
    EXPECT_LT(clock->now() - beforeBad, 0.5);

    // Real time cannot be pushed.
    const double beforeAdvance = clock->now();
    EXPECT_FALSE(clock->advance(100.0));
    EXPECT_FALSE(clock->advanceTo(1000.0));
    // An accepted push would add 100 s or jump to 1000 s; the margin of 50 s leaves room for a
    // slow machine.
    EXPECT_LT(clock->now(), beforeAdvance + 50.0);

    double last = clock->now();
    for (int i = 0; i < 10000; ++i) {
        const double reading = clock->now();
        // Two readings in a row may be equal, so the check is "not less" and not "greater".
        ASSERT_GE(reading, last);
        last = reading;
    }
    // The two readings are taken at slightly different moments, hence the tolerance of a
    // millisecond.
    EXPECT_NEAR(clock->wallNow() - clock->now(), kLaunchWall, 1e-3);
}

// Real clocks read the boot-time clock, which keeps counting while the machine sleeps: after an
// hour asleep a session must read an hour gone. (A machine that never slept gives boot and
// monotonic readings that agree, so the reading is checked against the boot clock itself.)
TEST(HostClock, RealClockFollowsTheBootClockThatCountsSleep)
{
    const auto bootSeconds = [] {
        timespec reading{};
        clock_gettime(CLOCK_BOOTTIME, &reading);
        return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) * 1e-9;
    };
    const double before = bootSeconds();
    const double system = HostClock::systemSeconds();
    const double after = bootSeconds();
    EXPECT_GE(system, before);
    EXPECT_LE(system, after);

    const double beforeCreation = bootSeconds();
    auto clock = HostClock::createReal(kLaunchWall);
    const double afterCreation = bootSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double beforeReading = bootSeconds();
    const double reading = clock->now();
    const double afterReading = bootSeconds();
    // The clock's zero lies between beforeCreation and afterCreation. If creation fell between
    // 10.0 and 10.1 and the reading between 10.2 and 10.3, the clock must show from 0.1 to 0.3 s.
    // No guessed tolerance is needed.
    EXPECT_GE(reading, beforeReading - afterCreation);
    EXPECT_LE(reading, afterReading - beforeCreation);
}

TEST(HostClock, DefaultLaunchWallTimeIsTheSystemTime)
{
    const double system =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (auto clock : {HostClock::createReal(), HostClock::createVirtual()})
        EXPECT_NEAR(clock->wallNow(), system, 5.0);
}

TEST(HostClock, CurrentClockIsChosenAndReplaceable)
{
    CurrentClockRestorer restorer;

    auto fallback = HostClock::current();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(HostClock::current(), fallback) << "the default clock is made once";

    auto virtualClock = HostClock::createVirtual(kLaunchWall);
    HostClock::setCurrent(virtualClock);
    EXPECT_EQ(HostClock::current(), virtualClock);
    HostClock::current()->advance(3.0);
    EXPECT_EQ(virtualClock->now(), 3.0);

    // Passing null does not leave the process without a clock: current() then gives a real one
    // again.
    HostClock::setCurrent(nullptr);
    ASSERT_NE(HostClock::current(), nullptr);
    EXPECT_FALSE(HostClock::current()->isVirtual());
}
