// One frame of a full-auto gun with 30 shells in flight: the firing clock (a shot every frame at
// 6000 rpm), the trigger and magazine in the tree, the shells' motion and the action steps of
// each shot, as a share of the 16.7 ms frame budget (counter "frame_share_pct"). Goal: < 1.8 %.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "BenchJSON.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeShell.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostClock.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace {

// Builds a small gun scene once, then simulates one frame per timed iteration. The shells, trigger
// and magazine all hang under one gun frame, which is added below the controller's root, so a
// single walk from the root advances them together. A shot is noticed by comparing the frame's
// shot counter before and after that walk; it then costs a round and starts the firing actions,
// which the action controller advances last.
constexpr int kShells = 30;

void BM_FullAutoFrameWithThirtyShells(benchmark::State& state)
{
    auto clock = zhost::HostClock::createVirtual();
    // The virtual clock becomes current before any node is created. The loop moves it by the same
    // 1/60 s that it hands to the tree, so clock time and frame time agree.
    zhost::HostClock::setCurrent(clock);
    auto controller = ZPNodeController::createNodeController();
    auto actions = controller->getActionController();
    auto info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Bench+1");
    actions->storeActionData(zpbench::parseJSON(R"({
        "FiringSequence": {"ActionType": "Notify", "Message": "FireMuzzleFX", "Nodes": ["@Gun"]}})"),
                             info->getBaseResourceID());
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    auto frame = std::dynamic_pointer_cast<NodeFrame>(
        factory->createNode("Frame", zpbench::parseJSON(R"({"FiringModes": ["FullAuto"], "RateOfFire": 6000})"), "Gun",
                            info, "", "", root));
    // The loop takes at most one round per iteration, so this magazine lasts a million iterations.
    auto magazine = std::dynamic_pointer_cast<NodeMagazine>(
        factory->createNode("Magazine", zpbench::parseJSON(R"({"NumRoundsPerSection": 1000000})"), "Mag", info, "", "", frame));
    factory->createNode("Trigger", json::object(), "Trigger", info, "", "", frame);
    std::vector<std::shared_ptr<NodeShell>> shells;
    for (int i = 0; i < kShells; ++i)
        shells.push_back(std::dynamic_pointer_cast<NodeShell>(
            factory->createNode("Shell", json::object(), "Shell" + std::to_string(i), info, "", "", frame)));
    controller->addNodeAndInitializeTree(frame, *root);
    for (auto& shell : shells)
        shell->setApplyPhysics(true);
    frame->chamberState = 1;
    frame->notify("StartFire", *frame);

    int frames = 0;
    for (auto _ : state) {
        clock->advance(1.0 / 60.0);
        const int before = frame->getShotsThisPull();
        root->runBlockOnTree([](NodeBase& node) { node.advanceByTime(1.0f / 60.0f); });
        // At 6000 rpm a shot is due every 10 ms, less than one 16.7 ms frame. However far the
        // counter moved, the frame uses one round and runs the sequence once.
        if (frame->getShotsThisPull() > before) {
            magazine->useRound();
            actions->runAction(json("FiringSequence"), frame, "", 0.0f, false);
        }
        actions->advanceByTime(1.0f / 60.0f);
        // Keep 30 shells in the air: relaunch them before their flight ends.
        if (++frames % 200 == 0) {
            // 200 frames are about 3.3 s of simulated flight.
            for (auto& shell : shells)
                shell->setApplyPhysics(true);
        }
    }
    state.counters["shots"] = static_cast<double>(frame->getShotsThisPull());
    // The inverted rate yields seconds per iteration divided by 0.000167, which is one percent of
    // a frame. A 300 microsecond iteration therefore reads as about 1.8.
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullAutoFrameWithThirtyShells)->Unit(benchmark::kMicrosecond);

}  // namespace
