// The season pass on a headless 256 x 192 surface, its bundled layouts installed by the
// start-up scan and shown through the real screen manager.
//
// BM_LoadRewardsTab: the rewards tab loaded again after a full unload (not timed): the month's two
// reward rows read and parsed, the 30 gold and 15 free tiles with their placeholders made from
// the layout's templates, each tile's cluster, look and touches, and its reward's picture
// (coins, rubies, a crate with its info touch). Wall time. Goal: under 6 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "GameScreenBench.h"
#include "ScreenBenchKit.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPScreenManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/PassRewardsScreen.h"

namespace season_screens_bench {

using json = nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;

// The month's rows as the server sends them: ascending thresholds, coins and rubies with two
// crates, and a player at level 12 without the pass who claimed two free rewards.
bool putRows(ZPZephrinObjectManager* store, int month)
{
    json points = json::array(), gold = json::array(), standard = json::array();
    for (int level = 1; level <= 30; ++level)
        points.push_back(level * 100);
    for (int i = 0; i < 30; ++i)
        gold.push_back(i % 7 == 6 ? json{{"PreviewImageKey", "StoreCrate3"}}
                                  : i % 2 == 0 ? json{{"GoldCoins", 100 * (i + 1)}} : json{{"Rubies", 5 * (i + 1)}});
    for (int i = 0; i < 15; ++i)
        standard.push_back(i % 5 == 4 ? json{{"PreviewImageKey", "StickerPackRare"}} : json{{"GoldCoins", 50 * (i + 1)}});
    json claimedGold = json::array(), claimedFree = json::array();
    for (int i = 0; i < 30; ++i)
        claimedGold.push_back(0);
    for (int i = 0; i < 15; ++i)
        claimedFree.push_back(i < 2 ? 1 : 0);
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    return store->setRowValue(json{{"key", "Season" + std::to_string(month)},
                                   {"name", "Season"},
                                   {"dateModified", 1},
                                   {"isActive", "1"},
                                   {"productTarget", "128"},
                                   {"rewards", json{{"Points", points}, {"Gold", gold}, {"Standard", standard}}.dump()}},
                              "KaloSeasons") &&
           store->setRowValue(json{{"key", std::to_string(month)},
                                   {"name", "status"},
                                   {"dateModified", std::floor(now) * 1000.0},
                                   {"isActive", "1"},
                                   {"productTarget", "128"},
                                   {"year", std::to_string(KaloSeasonPassManager::getCurrentYear())},
                                   {"points", "1250"},
                                   {"ownSeasonPass", "0"},
                                   {"rewards", json{{"Gold", claimedGold}, {"Standard", claimedFree}}.dump()},
                                   {"tasks", "{}"}},
                              "KaloUserSeasonStatus");
}

struct RewardsBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

RewardsBench& rewardsBench()
{
    static RewardsBench b = [] {
        RewardsBench made;
        made.error = zpbench::startGameScreens(made.kit, kWidth, kHeight);
        if (!made.error.empty())
            return made;
        if (!putRows(ZPZephrinObjectManager::sharedManager(), KaloSeasonPassManager::sharedManager()->getCurrentMonth()))
            made.error = "the season rows did not store";
        return made;
    }();
    return b;
}

void BM_LoadRewardsTab(benchmark::State& state)
{
    RewardsBench& b = rewardsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    rewards->showWithTransition(ZPTransitionType::None);
    for (int i = 0; i < 30; ++i)
        b.kit.frame();
    std::shared_ptr<NodeBase> gold = rewards->nodeNamed("GoldTrack", false, nullptr);
    std::shared_ptr<NodeBase> free = rewards->nodeNamed("FreeTrack", false, nullptr);
    if (!rewards->isScreenLoaded() || rewards->goldRewards.size() != 30 || rewards->freeRewards.size() != 15 || !gold ||
        !free || !gold->getFirstDescendantMatching("", "", "", "RewardTileTop29", "", "") ||
        !free->getFirstDescendantMatching("", "", "", "RewardTileTop14_Populated", "", "")) {
        state.SkipWithError("the rewards tab did not build its 45 tiles");
        return;
    }
    for (auto _ : state) {
        // The unload is the hide's, not the load's.
        state.PauseTiming();
        rewards->forceFullUnload();
        state.ResumeTiming();
        rewards->loadAll();
    }
    state.counters["tiles"] = static_cast<double>(rewards->goldRewards.size() + rewards->freeRewards.size());
}
BENCHMARK(BM_LoadRewardsTab)->Unit(benchmark::kMillisecond);

}  // namespace season_screens_bench
