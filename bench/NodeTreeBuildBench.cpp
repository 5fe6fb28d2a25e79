// The engine's generic node building on a headless 256 x 192 surface, with the bundled layout of
// the trade negotiation screen installed by the store's start-up scan.
//
// BM_LayoutBuild: the screen's layout built by a fresh node controller, as a screen load does it:
// the package loaded into the controller's cache and the start-up cluster built from it.
// BM_LayoutUnload: that tree and its controller released, as a screen closing does it.
// BM_TemplateNodes200: 200 nodes made from the package's templates with createAndLoad under one
// parent (plain nodes, labels and nine-slice sprites in turn), each from a copy of its template.
// CPU time is the figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppShell/AppDelegate.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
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

struct TreeBench {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

TreeBench& treeBench()
{
    static TreeBench b = [] {
        TreeBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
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
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<ZPNodeController> controller;
        std::shared_ptr<ZPOpenGLTransformation> camera;
        zpbench::startNodeScene(kWidth, controller, camera, false);
        state.ResumeTiming();
        controller->addDefaultClusterForBaseResourceID(kLayout);
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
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

}  // namespace node_tree_build_bench
