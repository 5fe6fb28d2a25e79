// The daily spinner's figures. The frame case: one frame of the screen manager while the wheel
// turns down with the triple-multiplier rainbow (12 slices, four highlight nodes), the spinner
// shown over the bundled layout on the virtual clock. Goal: under 1 ms of our CPU time per
// 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <string>

#include "AppShell/AppDelegate.h"
#include "ScreenBenchKit.h"

namespace daily_spinner_bench {

struct Scene {
    zpbench::ScreenBenchKit kit;
    std::string error = "no GL context";
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        return s;
    }();
    return *made;
}

void BM_SpinnerFrameTripleRainbow(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state)
        s.kit.frame();
}
BENCHMARK(BM_SpinnerFrameTripleRainbow)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace daily_spinner_bench
