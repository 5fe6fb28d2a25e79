/*
 * Measures what one scheduler update costs per entry, with the callbacks reduced to a shared
 * counter that also proves afterwards that the entries really ran.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Foundation/Core/Scheduler.h"

namespace {

constexpr int kTimers = 1000;
constexpr int kUpdates = 1000;

// One scheduler pass over 1,000 keyed timers firing every pass (interval 0) and 1,000
// per-frame update entries. Argument: how many targets the timers are spread over.
void BM_SchedulerPass(benchmark::State& state)
{
    const int timerTargets = static_cast<int>(state.range(0));
    zcore::Scheduler scheduler;
    // The bytes are never read; only their addresses matter, as target identities, so the vector
    // must not be resized once scheduling starts.
    std::vector<char> targets(kTimers + kUpdates);
    long long calls = 0;

    // With argument 1 every timer shares targets[0], so only the numbered key tells them apart.
    for (int i = 0; i < kTimers; ++i)
        scheduler.schedule([&calls](float) { ++calls; }, &targets[i % timerTargets], 0.0f, false,
                           "timer" + std::to_string(i));
    // The third argument cycles through -1, 0, 1, and these targets start at index 1000, clear of
    // the timers'.
    for (int i = 0; i < kUpdates; ++i)
        scheduler.schedulePerFrame([&calls](float) { ++calls; }, &targets[kTimers + i], i % 3 - 1, false);
    scheduler.update(0.0f);  // starts the timers' clocks

    for (auto _ : state) {
        scheduler.update(0.016f);
        benchmark::DoNotOptimize(calls);
    }

    const double entries = kTimers + kUpdates;
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(entries));
    // Inverted rate: a 20 us pass over 2,000 entries gives 10 ns.
    state.counters["ns_per_entry"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * entries,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (calls < state.iterations() * static_cast<long long>(entries))
        state.SkipWithError("not every entry ran every pass");
}
BENCHMARK(BM_SchedulerPass)->ArgName("timer_targets")->Arg(1000)->Arg(1);

}  // namespace
