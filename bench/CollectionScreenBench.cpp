// The gun collection on a headless 256 x 192 surface: its bundled layout installed by the
// start-up scan and shown through the real screen manager, over a catalogue of 400 released guns
// (40 of them owned) in the store, listed by the real sort manager in small cells.
//
// BM_CollectionScrollFrame: one frame while the grid scrolls by half a row per frame (wrapping
// at the end), so cells leave and enter in most frames and are refilled through
// updateGunCardForKey: the screen's advanceByTime, its render and the sprite batch. CPU time of
// the calling thread (llvmpipe draws in it too) as manual time, and its share of the 16.7 ms
// frame ("frame_share_pct"). Goal: under 2 ms.
//
// BM_CollectionRebuild: the viewer's rebuild of its sections (getCollectionDetails: the settings
// taken over and the 400 guns fetched and sorted again) and the refill of the visible cells in
// the next advance. Goal: under 8 ms.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "BenchGL.h"
#include "Collection/CollectionScreen.h"
#include "Collection/KaloSortManager.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Screens/ZPScreenManager.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "Widgets/NodeCollectionViewer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
// With kOwned this fixes the ownership pattern: 400 / 40 = 10, so addCatalogue makes every tenth
// gun owned. Keep kGuns a multiple of kOwned, or the integer division rounds and the owned count
// drifts from kOwned. Keys keep one width only up to 1000 guns.
constexpr int kGuns = 400;
constexpr int kOwned = 40;
// One step of a 60 Hz display, about 16.7 ms. The clock and the screen are both moved by this
// amount, so they agree on how much time has passed.
constexpr float kStep = 1.0f / 60.0f;

// Stored by bench() as the configData of the "default" KaloConfig row before the config manager
// starts. The text must stay valid JSON, since a failed startup makes both benchmarks skip.
const char* const kConfiguration = R"({
  "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
  "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 100},
  "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
  "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {"MinutesToTimeReset": 1440},
  "SurveyConfig": {"Surveys": []},
  "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                       "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
  "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})";

// Filled once by bench() and shared by both benchmarks, so the scroll position and cells one
// leaves behind are what the next finds. Members are destroyed in reverse order, which puts the GL
// context before the temporary home. The manager and screen pointers are not owned here.
struct Bench {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    ZPScreenManager* manager = nullptr;
    CollectionScreen* screen = nullptr;
    std::shared_ptr<NodeCollectionViewer> viewer;
    // Starts as a failure text, so the early return for a missing context needs no assignment. An
    // empty string means ready, and only the last step of bench() sets it.
    std::string error = "no GL context";
};

// Used for warm-up only. The clock moves by hand before the render so that the screens see a new
// time each frame, and executeDraw comes last because it draws the sprites the render has
// gathered.
void frame(Bench& b)
{
    b.clock->advance(kStep);
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    b.manager->render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

// Stops at the first row the store refuses and returns false, leaving the rows already written in
// place; the caller then gives up on the whole setup.
bool addCatalogue(ZPZephrinObjectManager* store)
{
    static const char* const calibers[] = {"9x19mm", "5.56x45mm", "7.62x39mm", "45 ACP", "12 gauge"};
    // The fields vary at different rates so that sorting has real work. Gun 14 becomes G014 with
    // caliber index 14 % 5 = 4, barrel length 100 + 518 % 500 = 118 and weight 1 + 14 % 7 = 1. As
    // 37 shares no factor with 500, all 400 barrel lengths differ, while calibers and weights
    // repeat.
    for (int i = 0; i < kGuns; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "G%03d", i);
        const ZPRow gun("KaloGun", {{"key", key},
                                    {"name", std::string("Gun ") + key},
                                    {"isActive", "1"},
                                    {"productTarget", "128"},
                                    {"dateModified", "1"},
                                    {"caliber", calibers[i % 5]},
                                    {"barrelLength", std::to_string(100 + (i * 37) % 500)},
                                    {"weight", std::to_string(1 + i % 7)}});
        if (!store->setRowValue(gun))
            return false;
        // True for i = 0, 10, 20 up to 390, which gives the 40 owned guns. The ownership row joins
        // type and key, as in "KaloGun+G010", and names the gun again through itemType and
        // itemKey.
        if (i % (kGuns / kOwned) == 0 &&
            !store->setRowValue(ZPRow("KaloOwnedItems", {{"key", std::string("KaloGun+") + key},
                                                         {"itemType", "KaloGun"},
                                                         {"itemKey", key},
                                                         {"isActive", "1"},
                                                         {"productTarget", "128"},
                                                         {"dateModified", "2"}})))
            return false;
    }
    return true;
}

