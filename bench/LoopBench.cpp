// One frame of 500 endless loops, each repeating a series of three 0 s pauses: every step
// finishes each loop's repetition and builds the next one (a series and its three children)
// through the factory. Counters: "frame_share_pct" (the frame as a share of the 16.7 ms
// budget; the goal is 5 at most) and "s_per_repetition".
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "App/AppDelegate.h"
#include "BenchJSON.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

using nlohmann::json;

namespace {

constexpr int kLoops = 500;

std::string loopOn(int node)
{
    const std::string target = R"("TargetNode":"@Node_)" + std::to_string(node) + R"(")";
    const std::string pause = R"({"ActionType":"Pause","Duration":0,)" + target + "}";
    return "{" + target + R"(,"Loop":{"Series":[)" + pause + "," + pause + "," + pause + "]}}";
}

void BM_StepFiveHundredLoops(benchmark::State& state)
{
    // The game's launch order: its node factory and product settings are in before the
    // product manager is first read (a node's construction reads it).
    setupProductManager();
    auto controller = ZPNodeController::createNodeController();
    for (int i = 0; i < kLoops; ++i) {
        auto node = ZPNodeFactory::create<NodeBase>(zpbench::parseJSON(R"({"Type":"Base"})"), "Node_" + std::to_string(i),
                                                    nullptr, "", "", controller->getRootNode());
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
    }
    auto actions = controller->getActionController();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    for (int i = 0; i < kLoops; ++i)
        actions->runAction(zpbench::parseJSON(loopOn(i)), root, "", 0.0f, false);
    actions->advanceByTime(1.0f / 60.0f);
    const std::size_t running = actions->getActiveActions().size();
    for (auto _ : state)
        actions->advanceByTime(1.0f / 60.0f);
    state.counters["running"] = static_cast<double>(running);
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["s_per_repetition"] =
        benchmark::Counter(kLoops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepFiveHundredLoops)->Unit(benchmark::kMicrosecond);

}  // namespace
