// The set and group details screen on a headless 256 x 192 surface, its bundled layout
// installed by the start-up scan and shown through the real screen manager, over a catalogue
// of 3,000 active cards (10 sets of 5 groups, 6 variants each, 10 cards per set, group and
// variant) of which 1,000 are owned, and 300 completed set rewards.
//
// BM_BuildList/<level>: the list of one level (0 all sets, 1 the groups of a set, 2 the
// variants of a group, 3 the cards of a variant) rebuilt as the viewer's transition rebuilds
// it: the level's query and section (NodeCollectionViewer::reloadItems), then the viewer's next
// step, which places and fills the cells in view. Wall time. Goal: under 8 ms per level.
//
// BM_BadgeCount: one cell's reward badge counted from the 300 completed rewards and shown, by
// set, group and variant (the variant level's cell). Goal: under 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "GameScreenBench.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace set_details_bench {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kSets = 10;
constexpr int kGroups = 5;
constexpr int kVariants = 6;
constexpr int kCardsPerList = 10;

std::string setKey(int s) { return "BenchSet" + std::to_string(s); }
std::string groupKey(int g) { return "Series " + std::to_string(g + 1); }
std::string variantKey(int s, int v) { return "BenchSet" + std::to_string(s) + "V" + std::to_string(v); }

bool putRow(ZPZephrinObjectManager* store, const std::string& table, std::unordered_map<std::string, std::string> row)
{
    row.emplace("isActive", "1");
    row.emplace("productTarget", "128");
    row.emplace("dateModified", "1");
    return store->setRowValue(ZPRow(table, std::move(row)));
}

bool putCatalogue(ZPZephrinObjectManager* store)
{
    bool stored = true;
    int number = 0;
    for (int s = 0; s < kSets && stored; ++s) {
        stored = putRow(store, "KaloCollectableSets",
                        {{"key", setKey(s)}, {"name", "Bench Set " + std::to_string(s)}, {"imageCardKey", setKey(s) + "C0"}});
        for (int v = 0; v < kVariants && stored; ++v) {
            nlohmann::json images = nlohmann::json::object();
            nlohmann::json rewards = nlohmann::json::object();
            for (int g = 0; g < kGroups; ++g) {
                images[groupKey(g)] = variantKey(s, v) + "G" + std::to_string(g) + "C1";
                rewards[groupKey(g)] = {{"Cards", {{"CardList", {setKey(s) + "C0"}}}}};
            }
            stored = putRow(store, "KaloCollectableSetVariant",
                            {{"key", variantKey(s, v)}, {"name", "Variant " + std::to_string(v)}, {"setKey", setKey(s)},
                             {"rarity", std::to_string(v % 6)}, {"isAward", v == kVariants - 1 ? "1" : "0"},
                             {"imageCardKey", variantKey(s, v) + "G0C0"}, {"imageCardKeys", images.dump()},
                             {"rewards", rewards.dump()}});
            for (int g = 0; g < kGroups && stored; ++g)
                for (int c = 0; c < kCardsPerList && stored; ++c, ++number) {
                    const std::string key = variantKey(s, v) + "G" + std::to_string(g) + "C" + std::to_string(c);
                    stored = putRow(store, "KaloCollectableCards",
                                    {{"key", key}, {"name", "Card " + std::to_string(number)}, {"setKey", setKey(s)},
                                     {"groupKey", groupKey(g)}, {"variantKey", variantKey(s, v)},
                                     {"rarity", std::to_string(v % 6)}, {"itemType", "KaloGun"}, {"itemKey", "AK-47"},
                                     {"versionAvailable", "1"}});
                    if (stored && number % 3 == 0)
                        stored = putRow(store, "KaloOwnedCollectableCards",
                                        {{"key", key}, {"card", key}, {"count", std::to_string(1 + number % 4)}});
                }
        }
    }
    return stored;
}

struct DetailsBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

