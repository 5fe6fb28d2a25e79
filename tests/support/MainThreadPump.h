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

}  // namespace zptest
