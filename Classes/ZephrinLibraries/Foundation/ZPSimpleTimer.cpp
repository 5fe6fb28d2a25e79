/*
 * Measures elapsed time by keeping one start reading and subtracting it from the host clock when
 * asked. The slow-motion factor and the cap are applied at each reading, so a new factor rescales
 * the whole span since the start. GetGlobalTime stands apart from the instances and counts from a
 * base shared by the process under a mutex.
 */
#include "Foundation/ZPSimpleTimer.h"

#include <cmath>
#include <mutex>

#include "Foundation/HostClock.h"

namespace {
bool BaseTimeSet = false;
double GlobalTime = 0.0;
std::mutex globalTimeMutex;
}  // namespace

double ZPSimpleTimer::now()
{
    return zhost::HostClock::current()->now();
}

ZPSimpleTimer::ZPSimpleTimer() : start(now()), slowMotion(1.0f), maxElapsed(1e12f) {}

void ZPSimpleTimer::Reset()
{
    start = now();
}

float ZPSimpleTimer::PeekElapsedTime() const
{
    // Subtracted as doubles and narrowed afterwards, so a large clock reading does not cost the
    // difference its precision.
    float elapsed = static_cast<float>(now() - start) * slowMotion;
    return elapsed < maxElapsed ? elapsed : maxElapsed;
}

float ZPSimpleTimer::GetElapsedTime()
{
    double reading = now();
    float elapsed = static_cast<float>(reading - start) * slowMotion;
    // The same reading ends this span and starts the next, so no time is lost between calls.
    start = reading;
    return elapsed < maxElapsed ? elapsed : maxElapsed;
}

void ZPSimpleTimer::SetElapsedTime(float seconds)
{
    // Whole microseconds, as the timer has always kept its start.
    double micros = std::trunc(static_cast<double>(seconds * 1000000.0f));
    start = now() - micros / 1000000.0;
}

void ZPSimpleTimer::SetSlowMotion(float factor)
{
    slowMotion = factor;
}

void ZPSimpleTimer::SetMaxElapsedTime(float seconds)
{
    maxElapsed = seconds;
}

int64_t ZPSimpleTimer::GetCurrentTime()
{
    return static_cast<int64_t>(std::floor(zhost::HostClock::current()->wallNow()));
}

double ZPSimpleTimer::GetGlobalTime()
{
    double reading = now();
    std::lock_guard<std::mutex> lock(globalTimeMutex);
    if (!BaseTimeSet) {
        BaseTimeSet = true;
        GlobalTime = reading;
        return 0.0;
    }
    return reading - GlobalTime;
}
