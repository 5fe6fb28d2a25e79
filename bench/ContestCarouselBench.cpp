// Contest entries in carousels: (a) makeCarouselItemsForEntriesJSON over 100 server entries,
// each design's JSON text parsed into an item and the player's marks read from the store: time
// per entry; (b) one frame of a NodeContestEntryCarousel with 20 entries spinning by itself on a
// small headless surface: CPU time of the node's advance and render, also as a share of the
// 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchJSON.h"
#include "Contests/ContestCarouselItems.h"
#include "ContestCarouselScene.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/CarouselItem.h"

namespace zptest {
// The process home the object-store fixture builds its bundle in (made by the test main in tests).
void makeProcessHome();
} // namespace zptest

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kSurface = 128;
constexpr int kServerEntries = 100;
constexpr int kCarouselEntries = 20;

// A chart entry as the server lists it, its design a demo pistol with a skin and a sticker.
json serverEntry(int i)
{
    // The design is serialised to text below, so the code being measured has to parse it again for
    // each entry, and that parsing is part of the time per entry.
    const json design = {{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", "Design " + std::to_string(i)}, {"U", "Designer"},
                         {"M", json::array()},
                         {"S", zpbench::parseJSON(R"({"Z": {"p": {"P": "Camo"}, "q": {"P": "Stripes"}},
                                                        "S": {"0": [{"K": "star", "X": 1, "Y": 2, "R": 0}]}})")}};
    // The modulo terms vary the entries in a repeatable way: start dates cycle through four
    // values, upvotes run from 40 down to 32 and positions from 0 to 4. Entry 5 therefore has the
    // start date of entry 1 and position 0. Adding 100 to i keeps the user IDs the same length for
    // all 100 entries.
    return json{{"design", design.dump()},
                {"userID", "D3516E0000000000000000000000B" + std::to_string(100 + i)},
                {"contestStartDate", 1765152000.0 + 604800.0 * (i % 4)},
                {"upvotes", 40 - i % 9},
                {"designName", "Design " + std::to_string(i)},
                {"topicKey", "DesertCamo"},
                {"position", i % 5},
                {"percentile", 87.5}};
}

// ok stays false on each early return of the setup, and both benchmarks check it before touching
// the rest. gl is declared first so that the context is destroyed last, after the carousel and
// controller that were set up under it.
struct ContestScene {
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeContestEntryCarousel> carousel;
    bool ok = false;
};

ContestScene& contestScene()
{
    static ContestScene s = [] {
        ContestScene made;
        // This has to come before the store fixture, which builds its bundle inside the process
        // home.
        zptest::makeProcessHome();
        ZPThreading::setMainThreadToCurrentThread();
        made.gl = std::make_unique<zptest::HeadlessGL>(kSurface, kSurface);
        if (!made.gl->ok())
            return made;
        const zptest::ObjectStoreFixture store = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::builtBundleDir() + "/ZephrinObjectConfig.yaml"));
        const std::string bundle = store.bundleDir();
        // The copies go in before the shaders are loaded and the store is initialised further
        // down. A missing source makes fs::copy throw, so it does not end in the quiet ok == false
        // path.
        for (const char* name : {"ZephrinEngineShaderConfig.yaml", "Shaders", "Packages"})
            fs::copy(fs::path(zptest::builtBundleDir()) / name, fs::path(bundle) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Pictures for the entries' image pairs, at every resolution the layout may ask for.
        std::vector<unsigned char> pixels(16 * 16 * 4, 180);
        for (int e = 0; e < kCarouselEntries; ++e)
            for (int n = 1; n <= 16; n *= 2)
                ZPPlatform::saveBufferToPNG(pixels.data(),
                                            bundle + "/KaloCollectableCards+E" + std::to_string(e) + "+PreviewV1@ZP" +
                                                std::to_string(n) + "X.png",
                                            16, 16);
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kSurface), static_cast<float>(kSurface)));
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        ZPZephrinObjectManager* objects = ZPZephrinObjectManager::sharedManager();
        objects->initialize();
        zpbench::waitForStoreScan(std::chrono::seconds(5));
        // The key must match the topicKey that serverEntry puts in its entries.
        objects->setRowValue(ZPRow("KaloContestTopics", {{"key", "DesertCamo"}, {"title", "Desert Camo"}}));
        // The keys E0 to E19 tie three things together: these rows, the picture files written
        // above and the pairs given to the carousel items below. Changing the pattern in one place
        // means changing it in all three.
        for (int e = 0; e < kCarouselEntries; ++e)
            objects->setRowValue(ZPRow("KaloCollectableCards", {{"key", "E" + std::to_string(e)},
                                                               {"versionAvailable", "1"},
                                                               {"imageWidth", "64"},
                                                               {"imageHeight", "64"}}));

        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        made.carousel = zpbench::addContestCarousel(*made.controller);
        if (!made.carousel)
            return made;
        // The entries carry the blocks the contest builders give them.
        for (int e = 0; e < kCarouselEntries; ++e) {
            json data = zpbench::parseJSON(R"({"TopTitle1": {"Text": "MY FAVORITES"}, "BottomTitle1": {"Text": "\"Dune\""},
                "BottomSubTitle1": {"Text": "Desert Camo"}, "ClickableBottomTitle2": {"Text": "Designed By: Ash"},
                "CopyButton": {}, "Favorite": {"Favorited": true}, "Vote": {"Vote": 1, "Score": 12}})");
            auto item = std::make_shared<CarouselItem>(
                std::vector<std::pair<std::string, std::string>>{{"KaloCollectableCards", "E" + std::to_string(e)}}, data);
            // User IDs differ from entry to entry, while the overlay blocks and start date are the
            // same for all 20, so the front entry's overlay has the same content whichever entry
            // the spin has reached.
            item->userID = "U" + std::to_string(e);
            item->contestStartDate = "1765152000";
            made.carousel->addCarouselItem(item);
        }
        made.carousel->pauseAutoSpinFor(0.0f);
        made.ok = true;
        return made;
    }();
    return s;
}

