// One pass of the app delegate's frame entry on a headless 64 x 64 surface: the reset check
// (nothing pending), the GL start state, the replay of one cached touch (so the start state
// is set a second time), an empty screen stack and the sprite batch flush. The counter
// "budget_share" is the pass's share of the 16.7 ms frame; the goal is under 1 %.
// CPU time of the calling thread, as manual time (llvmpipe draws in the calling thread too).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "BenchGL.h"
#include "Foundation/HostClock.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"

namespace {

class BenchDelegate : public ZPAppDelegateBase {};

struct FrameBench {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    std::unique_ptr<BenchDelegate> delegate;
    bool ok = false;
};

FrameBench& frameBench()
{
    static FrameBench b = [] {
        FrameBench made;
        made.clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(made.clock);
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, 64);
        if (gl == nullptr)
            return made;
        gl->UpdateHardwareScreenScale(1.0f, 64.0f, 64.0f);
        gl->loadShaders();
        made.delegate = std::make_unique<BenchDelegate>();
        ZPScreenManager* screens = ZPScreenManager::sharedManager();
        ZPScreen::hideAll();
        for (ZPScreen* shown : std::vector<ZPScreen*>(screens->getActiveScreens()))
            shown->hide();
        made.ok = screens->getActiveScreens().empty();
        return made;
    }();
    return b;
}

double frameThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_DrawScreen(benchmark::State& state)
{
    FrameBench& b = frameBench();
    if (!b.ok) {
        state.SkipWithError("no headless context or the screen stack is not empty");
        return;
    }
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    double total = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        touches->addTouchEventToCache(ZPTouchEvent::Moved, {{1, zcore::Vec2(10.0f, 20.0f)}});
        b.clock->advance(1.0 / 60.0);
        const double start = frameThreadSeconds();
        b.delegate->drawScreen();
        const double spent = frameThreadSeconds() - start;
        state.SetIterationTime(spent);
        total += spent;
        ++frames;
    }
    const double perFrame = frames > 0 ? total / static_cast<double>(frames) : 0.0;
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["budget_share"] = perFrame / (1.0 / 60.0);
}

}  // namespace

BENCHMARK(BM_DrawScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);
