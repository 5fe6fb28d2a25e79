// The merge rules over the real store, as the home screen's merge badge runs them on its load:
// countAllMerges(true, true) over 20 merge groups of 5 merges of 2 source entries each, against
// 2,000 owned cards (20 sets of 5 variants of 20 cards; counts 1 to 4, every seventh locked).
// Each merge has one entry of a set and variant and one that either matches copies per card
// (ForceFullMatch on "ID") or limits the set by rarity. Goal: under 15 ms, under 75 us per
// source entry (the "per_entry" counter).
// And the card selection's build over the same 2,000 cards as a merge opens it (every card
// available, in group mode), loaded from the store as a showing loads it, with a filter (rare
// and up) and a search ("card 1", which matches by the card names): as a ratio to a bare
// std::sort of the same keys, both from the same shuffled order in every iteration. Goal: at
// most 4x (the "ratio" counter).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSortRatio.h"
#include "Merging/KaloMergeRules.h"
#include "Merging/SelectCardsCounts.h"
#include "Merging/SelectCardsScreen.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace merge_rules_bench {

constexpr int kGroups = 20;
constexpr int kMergesPerGroup = 5;
constexpr int kEntriesPerMerge = 2;
constexpr int kVariants = 5;
constexpr int kCardsPerVariant = 20;

void putRow(const std::string& table, std::unordered_map<std::string, std::string> values)
{
    ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow(table, std::move(values)));
}

struct Fixture {
    zptest::TempHome home;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product hooks the game installs live in this program's hidden copy of the game
        // library, so the engine's usability check cannot reach the product target; every row
        // here is for this product anyway.
        ZPRow::ActivateAllItems = true;
        store->beginTransaction();
        int index = 0;
        for (int set = 0; set < kGroups; ++set)
            for (int variant = 0; variant < kVariants; ++variant)
                for (int card = 0; card < kCardsPerVariant; ++card, ++index) {
                    const std::string key = "Card-" + std::to_string(set) + "-" + std::to_string(variant) + "-" +
                                            std::to_string(card);
                    putRow("KaloCollectableCards", {{"key", key},
                                                    {"name", "Card " + std::to_string(index)},
                                                    {"isActive", "1"},
                                                    {"productTarget", "128"},
                                                    {"itemType", "KaloGun"},
                                                    {"itemKey", "Gun" + std::to_string(card % 10)},
                                                    {"rarity", std::to_string(card % 6)},
                                                    {"setKey", "Set" + std::to_string(set)},
                                                    {"variantKey", "V" + std::to_string(variant)},
                                                    {"groupKey", "Group" + std::to_string(set)}});
                    putRow("KaloOwnedCollectableCards", {{"key", key},
                                                         {"card", key},
                                                         {"count", std::to_string(1 + index % 4)},
                                                         {"locked", index % 7 == 0 ? "1" : "0"}});
                }
        for (int gun = 0; gun < 10; ++gun)
            putRow("KaloGun", {{"key", "Gun" + std::to_string(gun)}, {"isActive", "1"}, {"productTarget", "128"}});
        for (int group = 0; group < kGroups; ++group) {
            nlohmann::json merges = nlohmann::json::array();
            const std::string set = "Set" + std::to_string(group);
            for (int merge = 0; merge < kMergesPerGroup; ++merge) {
                const std::string key = "Merge-" + std::to_string(group) + "-" + std::to_string(merge);
                nlohmann::json first = {{"Set", set}, {"Variant", "V" + std::to_string(merge)}, {"Quantity", 2}};
                nlohmann::json second =
                    merge % 2 == 0
                        ? nlohmann::json{{"Set", set}, {"Match", "ID"}, {"ForceFullMatch", true}, {"Quantity", 3}}
                        : nlohmann::json{{"Set", set},
                                         {"Limit", {"KaloCollectableCards.rarity", ">=", 2}},
                                         {"Quantity", 1}};
                putRow("KaloMerge", {{"key", key},
                                     {"source", nlohmann::json::array({first, second}).dump()},
                                     {"showNotifications", "1"},
                                     {"isActive", "1"},
                                     {"productTarget", "128"}});
                merges.push_back(key);
            }
            putRow("KaloMergeGroup", {{"key", "MergeGroup" + std::to_string(group)},
                                      {"merges", merges.dump()},
                                      {"isActive", "1"},
                                      {"productTarget", "128"}});
        }
        store->endTransaction();
    }
};

Fixture& fixture()
{
    // Never destroyed: the store outlives the benchmarks.
    static Fixture* shared = new Fixture();
    return *shared;
}

void BM_CountAllMergesSpareUnlocked(benchmark::State& state)
{
    fixture();
    int merges = 0;
    for (auto _ : state) {
        merges = countAllMerges(true, true);
        benchmark::DoNotOptimize(merges);
    }
    state.counters["merges"] = merges;
    state.counters["per_entry"] =
        benchmark::Counter(kGroups * kMergesPerGroup * kEntriesPerMerge,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CountAllMergesSpareUnlocked)->Unit(benchmark::kMillisecond);

// The selection's caches as a showing for a merge of every owned card fills them, with every
// section's keys shuffled.
struct SelectionFixture {
    std::shared_ptr<SelectCardsScreen> screen = std::make_shared<SelectCardsScreen>();
    std::vector<std::vector<std::string>> shuffledSections;
    std::vector<std::string> shuffledKeys;
    FilterSettings filter;
    const std::string search = "card 1";

    SelectionFixture()
    {
        fixture();
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        screen->groupMode = true;
        screen->availableCounts = cardCountsFromRows(store->getPackagesForType("KaloOwnedCollectableCards"));
        screen->loadGroupEndPrints();
        screen->loadCardData();
        std::mt19937 random(42);
        for (auto& [title, keys] : screen->sections) {
            std::shuffle(keys.begin(), keys.end(), random);
            shuffledSections.push_back(keys);
            shuffledKeys.insert(shuffledKeys.end(), keys.begin(), keys.end());
        }
        std::shuffle(shuffledKeys.begin(), shuffledKeys.end(), random);
        filter.rare = filter.epic = filter.legendary = filter.mythical = true;
    }

    void reshuffle()
    {
        for (size_t i = 0; i < shuffledSections.size(); ++i)
            screen->sections[i].second = shuffledSections[i];
    }

    CardCollectionState build()
    {
        return screen->buildCardCollection(CardCollectionScreenSortType::Name, "CollectionSmall", filter, search);
    }
};

SelectionFixture& selection()
{
    // Never destroyed: the benchmarks share it to the end of the process.
    static SelectionFixture* shared = new SelectionFixture();
    return *shared;
}

void BM_SelectionBuildWithFilterAndSearchAgainstBareSort(benchmark::State& state)
{
    SelectionFixture& shared = selection();
    bench_sort_ratio::timeBuildAgainstBareSort(
        state, shared.shuffledKeys, [&shared] { shared.reshuffle(); }, [&shared] { return shared.build(); });
    const CardCollectionState built = shared.build();
    state.counters["listed"] = static_cast<double>(built.cardKeys.size());
    if (shared.shuffledKeys.size() != 2000u || built.cardKeys.empty())
        state.SkipWithError("the selection does not list the 2,000 cards it was given");
}
BENCHMARK(BM_SelectionBuildWithFilterAndSearchAgainstBareSort)->Unit(benchmark::kMicrosecond);

}  // namespace merge_rules_bench
