// Opening the home screen in the game's default window (1792 x 828, headless), the bundled
// layout installed by the start-up scan and shown through the real screen manager. The home's
// contest overlay is drawn at button size there, so the showcase asks for the widgets' default
// sheet at 8X (1024 x 4096, 16 MB decoded).
//
// BM_HomeFirstOpen: the first show, frames until the screen is loaded and active (every sheet
// read and uploaded). BM_HomeReturn: hiding every screen and showing home again, frames until it
// is active, as a player coming back home (the screen stays loaded). BM_HomeLoadAgain: home
// unloaded as a reset does and shown again; a sheet the texture manager kept while idle is not
// decoded again. Main-thread CPU time (llvmpipe draws in it too), as
// manual time; "frames" is the frames drawn until the screen came up.
#include <benchmark/benchmark.h>

#include <string>

#include "App/AppDelegate.h"
#include "Contests/ContestsSetup.h"
#include "FrameTiming.h"
#include "GameConfiguration.h"
#include "Home/HomeScreenV2.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"

namespace {

constexpr int kWidth = 1792;
constexpr int kHeight = 828;
constexpr int kMostFrames = 600;

struct Bench {
    zpbench::ScreenBenchKit kit;
    std::string error;
    bool opened = false;
};

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        made.error = made.kit.start(kWidth, kHeight, [] {
            setupProductManager();
            // As the game's start-up: the showcase's contest overlay.
            ContestsSetup::install();
        });
        if (!made.error.empty())
            return made;
        if (!ZPBaseResourceInfo("KaloMenu+V11_HomeScreen").doesExist()) {
            made.error = "the home screen's layout is not in the store";
            return made;
        }
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument())) {
            made.error = "the configuration did not load";
            return made;
        }
        ZPScreen::hideAll();
        made.kit.frame();
        return made;
    }();
    return b;
}

// Shows home and draws frames until it is up: the frames drawn, 0 when it did not come up.
int showHome(Bench& b)
{
    HomeScreenV2* home = HomeScreenV2::screen();
    home->show();
    for (int frames = 1; frames <= kMostFrames; ++frames) {
        b.kit.frame();
        if (home->isScreenActive() && home->isScreenLoaded())
            return frames;
    }
    return 0;
}

enum class Open { First, Return, LoadAgain };

void measure(benchmark::State& state, Open open)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const bool first = open == Open::First;
    if (first == b.opened) {
        state.SkipWithError(first ? "home was opened before: not a first open" : "run BM_HomeFirstOpen first");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        if (!first) {
            ZPScreen::hideAll();
            if (open == Open::LoadAgain)
                HomeScreenV2::screen()->unloadAll();
            b.kit.frame();
        }
        const double begin = zpbench::threadSeconds();
        frames = showHome(b);
        state.SetIterationTime(zpbench::threadSeconds() - begin);
        if (frames == 0) {
            state.SkipWithError("the home screen did not come up");
            return;
        }
    }
    b.opened = true;
    state.counters["frames"] = frames;
    state.counters["texture_MB"] = ZPOpenGLManager::sharedManager()->memoryMBUsedInTextures();
}

void BM_HomeFirstOpen(benchmark::State& state)
{
    measure(state, Open::First);
}
BENCHMARK(BM_HomeFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HomeReturn(benchmark::State& state)
{
    measure(state, Open::Return);
}
BENCHMARK(BM_HomeReturn)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HomeLoadAgain(benchmark::State& state)
{
    measure(state, Open::LoadAgain);
}
BENCHMARK(BM_HomeLoadAgain)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
