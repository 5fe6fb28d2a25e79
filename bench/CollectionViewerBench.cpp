// A three-column collection viewer of 10,000 items in 50 titled sections on a small headless
// surface, flung and coasting for 600 frames: CPU time per frame for advance + render (also as
// a share of the 16.7 ms frame budget), the cells made by the first frame (those in view and the
// spares the fullest band needs), those made after it and those made after the first second.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <ctime>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "BenchJSON.h"
#include "CountingCollectionDelegate.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "Widgets/NodeCollectionViewer.h"

namespace {

constexpr int kSurface = 128;
constexpr int kSections = 50;
constexpr int kItemsPerSection = 200;

struct ListScene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeCollectionViewer> viewer;
    std::shared_ptr<zptest::CountingCollectionDelegate> cells = std::make_shared<zptest::CountingCollectionDelegate>();
    bool ok = false;
    std::string problem = "no GL context or viewer";
};

ListScene& listScene()
{
    static ListScene s = [] {
        ListScene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        // The section titles are drawn in the bundled "Bold" font, found through the file table
        // that the store's start-up scan fills, as at launch. Without it the titles would not
        // be drawn and the figure would be smaller than the real one.
        ZPZephrinObjectManager::sharedManager()->initialize();
        zpbench::waitForStoreScan();
        if (ZPFileManager::getPathForFile("FontData.json", "ZPFont", "Bold").empty()) {
            made.problem = "the bundled font ZPFont+Bold was not found under " + zptest::builtBundleDir() +
                           " (run the benchmark from its build tree)";
            return made;
        }
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        zpbench::startNodeScene(kSurface, made.controller, made.camera, false);
        const nlohmann::json description = zpbench::parseJSON(R"({
            "Dimensions": {"Width": 120, "Height": 120}, "ClipToBounds": true, "AllowScroll": true,
            "CellTypes": {"Card": {"Columns": 3, "XPercent": 30, "YPercentUsingWidth": 30,
                                   "HorizontalMarginPercent": 5, "TitleYPercentUsingWidth": 8}}})");
        made.viewer = ZPNodeFactory::create<NodeCollectionViewer>(
            description, "List", std::make_shared<ZPBaseResourceInfo>("KaloMenu+Bench"), "", "Bench+Main",
            made.controller->getRootNode());
        if (!made.viewer)
            return made;
        made.viewer->onClusterLoaded();
        for (int s = 0; s < kSections; ++s)
            made.cells->sections.push_back({"Card", "SECTION " + std::to_string(s), kItemsPerSection});
        made.viewer->setDelegate(made.cells);
        made.ok = made.viewer->totalItems == kSections * kItemsPerSection;
        return made;
    }();
    return s;
}

void listFrame(ListScene& s)
{
    s.camera->applyOpenGLTransformation();
    s.controller->advanceByTime(1.0f / 60.0f);
    s.controller->render();
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
}

double listThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each iteration is one frame; a fresh fling every 100 frames, alternately up and down.
void BM_CollectionViewerFling(benchmark::State& state)
{
    ListScene& s = listScene();
    if (!s.ok) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    listFrame(s); // the first screenful
    glFinish();
    const int firstScreenful = s.cells->created;
    int frame = 0;
    int afterFirstSecond = 0;
    double total = 0.0;
    for (auto _ : state) {
        if (frame % 100 == 0)
            s.viewer->velocity = (frame / 100) % 2 == 0 ? 60.0f : -45.0f;
        const double begin = listThreadSeconds();
        listFrame(s);
        const double spent = listThreadSeconds() - begin;
        total += spent;
        if (frame == 59)
            afterFirstSecond = s.cells->created;
        state.SetIterationTime(spent);
        ++frame;
    }
    glFinish();
    const double perFrame = frame > 0 ? total / frame : 0.0;
    state.counters["frame_budget_percent"] = perFrame / (1.0 / 60.0) * 100.0;
    state.counters["cells_first_screenful"] = firstScreenful;
    state.counters["cells_made_after_first_screenful"] = s.cells->created - firstScreenful;
    // Once the pools hold what the fullest band needs, no cell is made again.
    state.counters["cells_made_after_first_second"] = s.cells->created - afterFirstSecond;
    state.counters["items"] = s.viewer->totalItems;
}

} // namespace

BENCHMARK(BM_CollectionViewerFling)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);
