// The engine's generic node building on a headless 256 x 192 surface, with the bundled layout of
// the trade negotiation screen installed by the store's start-up scan.
//
// BM_LayoutBuild: the screen's layout built by a fresh node controller, as a screen load does it:
// the package loaded into the controller's cache and the start-up cluster built from it.
// BM_LayoutUnload: that tree and its controller released, as a screen closing does it.
// BM_TemplateNodes200: 200 nodes made from the package's templates with createAndLoad under one
// parent (plain nodes, labels and nine-slice sprites in turn), each from a copy of its template.
// BM_KeptLayoutLoad: a layout of 238 plain, label, touch, web image and nine-slice nodes (its
// background sized by a unit expression) loaded by a fresh node controller each time, as a
// screen shown again loads it: copied from the build kept for the process.
// BM_KeptLayoutLoadBuilt: the same with nothing kept, so every load builds it from the package.
// CPU time is the figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPClusterTemplates.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ScreenBenchKit.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

namespace node_tree_build_bench {

using json = nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kTemplateNodes = 200;
const char* const kLayout = "KaloMenu+TradeNegotiationScreen";
const char* const kCopyLayout = "KaloMenu+TreeBuildKeptLayout";

// Twelve card slots (box, picture, two labels, touch area) and 59 chat rows (row, bubble, text)
// over a background as wide as the view: 238 nodes.
std::string keptLayoutData()
{
    std::string data = "StartupCluster: Layout\n"
                       "Nodes:\n"
                       "  Box: {Type: NineSprite, NineSpriteName: BGwhiteBox, SpriteMapBaseResourceID: KaloMenu+NineSlice,"
                       " NineSpriteWidth: 40, NineSpriteHeight: 50}\n"
                       "  Caption: {Type: TextLabel, Text: Card name, FontSize: 8, Color: {R: 0, G: 0, B: 0, A: 1}}\n"
                       "  Picture: {Type: WebImage, ImageSize: {Width: 64, Height: 64}}\n"
                       "  Tap: {Type: Touch, Width: 40, Height: 50}\n"
                       "  Row: {Type: Base}\n"
                       "Clusters:\n"
                       "  Layout:\n"
                       "    Nodes:\n"
                       "      - Name: Background\n"
                       "        Type: NineSprite\n"
                       "        NineSpriteName: BGwhiteBox\n"
                       "        SpriteMapBaseResourceID: KaloMenu+NineSlice\n"
                       "        NineSpriteWidth: \"100%W\"\n"
                       "        NineSpriteHeight: 180\n"
                       "        Children:\n";
    const auto at = [](int x, int y) {
        return "\n            Transformation: {Position: {X: " + std::to_string(x) + ", Y: " + std::to_string(y) +
               ", Z: 1}}\n";
    };
    for (int slot = 0; slot < 12; ++slot) {
        const std::string n = std::to_string(slot);
        const int x = -110 + (slot % 6) * 44;
        const int y = slot < 6 ? 60 : 5;
        data += "          - Node: Box\n            Name: Slot" + n + at(x, y) + "            Children:\n";
        data += "              - Node: Picture\n                Name: SlotPicture" + n + "\n";
        data += "              - Node: Caption\n                Name: SlotName" + n + "\n";
        data += "              - Node: Caption\n                Name: SlotCount" + n + "\n                Text: x1\n";
        data += "              - Node: Tap\n                Name: SlotTap" + n + "\n";
    }
    for (int row = 0; row < 59; ++row) {
        const std::string n = std::to_string(row);
        data += "          - Node: Row\n            Name: ChatRow" + n + at(0, -30 - row * 12) +
                "            Children:\n";
        data += "              - Node: Box\n                Name: Bubble" + n + "\n                NineSpriteHeight: 10\n";
        data += "              - Node: Caption\n                Name: Message" + n + "\n                Text: Message " + n +
                "\n";
    }
    return data;
}

struct TreeBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

TreeBench& treeBench()
{
    static TreeBench b = [] {
        TreeBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); },
                                    [](const std::filesystem::path& packages) {
                                        const std::string stem = packages.string() + "/" + kCopyLayout;
                                        std::ofstream(stem + "+Package.yaml")
                                            << "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Kept layout\n"
                                               "  isActive: yes\n  productTarget: 255\n";
                                        std::ofstream(stem + "+Data.yaml") << keptLayoutData();
                                    });
        return made;
    }();
    return b;
}

// A controller with the screen's camera and the layout built; null when the layout built nothing.
std::shared_ptr<ZPNodeController> buildLayout()
{
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    zpbench::startNodeScene(kWidth, controller, camera, false);
    controller->addDefaultClusterForBaseResourceID(kLayout);
    return controller;
}

std::size_t treeSize(const std::shared_ptr<ZPNodeController>& controller)
{
    std::size_t nodes = 0;
    controller->getRootNode()->runBlockOnTree([&nodes](NodeBase&) { ++nodes; });
    return nodes;
}

