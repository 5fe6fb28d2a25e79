/*
 * Measures elapsed time from a clock's creation, either by following the system or by being moved
 * by hand. A real clock subtracts the boot-time reading taken in its constructor from the present
 * one; a virtual clock keeps its reading in an atomic that advance and advanceTo raise. Wall time
 * is the launch value plus elapsed time, so later changes of the system date do not reach it. The
 * process-wide clock sits in a slot behind its own mutex.
 */
#include "Foundation/HostClock.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <time.h>

namespace zhost {

namespace {

// Boot time: monotonic, untouched by date changes, and it keeps counting while the machine
// sleeps, so an hour asleep reads as an hour gone (sessions and the background reset rely on it).
long long bootTimeNanos()
{
    timespec reading{};
    if (clock_gettime(CLOCK_BOOTTIME, &reading) == 0)
        return static_cast<long long>(reading.tv_sec) * 1000000000LL + reading.tv_nsec;
    // Used only if the boot-time clock cannot be read.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double systemWallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::mutex& currentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<HostClock>& currentSlot()
{
    static std::shared_ptr<HostClock> clock;
    return clock;
}

}  // namespace

// NaN fails the >= test and infinity the isfinite test, so both fall back to the system's wall
// time as a negative value does.
HostClock::HostClock(Kind kind, double launchWallTime)
    : kind_(kind),
      launchWall_(launchWallTime >= 0.0 && std::isfinite(launchWallTime) ? launchWallTime
                                                                           : systemWallSeconds()),
      originNanos_(bootTimeNanos())
{
}

double HostClock::systemSeconds()
{
    return static_cast<double>(bootTimeNanos()) * 1e-9;
}

std::shared_ptr<HostClock> HostClock::createReal(double launchWallTime)
{
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<HostClock>(new HostClock(Kind::Real, launchWallTime));
}

std::shared_ptr<HostClock> HostClock::createVirtual(double launchWallTime)
{
    return std::shared_ptr<HostClock>(new HostClock(Kind::Virtual, launchWallTime));
}

std::shared_ptr<HostClock> HostClock::current()
{
    std::lock_guard<std::mutex> lock(currentMutex());
    auto& slot = currentSlot();
    if (!slot)
        slot = createReal();
    // The caller gets its own share, so the clock outlives a setCurrent that replaces it.
    return slot;
}

void HostClock::setCurrent(std::shared_ptr<HostClock> clock)
{
    std::lock_guard<std::mutex> lock(currentMutex());
    currentSlot() = clock ? std::move(clock) : createReal();
}

double HostClock::now() const
{
    if (kind_ == Kind::Virtual)
        return virtualNow_.load(std::memory_order_acquire);
    return static_cast<double>(bootTimeNanos() - originNanos_) * 1e-9;
}

double HostClock::wallNow() const
{
    return launchWall_ + now();
}

void HostClock::sleepFor(double seconds) const
{
    // Written as a negated comparison so that NaN returns here too.
    if (kind_ == Kind::Virtual || !(seconds > 0.0) || !std::isfinite(seconds))
        return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void HostClock::sleepUntil(double deadline) const
{
    if (kind_ == Kind::Virtual || !std::isfinite(deadline))
        return;
    // sleep_for may wake early on a signal; loop until the clock's reading is there.
    for (double left = deadline - now(); left > 0.0; left = deadline - now())
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

bool HostClock::advance(double seconds)
{
    if (kind_ != Kind::Virtual)
        return false;
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return true;
    // A failed exchange reloads current, so concurrent advances add up: from 1.0, steps of 0.5 and
    // 0.25 give 1.75 in either order.
    double current = virtualNow_.load(std::memory_order_relaxed);
    while (!virtualNow_.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel))
    {
    }
    return true;
}

bool HostClock::advanceTo(double reading)
{
    if (kind_ != Kind::Virtual)
        return false;
    if (!std::isfinite(reading))
        return true;
    double current = virtualNow_.load(std::memory_order_relaxed);
    // The comparison is repeated after each failed exchange: if another thread has meanwhile moved
    // past the reading, the loop ends without pulling time back.
    while (reading > current
           && !virtualNow_.compare_exchange_weak(current, reading, std::memory_order_acq_rel))
    {
    }
    return true;
}

}  // namespace zhost
