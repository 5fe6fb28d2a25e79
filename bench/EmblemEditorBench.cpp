// The clan emblem editor over its bundled layout on a headless 256 x 192 surface, with the real
// object store holding 600 "KaloEmblemLayer" rows (the bundle's components and more made here,
// 100 components of six rarities in the five layers) and an ownership list of 100 entries.
//
// (a) buildLayerLists: the ownership sets, the three list maps and the sorted lists, once per
// opening of the editor. Goal: under 8 ms per load.
// (b) A tab switch: the viewer asks getCollectionDetails for the other layer's list and fills
// the cells in view, as the rebuild halfway through the tab transition does. Goal: under
// 0.5 ms (3 % of a 16.7 ms frame).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchClanScreens.h"
#include "ClanEmblems/EmblemEditorScreen.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace emblem_editor_bench {

using nlohmann::json;

constexpr std::size_t kRows = 600;
constexpr std::size_t kOwnershipEntries = 100;
const char* const kLayers[] = {"Effect", "Icon", "Badge", "Border", "Backing"};

struct Scene {
    zpbench::ClanScreens screens;
    json ownership = json::array();
    std::size_t rows = 0;
    std::string error = "no GL context";
};

// Components of six rarities until the store holds kRows rows; every seventh is free.
void fillRows(Scene& s)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    std::vector<std::string> bases;
    for (const ZPRow& row : store->getPackagesForType("KaloEmblemLayer"))
        if (row["rarity"] == "0")
            bases.push_back(row["key"].substr(0, row["key"].size() - 2));
    store->beginTransaction();
    for (int n = 0; store->getPackagesForType("KaloEmblemLayer").size() < kRows; ++n) {
        const std::string layer = kLayers[n % 5];
        const std::string base = layer + "_Made" + std::to_string(100 + n);
        for (int r = 0; r < 6; ++r)
            store->setRowValue(ZPRow("KaloEmblemLayer",
                                     {{"key", base + "_" + std::to_string(r)}, {"name", "Made " + std::to_string(n)},
                                      {"dateModified", "1"}, {"isActive", "1"}, {"productTarget", "255"},
                                      {"versionAvailable", "1"}, {"layer", layer}, {"layerOffset", "0"},
                                      {"rarity", std::to_string(r)}, {"isFree", n % 7 == 0 ? "1" : "0"}}));
        bases.push_back(base);
    }
    store->endTransaction();
    s.rows = store->getPackagesForType("KaloEmblemLayer").size();
    for (std::size_t i = 0; i < kOwnershipEntries && i < bases.size(); ++i)
        s.ownership.push_back({{"type", "KaloEmblemLayer"}, {"item", bases[i]}, {"typeAndItem", "KaloEmblemLayer+" + bases[i]},
                               {"maxRarity", static_cast<int>(i % 7) - 1}, {"xp", 0}});
}

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        zpbench::startClanScreens(made.screens);
        made.error = made.screens.error;
        if (!made.error.empty())
            return made;
        fillRows(made);
        if (made.rows != kRows || made.ownership.size() != kOwnershipEntries) {
            made.error = "the store holds " + std::to_string(made.rows) + " emblem rows, not 600";
            return made;
        }
        // The editor as an existing clan's opening leaves it: ownership in, then the layout.
        EmblemEditorScreen* editor = EmblemEditorScreen::screen();
        editor->isNewClan = false;
        editor->ownershipList = made.ownership;
        editor->onDone = [](std::vector<std::string>) {};
        editor->layerSlots = {"", "Icon_Owl_3", "", "Border_Ring_1", "Backing_Shield_2"};
        editor->showWithTransition(ZPTransitionType::LayDown);
        for (int i = 0; i < 60; ++i)
            zpbench::drawClanFrame(made.screens);
        if (!editor->isScreenActive() || !editor->collectionViewer)
            made.error = "the emblem editor did not open";
        return made;
    }();
    return s;
}

// (0) as the store answers in this process; (1) with every row taken as usable at once. This
// program's engine library does not see the configuration hook the game library installs (each
// has its own copy of the hook's slot), so each usability check raises and catches the
// out-of-order report, a few microseconds a row that the game, where the slot is shared, never
// pays. Every row here is usable either way, so both build the same lists.
void BM_BuildLayerLists(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    EmblemEditorScreen* editor = EmblemEditorScreen::screen();
    ZPRow::ActivateAllItems = state.range(0) == 1;
    for (auto _ : state) {
        editor->buildLayerLists();
        benchmark::DoNotOptimize(editor->allLists.size());
    }
    ZPRow::ActivateAllItems = false;
    std::size_t listed = 0;
    for (const char* layer : kLayers)
        listed += editor->allLists[layer].size() - 1;
    state.counters["rows"] = static_cast<double>(listed);
    state.counters["owned"] = static_cast<double>(editor->ownedKeys.size());
    if (listed != kRows)
        state.SkipWithError("not every row was listed");
}
BENCHMARK(BM_BuildLayerLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Icon and Backing in turn, every filter state: (0) owned only, (1) upgrades, (2) everything.
void BM_TabSwitch(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    EmblemEditorScreen* editor = EmblemEditorScreen::screen();
    editor->buildLayerLists();
    editor->showUnowned = state.range(0) == 2;
    editor->showUpgrades = state.range(0) == 1;
    const std::shared_ptr<NodeCollectionViewer> viewer = editor->collectionViewer;
    bool icon = true;
    for (auto _ : state) {
        editor->currentLayer = icon ? "Icon" : "Backing";
        icon = !icon;
        viewer->reloadItems(true, false, true);
        viewer->advanceByTime(0.0f);
        benchmark::DoNotOptimize(viewer->activeCells.size());
    }
    state.counters["cells"] = static_cast<double>(viewer->activeCells.size());
    if (viewer->activeCells.empty())
        state.SkipWithError("the list shows no cell");
}
BENCHMARK(BM_TabSwitch)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace emblem_editor_bench
