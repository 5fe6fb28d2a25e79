#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPThreading.h"
#include "Platform/Host/HostClock.h"

namespace {

// Every timer reads the process-wide host clock; a virtual one lets the tests step time.
class ZPSimpleTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        clock->advance(1000.0);
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    std::shared_ptr<zhost::HostClock> clock;
};

TEST_F(ZPSimpleTimerTest, SlowMotionAndCapShapeEveryReading)
{
    struct Case {
        const char* name;
        float slowMotion;
        float maxElapsed;  // <= 0: keep the default cap
        double wait;
        float expected;
    };
    const Case cases[] = {
        {"plain", 1.0f, 0.0f, 2.0, 2.0f},
        {"half speed", 0.5f, 0.0f, 2.0, 1.0f},
        {"double speed", 2.0f, 0.0f, 1.5, 3.0f},
        {"capped", 1.0f, 0.1f, 5.0, 0.1f},
        {"below the cap", 1.0f, 0.1f, 0.05, 0.05f},
        {"cap applies after slow motion", 0.5f, 1.0f, 1.5, 0.75f},
        {"cap after slow motion, capped", 0.5f, 1.0f, 4.0, 1.0f},
        {"huge wait under default cap", 1.0f, 0.0f, 1.0e9, 1.0e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPSimpleTimer timer;
        timer.SetSlowMotion(c.slowMotion);
        if (c.maxElapsed > 0.0f)
            timer.SetMaxElapsedTime(c.maxElapsed);
        clock->advance(c.wait);
        EXPECT_NEAR(timer.PeekElapsedTime(), c.expected, c.expected * 1e-5f);
        EXPECT_NEAR(timer.GetElapsedTime(), c.expected, c.expected * 1e-5f);
    }
}

TEST_F(ZPSimpleTimerTest, GetRestartsButPeekDoesNot)
{
    ZPSimpleTimer getter;
    ZPSimpleTimer peeker;
    clock->advance(1.0);
    EXPECT_FLOAT_EQ(getter.GetElapsedTime(), 1.0f);
    EXPECT_FLOAT_EQ(peeker.PeekElapsedTime(), 1.0f);
    clock->advance(2.0);
    // The second Get measures only from the first; Peek still measures from the start.
    EXPECT_FLOAT_EQ(getter.GetElapsedTime(), 2.0f);
    EXPECT_FLOAT_EQ(peeker.PeekElapsedTime(), 3.0f);
    EXPECT_FLOAT_EQ(getter.GetElapsedTime(), 0.0f);

    peeker.Reset();
    EXPECT_FLOAT_EQ(peeker.PeekElapsedTime(), 0.0f);
    clock->advance(0.25);
    EXPECT_FLOAT_EQ(peeker.PeekElapsedTime(), 0.25f);
}

TEST_F(ZPSimpleTimerTest, SetElapsedTimeMovesTheStart)
{
    ZPSimpleTimer timer;
    clock->advance(10.0);
    timer.SetElapsedTime(2.5f);
    EXPECT_NEAR(timer.PeekElapsedTime(), 2.5f, 1e-5f);
    clock->advance(1.0);
    EXPECT_NEAR(timer.PeekElapsedTime(), 3.5f, 1e-5f);

    // More than one second and a fraction of a microsecond: whole microseconds are kept.
    timer.SetElapsedTime(3.0000004f);
    EXPECT_NEAR(timer.PeekElapsedTime(), 3.0f, 1e-5f);

    // On a timer in slow motion the set value is clock time; the reading is scaled.
    timer.SetSlowMotion(0.5f);
    timer.SetElapsedTime(4.0f);
    EXPECT_NEAR(timer.PeekElapsedTime(), 2.0f, 1e-5f);

    timer.SetElapsedTime(0.0f);
    EXPECT_FLOAT_EQ(timer.PeekElapsedTime(), 0.0f);
}

TEST_F(ZPSimpleTimerTest, GlobalTimeStartsAtZeroOnFirstCall)
{
    // Nothing else in this program reads the global time, so this is the process's first call.
    EXPECT_EQ(ZPSimpleTimer::GetGlobalTime(), 0.0);
    clock->advance(1.5);
    EXPECT_DOUBLE_EQ(ZPSimpleTimer::GetGlobalTime(), 1.5);
    clock->advance(0.5);
    EXPECT_DOUBLE_EQ(ZPSimpleTimer::GetGlobalTime(), 2.0);
}

TEST_F(ZPSimpleTimerTest, CurrentTimeIsTheWallTimeInWholeSeconds)
{
    auto launch = zhost::HostClock::createVirtual(1700000000.75);
    zhost::HostClock::setCurrent(launch);
    EXPECT_EQ(ZPSimpleTimer::GetCurrentTime(), 1700000000);
    launch->advance(3600.5);
    EXPECT_EQ(ZPSimpleTimer::GetCurrentTime(), 1700003601);

    // On the real clock it is the system's wall time.
    zhost::HostClock::setCurrent(nullptr);
    int64_t before = static_cast<int64_t>(std::time(nullptr));
    int64_t reading = ZPSimpleTimer::GetCurrentTime();
    int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(reading, before - 1);
    EXPECT_LE(reading, after + 1);
}

TEST(ZPSimpleTimerRealClockTest, MeasuresARealSleepOnTheMonotonicClock)
{
    zhost::HostClock::setCurrent(nullptr);
    ZPSimpleTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    float elapsed = timer.PeekElapsedTime();
    EXPECT_GE(elapsed, 0.029f);
    EXPECT_LT(elapsed, 5.0f);
}

TEST(ZPThreadingTest, OnlyTheRecordedThreadIsMain)
{
    auto onOtherThread = [] {
        bool result = true;
        std::thread([&result] { result = ZPThreading::isMainThread(); }).join();
        return result;
    };
    // Before anything is recorded no thread is the main thread.
    EXPECT_FALSE(ZPThreading::isMainThread());
    EXPECT_FALSE(onOtherThread());

    ZPThreading::setMainThreadToCurrentThread();
    EXPECT_TRUE(ZPThreading::isMainThread());
    EXPECT_FALSE(onOtherThread());

    // Recording another thread moves the answer there.
    std::thread([] { ZPThreading::setMainThreadToCurrentThread(); }).join();
    EXPECT_FALSE(ZPThreading::isMainThread());
    ZPThreading::setMainThreadToCurrentThread();
    EXPECT_TRUE(ZPThreading::isMainThread());
}

}  // namespace
