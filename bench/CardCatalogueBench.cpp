// The collectable card catalogue over the real store: 5,000 active cards (10 sets of 5 variants
// and 10 groups of 10 cards, guns, patterns and attachments, every group with a reward and a
// print period) and 3,000 owned rows (counts 0 to 3), with a few claimed rewards:
// - the collectable card manager's start-up rebuilds (item ownership, variant-and-group totals
//   and owned counts, the set reward lists), as its start-up runs them (goal: under 25 ms);
// - getTradeRejectionReason for 4 offered and 4 requested cards of four rarities that no rarity
//   decides, so every level and both scaled scores are computed (goal: under 200 us);
// - the card collection's build (filter and sort of the 5,000 keys from its caches, the
//   collection's owned-only filter, name order) as a ratio to a bare std::sort of the same keys
//   (goal: within 3x): both sort the same shuffled keys, alternating in one loop so both meet the
//   same load; each also alone for reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "BenchSortRatio.h"
#include "Cards/CardCollectionScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace card_catalogue_bench {

// Two fixtures, each built at its first use and then shared, feed the benchmarks. Fixture writes a
// generated catalogue into the object store, hands the manager its global card counts and picks a
// trade; the rebuild and trade benchmarks then call the manager directly. CollectionFixture leaves
// the store alone and fills a collection screen's caches by hand, keeping a shuffled copy of its
// sections that must be put back before each timed build. Sizes and outcomes are checked outside
// the timed loops, so a fixture that came out wrong stops the run or marks the benchmark as
// failed.
constexpr int kSets = 10;
constexpr int kVariants = 5;
constexpr int kGroups = 10;
constexpr int kCardsPerGroup = 10;
constexpr int kCards = kSets * kVariants * kGroups * kCardsPerGroup;
// Tied to kCards: the store loop gives a row to three cards in five, which is exactly 3,000 of
// 5,000, and the constructor aborts if the two stop agreeing.
constexpr int kOwned = 3000;
constexpr double kDayMs = 86400000.0;

// Used both to store a card and to pick it again for the trade, so the two cannot drift apart: set
// 1, variant 0, group 3, card 5 is "Card-1-0-3-5".
std::string cardKey(int set, int variant, int group, int card)
{
    return "Card-" + std::to_string(set) + "-" + std::to_string(variant) + "-" + std::to_string(group) + "-" +
           std::to_string(card);
}

// The home is a member, so it exists before the constructor body asks for the store.
struct Fixture {
    zptest::TempHome home;
    KaloCollectableCardManager* manager = nullptr;
    std::vector<std::string> offered;
    std::vector<std::string> requested;

    Fixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        ZPProductConfigManager::sharedManager();
        // Seconds turned into milliseconds. The print periods are set relative to the present, so
        // the mix of running and ended periods is the same on whatever day this runs.
        const double nowMs = static_cast<double>(std::time(nullptr)) * 1000.0;
        nlohmann::json counts = nlohmann::json::object();
        // One transaction spans all the row writes below, up to endTransaction after the loops.
        store->beginTransaction();
        int index = 0;
        int owned = 0;
        for (int set = 0; set < kSets; ++set) {
            nlohmann::json start = nlohmann::json::object();
            nlohmann::json end = nlohmann::json::object();
            nlohmann::json rewards = nlohmann::json::object();
            for (int group = 0; group < kGroups; ++group) {
                const std::string name = "Group" + std::to_string(group);
                // Each period lasts 30 days and starts four days earlier per group. Group 0 starts
                // now, group 7 has two days left, and groups 8 and 9 ended two and six days ago,
                // so eight groups are in print and two are not.
                start[name] = nowMs - (group * 4) * kDayMs;
                end[name] = nowMs + (30 - group * 4) * kDayMs;
                // The amount grows from 0 for group 0 to 90 for group 9. All five variants of a
                // set store this same object, since it is filled before the variant loop.
                rewards[name] = {{"Rubies", 10 * group}};
            }
            const std::string setKey = "Set" + std::to_string(set);
            store->setRowValue(ZPRow("KaloCollectableSets", {{"key", setKey},
                                                             {"name", "Set " + std::to_string(set)},
                                                             {"groupStartPrint", start.dump()},
                                                             {"groupEndPrint", end.dump()}}));
            for (int variant = 0; variant < kVariants; ++variant) {
                const std::string variantKey = setKey + "-Variant" + std::to_string(variant);
                // The variant number doubles as its rarity, 0 to 4. Variant 4 is the award
                // variant, and its cards below carry the same flag.
                store->setRowValue(ZPRow("KaloCollectableSetVariant", {{"key", variantKey},
                                                                       {"setKey", setKey},
                                                                       {"rarity", std::to_string(variant)},
                                                                       {"isAward", variant == 4 ? "1" : "0"},
                                                                       {"rewards", rewards.dump()}}));
                for (int group = 0; group < kGroups; ++group) {
                    for (int card = 0; card < kCardsPerGroup; ++card, ++index) {
                        const std::string key = cardKey(set, variant, group, card);
                        // Of each ten cards in a row, six are guns, two patterns and two
                        // attachments: 3,000, 1,000 and 1,000 in all.
                        const char* type = index % 10 < 6   ? "KaloGun"
                                           : index % 10 < 8 ? "KaloPattern"
                                                            : "KaloAttachment";
                        // Item keys repeat every 300 cards, so 16 or 17 cards share an item and
                        // item ownership has to merge them. As 300 is a multiple of ten, a number
                        // keeps its type: cards 7 and 307 are both for KaloPattern7. In variant 0
                        // a card's rarity is its number modulo 6, which the trade below relies on.
                        store->setRowValue(
                            ZPRow("KaloCollectableCards", {{"key", key},
                                                           {"name", "Card " + std::to_string(index)},
                                                           {"isActive", "1"},
                                                           {"productTarget", "128"},
                                                           {"itemType", type},
                                                           {"itemKey", std::string(type) + std::to_string(index % 300)},
                                                           {"rarity", std::to_string((card + variant) % 6)},
                                                           {"setKey", setKey},
                                                           {"variantKey", variantKey},
                                                           {"groupKey", "Group" + std::to_string(group)},
                                                           {"isAward", variant == 4 ? "1" : "0"}}));
                        // An array of three numbers: card 0 gets 100, 10 and 5, card 899 gets 999,
                        // 99 and 49, and the first number starts again at card 900.
                        counts[key] = {100 + index % 900, 10 + index % 90, 5 + index % 45};
                        // Three in five cards have an owned row; one in four of those holds 0.
                        if (index % 5 < 3 && owned < kOwned) {
                            store->setRowValue(
                                ZPRow("KaloOwnedCollectableCards",
                                      {{"key", key}, {"card", key}, {"count", std::to_string(owned % 4)}}));
                            // Counts rows, not cards held: 750 of the 3,000 rows have a count of
                            // 0, which leaves 2,250 cards really owned.
                            ++owned;
                        }
                    }
                    // Picks 21 of the 500 variant and group pairs: the one whose indices add up to
                    // 0 and the twenty that add up to 17.
                    if ((set + variant + group) % 17 == 0) {
                        // The set appears twice because variantKey already starts with it:
                        // "SetReward-Set0-Group0-Set0-Variant0".
                        const std::string reward =
                            "SetReward-" + setKey + "-Group" + std::to_string(group) + "-" + variantKey;
                        store->setRowValue(
                            ZPRow("KaloUserRewardComplete",
                                  {{"key", reward}, {"reward", reward}, {"dateModified", "1765497600000"}}));
                    }
                }
            }
        }
        store->endTransaction();
        // Checks the loops against the constants and the store against both. A constructor has no
        // benchmark state to report to, so a short catalogue aborts instead of giving flattering
        // times.
        if (index != kCards || owned != kOwned || store->itemCountForType("KaloCollectableCards") != kCards)
            std::abort();
        KaloCollectableCardManager::setGlobalCardCounts(counts);
        manager = KaloCollectableCardManager::sharedManager();
        // Rarities 5, 4, 2 and 0 of one group on each side, all with the same holders: no level
        // decides and the scaled scores are equal.
        for (int card : {5, 4, 2, 0}) {
            // In variant 0 cards 5, 4, 2 and 0 have exactly those rarities. The sides use
            // different sets, so no card is on both, and group 3 is in print, from 12 days ago to
            // 18 days ahead.
            offered.push_back(cardKey(1, 0, 3, card));
            requested.push_back(cardKey(2, 0, 3, card));
            counts[offered.back()] = {500, 10, 5};
            counts[requested.back()] = {500, 10, 5};
        }
        // Handed over a second time because the eight trade cards' counts were replaced after the
        // first call.
        KaloCollectableCardManager::setGlobalCardCounts(counts);
        // Pins the answer the timed calls should give; a different reason would mean that the
        // benchmark measures another path through the rules.
        if (manager->getTradeRejectionReason(offered, requested) != TradeRejectionReason::Unfair)
            std::abort();
    }
};