Bench& bench()
{
    // The lambda runs on the first call only, and both benchmarks call bench() before their timed
    // loops, so setup never counts as measured time. Each early return leaves an error text that
    // the benchmarks report as a skip.
    static Bench b = [] {
        Bench made;
        made.home = std::make_unique<zptest::TempHome>();
        made.clock = zhost::HostClock::createVirtual();
        // Installed before the managers, the store and the screen are set up, so the code that
        // reads the current clock follows the steps made here rather than real time.
        zhost::HostClock::setCurrent(made.clock);
        ZPThreading::setMainThreadToCurrentThread();
        setupProductManager();
        made.gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        if (!made.gl->ok())
            return made;
        const fs::path bundleDir = made.home->file("Bundle");
        // Creates Bundle and Packages together; the copies below do not create missing parent
        // directories.
        fs::create_directories(bundleDir / "Packages");
        fs::copy_file(fs::path(zptest::sourceDir()) / "Resources" / ZPZephrinObjectConfig::kConfigFileName,
                      bundleDir / ZPZephrinObjectConfig::kConfigFileName);
        // The variable has to name the temporary bundle before the config reset and the store's
        // scan below, so that they work from the copied files. The last argument replaces a value
        // already in the environment.
        setenv("KALOVEX_BUNDLE", bundleDir.c_str(), 1);
        ZPZephrinObjectConfig::reset();
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), bundleDir / "Packages", fs::copy_options::overwrite_existing);
        // The recursive option is what lets the same call take a directory as well as single
        // files; with only the overwrite option a directory would be passed over.
        for (const char* shared : {"ZephrinEngineShaderConfig.yaml", "Shaders", "ZephrinPreviewConfig.yaml"})
            fs::copy(fs::path(zptest::builtBundleDir()) / shared, bundleDir / shared,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        zcore::FileUtils::destroyInstance();
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(kWidth, kHeight));
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->UpdateHardwareScreenScale(1.0f, kWidth, kHeight);
        gl->loadShaders();
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        store->initialize();
        // The scan finishes on its own time, so this polls for up to 2000 x 5 ms, about 10
        // seconds. The loop also ends when time runs out, hence the second check after it.
        for (int i = 0; i < 2000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ZPZephrinObjectManager::hasInitialized()) {
            made.error = "the store scan did not finish";
            return made;
        }
        if (!ZPBaseResourceInfo("KaloMenu+V11_CollectionScreen").doesExist()) {
            made.error = "the collection's layout is not in the store";
            return made;
        }
        // The order matters: the row must be in the store before startup() reads the
        // configuration, and the short circuit skips startup() when the row was refused.
        if (!store->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", kConfiguration}})) ||
            !ZPProductConfigManager::sharedManager()->startup()) {
            made.error = "the configuration did not load";
            return made;
        }
        if (!addCatalogue(store)) {
            made.error = "the catalogue did not store";
            return made;
        }
        // Started once the configuration and the catalogue are both in place, and before the
        // screen asks for its sorted list.
        KaloSortManager::sharedManager()->startup();

        made.manager = ZPScreenManager::sharedManager();
        ZPScreen::hideAll();
        made.screen = CollectionScreen::screen();
        made.screen->show();
        // Two seconds of virtual time for the screen to load and settle. The viewer is looked up
        // only afterwards, because it is a node of the loaded layout.
        for (int i = 0; i < 120; ++i)
            frame(made);
        made.viewer = made.screen->typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "bench");
        if (!made.screen->isScreenLoaded() || !made.viewer) {
            made.error = "the collection did not come up";
            return made;
        }
        // Every released gun of the bench catalogue (the bundle's demo pistol too).
        if (made.screen->appliedState.guns.size() < kGuns) {
            made.error = "the collection lists " + std::to_string(made.screen->appliedState.guns.size()) + " guns";
            return made;
        }
        made.error.clear();
        return made;
    }();
    return b;
}

void BM_CollectionScrollFrame(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    // The row height comes from the cell type the screen has applied, so the scroll speed follows
    // the layout. Half a row per frame brings a new row in about every second frame.
    const auto& cellType = b.viewer->cellTypes[b.screen->appliedState.cellType];
    const float halfRow = cellType.cellHeight / 2.0f;
    float position = 0.0f;
    double spent = 0.0;
    double entered = 0.0;
    std::set<int> before;
    for (auto _ : state) {
        // The reported time is the manual one, so pausing only keeps this bookkeeping out of the
        // library's own CPU figure. The cell indexes are noted before the move to tell afterwards
        // which cells are new.
        state.PauseTiming();
        before.clear();
        for (const auto& cell : b.viewer->activeCells)
            before.insert(cell.first);
        state.ResumeTiming();
        position += halfRow;
        if (position > b.viewer->clampMax)
            position = b.viewer->clampMin;
        // Timing covers the move, the advance that refills cells, the render and the sprite draw.
        // The screen is driven directly here, not through the manager as in the warm-up.
        const double begin = zpbench::threadSeconds();
        b.viewer->setPosition(position);
        b.clock->advance(kStep);
        b.screen->advanceByTime(kStep);
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        b.screen->render();
        ZPSpriteManager::sharedManager()->executeDraw();
        const double frameTime = zpbench::threadSeconds() - begin;
        state.SetIterationTime(frameTime);
        spent += frameTime;
        state.PauseTiming();
        // Counts cells in view now that were not before. If cells 0 to 11 become 2 to 13, two have
        // entered.
        for (const auto& cell : b.viewer->activeCells)
            entered += before.count(cell.first) == 0 ? 1.0 : 0.0;
        state.ResumeTiming();
    }
    // Waits for outstanding GL work before the benchmark ends, outside the measured time.
    glFinish();
    // Mean seconds per frame over a 16.7 ms frame, in percent: a mean of 1.67 ms gives 10.
    state.counters["frame_share_pct"] = spent / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
    // Cells that came into view and were filled anew, per frame.
    state.counters["refills_per_frame"] = entered / static_cast<double>(state.iterations());
    state.counters["cells_in_view"] = static_cast<double>(b.viewer->activeCells.size());
}
BENCHMARK(BM_CollectionScrollFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CollectionRebuild(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        const double begin = zpbench::threadSeconds();
        // The reload and the following advance are timed together, because the visible cells are
        // refilled only in that advance. Nothing is rendered, so drawing cost stays out of this
        // figure.
        b.viewer->reloadItems(true, false, true);
        b.clock->advance(kStep);
        b.screen->advanceByTime(kStep);
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    state.counters["guns"] = static_cast<double>(b.screen->appliedState.guns.size());
}
BENCHMARK(BM_CollectionRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
