// Closing the gun options after a recoil change, on a headless 512 x 512 surface with the real
// screen manager: the options save the settings, apply slow motion and make the firing screen
// unload and load the bundled demo pistol again (the dependency installer answers at once, the
// package being installed), up to the first frame that draws the rebuilt gun. Wall time per
// close; goal: < 50 ms.
//
// Opening the settings screen on the same surface, as the player opens it from the home screen:
// the home screen shown (so the sprite sheets both screens use stay loaded, as in the game),
// then each iteration loads the settings screen (the layout's node tree built from the cached
// package) and runs didLoadAll (the sliders and labels from the live values, the referral and
// chat buttons). The unload between iterations is not timed. Wall time; goal: < 5 ms.
#include <memory>
#include <string>

#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "FixedCardLookup.h"
#include "GameConfiguration.h"
#include "Guns/GunFiringScreen.h"
#include "Home/AppSettingsScreen.h"
#include "Home/GunOptionsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeSlider.h"

namespace {

constexpr int kOptionsSide = 512;

// The firing screen up with the demo pistol, made once (the store and the screens are process-wide).
struct GunOptionsScene {
    zpbench::ScreenBenchKit kit;
    std::shared_ptr<zptest::FixedCardLookup> cards;
    ZPScreenManager* screens = nullptr;
    GunFiringScreen* firing = nullptr;
    std::string error;

    GunOptionsScene()
    {
        error = kit.start(kOptionsSide, kOptionsSide, [] { setupProductManager(); });
        if (!error.empty())
            return;
        cards = zptest::FixedCardLookup::installForGame("DemoPistol");
        // A returning player: the flash notice was answered before.
        ZPEnvironmentManager::sharedManager()->setData(true, "HasShownDeviceFlashWarning",
                                                       ZPEnvironmentManagerDataLevel::Temporary);
        screens = ZPScreenManager::sharedManager();
        ZPScreen::hideAll();
        firing = GunFiringScreen::screen();
        firing->gunKey = "DemoPistol";
        firing->showWithTransition(ZPTransitionType::None);
        settle();
        if (!gunBuilt())
            error = "the demo pistol was not built";
    }

    bool gunBuilt() const
    {
        std::shared_ptr<NodeRoot> root = firing->gunController ? firing->gunController->getRootNode() : nullptr;
        return root && root->getFirstDescendantMatching("NodeFramePistol", "", "", "", "", "");
    }

    // One frame of the game, finished on the surface.
    void frame()
    {
        kit.frame();
        glFinish();
    }

    void settle()
    {
        for (int i = 0; i < 120 && screens->getTransitionType() != ZPTransitionType::None; ++i)
            frame();
        frame();
    }
};

// Made once for both figures: the store and the screens are process-wide.
GunOptionsScene& gunOptionsScene()
{
    static GunOptionsScene scene;
    return scene;
}

void BM_GunOptionsCloseAfterRecoilChange(benchmark::State& state)
{
    GunOptionsScene& scene = gunOptionsScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    GunOptionsScreen* options = GunOptionsScreen::screen();
    float recoil = 0.25f;
    for (auto _ : state) {
        state.PauseTiming();
        options->gunKey = "DemoPistol";
        options->showWithTransition(ZPTransitionType::None);
        scene.settle();
        recoil = recoil > 0.5f ? 0.25f : 0.75f;
        const nlohmann::json value = recoil;
        options->handleNodeActivity("horizontalRecoil", nullptr, NodeActivityData::ofJSON(value));
        const uint64_t generation = scene.firing->getLoadGeneration();
        state.ResumeTiming();

        options->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        scene.frame();

        state.PauseTiming();
        if (scene.firing->getLoadGeneration() == generation || !scene.gunBuilt()) {
            state.SkipWithError("closing did not rebuild the demo pistol");
            break;
        }
        scene.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GunOptionsCloseAfterRecoilChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsScreenOpen(benchmark::State& state)
{
    GunOptionsScene& scene = gunOptionsScene();
    static const std::string homeError = [&scene]() -> std::string {
        if (!scene.error.empty())
            return scene.error;
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument()))
            return "the configuration did not load";
        HomeScreenV2::screen()->show();
        for (int i = 0; i < 120; ++i)
            scene.frame();
        if (!HomeScreenV2::screen()->isScreenLoaded())
            return "the home screen did not come up";
        // A first open, so the package is in the caches as after any earlier visit.
        AppSettingsScreen::screen()->loadAll();
        if (!AppSettingsScreen::screen()->musicVolumeSlider)
            return "the settings screen did not load";
        AppSettingsScreen::screen()->unloadAll();
        return "";
    }();
    if (!homeError.empty()) {
        state.SkipWithError(homeError.c_str());
        return;
    }
    AppSettingsScreen* settings = AppSettingsScreen::screen();
    for (auto _ : state) {
        settings->loadAll();
        state.PauseTiming();
        if (!settings->musicVolumeSlider || !settings->effectsVolumeSlider) {
            state.SkipWithError("the sliders are missing");
            break;
        }
        settings->unloadAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsScreenOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