// Built by whichever benchmark asks first, before its timed loop, and never deleted, so the home
// and the manager pointer stay valid until the process ends.
Fixture& fixture()
{
    static Fixture* shared = new Fixture();
    return *shared;
}

void BM_CollectableCardStartupRebuilds(benchmark::State& state)
{
    KaloCollectableCardManager* manager = fixture().manager;
    for (auto _ : state) {
        manager->rebuildItemOwnership();
        manager->rebuildVariantGroupTotals();
        manager->rebuildVariantGroupOwnedCounts();
        manager->rebuildSetRewardProgress();
        benchmark::DoNotOptimize(manager->inProgressSetRewards.data());
    }
    // However often the rebuilds ran, there must be one total per set, variant and group, 10 x 5 x
    // 10 = 500. Empty guns or rewards would mean that the loop had timed work on nothing.
    if (manager->variantGroupTotals.size() != kSets * kVariants * kGroups || manager->ownedGuns.empty() ||
        manager->inProgressSetRewards.empty())
        std::abort();
    state.counters["owned_guns"] = static_cast<double>(manager->ownedGuns.size());
    state.counters["rewards"] =
        static_cast<double>(manager->inProgressSetRewards.size() + manager->completedSetRewards.size());
}
BENCHMARK(BM_CollectableCardStartupRebuilds)->Unit(benchmark::kMillisecond);

// For reference: each rebuild alone.
void BM_RebuildItemOwnership(benchmark::State& state)
{
    KaloCollectableCardManager* manager = fixture().manager;
    for (auto _ : state)
        manager->rebuildItemOwnership();
}
BENCHMARK(BM_RebuildItemOwnership)->Unit(benchmark::kMillisecond);

void BM_RebuildVariantGroupCounts(benchmark::State& state)
{
    KaloCollectableCardManager* manager = fixture().manager;
    for (auto _ : state) {
        manager->rebuildVariantGroupTotals();
        manager->rebuildVariantGroupOwnedCounts();
    }
}
BENCHMARK(BM_RebuildVariantGroupCounts)->Unit(benchmark::kMillisecond);

void BM_RebuildSetRewardProgress(benchmark::State& state)
{
    KaloCollectableCardManager* manager = fixture().manager;
    for (auto _ : state)
        manager->rebuildSetRewardProgress();
}
BENCHMARK(BM_RebuildSetRewardProgress)->Unit(benchmark::kMillisecond);

void BM_TradeRejectionReasonFourForFour(benchmark::State& state)
{
    Fixture& shared = fixture();
    for (auto _ : state) {
        TradeRejectionReason reason = shared.manager->getTradeRejectionReason(shared.offered, shared.requested);
        benchmark::DoNotOptimize(reason);
    }
}
BENCHMARK(BM_TradeRejectionReasonFourForFour)->Unit(benchmark::kMicrosecond);


