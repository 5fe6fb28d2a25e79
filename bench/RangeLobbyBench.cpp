// The range lobby's load: the layout of "KaloMenu+TargetRangePrepScreen" and everything the
// lobby does when it opens (the levels of standard mode into the level list, the first level's
// overview, the markers, the stored reticle restored, and with no stored card the card query
// over the player's 500 owned gun cards, the loadout and reticle panels), on a headless
// 256 x 192 surface through the real store. Goal: under 8 ms.
// BM_LobbyLoad times the whole load with the layout's sheets and font read again (the lobby
// unloads when hidden); BM_LobbyOpeningWork only the lobby's own work on a loaded layout.
// The gun picker over the same 500 guns (most collected, of every level): BM_GunPickerLoad
// the whole load of "KaloMenu+TargetRangeSelectGunScreen" (the guns read, split and sorted,
// the list built, the first gun's panel and bars), BM_GunPickerOpeningWork the same on a loaded
// layout; goal under 10 ms. BM_GunPickerListsAgainstBareSort times the lists made from the
// rows read against a bare std::sort of the same rows in the collected order: at most 2x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "BenchGL.h"
#include "Cards/KaloCollectableCardManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/TargetRangePrepScreen.h"
#include "Range/TargetRangeSelectGunScreen.h"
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

struct PickerFixture {
    TargetRangeSelectGunScreen* picker = nullptr;
    std::vector<ZPRow> shuffledGuns;
    std::string error;

    static PickerFixture& shared()
    {
        static PickerFixture made = [] {
            PickerFixture f;
            LobbyFixture& lobby = LobbyFixture::shared();
            f.error = lobby.error;
            if (!f.error.empty())
                return f;
            // As the launch starts the card caches once the rows are in.
            KaloCollectableCardManager::sharedManager()->startup();
            KaloRangeManager::sharedManager()->gunFilter.clear();
            f.picker = TargetRangeSelectGunScreen::screen();
            f.picker->loadAll();
            if (f.picker->collectedGuns.size() < 100 || f.picker->uncollectedGuns.size() < 100 ||
                f.picker->selectedGunKey.empty())
                f.error = "the picker did not list collected and uncollected guns and select one";
            f.shuffledGuns = f.picker->rangeGuns;
            std::shuffle(f.shuffledGuns.begin(), f.shuffledGuns.end(), std::mt19937(7));
            f.picker->unloadAll();
            return f;
        }();
        return made;
    }
};

void BM_GunPickerLoad(benchmark::State& state)
{
    PickerFixture& f = PickerFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        f.picker->loadAll();
        benchmark::DoNotOptimize(f.picker->selectedGunKey.size());
        state.PauseTiming();
        f.picker->unloadAll();
        state.ResumeTiming();
    }
    state.counters["guns"] = static_cast<double>(f.shuffledGuns.size());
}
BENCHMARK(BM_GunPickerLoad)->Unit(benchmark::kMillisecond);

void BM_GunPickerOpeningWork(benchmark::State& state)
{
    PickerFixture& f = PickerFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    f.picker->loadAll();
    for (auto _ : state) {
        f.picker->didLoadAll();
        benchmark::DoNotOptimize(f.picker->selectedGunKey.size());
    }
    state.counters["collected"] = static_cast<double>(f.picker->collectedGuns.size());
    f.picker->unloadAll();
}
BENCHMARK(BM_GunPickerOpeningWork)->Unit(benchmark::kMillisecond);

// The store's read of the range guns alone, which the load starts with.
void BM_GunPickerRowsRead(benchmark::State& state)
{
    PickerFixture& f = PickerFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<ZPRow> rows = KaloRangeManager::sharedManager()->getRangeGuns();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_GunPickerRowsRead)->Unit(benchmark::kMillisecond);

// Both from the same shuffled rows in every iteration: the picker's lists (keys, split, level
// look-ups, both sorts, filter and shown lists) against std::sort of a copy of the rows by
// level, then name, with the level looked up in each comparison.
void BM_GunPickerListsAgainstBareSort(benchmark::State& state)
{
    PickerFixture& f = PickerFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    const KaloCollectableCardManager* cards = KaloCollectableCardManager::sharedManager();
    Clock::duration listTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        f.picker->rangeGuns = f.shuffledGuns;
        std::vector<ZPRow> rows = f.shuffledGuns;
        const Clock::time_point start = Clock::now();
        f.picker->listRangeGuns();
        benchmark::DoNotOptimize(f.picker->collectedGuns.data());
        const Clock::time_point middle = Clock::now();
        std::sort(rows.begin(), rows.end(), [cards](const ZPRow& a, const ZPRow& b) {
            const int la = cards->getOwnedRarityForGun(a["key"]);
            const int lb = cards->getOwnedRarityForGun(b["key"]);
            return la != lb ? la > lb : a["name"] < b["name"];
        });
        benchmark::DoNotOptimize(rows.data());
        bareTime += Clock::now() - middle;
        listTime += middle - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["lists_us"] = std::chrono::duration<double, std::micro>(listTime).count() / iterations;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / iterations;
    state.counters["ratio"] = bareTime.count() > 0 ? static_cast<double>(listTime.count()) / bareTime.count() : 0.0;
}
BENCHMARK(BM_GunPickerListsAgainstBareSort)->Unit(benchmark::kMicrosecond);

}  // namespace range_lobby_bench
