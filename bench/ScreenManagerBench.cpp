// The screen manager's own cost on a headless 256 x 192 surface, on a virtual clock so every
// frame is exactly one fixed step:
// - one manager frame over six shown screens (the lowest of them covering) whose layouts hold
//   300 sprite nodes each, beside advancing and drawing the same six node controllers directly,
//   alternating (and swapping which goes first) in the same run; the counter "ratio" is manager time / direct time;
// - one frame of a running SlideLeftReplace between two such screens (both drawn, one through
//   the transition buffer), with its share of the 16.7 ms frame budget.
// CPU time of the calling thread, as manual time (llvmpipe draws in the calling thread too).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "Foundation/HostClock.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kScreens = 6;
constexpr int kNodesPerScreen = 300;
const char* const kKeys[] = {"red", "green", "blue", "white", "quadrants", "grey"};

struct Bench {
    zpbench::ScreenBenchKit kit;
    ZPScreenManager* manager = nullptr;
    std::vector<ZPScreen*> stack; // lowest first
    bool ok = false;
};

ZPScreen* makeScreen(ZPScreenManager* manager, const std::string& name, float layer, const std::string& sheetID)
{
    auto screen = std::make_shared<ZPScreen>();
    screen->name = name;
    screen->screenLayer = layer;
    screen->cameraTransform = std::make_shared<ZPOpenGLTransformation>(
        zcore::Rect(-kWidth / 2, -kHeight / 2, kWidth, kHeight), 0.0f, 0.0f, false, false);
    manager->registerScreen(screen, name);
    screen->preLoad();
    std::weak_ptr<NodeBase> root = screen->nodeController->getRootNode();
    const auto info = std::make_shared<ZPBaseResourceInfo>("KaloMenu+Bench");
    for (int i = 0; i < kNodesPerScreen; ++i) {
        const nlohmann::json description = {
            {"Sprite", kKeys[i % 6]},
            {"Position", {{"X", (i * 37) % kWidth - kWidth / 2}, {"Y", (i * 53) % kHeight - kHeight / 2}}},
            {"Color", {1.0, 1.0, 1.0, 0.8}},
            {"ScaleForPPM", false}};
        ZPNodeFactory::create<NodeBase>(description, name + std::to_string(i), info, sheetID, "Bench+Main", root);
    }
    return screen.get();
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        if (!made.kit.startSurface(kWidth, kHeight))
            return made;
        made.kit.useBuiltBundle();
        const std::string sheetID = zpbench::loadFixtureSheet();
        if (sheetID.empty())
            return made;
        made.manager = ZPScreenManager::sharedManager();
        for (int i = 0; i < kScreens; ++i)
            made.stack.push_back(makeScreen(made.manager, "Bench" + std::to_string(i), 10.0f + i, sheetID));
        made.stack.front()->coversScreensBelow = true;
        for (ZPScreen* screen : made.stack)
            screen->show();
        made.ok = made.manager->getActiveScreens().size() == kScreens;
        return made;
    }();
    return b;
}

void managerFrame(Bench& b)
{
    b.kit.clock->advance(1.0 / 60.0);
    b.manager->render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

// What the manager does for the same screens, written out by hand.
void directFrame(Bench& b)
{
    for (ZPScreen* screen : b.stack) {
        screen->nodeController->advanceByTime(ZPScreenManagerConstants::FixedStep);
        screen->cameraTransform->advanceTime(ZPScreenManagerConstants::FixedStep);
        if (screen->coversScreensBelow) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        screen->cameraTransform->applyOpenGLTransformation();
        screen->nodeController->render();
    }
    ZPSpriteManager::sharedManager()->executeDraw();
}

void BM_ManagerFrameBesideDirect(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL context, sheet or screens");
        return;
    }
    managerFrame(b);
    directFrame(b);
    glFinish();
    double managerTime = 0.0;
    double directTime = 0.0;
    bool managerFirst = true;
    for (auto _ : state) {
        // Alternate which goes first, so neither pays for what the other left behind.
        auto timed = [](auto&& run) {
            const double begin = zpbench::threadSeconds();
            run();
            glFinish();
            return zpbench::threadSeconds() - begin;
        };
        double managed = 0.0;
        double direct = 0.0;
        if (managerFirst) {
            managed = timed([&] { managerFrame(b); });
            direct = timed([&] { directFrame(b); });
        } else {
            direct = timed([&] { directFrame(b); });
            managed = timed([&] { managerFrame(b); });
        }
        managerFirst = !managerFirst;
        managerTime += managed;
        directTime += direct;
        state.SetIterationTime(managed);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["manager_us"] = managerTime / n * 1e6;
    state.counters["direct_us"] = directTime / n * 1e6;
    state.counters["ratio"] = directTime > 0 ? managerTime / directTime : 0.0;
}

void BM_TransitionFrame(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no GL context, sheet or screens");
        return;
    }
    // Two of the six screens trade places, again and again; the others stay hidden.
    ZPScreen* a = b.stack[4];
    ZPScreen* c = b.stack[5];
    for (ZPScreen* screen : b.stack)
        screen->hide();
    a->show();
    managerFrame(b);
    double total = 0.0;
    for (auto _ : state) {
        if (b.manager->getTransitionType() == ZPTransitionType::None) {
            if (a->isScreenActive())
                c->addByReplacing(a, ZPTransitionType::SlideLeftReplace);
            else
                a->addByReplacing(c, ZPTransitionType::SlideLeftReplace);
        }
        const double begin = zpbench::threadSeconds();
        managerFrame(b);
        glFinish();
        const double spent = zpbench::threadSeconds() - begin;
        total += spent;
        state.SetIterationTime(spent);
    }
    const double perFrame = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = perFrame * 1e3;
    state.counters["budget_share"] = perFrame / (1.0 / 60.0);
}

} // namespace

BENCHMARK(BM_ManagerFrameBesideDirect)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