// Caches as a showing of the collection fills them, with every section's keys shuffled.
struct CollectionFixture {
    std::shared_ptr<CardCollectionScreen> screen = std::make_shared<CardCollectionScreen>();
    // Entry i belongs to screen->sections[i]; reshuffle() depends on this pairing.
    std::vector<std::vector<std::string>> shuffledSections;
    std::vector<std::string> shuffledKeys;
    FilterSettings collectionFilter;

    CollectionFixture()
    {
        const char* itemTypes[] = {"KaloGun", "KaloPattern", "KaloAttachment"};
        // Must come before the loop, which indexes straight into the sections.
        screen->resetSections();
        for (int i = 0; i < kCards; ++i) {
            // The multiplier scatters the keys so that their order does not follow i, and the
            // suffix keeps them unique: i = 13 gives 102947 % 100000, so "Card2947_13". The
            // largest product, 4999 x 7919, still fits an int.
            const std::string key = "Card" + std::to_string((i * 7919) % 100000) + "_" + std::to_string(i);
            const int rarity = i % 6;
            // One card in seven gets a tier: i = 0 is Tier1, i = 7 is Tier3 and i = 14 is Tier5.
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
            // The first 3,000 cards get counts of 1 to 4 and the others no entry at all, so the
            // owned-only build should list exactly kOwned cards.
            if (i < kOwned)
                screen->ownedCounts[key] = 1 + i % 4;
            if (i % 40 == 0)
                screen->lockedCards.insert(key);
            shuffledKeys.push_back(key);
        }
        // A fixed seed repeats the same order in each run with the same standard library, so
        // figures from different runs can be compared.
        std::mt19937 random(42);
        for (auto& [title, keys] : screen->sections) {
            std::shuffle(keys.begin(), keys.end(), random);
            shuffledSections.push_back(keys);
        }
        std::shuffle(shuffledKeys.begin(), shuffledKeys.end(), random);
        // This gives the owned-only filter that the check on the number of built cards counts on.
        collectionFilter.resetForContext(FilterSettings::kCollectionContext);
    }

    // Copies the saved order back, so that a build never starts from what an earlier one left in
    // the sections. The copying is costly, and both benchmarks keep it out of their times.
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
    CollectionFixture& fixture = collection();
    bench_sort_ratio::timeBuildAgainstBareSort(
        state, fixture.shuffledKeys, [&fixture] { fixture.reshuffle(); }, [&fixture] { return fixture.build(); });
    // One more build after the timing, without a reshuffle, as the order of the input does not
    // affect how many cards pass the filter.
    if (fixture.build().cardKeys.size() != static_cast<size_t>(kOwned))
        state.SkipWithError("the owned-only build lists another number of cards");
}
BENCHMARK(BM_BuildCardCollectionAgainstBareSort)->Unit(benchmark::kMicrosecond);

// For reference: the build alone (its sections restored to the shuffled order, untimed).
void BM_BuildCardCollection(benchmark::State& state)
{
    CollectionFixture& fixture = collection();
    for (auto _ : state) {
        // Pausing has a cost of its own in every iteration, which the ratio benchmark avoids by
        // reading the clock itself.
        state.PauseTiming();
        fixture.reshuffle();
        state.ResumeTiming();
        // The result is destroyed at the end of the body with the timer running, so releasing it
        // is part of the figure.
        CardCollectionState built = fixture.build();
        benchmark::DoNotOptimize(built.cardKeys.data());
    }
    // Counts the 5,000 cards that go into the build, not the 3,000 it lists, so the rate compares
    // directly with the bare sort's.
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BuildCardCollection)->Unit(benchmark::kMicrosecond);

// For reference: the bare sort alone.
void BM_BareSortOfTheKeys(benchmark::State& state)
{
    CollectionFixture& fixture = collection();
    for (auto _ : state) {
        state.PauseTiming();
        // Copied afresh while paused, since sorting an already sorted list would be another
        // measurement. The copy's release at the end of the body is timed.
        std::vector<std::string> keys = fixture.shuffledKeys;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BareSortOfTheKeys)->Unit(benchmark::kMicrosecond);

}  // namespace card_catalogue_bench
