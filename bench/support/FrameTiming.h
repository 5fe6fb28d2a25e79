#pragma once
// Frames timed on the calling thread's CPU clock (llvmpipe draws in it too) as the benchmark's
// manual time, so other work on a shared machine does not count.
#include <functional>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "BenchGL.h"

namespace zpbench {

// One frame per iteration; afterwards the GL queue is finished and "frame_share_pct" is the
// mean frame's share of a 60 Hz frame.
inline void timeFrames(benchmark::State& state, const std::function<void()>& frame)
{
    double spent = 0.0;
    for (auto _ : state) {
        const double begin = threadSeconds();
        frame();
        const double frameTime = threadSeconds() - begin;
        state.SetIterationTime(frameTime);
        spent += frameTime;
    }
    glFinish();
    state.counters["frame_share_pct"] = spent / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
}

}  // namespace zpbench
