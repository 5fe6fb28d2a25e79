// The crate and pack odds on a headless 256 x 192 surface, the odds popup's bundled layout
// installed by the start-up scan and shown through the real screen manager.
//
// BM_OddsPopupBuild: the popup's build for a definition of 40 chance entries (variants of every
// rarity, a third of them guaranteed, bad-luck counters for half of the Epic and rarer ones) and
// 6 base variants, with draw protection on: the lines from the definition, the counters and the
// variant rows, then the viewer rebuilt from them and its next step, which places and fills the
// cells in view. Wall time. Goal: under 2 ms.
//
// BM_CrateRewardLines: a crate of all ten kinds of content (and a card part) as its details show
// it: its "You Receive:" lines (the row read, its reward parsed) and its guaranteed list. Goal:
// under 30 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchJSON.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/KaloCrateDataHelper.h"
#include "Crates/KaloRewardDefinition.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewer.h"

namespace crate_odds_bench {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kChanceEntries = 40;
constexpr int kStoreIndex = 2;

bool putRow(ZPZephrinObjectManager* store, const std::string& table, std::unordered_map<std::string, std::string> row)
{
    row.emplace("isActive", "1");
    row.emplace("productTarget", "128");
    row.emplace("dateModified", "1");
    return store->setRowValue(ZPRow(table, std::move(row)));
}

std::string variantKey(int i) { return "BenchVariant" + std::to_string(i); }

// 40 chance entries over 30 variants (every third entry a guaranteed draw of the variant
// before it), 6 base variants, and counters for every other Epic or rarer variant.
bool putCatalogue(ZPZephrinObjectManager* store, std::string& definitionText)
{
    bool stored = putRow(store, "KaloCollectableSets", {{"key", "BenchSet"}, {"name", "Bench"}}) &&
                  putRow(store, "KaloCollectableSets", {{"key", "BenchBase"}, {"name", "Bench Base"}});
    nlohmann::json chance = nlohmann::json::array();
    nlohmann::json base = nlohmann::json::object();
    for (int i = 0; i < 30 && stored; ++i) {
        const int rarity = i % 6;
        stored = putRow(store, "KaloCollectableSetVariant",
                        {{"key", variantKey(i)}, {"name", "Variant " + std::to_string(i)}, {"rarity", std::to_string(rarity)},
                         {"setKey", i < 6 ? "BenchBase" : "BenchSet"}});
        if (stored && rarity > 2 && i % 2 == 1)
            stored = putRow(store, "KaloBadLuckTracking",
                            {{"key", "Store-" + std::to_string(kStoreIndex) + "-" + variantKey(i)}, {"count", std::to_string(i)}});
        if (i < 6)
            base[variantKey(i)] = 10 + i;
    }
    for (int e = 0; e < kChanceEntries; ++e) {
        const bool guaranteed = e % 3 == 2;
        const int variant = guaranteed ? (e - 1) % 30 : e % 30;
        chance.push_back({{variantKey(variant), guaranteed ? 1 : 20 + e}});
    }
    definitionText = nlohmann::json{{"Cards",
                                     {{"Count", 5},
                                      {"Set", "BenchSet"},
                                      {"BaseSet", "BenchBase"},
                                      {"BaseVariantPercent", base},
                                      {"VariantChance", chance}}}}
                         .dump();
    // Compact, as the server sends a row's JSON.
    const std::string crateReward =
        R"({"Guns":1,"Attachments":2,"Patterns":3,"Rubies":40,"GoldCoins":500,"LegendaryStickers":1,)"
        R"("EpicStickers":2,"RareStickers":3,"UncommonStickers":4,"CommonStickers":5,"Cards":{"Count":4,)"
        R"("Set":"BenchSet","BaseVariantPercent":{"BenchVariant0":100},)"
        R"("VariantChance":[{"BenchVariant9":1},{"BenchVariant10":1},{"BenchVariant11":30}]}})";
    return stored && putRow(store, "KaloCrate",
                            {{"key", "BenchCrate"}, {"name", "Bench Crate"}, {"reward", crateReward}, {"isStickerPack", "0"}});
}

struct OddsBench {
    zpbench::ScreenBenchKit kit;
    std::shared_ptr<KaloRewardDefinition> definition;
    std::string error;
};

OddsBench& oddsBench()
{
    static OddsBench b = [] {
        OddsBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument())) {
            made.error = "the configuration did not load";
            return made;
        }
        ZPRow::resetProductTargetIndexForTesting();
        std::string definitionText;
        if (!putCatalogue(ZPZephrinObjectManager::sharedManager(), definitionText)) {
            made.error = "the catalogue did not store";
            return made;
        }
        made.definition = std::make_shared<KaloRewardDefinition>(zpbench::parseJSON(definitionText));
        return made;
    }();
    return b;
}

void BM_OddsPopupBuild(benchmark::State& state)
{
    OddsBench& b = oddsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    ZPScreen::hideAll();
    for (int i = 0; i < 60; ++i)
        b.kit.frame();
    CollectableProbabilitiesPopupScreen* popup =
        CollectableProbabilitiesPopupScreen::showPopupForDefinition(b.definition, false, true, kStoreIndex, "");
    for (int i = 0; i < 90; ++i)
        b.kit.frame();
    const auto viewer =
        std::dynamic_pointer_cast<NodeCollectionViewer>(popup->nodeNamed("CollectionViewer", false, nullptr));
    if (!popup->isScreenLoaded() || !viewer || viewer->activeCells.empty() || popup->chanceLines.empty()) {
        state.SkipWithError("the popup's list did not come up");
        return;
    }
    for (auto _ : state) {
        popup->rebuildLines();
        viewer->reloadItems(true, false, true);
        // The next step places and fills the cells in view.
        viewer->advanceByTime(1.0f / 60.0f);
    }
    int protectedLines = 0;
    for (const ProbabilityLine& line : popup->chanceLines)
        protectedLines += line.value.find("Guaranteed in") != std::string::npos ? 1 : 0;
    state.counters["chanceLines"] = static_cast<double>(popup->chanceLines.size());
    state.counters["protected"] = protectedLines;
    state.counters["cells"] = static_cast<double>(viewer->activeCells.size());
}
BENCHMARK(BM_OddsPopupBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CrateRewardLines(benchmark::State& state)
{
    OddsBench& b = oddsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> quantities;
    std::vector<KaloCrateDataHelper::LineColour> colours;
    std::size_t guaranteed = 0;
    for (auto _ : state) {
        names.clear();
        quantities.clear();
        colours.clear();
        KaloCrateDataHelper::getCrateRewardLines("BenchCrate", names, quantities, colours);
        const std::shared_ptr<KaloRewardDefinition> crate = KaloCrateDataHelper::createCrateConfigData("BenchCrate");
        guaranteed = crate ? crate->makeGuaranteedList().size() : 0;
        benchmark::DoNotOptimize(guaranteed);
    }
    if (names.size() != 10) {
        state.SkipWithError("the crate did not give its ten lines");
        return;
    }
    state.counters["lines"] = static_cast<double>(names.size());
    state.counters["guaranteed"] = static_cast<double>(guaranteed);
}
BENCHMARK(BM_CrateRewardLines)->Unit(benchmark::kMicrosecond);

}  // namespace crate_odds_bench
