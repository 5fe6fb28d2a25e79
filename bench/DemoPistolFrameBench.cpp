// One frame of the firing screen showing the bundled demo pistol on a headless 512 x 512
// surface, as the app makes it: touches, the screen manager's render (both controllers
// advanced and drawn) and the sprite batch, the pistol firing a shot every tenth frame (flash,
// case, recoil, slide). The package comes from the built bundle through the start-up scan, the
// dependency installer and the item generation. Counter "frame_share_pct": our code's CPU time
// per frame as a share of the 16.7 ms frame budget; goal: < 18 % (3 ms).
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>

#include "BenchGL.h"
#include "FixedCardLookup.h"
#include "Foundation/HostClock.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/GunFiringScreen.h"
#include "Guns/NodeFrame.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"

namespace {

constexpr int kSide = 512;

void demoPistolFrame(ZPOpenGLManager& glManager, ZPScreenManager& screens, zhost::HostClock& clock)
{
    clock.advance(1.0 / 60.0);
    glManager.setStartThreadState();
    ZPMultiTouchManager::sharedManager()->respondToTouchesInCache();
    screens.render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

// The app's state with the firing screen up and the pistol built, made once for every run of
// the benchmark (the object store and the screens are process-wide).
struct DemoPistolScene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<zptest::FixedCardLookup> cards;
    ZPOpenGLManager* glManager = nullptr;
    ZPScreenManager* screens = nullptr;
    std::shared_ptr<NodeFrame> pistol;
    std::string error;

    DemoPistolScene()
    {
        glManager = zpbench::startHeadlessGL(home, gl, kSide);
        if (!glManager) {
            error = "no headless OpenGL ES 2 context";
            return;
        }
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        ZPPlatform::setAvailableMemoryForTesting(2048);
        glManager->UpdateHardwareScreenScale(1.0f, kSide, kSide);
        glManager->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        for (int i = 0; i < 2000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        cards = zptest::FixedCardLookup::installForGame("DemoPistol");
        ZPEnvironmentManager::sharedManager()->setData(true, "UnlimitedAmmo", ZPEnvironmentManagerDataLevel::Temporary);

        screens = ZPScreenManager::sharedManager();
        ZPScreen::hideAll();
        GunFiringScreen::showScreenForItem("DemoPistol");
        GunFiringScreen* firing = GunFiringScreen::screen();
        for (int i = 0; i < 120 && (!firing->gunController || screens->getTransitionType() != ZPTransitionType::None); ++i)
            frame();
        if (!firing->gunController) {
            error = "the demo pistol was not built";
            return;
        }
        pistol = std::dynamic_pointer_cast<NodeFrame>(
            firing->gunController->getRootNode()->getFirstDescendantMatching("NodeFramePistol", "", "", "", "", ""));
        if (!pistol)
            error = "the demo pistol has no frame";
        else
            pistol->notify("ChamberRound", *pistol);
    }

    void frame() { demoPistolFrame(*glManager, *screens, *clock); }
};

void BM_FiringScreenFrameDemoPistol(benchmark::State& state)
{
    static DemoPistolScene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int frameNumber = 0;
    for (auto _ : state) {
        if (++frameNumber % 10 == 0)
            scene.pistol->notify("StartFire", *scene.pistol);
        scene.frame();
    }
    glFinish();
    state.counters["shots"] = static_cast<double>(frameNumber / 10);
    state.counters["frame_share_pct"] =
        benchmark::Counter(0.0167 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FiringScreenFrameDemoPistol)->Unit(benchmark::kMicrosecond);

}  // namespace
