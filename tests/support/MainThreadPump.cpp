/*
 * Steps the director's scheduler on the calling thread until a condition holds or time runs out,
 * sleeping 2 ms between passes. The pump functions pass a delta of 0, so timers gain no time,
 * while the runScheduler functions pass the real time since the last pass.
 */
#include "MainThreadPump.h"

#include <thread>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"

namespace zptest {

namespace {
void pumpOnce() {
    zcore::Director::getInstance()->getScheduler()->update(0.0f);
}
}  // namespace

bool pumpMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        pumpOnce();
        if (done())
            return true;
        // Checked after done(), so even a deadline of 0 gives one pass and one check.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void pumpMainThreadFor(std::chrono::milliseconds duration) {
    pumpMainThreadUntil([] { return false; }, duration);
}

namespace {
int g_lastSchedulerPasses = 0;
}  // namespace

bool runSchedulerUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    auto last = std::chrono::steady_clock::now();
    const auto end = last + deadline;
    g_lastSchedulerPasses = 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        scheduler->update(std::chrono::duration<float>(now - last).count());
        last = now;
        ++g_lastSchedulerPasses;
        if (done())
            return true;
        // now was read before the pass, so a pass that began in time but ran over is followed by
        // one more.
        if (now >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void runSchedulerFor(std::chrono::milliseconds duration) {
    runSchedulerUntil([] { return false; }, duration);
}

int lastSchedulerPasses() {
    return g_lastSchedulerPasses;
}

}  // namespace zptest
