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
// CPU time of the calling thread, as manual time.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "AppShell/AppDelegate.h"
#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductUserManager.h"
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

}  // namespace
