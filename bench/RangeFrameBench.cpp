// The practice range's figures. The stats cache: building the handling stats of 500 catalogue
// guns (every usable row read, firing modes parsed, raw stats, the spread over all guns, six
// levels each), as the first stats lookup of a process does. Goal: under 5 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductPlatform.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace range_frame_bench {

constexpr int kGuns = 500;

struct StatsFixture {
    zptest::TempHome home;

    StatsFixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product's configuration, which the rows' usability reads.
        store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {"ShowMarket": true},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}}));
        ZPProductConfigManager::sharedManager()->startup();
        ZPProductPlatform::sharedManager();  // the product target the rows' usability reads
        const char* const modes[] = {R"(["1"])", R"(["P","F"])", R"(["2"])", R"(["3","1"])", R"(["F"])", R"(["V"])"};
        const char* const types[] = {"Pistol", "Rifle", "Shotgun", "Assault Rifle", "Launcher"};
        store->beginTransaction();
        for (int i = 0; i < kGuns; ++i) {
            const std::string n = std::to_string(i);
            store->setRowValue(ZPRow("KaloGun", {{"key", "Gun" + n},
                                                 {"name", "Gun " + n},
                                                 {"isActive", "1"},
                                                 {"productTarget", "128"},
                                                 {"gunType", types[i % 5]},
                                                 {"firingModes", modes[i % 6]},
                                                 {"rounds", std::to_string(5 + i % 120)},
                                                 {"ROF", std::to_string((i * 37) % 1000)},
                                                 {"weight", std::to_string(0.8 + (i % 60) * 0.1)},
                                                 {"length", std::to_string(150 + (i * 13) % 1100)},
                                                 {"widthInMM", std::to_string(80 + i % 200)},
                                                 {"heightInMM", std::to_string(20 + i % 90)}}));
        }
        store->endTransaction();
    }

    static StatsFixture& shared()
    {
        static StatsFixture instance;
        return instance;
    }
};

void BM_StatsCache500Guns(benchmark::State& state)
{
    StatsFixture::shared();
    KaloRangeManager* manager = KaloRangeManager::sharedManager();
    for (auto _ : state) {
        manager->buildStatsCache();
        benchmark::DoNotOptimize(manager->statsCache.size());
    }
    state.counters["guns"] = static_cast<double>(manager->statsCache.size());
}
BENCHMARK(BM_StatsCache500Guns)->Unit(benchmark::kMillisecond);

} // namespace range_frame_bench
