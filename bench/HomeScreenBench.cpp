// One frame of the home screen on a headless 256 x 192 surface: the bundled layout installed by
// the start-up scan and shown through the real screen manager, the player's free coins and free
// pack both an hour away (so both claim buttons write their countdowns every frame), and each
// frame's step longer than a second, so the once-a-second refresh of the trade badge and the
// contest markers is due in every frame. Later work's link slots stay empty, as in the game today.
//
// BM_HomeFrameAdvance times the screen's advanceByTime alone; BM_HomeFrameAdvanceAndDraw adds the
// screen's render and the sprite batch. CPU time of the calling thread (llvmpipe draws in it too),
// as manual time, and its share of the 16.7 ms frame (counter "frame_share_pct").
// Goal: advanceByTime under 1 ms.
//
// BM_HomeFillShowcase times fillShowcase of the hot chart: 50 design entries mixed with 10 store
// packs (a pack after every fifth design), the carousel emptied and refilled each time. The
// contests' entry builder and the store's items are the test stand-ins (tests/support), which
// make image entries from the designs; each fill shuffles both lists and looks up the 10 packs'
// set rows in the store. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "BenchGL.h"
#include "BenchJSON.h"
#include "Foundation/HostClock.h"
#include "FrameTiming.h"
#include "Home/HomeScreenV2.h"
#include "HomeShowcaseStandIns.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCarousel.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
// Longer than the second the badge refresh waits for.
constexpr float kStep = 1.05f;

struct Bench {
    zpbench::ScreenBenchKit kit;
    HomeScreenV2* screen = nullptr;
    std::string error;
};

// The configuration a player's start-up loads: the free claims on the home screen.
const char* const kConfiguration = R"({
  "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
  "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 100},
  "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}},
  "EconomyConfig": {"ShowFreeStuffInStore": false, "GunsBetweenCardPacks": 5},
  "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {"MinutesToTimeReset": 1440},
  "SurveyConfig": {"Surveys": []},
  "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                       "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
  "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})";

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        // The product's own set-up, as the launch does, before anything reads the product manager.
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        if (!ZPBaseResourceInfo("KaloMenu+V11_HomeScreen").doesExist()) {
            made.error = "the home screen's layout is not in the store";
            return made;
        }
        if (!store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", kConfiguration}})) ||
            !ZPProductConfigManager::sharedManager()->startup()) {
            made.error = "the configuration did not load";
            return made;
        }
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->name = "Bench";
        user->goldCoins = 12345;
        user->points = 678;
        const double inAnHour = (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() + 3600.0) * 1000.0;
        user->dateCoinReward = inAnHour;
        user->dateSmallCoinReward = inAnHour;
        user->dateCardReward = inAnHour;

        ZPScreen::hideAll();
        made.screen = HomeScreenV2::screen();
        made.screen->show();
        for (int i = 0; i < 120; ++i)
            made.kit.frame();
        if (!made.screen->isScreenActive() || !made.screen->isScreenLoaded()) {
            made.error = "the home screen did not come up";
            return made;
        }
        // Past the start-up popup check and the buttons' first change into their waiting look.
        for (int i = 0; i < 10; ++i)
            made.screen->advanceByTime(kStep);
        if (made.screen->freeCoinsReady || made.screen->freePackReady) {
            made.error = "the claim buttons are not counting down";
            return made;
        }
        made.error.clear();
        return made;
    }();
    return b;
}

void measureFrames(benchmark::State& state, bool draw)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    zpbench::timeFrames(state, [&] {
        b.kit.clock->advance(kStep);
        b.screen->advanceByTime(kStep);
        if (draw) {
            ZPOpenGLManager::sharedManager()->setStartThreadState();
            b.screen->render();
            ZPSpriteManager::sharedManager()->executeDraw();
        }
    });
}

void BM_HomeFrameAdvance(benchmark::State& state)
{
    measureFrames(state, false);
}
BENCHMARK(BM_HomeFrameAdvance)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HomeFrameAdvanceAndDraw(benchmark::State& state)
{
    measureFrames(state, true);
}
BENCHMARK(BM_HomeFrameAdvanceAndDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HomeFillShowcase(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    constexpr int kEntries = 50;
    constexpr int kPacks = 10;
    static const std::shared_ptr<zptest::HomeShowcaseStandIns> standIns = zptest::HomeShowcaseStandIns::install();
    std::string entriesText = "[";
    for (int i = 0; i < kEntries; ++i)
        entriesText += std::string(i ? "," : "") + R"({"userID": "u)" + std::to_string(i) + R"(", "designName": "D)" +
                       std::to_string(i) + R"(", "design": "{\"K\":\"DemoPistol\",\"M\":[]}", "upvotes": )" +
                       std::to_string(100 - i) + "}";
    const nlohmann::json entries = zpbench::parseJSON(entriesText + "]");
    std::string packsText = "[";
    for (int j = 0; j < kPacks; ++j) {
        const std::string p = "P" + std::to_string(j);
        packsText += std::string(j ? "," : "") + R"({"Set": "S)" + std::to_string(j) + R"(", "Preview": [")" + p +
                     R"(a", ")" + p + R"(b", ")" + p + R"(c"]})";
    }
    standIns->activeStoreItems = zpbench::parseJSON(packsText + "]");
    for (int j = 0; j < kPacks; j += 2)
        ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloCollectableSets", {{"key", "S" + std::to_string(j)}, {"name", "Set " + std::to_string(j)}}));

    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        b.screen->fillShowcase(entries, true);
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    const std::size_t shown = b.screen->showcaseCarousel ? b.screen->showcaseCarousel->getEntries().size() : 0;
    if (shown != kEntries + kEntries / 5)
        state.SkipWithError(("the showcase holds " + std::to_string(shown) + " entries").c_str());
    state.counters["entries"] = static_cast<double>(shown);
}
BENCHMARK(BM_HomeFillShowcase)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
