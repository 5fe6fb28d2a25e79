// The action runtime's two figures:
// - one frame of 2,000 running actions (series and spawns of pauses over 500 nodes), as a share
//   of the 16.7 ms frame budget (counter "frame_share_pct");
// - 10,000 actions built by the factory from stored descriptions, beside copying the same JSON
//   values 10,000 times in the same run (compare the two times: the goal is a ratio of 4 at most).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Actions/ZPActionFactory.h"
#include "BenchJSON.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

using nlohmann::json;

namespace {

constexpr int kNodes = 500;
constexpr int kBuilt = 10000;
constexpr const char* kPackage = "Bench+Actions";

std::shared_ptr<ZPNodeController> treeWithNodes()
{
    auto controller = ZPNodeController::createNodeController();
    for (int i = 0; i < kNodes; ++i) {
        auto node = ZPNodeFactory::create<NodeBase>(zpbench::parseJSON(R"({"Type":"Base"})"), "Node_" + std::to_string(i),
                                                    nullptr, "", "", controller->getRootNode());
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
    }
    return controller;
}

// Pauses that outlast the run; each composite resolves its node when it starts.
std::string composite(const char* kind, int node, int pauses)
{
    std::string text = std::string(R"({"Nodes":["@Node_)") + std::to_string(node) + R"("],")" + kind + R"(":[)";
    for (int p = 0; p < pauses; ++p)
        text += std::string(p ? "," : "") + R"({"ActionType":"Pause","Duration":100000})";
    return text + "]}";
}

void BM_StepTwoThousandRunningActions(benchmark::State& state)
{
    auto controller = treeWithNodes();
    auto actions = controller->getActionController();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    // 500 spawns of two pauses (3 active each) and 250 series of two pauses (2 active each).
    for (int i = 0; i < kNodes; ++i)
        actions->runAction(zpbench::parseJSON(composite("Spawn", i, 2)), root, "", 0.0f, false);
    for (int i = 0; i < kNodes; i += 2)
        actions->runAction(zpbench::parseJSON(composite("Series", i, 2)), root, "", 0.0f, false);
    const std::size_t running = actions->getActiveActions().size();
    for (auto _ : state)
        actions->advanceByTime(1.0f / 60.0f);
    state.counters["running"] = static_cast<double>(running);
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepTwoThousandRunningActions)->Unit(benchmark::kMicrosecond);

json storedDescriptions()
{
    return zpbench::parseJSON(R"({
        "Wait": {"ActionType":"Pause","Duration":1},
        "Chain": {"Series":[{"ActionType":"Pause","Duration":0.5},{"ActionType":"Pause","Duration":0.5}]},
        "Together": {"Spawn":[{"ActionType":"Pause","Duration":1},{"ActionType":"Pause","Duration":2}]},
        "Hold": {"ActionType":"ControlAction","Duration":0.25,"Group":"Hold","RunPriority":1}
    })");
}

const std::vector<std::string>& storedNames()
{
    static const std::vector<std::string> names{"Wait", "Chain", "Together", "Hold"};
    return names;
}

void BM_BuildTenThousandStoredActions(benchmark::State& state)
{
    auto controller = ZPNodeController::createNodeController();
    auto actions = controller->getActionController();
    actions->storeActionData(storedDescriptions(), kPackage);
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    const std::vector<json> names(storedNames().begin(), storedNames().end());
    std::vector<std::shared_ptr<ZPAction>> built;
    built.reserve(kBuilt);
    for (auto _ : state) {
        built.clear();
        for (int i = 0; i < kBuilt; ++i) {
            std::vector<std::string> ids{kPackage};
            built.push_back(factory->createAction(names[static_cast<std::size_t>(i) % names.size()], root, ids, "",
                                                  0.0f, json()));
        }
        benchmark::DoNotOptimize(built.data());
    }
}
BENCHMARK(BM_BuildTenThousandStoredActions)->Unit(benchmark::kMillisecond);

// The yardstick: the same stored JSON values, copied.
void BM_CopyTenThousandStoredDescriptions(benchmark::State& state)
{
    auto controller = ZPNodeController::createNodeController();
    auto actions = controller->getActionController();
    actions->storeActionData(storedDescriptions(), kPackage);
    const json& bucket = actions->getStoredActions()[kPackage];
    std::vector<json> copies;
    copies.reserve(kBuilt);
    for (auto _ : state) {
        copies.clear();
        for (int i = 0; i < kBuilt; ++i)
            copies.push_back(bucket[storedNames()[static_cast<std::size_t>(i) % storedNames().size()]]);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyTenThousandStoredDescriptions)->Unit(benchmark::kMillisecond);

} // namespace
