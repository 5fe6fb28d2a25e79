#pragma once

// The card grids' build figures: a build timed against a bare std::sort of the same keys in
// every iteration, both from the same shuffled order, so both meet the same load on a shared
// machine. Counters "build_us", "bare_us" and "ratio" (build / bare).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench_sort_ratio {

// reshuffle() restores the build's input to the shuffled order (untimed); build() returns what
// it built.
template <class Reshuffle, class Build>
void timeBuildAgainstBareSort(benchmark::State& state, const std::vector<std::string>& shuffledKeys,
                              Reshuffle reshuffle, Build build)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration buildTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        reshuffle();
        std::vector<std::string> keys = shuffledKeys;
        const Clock::time_point start = Clock::now();
        {
            auto built = build();
            benchmark::DoNotOptimize(built);
        }
        const Clock::time_point middle = Clock::now();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
        bareTime += Clock::now() - middle;
        buildTime += middle - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["build_us"] = std::chrono::duration<double, std::micro>(buildTime).count() / iterations;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / iterations;
    state.counters["ratio"] = bareTime.count() > 0 ? static_cast<double>(buildTime.count()) / bareTime.count() : 0.0;
}

}  // namespace bench_sort_ratio