DetailsBench& detailsBench()
{
    static DetailsBench b = [] {
        DetailsBench made;
        made.error = zpbench::startGameScreens(made.kit, kWidth, kHeight);
        if (!made.error.empty())
            return made;
        if (!putCatalogue(ZPZephrinObjectManager::sharedManager())) {
            made.error = "the catalogue did not store";
            return made;
        }
        std::vector<SetRewardProgress>& completed = KaloCollectableCardManager::sharedManager()->completedSetRewards;
        for (int s = 0; s < kSets; ++s)
            for (int g = 0; g < kGroups; ++g)
                for (int v = 0; v < kVariants; ++v)
                    completed.push_back({setKey(s), variantKey(s, v), groupKey(g), kCardsPerList, kCardsPerList});
        return made;
    }();
    return b;
}

// Shows the screen at the level's keys; the viewer, or null (with the error set) when the
// list did not come up.
std::shared_ptr<NodeCollectionViewer> showLevel(DetailsBench& b, int level)
{
    ZPScreen::hideAll();
    for (int i = 0; i < 60; ++i)
        b.kit.frame();
    const std::string set = level >= 1 ? setKey(3) : "";
    const std::string group = level >= 2 ? groupKey(2) : "";
    const std::string variant = level >= 3 ? variantKey(3, 1) : "";
    CardGroupAndSetDetailsScreen::showScreenForKeys(set, group, variant, nullptr);
    for (int i = 0; i < 90; ++i)
        b.kit.frame();
    CardGroupAndSetDetailsScreen* screen = CardGroupAndSetDetailsScreen::screen();
    auto viewer =
        std::dynamic_pointer_cast<NodeCollectionViewer>(screen->nodeNamed("CollectionViewer", false, nullptr));
    const std::size_t expected[] = {kSets, kGroups, kVariants, kCardsPerList};
    if (!screen->isScreenLoaded() || !viewer || screen->listRows.size() != expected[level] || viewer->activeCells.empty()) {
        b.error = "the level " + std::to_string(level) + " list did not come up (" +
                  std::to_string(screen->listRows.size()) + " rows)";
        return nullptr;
    }
    return viewer;
}

void BM_BuildList(benchmark::State& state)
{
    DetailsBench& b = detailsBench();
    const int level = static_cast<int>(state.range(0));
    const std::shared_ptr<NodeCollectionViewer> viewer = b.error.empty() ? showLevel(b, level) : nullptr;
    if (!viewer) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        viewer->reloadItems(false, false, true);
        // The next step places and fills the cells in view.
        viewer->advanceByTime(1.0f / 60.0f);
    }
    state.counters["rows"] = static_cast<double>(CardGroupAndSetDetailsScreen::screen()->listRows.size());
    state.counters["cells"] = static_cast<double>(viewer->activeCells.size());
}
BENCHMARK(BM_BuildList)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_BadgeCount(benchmark::State& state)
{
    DetailsBench& b = detailsBench();
    const std::shared_ptr<NodeCollectionViewer> viewer = b.error.empty() ? showLevel(b, 2) : nullptr;
    if (!viewer) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    CardGroupAndSetDetailsScreen* screen = CardGroupAndSetDetailsScreen::screen();
    const NodeVector& nodes = viewer->activeCells.begin()->second.nodes;
    if (nodes.size() != CardGroupAndSetDetailsScreen::kSetCellNodeNames.size() + 1) {
        state.SkipWithError("the variant cell does not hold the set cell's nodes");
        return;
    }
    for (auto _ : state)
        screen->updateRewardBadge(setKey(3), groupKey(2), variantKey(3, 1), nodes[6], nodes[7], nodes[8]);
    state.counters["rewards"] =
        static_cast<double>(KaloCollectableCardManager::sharedManager()->completedSetRewards.size());
}
BENCHMARK(BM_BadgeCount)->Unit(benchmark::kMicrosecond);

}  // namespace set_details_bench
