// The daily spinner's figures. The frame case: one frame of the screen manager while the wheel
// turns down with the triple-multiplier rainbow (12 slices, four highlight nodes), the spinner
// shown over the bundled layout on the virtual clock with the shipped spinner configuration.
// Goal: under 1 ms of our CPU time per 16.7 ms frame.
// The schedule case: the card store schedule of a 100-item configuration read for the home
// showcase (the running items with their groups resolved, and three preview cards of each) over
// the real object store holding 300 variants and 1,500 cards. Goal: under 3 ms.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "GameConfiguration.h"
#include "SceneGraph/NodeActivityData.h"
#include "ScreenBenchKit.h"
#include "Cards/CardStoreSchedule.h"
#include "Store/DailySpinnerScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace daily_spinner_bench {

using nlohmann::json;

struct Scene {
    zpbench::ScreenBenchKit kit;
    std::string error = "no GL context";
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        if (!s->error.empty())
            return s;
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/content.json"));
        const json spinner = content["tables"]["KaloConfig"][0]["configData"]["DailyRewardConfig"]["DailySpinnerConfig"];
        json document = json::parse(zptest::gameConfigurationDocument());
        document["DailyRewardConfig"]["DailySpinnerConfig"] = spinner;
        if (!zptest::loadGameConfiguration(document.dump()))
            s->error = "the configuration did not load";
        return s;
    }();
    return *made;
}

// The spinner loaded afresh and sent "spin", as a player's spin starts.
void startSpin(Scene& s)
{
    DailySpinnerScreen* spinner = DailySpinnerScreen::screen();
    if (spinner->isScreenActive())
        spinner->hide();
    for (int i = 0; i < 30 && spinner->isScreenLoaded(); ++i)
        s.kit.frame();
    spinner->rewardIndex = 4;
    spinner->spinMultiplier = 3;
    spinner->streakDays = 2;
    spinner->showWithTransition(ZPTransitionType::None);
    for (int i = 0; i < 60 && !spinner->isScreenLoaded(); ++i)
        s.kit.frame();
    s.kit.frame();
    spinner->handleNodeActivity("spin", nullptr, NodeActivityData());
}

void BM_SpinnerFrameTripleRainbow(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    DailySpinnerScreen* spinner = DailySpinnerScreen::screen();
    startSpin(s);
    if (spinner->shellNodes.size() != 12 || spinner->contentNodes.size() != 16) {
        state.SkipWithError("the spinner did not build 12 slices and four highlight nodes");
        return;
    }
    int restarts = 0;
    for (auto _ : state) {
        s.kit.frame();
        // Only spin-down frames count: before the shot ends it, the spin starts again.
        if (spinner->timeRemaining < 0.05f || spinner->hasFired) {
            state.PauseTiming();
            startSpin(s);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = restarts;
}
BENCHMARK(BM_SpinnerFrameTripleRainbow)->Unit(benchmark::kMillisecond)->Iterations(600);

// Five sections of twenty items, each running now with three variants of its own; every variant
// has five active cards of the item's group and names one of them for the preview.
std::string putScheduleRows()
{
    // The game's configuration hook is not reachable from the engine library in a benchmark
    // program, so every row counts as usable (as in the other catalogue benchmarks).
    ZPRow::ActivateAllItems = true;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    json configuration = {{"ExpireDayLimit", 5}, {"Sections", json::array()}};
    store->beginTransaction();
    bool written = true;
    for (int section = 0; section < 5; ++section) {
        json items = json::array();
        for (int i = 0; i < 20; ++i) {
            const std::string item = std::to_string(section * 20 + i);
            const std::string group = "BenchGroup" + item;
            json variants = json::array();
            for (int v = 0; v < 3; ++v) {
                const std::string variant = "BenchVariant" + item + "-" + std::to_string(v);
                variants.push_back(variant);
                for (int c = 0; c < 5; ++c) {
                    const std::string card = variant + "-Card" + std::to_string(c);
                    written = written && store->setRowValue(ZPRow(
                        "KaloCollectableCards", {{"key", card}, {"name", card}, {"isActive", "1"},
                                                 {"productTarget", "128"}, {"dateModified", std::to_string(100 + c)},
                                                 {"setKey", "BenchSet" + item}, {"groupKey", group},
                                                 {"variantKey", variant}, {"rarity", std::to_string(c)}}));
                }
                written = written && store->setRowValue(ZPRow(
                    "KaloCollectableSetVariant",
                    {{"key", variant}, {"name", variant}, {"isActive", "1"}, {"productTarget", "128"},
                     {"rarity", std::to_string(v)}, {"imageCardKeys", json{{group, variant + "-Card0"}}.dump()}}));
            }
            items.push_back({{"Name", "Bench Packs " + item}, {"Set", "BenchSet" + item}, {"Group", "Configured"},
                             {"StartDate", now - 86400000.0}, {"EndDate", now + 86400000.0 * (1 + i)},
                             {"VariantsToShow", variants}, {"Packs", json::array()}});
        }
        configuration["Sections"].push_back({{"SectionName", "SECTION " + std::to_string(section)},
                                             {"TimedSection", false}, {"Items", items}});
    }
    written = written && store->setRowValue(ZPRow("KaloCollectableCardStore", {{"key", "default"}, {"name", "default"},
                                                                              {"isActive", "1"}, {"productTarget", "128"},
                                                                              {"store", configuration.dump()}}));
    store->endTransaction();
    return written ? "" : "the schedule's rows were not written";
}

void BM_CardStoreScheduleWithPreviews(benchmark::State& state)
{
    Scene& s = scene();
    static const std::string rowsError = s.error.empty() ? putScheduleRows() : s.error;
    if (!rowsError.empty()) {
        state.SkipWithError(rowsError.c_str());
        return;
    }
    std::size_t cards = 0;
    for (auto _ : state) {
        const std::vector<CardStoreItem> items = getActiveStoreItems();
        for (const CardStoreItem& item : items)
            cards += getPreviewCardsForStoreItem(item).size();
        benchmark::DoNotOptimize(cards);
        if (items.size() != 100) {
            state.SkipWithError("the schedule did not list its 100 running items");
            return;
        }
    }
    state.counters["previewCards"] = static_cast<double>(cards) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CardStoreScheduleWithPreviews)->Unit(benchmark::kMillisecond);

}  // namespace daily_spinner_bench
