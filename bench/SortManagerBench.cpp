// The gun sort manager over a catalogue of 1,000 guns (every technical column filled, a third of
// them owned) and 200 abbreviations in the real store:
// - getSortedGuns by "Weight (kg)" with the owned guns first as a ratio to a bare std::sort of
//   the same shared pointers by a float read out beforehand (goal: within twice the bare sort):
//   the two alternate in one loop, so both meet the same load; each also alone, and for
//   reference a bare sort that reads each record's weight at every comparison;
// - buildGunLists, as the first start-up of a process runs it (goal: under 30 ms), and for
//   reference the read of the gun rows it starts with.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Collection/KaloSortManager.h"
#include "Common/KaloSortableGun.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace sort_manager_bench {

constexpr int kGuns = 1000;
constexpr int kAbbreviations = 200;
constexpr const char* kWeight = "Weight (kg)";

struct Fixture {
    zptest::TempHome home;
    std::unique_ptr<KaloSortManager> built;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product hooks the game installs live in this program's hidden copy of the game
        // library, so the engine's usability check cannot reach the product target; every row
        // here is for this product anyway.
        ZPRow::ActivateAllItems = true;
        ZPProductUserManager::sharedManager()->isSubscribed = false;
        store->beginTransaction();
        // Wars with and without an end year, games, actions.
        for (int i = 0; i < kAbbreviations; ++i) {
            const std::string kind = i % 3 == 0 ? "War" : i % 3 == 1 ? "Game" : "Action";
            store->setRowValue(ZPRow("KaloAbbreviation", {{"key", kind + std::to_string(i)},
                                                          {"fullName", kind + " number " + std::to_string(i)},
                                                          {"startYear", std::to_string(1900 + i % 120)},
                                                          {"endYear", i % 2 ? std::to_string(1910 + i % 110) : "0"},
                                                          {"priority", std::to_string(i % 12)},
                                                          {"isActive", "1"},
                                                          {"productTarget", "128"}}));
        }
        const auto abbreviation = [](const char* kind, int remainder, int n) {
            // The i-th key of the kind: keys of a kind are every third index from its remainder.
            return std::string(kind) + std::to_string((n * 3 + remainder) % (kAbbreviations - 2));
        };
        for (int i = 0; i < kGuns; ++i) {
            const std::string key = "Gun" + std::to_string(i);
            ZPRow row("KaloGun", {{"key", key}, {"name", "Gun number " + std::to_string((i * 7919) % kGuns)},
                                  {"isActive", "1"}, {"productTarget", "128"}, {"versionAvailable", "1"}});
            row["manufacturer"] = "Maker " + std::to_string(i % 40);
            row["country"] = "Country " + std::to_string(i % 25);
            row["productionStart"] = std::to_string(1900 + i % 120);
            row["serviceStart"] = std::to_string(1901 + i % 119);
            row["action"] = abbreviation("Action", 2, i % 60);
            row["barrelLength"] = std::to_string(100 + i % 500);
            row["caliber"] = std::to_string(5 + i % 9) + "x" + std::to_string(30 + i % 40) + "mm";
            row["feedSystem"] = i % 2 ? "Box magazine" : "Belt";
            row["gunType"] = i % 3 ? "Rifle" : "Pistol";
            row["length"] = std::to_string(200 + i % 900);
            row["ROF"] = i % 5 ? std::to_string(400 + i % 600) : ".";
            row["velocity"] = std::to_string(250 + i % 700);
            row["weight"] = std::to_string(0.5 + (i * 37 % 1000) / 100.0);
            row["designers"] = "Designer " + std::to_string(i % 150) + ", Designer " + std::to_string((i + 1) % 150);
            row["wars"] = abbreviation("War", 0, i % 66) + ", " + abbreviation("War", 0, (i + 5) % 66);
            row["games"] = abbreviation("Game", 1, i % 66) + ", ., " + abbreviation("Game", 1, (i + 9) % 66);
            row["usedBy"] = "Country " + std::to_string(i % 25) + ", , Country " + std::to_string((i + 3) % 25);
            store->setRowValue(row);
            if (i % 3 == 0)
                store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "KaloGun+" + key}, {"itemType", "KaloGun"},
                                                            {"itemKey", key}}));
        }
        store->endTransaction();
        built = std::make_unique<KaloSortManager>();
        built->buildGunLists();
        // The owned flags are computed at the first query after a start-up; later ones sort only.
        std::string key = kWeight;
        built->getSortedGuns(key, "", "", true, true);
        if (built->allGuns.size() != kGuns)
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture* shared = new Fixture();
    return *shared;
}

