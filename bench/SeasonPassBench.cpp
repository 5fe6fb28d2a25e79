// The season pass badge: getClaimableRewardCount reads the month's season and status rows from
// the real store and parses both at every call (nothing is cached). Timed in every iteration
// against a bare parse of the same two JSON texts, so both meet the same load on a shared
// machine. Goal: at most 1.5x (the "ratio" counter). The rows are the demo content's: 30
// thresholds, 30 gold and 15 standard rewards.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchJSON.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace season_pass_bench {

struct Fixture {
    zptest::TempHome home;
    std::string seasonText;
    std::string statusText;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        const int month = KaloSeasonPassManager::sharedManager()->getCurrentMonth();
        const nlohmann::json content =
            zpbench::parseJSON(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/season.json"));
        seasonText = content["tables"]["KaloSeasons"][month]["rewards"].dump();
        nlohmann::json claimed = {{"Standard", nlohmann::json::array()}, {"Gold", nlohmann::json::array()}};
        for (int i = 0; i < 15; ++i)
            claimed["Standard"].push_back(i < 3 ? 1 : 0);
        for (int i = 0; i < 30; ++i)
            claimed["Gold"].push_back(i < 5 ? 1 : 0);
        statusText = claimed.dump();
        store->setRowValue(ZPRow("KaloSeasons", {{"key", "Season" + std::to_string(month)}, {"rewards", seasonText}}));
        store->setRowValue(ZPRow("KaloUserSeasonStatus", {{"key", std::to_string(month)},
                                                          {"year", std::to_string(KaloSeasonPassManager::getCurrentYear())},
                                                          {"dateModified", "1800000000000"},
                                                          {"points", "2400"},
                                                          {"ownSeasonPass", "1"},
                                                          {"rewards", statusText},
                                                          {"tasks", "{}"}}));
    }
};

Fixture& fixture()
{
    static Fixture* shared = new Fixture();
    return *shared;
}

void BM_ClaimableRewardCountAgainstBareParse(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Fixture& shared = fixture();
    KaloSeasonPassManager* pass = KaloSeasonPassManager::sharedManager();
    Clock::duration countTime{};
    Clock::duration parseTime{};
    int count = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        count = pass->getClaimableRewardCount();
        benchmark::DoNotOptimize(count);
        const Clock::time_point middle = Clock::now();
        {
            // A parse gives values that are freed again, as the count's are.
            nlohmann::json season = zpbench::parseJSON(shared.seasonText);
            nlohmann::json status = zpbench::parseJSON(shared.statusText);
            benchmark::DoNotOptimize(season);
            benchmark::DoNotOptimize(status);
        }
        parseTime += Clock::now() - middle;
        countTime += middle - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["count_us"] = std::chrono::duration<double, std::micro>(countTime).count() / iterations;
    state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parseTime).count() / iterations;
    state.counters["ratio"] = std::chrono::duration<double>(countTime).count() /
                              std::chrono::duration<double>(parseTime).count();
    state.counters["claimable"] = count;
}
BENCHMARK(BM_ClaimableRewardCountAgainstBareParse)->Unit(benchmark::kMicrosecond);

}  // namespace season_pass_bench