// Each iteration: untimed, beforeEach and a fresh controller; timed, the layout loaded; untimed,
// afterEach on the controller and the controller released.
void loadThroughFreshControllers(benchmark::State& state, const char* layout, const std::function<void()>& beforeEach,
                                 const std::function<void(ZPNodeController&)>& afterEach)
{
    for (auto _ : state) {
        state.PauseTiming();
        beforeEach();
        std::shared_ptr<ZPNodeController> controller;
        std::shared_ptr<ZPOpenGLTransformation> camera;
        zpbench::startNodeScene(kWidth, controller, camera, false);
        state.ResumeTiming();
        controller->addDefaultClusterForBaseResourceID(layout);
        state.PauseTiming();
        afterEach(*controller);
        controller.reset();
        state.ResumeTiming();
    }
}

void BM_LayoutBuild(benchmark::State& state)
{
    TreeBench& b = treeBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::size_t nodes = treeSize(buildLayout());
    if (nodes < 50) {
        state.SkipWithError("the layout built almost nothing");
        return;
    }
    loadThroughFreshControllers(state, kLayout, [] {}, [](ZPNodeController&) {});
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LayoutBuild)->Unit(benchmark::kMicrosecond);

void BM_LayoutUnload(benchmark::State& state)
{
    TreeBench& b = treeBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<ZPNodeController> controller = buildLayout();
        state.ResumeTiming();
        controller.reset();
    }
}
BENCHMARK(BM_LayoutUnload)->Unit(benchmark::kMicrosecond);

void BM_TemplateNodes200(benchmark::State& state)
{
    TreeBench& b = treeBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::shared_ptr<ZPNodeController> controller = buildLayout();
    std::shared_ptr<ZPResourcePackage> package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kLayout);
    const json templates = package ? package->getAllTemplateData() : json::object();
    const char* const names[] = {"ScrollStopper", "RightName", "LeftMessageBackground"};
    for (const char* name : names)
        if (!templates.contains(name)) {
            state.SkipWithError("the layout has not its templates");
            return;
        }
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<NodeBase> holder = ZPNodeFactory::createAndLoad<NodeBase>("TemplateHolder", root, json::object());
        state.ResumeTiming();
        for (int i = 0; i < kTemplateNodes; ++i) {
            const std::string name = "item" + std::to_string(i);
            json data = templates[names[i % 3]];
            data["Transformation"]["Position"]["Y"] = -10.0 * i;
            std::shared_ptr<NodeBase> node;
            switch (i % 3) {
            case 0: node = ZPNodeFactory::createAndLoad<NodeBase>(name, holder, data); break;
            case 1: node = ZPNodeFactory::createAndLoad<NodeTextLabel>(name, holder, data); break;
            default: node = ZPNodeFactory::createAndLoad<NodeNineSprite>(name, holder, data); break;
            }
            made += node ? 1 : 0;
        }
        state.PauseTiming();
        holder->setParent(std::weak_ptr<NodeBase>());
        holder.reset();
        state.ResumeTiming();
    }
    if (made != static_cast<std::size_t>(kTemplateNodes) * state.iterations())
        state.SkipWithError("a template node was not made");
    state.SetItemsProcessed(static_cast<int64_t>(made));
}
BENCHMARK(BM_TemplateNodes200)->Unit(benchmark::kMicrosecond);

// A fresh controller loads the kept layout; kept: whether the build kept for the process stays.
void keptLayoutLoads(benchmark::State& state, bool kept)
{
    TreeBench& b = treeBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const auto load = [] {
        std::shared_ptr<ZPNodeController> controller;
        std::shared_ptr<ZPOpenGLTransformation> camera;
        zpbench::startNodeScene(kWidth, controller, camera, false);
        controller->addDefaultClusterForBaseResourceID(kCopyLayout);
        return controller;
    };
    // Built twice, so the next load finds the second build kept.
    load();
    const std::size_t nodes = treeSize(load());
    if (nodes < 230) {
        state.SkipWithError("the kept layout built too few nodes");
        return;
    }
    std::size_t copies = 0;
    loadThroughFreshControllers(
        state, kCopyLayout,
        [kept] {
            if (!kept)
                ZPClusterTemplates::shared().forgetAll();
        },
        [&copies](ZPNodeController& controller) {
            copies += controller.getCachedPackage(kCopyLayout)->getCopiedClusterCount();
        });
    if (copies != (kept ? static_cast<std::size_t>(state.iterations()) : 0u))
        state.SkipWithError(kept ? "a load built the layout" : "a load copied the layout");
    state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_KeptLayoutLoad(benchmark::State& state) { keptLayoutLoads(state, true); }
BENCHMARK(BM_KeptLayoutLoad)->Unit(benchmark::kMicrosecond);

void BM_KeptLayoutLoadBuilt(benchmark::State& state) { keptLayoutLoads(state, false); }
BENCHMARK(BM_KeptLayoutLoadBuilt)->Unit(benchmark::kMicrosecond);

}  // namespace node_tree_build_bench
