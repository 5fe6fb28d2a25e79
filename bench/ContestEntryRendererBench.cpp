// The contest entry overlay's per-frame update: the focused entry of a contest carousel names
// all eight overlay blocks (medal, copy and report buttons, icon, corner graphic, heart, vote
// arrows with the score, store button) and each iteration is one
// ComplicationRenderer::updateComplicationsForItem call, as the carousel makes every frame,
// with the offset sweeping from the centre out past the fade and back, so every block fades,
// slides and changes its sprites. The renderer is the product's, installed as the app's
// start-up installs it and made by the carousel node of the node factory.
// Goal: under 15 us per update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "BenchJSON.h"
#include "Contests/ContestEntryComplicationRenderer.h"
#include "ContestCarouselScene.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Widgets/CarouselItem.h"

namespace {

constexpr int kSurface = 128;

struct OverlayScene {
    zpbench::ScreenBenchKit kit;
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
        if (!made.kit.start(kSurface, kSurface, [] { ContestEntryComplicationRenderer::install(); }).empty())
            return made;
        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        made.carousel = zpbench::addContestCarousel(*made.controller);
        if (!made.carousel)
            return made;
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
        const double begin = zpbench::threadSeconds();
        renderer.updateComplicationsForItem(s.entry, offset, 0.0f, 0.0f);
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    state.counters["blocks"] = static_cast<double>(renderer.getBlocks().size());
}

} // namespace

BENCHMARK(BM_EntryOverlayUpdate)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