void BM_GetSortedGunsByWeightOwnedFirst(benchmark::State& state)
{
    KaloSortManager& manager = *fixture().built;
    for (auto _ : state) {
        std::string key = kWeight;
        KaloSortManager::GunList guns = manager.getSortedGuns(key, "", "", true, true);
        benchmark::DoNotOptimize(guns.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
BENCHMARK(BM_GetSortedGunsByWeightOwnedFirst)->Unit(benchmark::kMicrosecond);

// The records with their weights read out, as the bare sorts take them.
std::vector<std::pair<float, std::shared_ptr<KaloSortableGun>>> weighedGuns()
{
    std::vector<std::pair<float, std::shared_ptr<KaloSortableGun>>> all;
    for (const std::shared_ptr<KaloSortableGun>& gun : fixture().built->allGuns) {
        const auto found = gun->rowData.find(kWeight);
        all.emplace_back(found != gun->rowData.end() ? found->get<float>() : std::numeric_limits<float>::max(), gun);
    }
    return all;
}

// The headline: ratio = getSortedGuns time / bare sort time, each timed in every iteration.
void BM_GetSortedGunsAgainstBareSort(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    KaloSortManager& manager = *fixture().built;
    const auto all = weighedGuns();
    Clock::duration sortedTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            std::string key = kWeight;
            KaloSortManager::GunList guns = manager.getSortedGuns(key, "", "", true, true);
            benchmark::DoNotOptimize(guns.data());
        }
        const Clock::time_point middle = Clock::now();
        {
            std::vector<std::pair<float, std::shared_ptr<KaloSortableGun>>> guns = all;
            std::sort(guns.begin(), guns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(guns.data());
        }
        bareTime += Clock::now() - middle;
        sortedTime += middle - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["sorted_us"] = std::chrono::duration<double, std::micro>(sortedTime).count() / iterations;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bareTime).count() / iterations;
    state.counters["ratio"] = bareTime.count() > 0 ? static_cast<double>(sortedTime.count()) / bareTime.count() : 0.0;
}
BENCHMARK(BM_GetSortedGunsAgainstBareSort)->Unit(benchmark::kMicrosecond);

// For reference: the same shared pointers copied and sorted by the weight each record holds,
// read at every comparison.
void BM_BareSortByWeight(benchmark::State& state)
{
    const KaloSortManager::GunList& all = fixture().built->allGuns;
    const auto weight = [](const std::shared_ptr<KaloSortableGun>& gun) {
        const auto found = gun->rowData.find(kWeight);
        return found != gun->rowData.end() ? found->get<float>() : std::numeric_limits<float>::max();
    };
    for (auto _ : state) {
        KaloSortManager::GunList guns = all;
        std::sort(guns.begin(), guns.end(), [&](const auto& a, const auto& b) { return weight(a) < weight(b); });
        benchmark::DoNotOptimize(guns.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
BENCHMARK(BM_BareSortByWeight)->Unit(benchmark::kMicrosecond);

// The bare sort alone: the weights read once beforehand, outside the timing; only the copy of
// the pointers and a sort of them by a float held beside each.
void BM_BareSortByWeightReadBeforehand(benchmark::State& state)
{
    const auto all = weighedGuns();
    for (auto _ : state) {
        std::vector<std::pair<float, std::shared_ptr<KaloSortableGun>>> guns = all;
        std::sort(guns.begin(), guns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(guns.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuns);
}
BENCHMARK(BM_BareSortByWeightReadBeforehand)->Unit(benchmark::kMicrosecond);

void BM_BuildGunLists(benchmark::State& state)
{
    fixture();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A write, so nothing the last build read is remembered: each build is a process's first.
        store->setRowValue(ZPRow("KaloTeamStats", {{"key", "round" + std::to_string(round++)}}));
        auto manager = std::make_unique<KaloSortManager>();
        state.ResumeTiming();
        manager->buildGunLists();
        benchmark::DoNotOptimize(manager->allGuns.data());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGunLists)->Unit(benchmark::kMillisecond);

// For reference: reading the 1,000 gun rows from the store, which the build starts with.
void BM_ReadTheGunRows(benchmark::State& state)
{
    fixture();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (auto _ : state) {
        std::vector<ZPRow> rows = store->getPackagesForType("KaloGun");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ReadTheGunRows)->Unit(benchmark::kMillisecond);

}  // namespace sort_manager_bench
