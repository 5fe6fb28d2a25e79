// The card catalogue's hot paths over a catalogue of 5,000 cards:
// - the card collection's build (filter and sort of 5,000 keys from its caches, the collection's
//   owned-only filter, name order) as a ratio to a bare std::sort of the same keys (goal: within
//   3x): both sort the same shuffled keys, alternating in one loop so both meet the same load;
//   each also alone for reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Cards/CardCollectionScreen.h"

namespace card_catalogue_bench {

constexpr int kCards = 5000;
constexpr int kOwned = 3000;

// Caches as a showing of the collection fills them, with every section's keys shuffled.
struct CollectionFixture {
    std::shared_ptr<CardCollectionScreen> screen = std::make_shared<CardCollectionScreen>();
    std::vector<std::vector<std::string>> shuffledSections;
    std::vector<std::string> shuffledKeys;
    FilterSettings collectionFilter;

    CollectionFixture()
    {
        const char* itemTypes[] = {"KaloGun", "KaloPattern", "KaloAttachment"};
        screen->resetSections();
        for (int i = 0; i < kCards; ++i) {
            const std::string key = "Card" + std::to_string((i * 7919) % 100000) + "_" + std::to_string(i);
            const int rarity = i % 6;
            const std::string variant = i % 7 == 0 ? "Tier" + std::to_string(1 + i % 5) : "Standard";
            const bool award = i % 50 == 0;
            screen->sections[static_cast<size_t>(CardCollectionScreen::sectionIndexForCard(rarity, variant, award))]
                .second.push_back(key);
            screen->cardNames[key] = "Card name " + std::to_string(i);
            screen->cardItemTypes[key] = itemTypes[i % 3];
            screen->cardSetKeys[key] = "Set" + std::to_string(i % 4);
            screen->cardGroupKeys[key] = "Group" + std::to_string(i % 10);
            screen->cardVariantKeys[key] = variant;
            screen->cardRarities[key] = rarity;
            screen->cardOutOfPrint[key] = i % 9 == 0;
            if (i < kOwned)
                screen->ownedCounts[key] = 1 + i % 4;
            if (i % 40 == 0)
                screen->lockedCards.insert(key);
            shuffledKeys.push_back(key);
        }
        std::mt19937 random(42);
        for (auto& [title, keys] : screen->sections) {
            std::shuffle(keys.begin(), keys.end(), random);
            shuffledSections.push_back(keys);
        }
        std::shuffle(shuffledKeys.begin(), shuffledKeys.end(), random);
        collectionFilter.resetForContext(FilterSettings::kCollectionContext);
    }

    void reshuffle()
    {
        for (size_t i = 0; i < shuffledSections.size(); ++i)
            screen->sections[i].second = shuffledSections[i];
    }

    CardCollectionState build()
    {
        return screen->buildCardCollection(CardCollectionScreenSortType::Name, "CollectionSmall", collectionFilter, "");
    }
};

CollectionFixture& collection()
{
    // Never destroyed: the benchmarks share it to the end of the process.
    static CollectionFixture* shared = new CollectionFixture();
    return *shared;
}

// The headline: ratio = build time / bare sort time, each timed in every iteration from the same
// shuffled order.
void BM_BuildCardCollectionAgainstBareSort(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CollectionFixture& fixture = collection();
    Clock::duration buildTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        fixture.reshuffle();
        std::vector<std::string> keys = fixture.shuffledKeys;
        const Clock::time_point start = Clock::now();
        {
            CardCollectionState built = fixture.build();
            benchmark::DoNotOptimize(built.cardKeys.data());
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
    if (fixture.build().cardKeys.size() != static_cast<size_t>(kOwned))
        state.SkipWithError("the owned-only build lists another number of cards");
}
BENCHMARK(BM_BuildCardCollectionAgainstBareSort)->Unit(benchmark::kMicrosecond);

// For reference: the build alone (its sections restored to the shuffled order, untimed).
void BM_BuildCardCollection(benchmark::State& state)
{
    CollectionFixture& fixture = collection();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reshuffle();
        state.ResumeTiming();
        CardCollectionState built = fixture.build();
        benchmark::DoNotOptimize(built.cardKeys.data());
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BuildCardCollection)->Unit(benchmark::kMicrosecond);

// For reference: the bare sort alone.
void BM_BareSortOfTheKeys(benchmark::State& state)
{
    CollectionFixture& fixture = collection();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> keys = fixture.shuffledKeys;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BareSortOfTheKeys)->Unit(benchmark::kMicrosecond);

} // namespace card_catalogue_bench

