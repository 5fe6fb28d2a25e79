#pragma once

#include <chrono>
#include <functional>

namespace zptest {

// Runs the director's scheduler on the calling thread (the test's main thread) until done()
// holds or the deadline passes. Returns done() at the end.
bool pumpMainThreadUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

// Runs the scheduler for the given time, e.g. to show that nothing more arrives.
void pumpMainThreadFor(std::chrono::milliseconds duration);

// The same, but each pass is given the real time since the previous one, so the scheduler's
// timers (not only its queued functions) run as they would in the app's frame loop.
bool runSchedulerUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
void runSchedulerFor(std::chrono::milliseconds duration);
// The number of scheduler passes runSchedulerUntil made in its last call.
int lastSchedulerPasses();

}  // namespace zptest