// CPU time used by the calling thread, so sleeping and work done on other threads are left out.
// Only the difference between two readings is of use: from 2 s and 500,000,000 ns (2.5) to 2 s and
// 502,000,000 ns (2.502) is 2 ms.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each iteration builds the items of 100 entries (with contest details, as the profile asks).
void BM_EntriesJSONItems(benchmark::State& state)
{
    // The scene is needed here for its store, but ok also depends on the carousel, so a carousel
    // that could not be made skips this benchmark too.
    ContestScene& s = contestScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or store");
        return;
    }
    // The entries are built once, outside the loop, so the cost of serialising the designs is not
    // measured.
    json entries = json::array();
    for (int i = 0; i < kServerEntries; ++i)
        entries.push_back(serverEntry(i));
    std::size_t made = 0;
    for (auto _ : state) {
        // items goes out of scope at the end of each pass, so destroying the items is timed along
        // with making them.
        const ContestCarouselItems items = makeCarouselItemsForEntriesJSON(entries, "TOP ENTRIES", true, false);
        made = items.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["items"] = static_cast<double>(made);
    // kIsRate divides the number of entries by the elapsed time and kInvert turns the result over,
    // giving seconds per entry. With 1,000 iterations in 2 s, 100,000 entries / 2 s is 50,000 per
    // second, which inverts to 20 microseconds.
    state.counters["time_per_entry"] = benchmark::Counter(static_cast<double>(state.iterations()) * kServerEntries,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The scheduler and the controller advance by the same fixed step, whatever the real time taken,
// so a slow machine shows the same motion as a fast one. The flush comes last because render
// leaves sprites in the batch, and it puts their drawing inside the timed frame.
void contestFrame(ContestScene& s)
{
    zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    s.camera->applyOpenGLTransformation();
    s.controller->advanceByTime(1.0f / 60.0f);
    s.controller->render();
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
}

// Each iteration is one frame of the automatic spin.
void BM_ContestCarouselFrame(benchmark::State& state)
{
    ContestScene& s = contestScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or carousel");
        return;
    }
    // The first entries' images are built and their pictures loaded before measuring.
    for (int i = 0; i < 100; ++i) {
        contestFrame(s);
        // The pause gives background loading real time to finish: 100 frames take at least half a
        // second here, though the scene moves on by about 1.7 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits for the GL work of the warm-up frames, so that it is not charged to the first measured
    // one.
    glFinish();
    int frames = 0;
    double total = 0.0;
    for (auto _ : state) {
        const double begin = threadSeconds();
        contestFrame(s);
        const double spent = threadSeconds() - begin;
        total += spent;
        state.SetIterationTime(spent);
        ++frames;
    }
    glFinish();
    // The test avoids dividing by zero when no frame ran. A mean of 2 ms gives 0.002 / (1 / 60) *
    // 100, or 12 percent of the budget.
    const double perFrame = frames > 0 ? total / frames : 0.0;
    state.counters["frame_budget_percent"] = perFrame / (1.0 / 60.0) * 100.0;
    state.counters["entries"] = static_cast<double>(s.carousel->getEntries().size());
    // The offset is read after the last frame, so it reflects the warm-up frames as well as the
    // measured ones.
    state.counters["spin_offset"] = s.carousel->getSpinOffset();
}

} // namespace

BENCHMARK(BM_EntriesJSONItems)->Unit(benchmark::kMicrosecond);
// UseManualTime makes the library report the thread times passed to SetIterationTime. The fixed
// count of 600 frames covers 10 s of scene time in each run, so runs compare the same stretch of
// the spin.
BENCHMARK(BM_ContestCarouselFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);
