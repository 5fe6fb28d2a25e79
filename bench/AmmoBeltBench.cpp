// One frame of a 150-round non-disintegrating belt just after a shot, on a 128 x 128 headless
// surface: the shot (a round off the front, a tween per drawn round, a new link), the ripple step,
// every round's and link's sway, the tweens and the three drawing passes (the belt's own and its
// two render proxies) flushed through the sprite batch. Full auto at 600 rounds a minute: a shot
// every sixth frame, the frames between untimed, so earlier ripples still run. CPU time of the
// frame, and as a share of the 16.7 ms budget (counter "frame_share_pct"). Goal: < 0.5 ms.
#include <memory>
#include <string>

#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "BenchJSON.h"
#include "GunParts/NodeAmmoBelt.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFrame.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;

namespace {

constexpr int kSurface = 128;
constexpr int kFramesPerShot = 6;
constexpr float kFrame = 1.0f / 60.0f;

void BM_AmmoBeltFrameAfterAShot(benchmark::State& state)
{
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = zpbench::startHeadlessGL(home, gl, kSurface);
    if (!glManager) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    glManager->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
    glManager->loadShaders();
    auto clock = zhost::HostClock::createVirtual();
    zhost::HostClock::setCurrent(clock);

    // The fixture sheet stands for both the gun's sprite map and the link map.
    const std::string sheetID = zpbench::loadFixtureSheet();
    if (sheetID.empty()) {
        state.SkipWithError("the sprite sheet did not load");
        return;
    }
    // A belt that never runs short, so every shot looks the same.
    ZPEnvironmentManager::sharedManager()->setData(true, "UnlimitedAmmo", ZPEnvironmentManagerDataLevel::Temporary);
    // The player's default recoil strength: without the setting a belt does not sway at all.
    ZPEnvironmentManager::sharedManager()->setData(0.5, "GunHorizontalRecoil", ZPEnvironmentManagerDataLevel::Temporary);

    auto controller = ZPNodeController::createNodeController();
    auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-25.6f, -40.0f, 51.2f, 51.2f), 0.0f, 0.0f,
                                                           true, false);
    camera->setViewportSize(zcore::Size(kSurface, kSurface));
    controller->setTransform(camera);
    auto info = std::make_shared<ZPBaseResourceInfo>("KaloGun+Bench+1");
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
    auto frame = factory->createNode("FrameOpenBolt", zpbench::parseJSON(R"({"FiringModes": ["FullAuto"]})"), "Gun", info,
                                     "", "", root);
    auto magazine = std::dynamic_pointer_cast<NodeMagazine>(factory->createNode(
        "Magazine", zpbench::parseJSON(R"({"MagazineType": "Belt", "NumSections": 3, "NumRoundsPerSection": 50})"), "Mag",
        info, "", "", frame));
    json beltLayout = zpbench::parseJSON(R"({"BeltType": "NonDisintegrating",
        "InitialShellFrames": ["white", "white"], "InitialShellPositions": [[0, 0, 0], [0, -2.5, 0]],
        "RippleFrames": ["red", "white", "green"], "SubsequentShellY": -5, "SubsequentShellYOffset": -2.5,
        "SubsequentShellLayerField": 1, "InitialLinkPositions": [[4, 0, 0]],
        "LinkRippleFrames": ["grey", "quadrants", "grey"], "SubsequentLinkYOffset": 2.5, "LinksLayerField": 1})");
    beltLayout["LinkMapResourceID"] = sheetID;
    auto belt = std::dynamic_pointer_cast<NodeAmmoBelt>(
        factory->createNode("AmmoBelt", beltLayout, "Belt", info, sheetID, "", magazine));
    belt->setSpriteMapResourceID(sheetID);
    belt->setSpriteResourcePPM(8.0f);
    controller->addNodeAndInitializeTree(frame, *root);
    if (!belt || belt->getShells().size() != 150 || !belt->getLinksRenderProxy()) {
        state.SkipWithError("the belt was not built");
        return;
    }

    const auto oneFrame = [&] {
        clock->advance(kFrame);
        glManager->setStartThreadState();
        camera->applyOpenGLTransformation();
        controller->advanceByTime(kFrame);
        controller->render();
        glManager->flushSpriteBatch();
    };
    // Fill the link chain and start ripples before measuring.
    for (int i = 0; i < 120 * kFramesPerShot; ++i) {
        if (i % kFramesPerShot == 0)
            magazine->useRound();
        oneFrame();
    }
    glFinish();

    for (auto _ : state) {
        magazine->useRound();
        oneFrame();
        state.PauseTiming();
        for (int i = 1; i < kFramesPerShot; ++i)
            oneFrame();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["shells"] = static_cast<double>(belt->getShells().size());
    state.counters["links"] = static_cast<double>(belt->getLinks().size());
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    zhost::HostClock::setCurrent(nullptr);
}
BENCHMARK(BM_AmmoBeltFrameAfterAShot)->Unit(benchmark::kMicrosecond);

}  // namespace
