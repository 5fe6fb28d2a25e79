// The contest entry overlay's per-frame update: the focused entry of a contest carousel names
// all eight overlay blocks (medal, copy and report buttons, icon, corner graphic, heart, vote
// arrows with the score, store button) and each iteration is one
// ComplicationRenderer::updateComplicationsForItem call, as the carousel makes every frame,
// with the offset sweeping from the centre out past the fade and back, so every block fades,
// slides and changes its sprites. The renderer is the product's, installed as the app's
// start-up installs it and made by the carousel node of the node factory.
// Goal: under 15 us per update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchJSON.h"
#include "Contests/ContestEntryComplicationRenderer.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "Guns/ZPProductNodeFactory.h"
#include "HeadlessGL.h"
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

struct OverlayScene {
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeContestEntryCarousel> carousel;
    std::shared_ptr<CarouselItem> entry;
    bool ok = false;
};

OverlayScene& overlayScene()
{
    static OverlayScene s = [] {
        OverlayScene made;
        zptest::makeProcessHome();
        ZPThreading::setMainThreadToCurrentThread();
        made.gl = std::make_unique<zptest::HeadlessGL>(kSurface, kSurface);
        if (!made.gl->ok())
            return made;
        const zptest::ObjectStoreFixture store = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::builtBundleDir() + "/ZephrinObjectConfig.yaml"));
        const std::string bundle = store.bundleDir();
        for (const char* name : {"ZephrinEngineShaderConfig.yaml", "Shaders", "Packages"})
            fs::copy(fs::path(zptest::builtBundleDir()) / name, fs::path(bundle) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kSurface), static_cast<float>(kSurface)));
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        zpbench::waitForStoreScan(std::chrono::seconds(5));

        ContestEntryComplicationRenderer::install();
        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        std::shared_ptr<NodeBase> node = ZPProductNodeFactory::sharedManager()->createNode(
            "ContestEntryCarousel",
            zpbench::parseJSON(R"({"Dimensions": {"Width": 120, "Height": 120}, "StartingPointX": 0, "StartingPointY": -20,
                            "StartingPointZ": 0, "EndingPointX": 0, "EndingPointY": 40, "EndingPointZ": -200})"),
            "Carousel", nullptr, "", "Bench+Main", made.controller->getRootNode());
        made.carousel = std::dynamic_pointer_cast<NodeContestEntryCarousel>(node);
        if (!made.carousel)
            return made;
        made.carousel->onClusterLoaded();
        if (!dynamic_cast<ContestEntryComplicationRenderer*>(&made.carousel->getContestRenderer()))
            return made;
        made.entry = std::make_shared<CarouselItem>(
            nullptr, "FullScreenCarousel",
            zpbench::parseJSON(R"({"Placement": {"Place": 2}, "CopyButton": {}, "ReportButton": {},
                "Icon": {"Icon": "gun"}, "TopLeftGraphic": {"Sprite": "newBadge"}, "Favorite": {"Favorited": true},
                "Vote": {"Vote": 1, "Score": 12}, "StoreButton": {}})"));
        made.ok = true;
        return made;
    }();
    return s;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_EntryOverlayUpdate(benchmark::State& state)
{
    OverlayScene& s = overlayScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or contest carousel with the overlay");
        return;
    }
    ComplicationRenderer& renderer = s.carousel->getContestRenderer();
    // 120 frames out to an offset of 0.5 and back.
    int frame = 0;
    for (auto _ : state) {
        const float offset = 0.5f * std::abs(std::sin(static_cast<float>(frame++) * 3.14159265f / 120.0f));
        const double begin = threadSeconds();
        renderer.updateComplicationsForItem(s.entry, offset, 0.0f, 0.0f);
        state.SetIterationTime(threadSeconds() - begin);
    }
    state.counters["blocks"] = static_cast<double>(renderer.getBlocks().size());
}

} // namespace

BENCHMARK(BM_EntryOverlayUpdate)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
