#pragma once

#include <cstddef>
#include <functional>

namespace zptest {

// How a body run in a forked child ended, and how far its resident memory rose above what
// it held when it started.
struct MeasuredRun {
    bool exited = false;  // true: exitCode holds what the body returned
    int exitCode = -1;
    std::size_t peakGrowthBytes = 0;
};

// Runs `body` in a forked child and measures its peak resident memory growth, so a test can
// show that hostile input is refused without a large allocation.
MeasuredRun runMeasuringMemory(const std::function<int()>& body);

}  // namespace zptest
