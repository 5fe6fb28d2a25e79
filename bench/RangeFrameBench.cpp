// The practice range's figures. The stats cache: building the handling stats of 500 catalogue
// guns (every usable row read, firing modes parsed, raw stats, the spread over all guns, six
// levels each), as the first stats lookup of a process does. Goal: under 5 ms.
//
// The frames of a practice game on the bundled training facility (20 targets) on a headless
// 256 x 192 surface, through the real screen manager, after the countdown with the targets
// running. BM_PracticeFrame times one frame of our code without a shot: the advance (clock,
// targets, sway, a running recoil kick, the held trigger of an automatic gun gathering time)
// and the render with the sprite batch, as CPU time of the calling thread (llvmpipe draws in it
// too); counter "frame_share_pct" is its share of the 16.7 ms frame. Goal: under 1.5 ms.
// BM_ShotFrame is the frame of a shot: the same frame with a shot fired, whose pick draws the
// targets near the line of sight into the front buffer and reads the centre pixel back, timed
// on the wall clock up to the end of GL's work. Goal: under 6 ms.
// The stats fixture and the frame fixture each make their own home: run them with separate
// --benchmark_filter values.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "BenchGL.h"
#include "Foundation/HostClock.h"
#include "Range/KaloRangeManager.h"
#include "Range/NodeTarget.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace range_frame_bench {

constexpr int kGuns = 500;

struct StatsFixture {
    zptest::TempHome home;

    StatsFixture()
    {
        ZPZephrinObjectConfig::loadFromFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // The product's configuration, which the rows' usability reads.
        store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {"ShowMarket": true},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}}));
        ZPProductConfigManager::sharedManager()->startup();
        ZPProductPlatform::sharedManager();  // the product target the rows' usability reads
        const char* const modes[] = {R"(["1"])", R"(["P","F"])", R"(["2"])", R"(["3","1"])", R"(["F"])", R"(["V"])"};
        const char* const types[] = {"Pistol", "Rifle", "Shotgun", "Assault Rifle", "Launcher"};
        store->beginTransaction();
        for (int i = 0; i < kGuns; ++i) {
            const std::string n = std::to_string(i);
            store->setRowValue(ZPRow("KaloGun", {{"key", "Gun" + n},
                                                 {"name", "Gun " + n},
                                                 {"isActive", "1"},
                                                 {"productTarget", "128"},
                                                 {"gunType", types[i % 5]},
                                                 {"firingModes", modes[i % 6]},
                                                 {"rounds", std::to_string(5 + i % 120)},
                                                 {"ROF", std::to_string((i * 37) % 1000)},
                                                 {"weight", std::to_string(0.8 + (i % 60) * 0.1)},
                                                 {"length", std::to_string(150 + (i * 13) % 1100)},
                                                 {"widthInMM", std::to_string(80 + i % 200)},
                                                 {"heightInMM", std::to_string(20 + i % 90)}}));
        }
        store->endTransaction();
    }

    static StatsFixture& shared()
    {
        static StatsFixture instance;
        return instance;
    }
};

void BM_StatsCache500Guns(benchmark::State& state)
{
    StatsFixture::shared();
    KaloRangeManager* manager = KaloRangeManager::sharedManager();
    for (auto _ : state) {
        manager->buildStatsCache();
        benchmark::DoNotOptimize(manager->statsCache.size());
    }
    state.counters["guns"] = static_cast<double>(manager->statsCache.size());
}
BENCHMARK(BM_StatsCache500Guns)->Unit(benchmark::kMillisecond);

struct FrameFixture {
    zpbench::ScreenBenchKit kit;
    TargetRangeScreen* range = nullptr;
    std::string error;

    static FrameFixture& shared()
    {
        static FrameFixture made = [] {
            FrameFixture f;
            f.error = f.kit.start(256, 192, [] { setupProductManager(); });
            if (!f.error.empty())
                return f;
            ZPZephrinObjectManager::sharedManager()->setRowValue(
                ZPRow("KaloRange", {{"key", "TrainingFacility"}, {"name", "Training Facility"}, {"isActive", "1"},
                                    {"productTarget", "128"}, {"dateModified", "1"}, {"tags", ",Standard,"},
                                    {"rules", "{}"}}));
            ZPScreen::hideAll();
            TargetRangeScreen::startPracticeForRange("TrainingFacility", nullptr);
            f.range = TargetRangeScreen::screen();
            // Through the countdown and a few seconds of play, so that targets are up.
            for (int i = 0; i < 60 * 8; ++i)
                f.kit.frame();
            if (f.range->numberedTargets.size() != 20)
                f.error = "the training facility did not load its 20 targets";
            return f;
        }();
        return made;
    }

    // Keeps the game running and the frame's work the same in every iteration.
    void prepare() const
    {
        range->clock = 50.0f;
        range->recoilTimer = range->recoilDuration;
        range->firingMode = FullAuto;
        range->triggerHeld = true;
        range->autoFireTime = 0.0f;
        range->roundsLeft = 1000;
        range->reloadTimer = 0.0f;
    }

    void draw() const
    {
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        ZPScreenManager::sharedManager()->render();
        ZPSpriteManager::sharedManager()->executeDraw();
    }
};

constexpr float kStep = 1.0f / 60.0f;

void BM_PracticeFrame(benchmark::State& state)
{
    FrameFixture& f = FrameFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    double spent = 0.0;
    for (auto _ : state) {
        f.prepare();
        const double begin = zpbench::threadSeconds();
        f.kit.clock->advance(kStep);
        f.range->advanceByTime(kStep);
        f.draw();
        const double frameTime = zpbench::threadSeconds() - begin;
        state.SetIterationTime(frameTime);
        spent += frameTime;
    }
    glFinish();
    state.counters["frame_share_pct"] = spent / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
    state.counters["targets"] = static_cast<double>(f.range->hitTestTargets.size());
}
BENCHMARK(BM_PracticeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ShotFrame(benchmark::State& state)
{
    FrameFixture& f = FrameFixture::shared();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        f.prepare();
        // Every target counts as unhit, so that each shot runs the whole pick and scoring.
        for (const auto& target : f.range->numberedTargets)
            target->isHit = false;
        glFinish();
        const auto begin = std::chrono::steady_clock::now();
        f.kit.clock->advance(kStep);
        f.range->advanceByTime(kStep);
        f.range->tryFire();
        f.draw();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["score"] = static_cast<double>(f.range->practiceScore);
}
BENCHMARK(BM_ShotFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace range_frame_bench
