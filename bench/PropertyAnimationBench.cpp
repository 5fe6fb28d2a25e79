// Property animation at scale: one frame of the action controller with 2,000 nodes, each
// running a "Color" fade and a "Transformation.Position" move, beside a hand loop that writes
// the same interpolated values through getPointerForKey in the same run. The goal is a ratio of
// 2 at most between the two times; "frame_share_pct" is the share of the 16.7 ms frame budget.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "BenchJSON.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

using nlohmann::json;

namespace {

constexpr int kAnimatedNodes = 2000;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Long enough that no animation ends while the benchmark runs.
constexpr double kDuration = 100000.0;

std::shared_ptr<ZPNodeController> animatedTree(std::vector<std::shared_ptr<NodeBase>>& nodes)
{
    auto controller = ZPNodeController::createNodeController();
    for (int i = 0; i < kAnimatedNodes; ++i) {
        auto node = ZPNodeFactory::create<NodeBase>(zpbench::parseJSON(R"({"Type":"Base"})"), "Node_" + std::to_string(i),
                                                    nullptr, "", "", controller->getRootNode());
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        nodes.push_back(node);
    }
    return controller;
}

void frameShare(benchmark::State& state)
{
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ControllerFrameOfTwoAnimationsPerNode(benchmark::State& state)
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    auto controller = animatedTree(nodes);
    auto actions = controller->getActionController();
    for (const auto& node : nodes) {
        json fade = {{"ActionType", "AnimateProperty"}, {"Nodes", "Self"}, {"Property", "Color"},
                     {"Duration", kDuration}, {"End", {{"A", 0}}}};
        json move = {{"ActionType", "AnimateProperty"}, {"Nodes", "Self"}, {"Property", "Transformation.Position"},
                     {"Duration", kDuration}, {"Offset", {{"X", 100}, {"Y", 50}}}};
        actions->runAction(fade, node, "", 0.0f, false);
        actions->runAction(move, node, "", 0.0f, false);
    }
    state.counters["running"] = static_cast<double>(actions->getActiveActions().size());
    for (auto _ : state)
        actions->advanceByTime(kFrameSeconds);
    frameShare(state);
}
BENCHMARK(BM_ControllerFrameOfTwoAnimationsPerNode)->Unit(benchmark::kMicrosecond);

// The same writes without the runtime: per node, the two pointers, the current values, the
// linear interpolation of the driven components and the write back.
void BM_HandLoopOfTheSameWrites(benchmark::State& state)
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    auto controller = animatedTree(nodes);
    std::vector<zcore::Vec4> colorStart(nodes.size());
    std::vector<zcore::Vec3> positionStart(nodes.size());
    float elapsed = 0.0f;
    for (auto _ : state) {
        elapsed += kFrameSeconds;
        const float p = static_cast<float>(elapsed / kDuration);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            NodeBase& node = *nodes[i];
            void* color = nullptr;
            void* position = nullptr;
            NodeBase::ValueTypes kind = NodeBase::ValueTypeNone;
            node.getPointerForKey("Color", &color, &kind);
            node.getPointerForKey("Position", &position, &kind);
            auto* rgba = static_cast<zcore::Vec4*>(color);
            auto* xyz = static_cast<zcore::Vec3*>(position);
            if (p == 0.0f) {
                colorStart[i] = *rgba;
                positionStart[i] = *xyz;
            }
            rgba->w = colorStart[i].w * (1.0f - p);
            xyz->x = positionStart[i].x * (1.0f - p) + (positionStart[i].x + 100.0f) * p;
            xyz->y = positionStart[i].y * (1.0f - p) + (positionStart[i].y + 50.0f) * p;
        }
        benchmark::ClobberMemory();
    }
    frameShare(state);
}
BENCHMARK(BM_HandLoopOfTheSameWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
