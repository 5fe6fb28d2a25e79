// One frame of a 2,000-node tree under its controller: advance (actions, nodes, world
// matrices), then the drawing order rebuilt and the render walk (nodes draw nothing yet).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace {

constexpr int kTreeNodes = 2000;

json description(int n)
{
    return json{
        {"Type", "NodeBase"},
        {"Sprite", "icon_" + std::to_string(n % 17)},
        {"Position", {{"X", (n % 7) * 12.5}, {"Y", (n % 5) * -8.0}, {"Z", 0.0}}},
        {"LayerField", n % 4},
        {"Transformation", {{"Rotation", {{"X", 0.0}, {"Y", 0.0}, {"Z", (n % 8) * 15.0}}}}},
    };
}

// Panels of rows of cells of items, four levels, built off-tree the way a cluster is and then
// added in one call.
std::shared_ptr<ZPNodeController> buildController()
{
    auto controller = ZPNodeController::createNodeController();
    controller->setTransform(std::make_shared<ZPOpenGLTransformation>());
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    int counter = 0;
    auto make = [&counter](const std::shared_ptr<NodeBase>& parent) {
        const int n = counter++;
        const json data = description(n);
        auto node = std::make_shared<NodeBase>(data, "node" + std::to_string(n), nullptr, "", "cluster");
        std::weak_ptr<NodeBase> weakParent = parent;
        node->setupWithParent(data, weakParent);
        return node;
    };
    std::vector<std::shared_ptr<NodeBase>> panels;
    auto holder = std::make_shared<NodeBase>();  // the temporary root a cluster is set up under
    holder->setController(controller);
    while (counter < kTreeNodes) {
        auto panel = make(holder);
        for (int r = 0; r < 4 && counter < kTreeNodes; ++r) {
            auto row = make(panel);
            for (int c = 0; c < 6 && counter < kTreeNodes; ++c) {
                auto cell = make(row);
                for (int i = 0; i < 3 && counter < kTreeNodes; ++i)
                    make(cell);
            }
        }
        panels.push_back(panel);
    }
    controller->addNodesAndInitializeTree(panels, *root);
    return controller;
}

void BM_ControllerFrame(benchmark::State& state)
{
    ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 1024.0f, 768.0f);
    auto controller = buildController();
    for (auto _ : state) {
        controller->advanceByTime(1.0f / 60.0f);
        controller->invalidateOrderAndPosition();
        controller->render();
        benchmark::DoNotOptimize(controller->getRenderOrderedNodes().data());
    }
    state.counters["nodes"] = static_cast<double>(controller->getRenderOrderedNodes().size());
}
BENCHMARK(BM_ControllerFrame)->Unit(benchmark::kMicrosecond);

// The parts of the frame on their own.
void BM_ControllerAdvance(benchmark::State& state)
{
    auto controller = buildController();
    for (auto _ : state)
        controller->advanceByTime(1.0f / 60.0f);
}
BENCHMARK(BM_ControllerAdvance)->Unit(benchmark::kMicrosecond);

void BM_ControllerRenderOrder(benchmark::State& state)
{
    auto controller = buildController();
    for (auto _ : state)
        controller->updateRenderOrder();
}
BENCHMARK(BM_ControllerRenderOrder)->Unit(benchmark::kMicrosecond);

} // namespace
