// The range lobby's load: the layout of "KaloMenu+TargetRangePrepScreen" and everything the
// lobby does when it opens (the levels of standard mode into the level list, the first level's
// overview, the markers, the stored reticle restored, and with no stored card the card query
// over the player's 500 owned gun cards, the loadout and reticle panels), on a headless
// 256 x 192 surface through the real store. Goal: under 8 ms.
// BM_LobbyLoad times the whole load with the layout's sheets and font read again (the lobby
// unloads when hidden); BM_LobbyOpeningWork only the lobby's own work on a loaded layout.

#include <benchmark/benchmark.h>

#include <string>

#include "AppShell/AppDelegate.h"
#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductPlatform.h"
#include "BenchGL.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/TargetRangePrepScreen.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"

namespace range_lobby_bench {

constexpr int kOwnedCards = 500;

struct LobbyFixture {
    zpbench::ScreenBenchKit kit;
    TargetRangePrepScreen* lobby = nullptr;
    std::string error;

    static LobbyFixture& shared()
    {
        static LobbyFixture made = [] {
            LobbyFixture f;
            f.error = f.kit.start(256, 192, [] { setupProductManager(); });
            if (!f.error.empty())
                return f;
            ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
            store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
              "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
              "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
              "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {"ShowMarket": true},
              "ReferralConfig": {"SharePath": "", "ShareText": ""},
              "RangeConfig": {"RubiesToReset": 20, "MinutesToTimeReset": 240}, "SurveyConfig": {"Surveys": []},
              "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                                   "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
              "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}}));
            ZPProductConfigManager::sharedManager()->startup();
            ZPProductPlatform::sharedManager();
            store->beginTransaction();
            for (const char* level : {"TrainingFacility", "TrainingFacilityDusk", "LongYard", "NightYard"})
                store->setRowValue(ZPRow("KaloRange", {{"key", level}, {"name", level}, {"isActive", "1"},
                                                       {"productTarget", "128"}, {"dateModified", "1"},
                                                       {"tags", ",Standard,"}, {"description", "A range level."},
                                                       {"proxyTo", ""}, {"rules", "{}"}}));
            store->setRowValue(ZPRow("KaloReticle", {{"key", "CrossDot"}, {"name", "Cross Dot"}, {"isActive", "1"},
                                                     {"productTarget", "128"}, {"isFree", "1"}}));
            for (int i = 0; i < kOwnedCards; ++i) {
                const std::string n = std::to_string(i);
                store->setRowValue(ZPRow("KaloGun", {{"key", "Gun" + n}, {"name", "Gun " + n}, {"isActive", "1"},
                                                     {"productTarget", "128"}, {"gunType", "Rifle"}}));
                store->setRowValue(ZPRow("KaloCollectableCards",
                                         {{"key", "Card" + n}, {"name", "Card " + n}, {"isActive", "1"},
                                          {"productTarget", "128"}, {"itemType", i % 10 == 0 ? "KaloPattern" : "KaloGun"},
                                          {"itemKey", "Gun" + n}, {"rarity", std::to_string((i * 7) % 6)}}));
                store->setRowValue(ZPRow("KaloOwnedCollectableCards",
                                         {{"key", "Card" + n}, {"card", "Card" + n}, {"count", std::to_string(i % 4)}}));
            }
            store->endTransaction();
            ZPEnvironmentManager::sharedManager()->setData<std::string>(
                "CrossDot", TargetRangePrepScreen::kReticleKey, ZPEnvironmentManagerDataLevel::Persistent);
            f.lobby = TargetRangePrepScreen::screen();
            f.lobby->loadAll();
            if (f.lobby->levels.size() != 4 || f.lobby->activeCardKey.empty())
                f.error = "the lobby did not load its levels and a card";
            f.lobby->unloadAll();
            return f;
        }();
        return made;
    }
};

void BM_LobbyLoad(benchmark::State& state)
{
    LobbyFixture& f = LobbyFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        f.lobby->loadAll();
        benchmark::DoNotOptimize(f.lobby->activeCardKey.size());
        state.PauseTiming();
        f.lobby->unloadAll();
        state.ResumeTiming();
    }
    state.counters["levels"] = static_cast<double>(f.lobby->levels.size());
    state.counters["owned_cards"] = kOwnedCards;
}
BENCHMARK(BM_LobbyLoad)->Unit(benchmark::kMillisecond);

void BM_LobbyOpeningWork(benchmark::State& state)
{
    LobbyFixture& f = LobbyFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    f.lobby->loadAll();
    for (auto _ : state) {
        f.lobby->didLoadAll();
        benchmark::DoNotOptimize(f.lobby->activeCardKey.size());
    }
    f.lobby->unloadAll();
    state.counters["levels"] = static_cast<double>(f.lobby->levels.size());
}
BENCHMARK(BM_LobbyOpeningWork)->Unit(benchmark::kMillisecond);

}  // namespace range_lobby_bench
