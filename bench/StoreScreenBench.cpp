// The store screen on a headless 256 x 192 surface, its bundled layout installed by the start-up
// scan and shown through the real screen manager, over a catalogue of 10 sections of 4 items
// (one timed section of daily cards), each item with two packs and two variants to show of 12
// cards each, the free stuff section on and the six rubies products.
//
// BM_StoreBuildList times one build of the list as loading or a catalogue change makes it: the
// delegate's sections, the viewer's rows, and every cell in view returned to its pool and filled
// again (the next frame's placing of the cells included). Goal: under 4 ms.
// BM_StoreSecondUpdate times the once-a-second update of the cells in view (free buttons'
// countdowns, the items' and the daily cards' time texts). Goal: under 0.3 ms.
// BM_StoreCatalogueLoad times one load of the catalogue from a "default" row of 200 items
// (20 sections of 10, two of them timed, with the starter special), as the store's own
// KaloCollectableCardStore row is shaped: the row read, the parse, the checks and the records.
// Goal: under 5 ms.
// CPU time of the calling thread, as manual time.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "BenchGL.h"
#include "BenchJSON.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Widgets/NodeCollectionViewer.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kSections = 10;
constexpr int kItemsPerSection = 4;

struct StoreBench {
    zpbench::ScreenBenchKit kit;
    CollectableStoreScreen* screen = nullptr;
    std::string error;
};

const char* const kConfiguration = R"({
  "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1},
  "DailyRewardConfig": {"DailySpinnerConfig": {"MinutesBetweenRewards": 1440}},
  "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 100},
  "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}},
  "EconomyConfig": {"ShowFreeStuffInStore": true},
  "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {"MinutesToTimeReset": 1440},
  "SurveyConfig": {"Surveys": []},
  "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                       "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
  "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})";

// Ten sections of four items; section 3 is timed (a card a day), the others sell two packs.
std::string storeConfiguration(double nowMs)
{
    const double day = 86400000.0;
    std::string sections;
    for (int s = 0; s < kSections; ++s) {
        const bool timed = s == 3;
        std::string items;
        for (int i = 0; i < kItemsPerSection; ++i) {
            const std::string n = std::to_string(s * kItemsPerSection + i);
            const std::string cards =
                timed ? R"({"Count": 1, "DateStart": )" + std::to_string(nowMs - day) +
                            R"(, "DateSeparation": 86400000, "DateLoop": true, "DateCardList": [{"Card": "C0_0"}, {"Card": "C1_0"}]})"
                      : R"({"Count": 3, "Set": "S", "Group": "G", "BaseVariantPercent": {"V0": 100}})";
            items += std::string(i ? "," : "") + R"({"Name": "Item )" + n + R"(", "Description": "D", "Set": "S", "Group": "G",
                "StartDate": )" + std::to_string(nowMs - day) + R"(, "EndDate": )" +
                     std::to_string(nowMs + (i == 0 ? 2 : 30) * day) + R"(, "VariantsToShow": ["V0", "V1"],
                "Packs": [{"Name": "Coins", "Cost": {"GoldCoins": 100}, "Reward": {"Cards": )" + cards + R"(}},
                          {"Name": "Rubies", "Cost": {"Rubies": 50}, "Quantity": 10, "Reward": {"Cards": )" + cards + R"(}}]})";
        }
        sections += std::string(s ? "," : "") + R"({"SectionName": "Section )" + std::to_string(s) +
                    R"(", "TimedSection": )" + (timed ? "true" : "false") + R"(, "Items": [)" + items + "]}";
    }
    return R"({"ExpireDayLimit": 3, "Specials": {}, "Sections": [)" + sections + "]}";
}

constexpr int kLoadSections = 20;
constexpr int kLoadItemsPerSection = 10;

// One item as the game server's "default" row writes it: a coin pack and a limited rubies
// pack with guaranteed odds, or one daily card pack in a timed section.
std::string loadItem(int n, bool timed, double nowMs)
{
    const double day = 86400000.0;
    const std::string key = std::to_string(n);
    const std::string head = R"({"Name": "Packs )" + key + R"(", "Description": "Cards of set )" + key +
                             R"(", "Set": "Set)" + key + R"(", "Group": "Group)" + key + R"(", "StartDate": )" +
                             std::to_string(nowMs - day) + R"(, "EndDate": )" + std::to_string(nowMs + 30 * day);
    if (timed)
        return head + R"(, "Packs": [{"Name": "Daily Card", "Crate": "DailyCrate", "Cost": {"Rubies": 30},
            "Reward": {"Cards": {"Count": 1, "DateStart": )" +
               std::to_string(nowMs - day) + R"(, "DateSeparation": 86400000, "DateLoop": true,
            "DateCardList": [{"Card": "C0_0"}, {"Card": "C0_1"}, {"Card": "C1_0"}]}}}]})";
    return head + R"(, "VariantsToShow": ["Standard", "Gold"], "Packs": [
        {"Name": "Coin Pack", "Crate": "DailyCrate", "Cost": {"GoldCoins": 25},
         "Reward": {"Cards": {"Count": 2, "Set": "Set)" +
           key + R"(", "Group": "Group)" + key + R"(", "BaseVariantPercent": {"Standard": 100}}}},
        {"Name": "Limited Pack", "Crate": "DailyCrate", "Cost": {"Rubies": 40}, "Quantity": 10, "PersonalQuantity": 5,
         "Reward": {"Cards": {"Count": 3, "Set": "Set)" +
           key + R"(", "Group": "Group)" + key + R"(", "BaseVariantPercent": {"Standard": 80, "Gold": 20},
                    "VariantChance": [{"Gold": 1}]}}}]})";
}

