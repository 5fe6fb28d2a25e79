// The daily spinner's figures. The frame case: one frame of the screen manager while the wheel
// turns down with the triple-multiplier rainbow (12 slices, four highlight nodes), the spinner
// shown over the bundled layout on the virtual clock with the shipped spinner configuration.
// Goal: under 1 ms of our CPU time per 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "AppShell/AppDelegate.h"
#include "GameConfiguration.h"
#include "SceneGraph/NodeActivityData.h"
#include "ScreenBenchKit.h"
#include "Store/DailySpinnerScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace daily_spinner_bench {

using nlohmann::json;

struct Scene {
    zpbench::ScreenBenchKit kit;
    std::string error = "no GL context";
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        if (!s->error.empty())
            return s;
        const json content =
            json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/content.json"));
        const json spinner = content["tables"]["KaloConfig"][0]["configData"]["DailyRewardConfig"]["DailySpinnerConfig"];
        json document = json::parse(zptest::gameConfigurationDocument());
        document["DailyRewardConfig"]["DailySpinnerConfig"] = spinner;
        if (!zptest::loadGameConfiguration(document.dump()))
            s->error = "the configuration did not load";
        return s;
    }();
    return *made;
}

// The spinner loaded afresh and sent "spin", as a player's spin starts.
void startSpin(Scene& s)
{
    DailySpinnerScreen* spinner = DailySpinnerScreen::screen();
    if (spinner->isScreenActive())
        spinner->hide();
    for (int i = 0; i < 30 && spinner->isScreenLoaded(); ++i)
        s.kit.frame();
    spinner->rewardIndex = 4;
    spinner->spinMultiplier = 3;
    spinner->streakDays = 2;
    spinner->showWithTransition(ZPTransitionType::None);
    for (int i = 0; i < 60 && !spinner->isScreenLoaded(); ++i)
        s.kit.frame();
    s.kit.frame();
    spinner->handleNodeActivity("spin", nullptr, NodeActivityData());
}

void BM_SpinnerFrameTripleRainbow(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    DailySpinnerScreen* spinner = DailySpinnerScreen::screen();
    startSpin(s);
    if (spinner->shellNodes.size() != 12 || spinner->contentNodes.size() != 16) {
        state.SkipWithError("the spinner did not build 12 slices and four highlight nodes");
        return;
    }
    int restarts = 0;
    for (auto _ : state) {
        s.kit.frame();
        // Only spin-down frames count: before the shot ends it, the spin starts again.
        if (spinner->timeRemaining < 0.05f || spinner->hasFired) {
            state.PauseTiming();
            startSpin(s);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = restarts;
}
BENCHMARK(BM_SpinnerFrameTripleRainbow)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace daily_spinner_bench
