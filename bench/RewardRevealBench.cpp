// The reward values of a large reveal: KaloReward built from a 60-card "GotReward" (each build
// looks its crate row up in the store), then ten of them folded into one with mergeWith, as a
// bulk purchase's batch is. Goal: under 60 us for the eleven builds and ten folds together.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Crates/KaloReward.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace reward_reveal_bench {

struct Fixture {
    zptest::TempHome home;
    nlohmann::json reward;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloCrate", {{"key", "DailyCrate"}, {"name", "Daily Crate"}, {"isActive", "1"}}));
        reward = nlohmann::json::object();
        reward["command"] = "GotReward";
        reward["goldCoins"] = 120;
        reward["totalGoldCoins"] = 120;
        reward["totalRubies"] = 15;
        reward["crate"] = "DailyCrate";
        nlohmann::json cards = nlohmann::json::array();
        for (int i = 0; i < 60; ++i)
            cards.push_back("DemoCard" + std::to_string(i % 45));
        reward["KaloCollectableCards"] = cards;
        reward["KaloSticker"] = nlohmann::json::array({"Skull", "Eagle"});
        reward["KaloGun"] = nlohmann::json::object({{"AK-47", 0}, {"M4", 120}});
        reward["newStickers"] = nlohmann::json::object({{"Skull", 1}});
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture();  // kept: the store's threads outlive statics
    return *made;
}

void BM_BuildAndFoldTenLargeRewards(benchmark::State& state)
{
    const nlohmann::json& reward = fixture().reward;
    std::size_t cards = 0;
    for (auto _ : state) {
        auto merged = std::make_shared<KaloReward>(reward);
        for (int i = 0; i < 10; ++i)
            merged->mergeWith(std::make_shared<KaloReward>(reward));
        cards = merged->collectableCards.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_BuildAndFoldTenLargeRewards)->Unit(benchmark::kMicrosecond);

}  // namespace reward_reveal_bench