std::string loadConfiguration(double nowMs)
{
    std::string sections;
    for (int s = 0; s < kLoadSections; ++s) {
        const bool timed = s % 10 == 1;
        std::string items;
        for (int i = 0; i < kLoadItemsPerSection; ++i)
            items += std::string(i ? "," : "") + loadItem(s * kLoadItemsPerSection + i, timed, nowMs);
        sections += std::string(s ? "," : "") + R"({"SectionName": "SECTION )" + std::to_string(s) +
                    R"(", "TimedSection": )" + (timed ? "true" : "false") + R"(, "Items": [)" + items + "]}";
    }
    return R"({"ExpireDayLimit": 7, "Specials": {"Starter": {"Name": "Starter Pack", "Crate": "DailyCrate",
        "Cost": {"iAP": "starterpack"}, "Reward": {"Rubies": 500, "Cards": {"Count": 3, "Set": "Set0",
        "Group": "Group0", "BaseVariantPercent": {"Standard": 100}}}}}, "Sections": [)" +
           sections + "]}";
}

StoreBench& bench()
{
    static StoreBench b = [] {
        StoreBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        if (!ZPBaseResourceInfo("KaloMenu+V11_StoreScreen").doesExist()) {
            made.error = "the store screen's layout is not in the store";
            return made;
        }
        if (!store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", kConfiguration}})) ||
            !ZPProductConfigManager::sharedManager()->startup()) {
            made.error = "the configuration did not load";
            return made;
        }
        // Two variants of twelve cards each, as the previews draw them.
        for (int v = 0; v < 2; ++v)
            for (int c = 0; c < 12; ++c) {
                const std::string key = "C" + std::to_string(v) + "_" + std::to_string(c);
                store->setRowValue(ZPRow("KaloCollectableCards", {{"key", key}, {"name", key}, {"isActive", "1"},
                                                                  {"setKey", "S"}, {"groupKey", "G"},
                                                                  {"variantKey", "V" + std::to_string(v)}}));
            }
        const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
        store->setRowValue(ZPRow("KaloCollectableCardStore",
                                 {{"key", "default"}, {"isActive", "1"}, {"store", storeConfiguration(nowMs)}}));
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->goldCoins = 12345;
        user->dateCoinReward = user->dateSmallCoinReward = user->dateCardReward = nowMs + 3600000.0;
        user->lastSpinDate = nowMs - 600000.0;
        user->spinCount = 1;

        ZPScreen::hideAll();
        made.screen = CollectableStoreScreen::screen();
        made.screen->show();
        for (int i = 0; i < 120; ++i)
            made.kit.frame();
        if (!made.screen->isScreenLoaded() || !made.screen->collectionViewer) {
            made.error = "the store screen did not come up";
            return made;
        }
        if (KaloCollectableStoreManager::sharedManager()->getSectionCount() != kSections) {
            made.error = "the catalogue has " + std::to_string(KaloCollectableStoreManager::sharedManager()->getSectionCount()) +
                         " sections";
            return made;
        }
        return made;
    }();
    return b;
}

void BM_StoreBuildList(benchmark::State& state)
{
    StoreBench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const std::shared_ptr<NodeCollectionViewer> viewer = b.screen->collectionViewer;
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        viewer->reloadItems(true, false, true);
        viewer->advanceByTime(1.0f / 60.0f);
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    state.counters["items"] = viewer->totalItems;
    state.counters["cells_in_view"] = static_cast<double>(viewer->activeCells.size());
    if (viewer->totalItems != 3 + kSections * kItemsPerSection + 6)
        state.SkipWithError(("the list holds " + std::to_string(viewer->totalItems) + " items").c_str());
}
BENCHMARK(BM_StoreBuildList)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StoreSecondUpdate(benchmark::State& state)
{
    StoreBench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        b.screen->updateVisibleCells();
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    state.counters["cells_in_view"] = static_cast<double>(b.screen->collectionViewer->activeCells.size());
}
BENCHMARK(BM_StoreSecondUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Last, as it puts the screens' catalogue back when done.
void BM_StoreCatalogueLoad(benchmark::State& state)
{
    StoreBench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow screens = store->getPackageForType("KaloCollectableCardStore", "default");
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    const std::string configuration = loadConfiguration(nowMs);
    if (!store->setRowValue(ZPRow("KaloCollectableCardStore",
                                  {{"key", "default"}, {"isActive", "1"}, {"store", configuration}}))) {
        state.SkipWithError("the store row was not written");
        return;
    }
    KaloCollectableStoreManager* manager = KaloCollectableStoreManager::sharedManager();
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        manager->load();
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    int items = 0;
    for (const auto& section : manager->sections)
        items += static_cast<int>(section->items.size());
    state.counters["sections"] = manager->getSectionCount();
    state.counters["items"] = items;
    state.counters["bytes"] = static_cast<double>(configuration.size());
    const bool complete = manager->getSectionCount() == kLoadSections &&
                          items == kLoadSections * kLoadItemsPerSection && manager->specials.count("Starter") == 1;
    store->setRowValue(screens);
    manager->load();
    if (!complete)
        state.SkipWithError(("the catalogue holds " + std::to_string(items) + " items").c_str());
}
BENCHMARK(BM_StoreCatalogueLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
