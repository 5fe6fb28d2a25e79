// One frame of the firing screen with a pistol in full auto on a headless 256 x 256 surface:
// both controllers advanced (the screen's layout and the gun: firing clock at a shot a frame,
// recoil springs, slide and catch, the muzzle's effects and each shot's sequence) and both
// rendered through the screen's own render, as a share of the 16.7 ms frame budget (counter
// "frame_share_pct"). Goal: < 12 % (2 ms).
#include <memory>
#include <string>

#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "Actions/ZPActionController.h"
#include "BenchJSON.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostClock.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace {

// Builds a small pistol out of factory nodes, starts its full-auto fire once and then times whole
// frames of advancing and drawing. The screen owns two controllers, one for its layout with the
// camera transform and one for the gun with the gun transform, and its own advance and render
// calls drive them. The scene is local, so it is built again on each call of the function, before
// the timed loop.
void BM_FiringScreenFrameFullAutoPistol(benchmark::State& state)
{
    // Declared ahead of the scene, so the context and the home outlive the nodes and controllers
    // when the locals are destroyed.
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = zpbench::startHeadlessGL(home, gl, 256);
    if (!glManager) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    glManager->UpdateHardwareScreenScale(1.0f, 256.0f, 256.0f);
    glManager->loadShaders();
    // Time on this clock moves only when the loop advances it, so the simulated time does not
    // depend on how fast the machine is.
    auto clock = zhost::HostClock::createVirtual();
    zhost::HostClock::setCurrent(clock);

    auto firing = std::make_shared<GunFiringScreen>();
    firing->gunKey = "Bench";
    firing->nodeController = ZPNodeController::createNodeController();
    firing->nodeController->setTransform(firing->cameraTransform);
    auto gun = ZPNodeController::createNodeController();
    gun->setTransform(firing->gunTransform);
    firing->gunController = gun;

    auto info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Bench+1");
    // Stored under the resource ID of the same info the nodes are created with. The @ targets
    // match node names given below: Gun, Barrel and Slide.
    gun->getActionController()->storeActionData(zpbench::parseJSON(R"({
        "FiringSequence": {"TargetNode": "@Gun", "Series": [
            {"ActionType": "Notify", "Message": "FireMuzzleFX", "Nodes": ["@Gun"]},
            {"ActionType": "Notify", "Message": "FireSoundFX", "Nodes": ["@Gun"]},
            {"ActionType": "Notify", "Message": "FireRecoilFX", "Nodes": ["@Gun"]},
            {"ActionType": "Notify", "Message": "ChamberRound", "Nodes": ["@Gun"]}]},
        "BarrelMuzzleEmit": {"ActionType": "Pause", "Duration": 0.05, "TargetNode": "@Barrel"},
        "BarrelFiringSound": {"ActionType": "Pause", "Duration": 0, "TargetNode": "@Barrel"},
        "SlideDragSequence": {"ActionType": "Pause", "Duration": 0.2, "TargetNode": "@Slide"}})"),
                                                info->getBaseResourceID());
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
    std::shared_ptr<NodeBase> root = gun->getRootNode();
    auto frame = std::dynamic_pointer_cast<NodeFrame>(factory->createNode(
        "FramePistol", zpbench::parseJSON(R"({"FiringModes": ["FullAuto"], "RateOfFire": 6000})"), "Gun", info, "", "", root));
    // A million rounds, so at a shot a frame the magazine does not run dry during the measurement.
    factory->createNode("Magazine", zpbench::parseJSON(R"({"NumRoundsPerSection": 1000000})"), "Mag", info, "", "", frame);
    auto slide = factory->createNode("Slide", zpbench::parseJSON(R"({"UsesSlideShell": false})"), "Slide", info, "", "", frame);
    factory->createNode("Touch", zpbench::parseJSON(R"({"TouchEvents": {"All": "SlideTouch"}})"), "Slide_Touch", info, "", "",
                        slide);
    auto slideCatch = factory->createNode("SlideCatch", json::object(), "SlideCatch", info, "", "", frame);
    factory->createNode("Touch", json::object(), "SlideCatch_Touch", info, "", "", slideCatch);
    auto trigger = factory->createNode("Trigger", json::object(), "Trigger", info, "", "", frame);
    factory->createNode("Touch", zpbench::parseJSON(R"({"TouchEvents": {"All": "TriggerTouch"}})"), "Trigger_Touch", info,
                        "", "", trigger);
    factory->createNode("Muzzle", json::object(), "Barrel", info, "", "", frame);
    // Done once the parts hang under the frame, so the whole tree is initialised together.
    gun->addNodeAndInitializeTree(frame, *root);
    firing->frameGun(0.0f);
    // Set by hand before firing starts, as nothing here works the slide first. StartFire is sent
    // once and no stop follows, so the gun keeps firing through the loop.
    frame->chamberState = 1;
    frame->notify("StartFire", *frame);

    for (auto _ : state) {
        // The clock takes the same step as the screen, so code reading either one sees the same
        // frame time.
        clock->advance(1.0 / 60.0);
        firing->advanceByTime(1.0f / 60.0f);
        firing->render();
        // Submits the sprites still batched, so their cost falls in the frame that drew them.
        glManager->flushSpriteBatch();
    }
    glFinish();
    state.counters["shots"] = static_cast<double>(frame->getShotsThisPull());
    // Inverted, this is the time per frame divided by 0.000167 s, one percent of the budget: a 2
    // ms frame gives about 12.
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    firing->gunController.reset();
    // Keeps this virtual clock from staying current for benchmarks that run later.
    zhost::HostClock::setCurrent(nullptr);
}
BENCHMARK(BM_FiringScreenFrameFullAutoPistol)->Unit(benchmark::kMicrosecond);

}  // namespace
