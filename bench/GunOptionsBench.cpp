// The settings screen's open on a headless 1334 x 750 surface, as the player opens it from the
// home screen: the bundled layouts installed by the start-up scan, the home screen shown (so the
// sprite sheets both screens use stay loaded, as in the game), then each iteration loads the
// settings screen (the layout's node tree built from the cached package) and runs didLoadAll
// (the sliders and labels from the live values, the referral and chat buttons). The unload
// between iterations is not timed. Wall time.
// Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "AppShell/AppDelegate.h"
#include "GameConfiguration.h"
#include "Home/HomeScreenV2.h"
#include "Home/AppSettingsScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeSlider.h"

namespace {

struct SettingsBench {
    zpbench::ScreenBenchKit kit;
    AppSettingsScreen* screen = nullptr;
    std::string error;
};

SettingsBench& settingsBench()
{
    static SettingsBench b = [] {
        SettingsBench made;
        // The product's own set-up, as the launch does, before anything reads the product manager.
        made.error = made.kit.start(1334, 750, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!ZPBaseResourceInfo("KaloMenu+V3_AppSettingsScreen").doesExist()) {
            made.error = "the settings screen's layout is not in the store";
            return made;
        }
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument())) {
            made.error = "the configuration did not load";
            return made;
        }
        ZPScreen::hideAll();
        HomeScreenV2::screen()->show();
        for (int i = 0; i < 120; ++i)
            made.kit.frame();
        if (!HomeScreenV2::screen()->isScreenLoaded()) {
            made.error = "the home screen did not come up";
            return made;
        }
        made.screen = AppSettingsScreen::screen();
        // A first open, so the package and its sheets are in the caches as after any earlier visit.
        made.screen->loadAll();
        if (!made.screen->isScreenLoaded() || !made.screen->musicVolumeSlider) {
            made.error = "the settings screen did not load";
            return made;
        }
        made.screen->unloadAll();
        return made;
    }();
    return b;
}

void BM_SettingsScreenOpen(benchmark::State& state)
{
    SettingsBench& b = settingsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        b.screen->loadAll();
        state.PauseTiming();
        if (!b.screen->musicVolumeSlider || !b.screen->effectsVolumeSlider) {
            state.SkipWithError("the sliders are missing");
            break;
        }
        b.screen->unloadAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsScreenOpen)->Unit(benchmark::kMillisecond);

}  // namespace
