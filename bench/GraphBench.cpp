// A price graph of 365 days on a 512 x 256 node (a 256 x 128 buffer) on a headless surface
// with the bundled fonts and menu packages. Figures:
//   BM_GraphRedraw      one full redraw through loadGraphData: the grid, the value line and
//                       the frame rasterised on the processor, the upload into the graph's
//                       frame buffer, and the value and date labels rendered into it (with
//                       glFinish, so the GPU's share is counted), on a screen that shows text
//                       in the bundled bold font and a ruby of the menu package, as the price
//                       screens do. The goal is under 8 ms; it runs once per data set, never
//                       per frame.
//   BM_GraphRedrawAlone the same with nothing else on screen: every pass then loads the label
//                       font's and the ruby's textures again for the short-lived controller.
//   BM_PlainBufferFill  the floor: a plain loop writing every byte of a buffer of the same
//                       size in the same run (no lines, no upload, no labels).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "Widgets/NodeGraph.h"

namespace {

constexpr int kSurface = 256;
constexpr int kDays = 365;

struct GraphScene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeGraph> graph;
    std::vector<std::shared_ptr<NodeBase>> screenNodes;
    std::vector<int> prices;
    bool ok = false;
};

GraphScene& graphScene()
{
    static GraphScene s = [] {
        GraphScene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        ZPSpriteManager::sharedManager();
        ZPZephrinObjectManager::sharedManager()->initialize();
        zpbench::waitForStoreScan(std::chrono::seconds(20));
        ZPProductManager::sharedManager()->menuPackageType = "KaloMenu";

        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        gl->setStartThreadState();

        // A year of prices wandering between about 60 and 240.
        for (int day = 0; day < kDays; ++day)
            made.prices.push_back(150 + static_cast<int>(60.0 * std::sin(day * 0.05) + 30.0 * std::sin(day * 0.31)));
        const nlohmann::json data = {{"Dimensions", {{"Width", 512}, {"Height", 256}}}};
        made.graph = std::dynamic_pointer_cast<NodeGraph>(ZPNodeFactory::sharedManager()->createNode(
            "Graph", data, "Prices", nullptr, "", "", made.controller->getRootNode()));
        if (!made.graph)
            return made;
        made.graph->onClusterLoaded();
        made.graph->loadGraphData(19000, made.prices);
        made.ok = made.graph->isGraphDrawn() && made.graph->getFrameBufferSize().width == 256.0f;
        return made;
    }();
    return s;
}

void redrawGraph(benchmark::State& state, GraphScene& s)
{
    for (auto _ : state)
        s.graph->loadGraphData(19000, s.prices);
    state.counters["days"] = kDays;
}

// Registered first: it runs before the screen's own text and icon exist.
void BM_GraphRedrawAlone(benchmark::State& state)
{
    GraphScene& s = graphScene();
    if (!s.ok || !s.screenNodes.empty()) {
        state.SkipWithError("no headless graph scene on its own");
        return;
    }
    redrawGraph(state, s);
}
BENCHMARK(BM_GraphRedrawAlone)->Unit(benchmark::kMillisecond);

void BM_GraphRedraw(benchmark::State& state)
{
    GraphScene& s = graphScene();
    if (!s.ok) {
        state.SkipWithError("no headless graph scene");
        return;
    }
    if (s.screenNodes.empty()) {
        ZPNodeFactory* factory = ZPNodeFactory::sharedManager();
        const std::weak_ptr<NodeBase> root = s.controller->getRootNode();
        const nlohmann::json title = {{"Text", "Price history"}, {"Font", "Bold"}, {"FontSize", 12}};
        const nlohmann::json ruby = {{"Sprite", "ruby"}, {"SpriteMapBaseResourceID", "KaloMenu+Default"}};
        s.screenNodes.push_back(factory->createNode("TextLabel", title, "Title", nullptr, "", "", root));
        s.screenNodes.push_back(factory->createNode("Base", ruby, "Balance", nullptr, "", "", root));
        for (const auto& node : s.screenNodes)
            node->onClusterLoaded();
    }
    redrawGraph(state, s);
}
BENCHMARK(BM_GraphRedraw)->Unit(benchmark::kMillisecond);

void BM_PlainBufferFill(benchmark::State& state)
{
    GraphScene& s = graphScene();
    const int width = s.ok ? static_cast<int>(s.graph->getFrameBufferSize().width) : 256;
    const int height = s.ok ? static_cast<int>(s.graph->getFrameBufferSize().height) : 128;
    for (auto _ : state) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = &buffer[(static_cast<std::size_t>(y) * width + x) * 4];
                pixel[0] = static_cast<unsigned char>(x);
                pixel[1] = static_cast<unsigned char>(y);
                pixel[2] = 40;
                pixel[3] = 255;
            }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainBufferFill)->Unit(benchmark::kMillisecond);

}  // namespace
