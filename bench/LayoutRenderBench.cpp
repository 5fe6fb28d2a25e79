// A layout of 2,000 sprite nodes from one sheet under a node controller with a camera, on a
// small headless surface: CPU time per frame for advance + render, and draw calls per frame
// (the batch's floor is one per 199 quads: 11 for 2,000 quads of one sheet and blend mode).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 2000;
constexpr int kSurface = 128;
const char* const kKeys[] = {"red", "green", "blue", "white", "quadrants", "grey"};

struct Scene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    ZPSpriteManager* sprites = nullptr;
    bool ok = false;
};

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();

        const std::string sheetID = zpbench::loadFixtureSheet();
        made.sprites = ZPSpriteManager::sharedManager();
        if (sheetID.empty())
            return made;

        made.controller = ZPNodeController::createNodeController();
        made.camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, kSurface, kSurface), 0.0f, 0.0f,
                                                               false, false);
        made.camera->setViewportSize(zcore::Size(kSurface, kSurface));
        made.controller->setTransform(made.camera);
        std::weak_ptr<NodeBase> root = made.controller->getRootNode();
        const auto info = std::make_shared<ZPBaseResourceInfo>("KaloMenu+Bench");
        for (int i = 0; i < kNodes; ++i) {
            const nlohmann::json description = {
                {"Sprite", kKeys[i % 6]},
                {"Position", {{"X", (i * 37) % kSurface - kSurface / 2}, {"Y", (i * 53) % kSurface - kSurface / 2}}},
                {"Rotation", {{"Z", i % 360}}},
                {"Color", {1.0, 1.0, 1.0, 0.8}},
                {"ScaleForPPM", false}};
            ZPNodeFactory::create<NodeBase>(description, "Sprite" + std::to_string(i), info, sheetID, "Bench+Main",
                                            root);
        }
        made.ok = static_cast<int>(made.controller->getRootNode()->getChildren().size()) == kNodes;
        return made;
    }();
    return s;
}

void frame(Scene& s)
{
    s.camera->applyOpenGLTransformation();
    s.controller->advanceByTime(1.0f / 60.0f);
    s.controller->render();
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Advance and render of the whole tree, draws included (llvmpipe's vertex and set-up work
// runs in the calling thread); CPU time of the calling thread, reported as manual time.
void BM_Layout2000Sprites(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no GL context, sheet or layout");
        return;
    }
    frame(s); // the first frame orders the tree
    glFinish();
    const long before = s.sprites->getDrawCallCount();
    for (auto _ : state) {
        const double begin = threadSeconds();
        frame(s);
        state.SetIterationTime(threadSeconds() - begin);
    }
    glFinish();
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(s.sprites->getDrawCallCount() - before) / static_cast<double>(state.iterations());
    state.counters["nodes"] = kNodes;
}

} // namespace

BENCHMARK(BM_Layout2000Sprites)->UseManualTime()->Unit(benchmark::kMicrosecond);
