// A frame of 2,000 sprites from one sheet through the sprite batch on a small headless
// surface: CPU time per frame and draw calls per frame (one per 199 quads is the floor).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGL.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kQuads = 2000;
constexpr int kSurface = 128;
const char* const kKeys[] = {"red", "green", "blue", "white", "quadrants", "grey"};

struct Scene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPSpriteManager* sprites = nullptr;
    std::string sheetID;
    std::vector<zcore::Mat4> models;
    bool ok = false;
};

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        gl->loadShaders();

        made.sheetID = zpbench::loadFixtureSheet();
        made.sprites = ZPSpriteManager::sharedManager();
        if (made.sheetID.empty())
            return made;

        zcore::Mat4 projection;
        zcore::Mat4::createOrthographicOffCenter(0, kSurface, 0, kSurface, -1, 1, &projection);
        gl->setProjectionMatrix(projection, zcore::Vec3(0, 0, 0));
        glEnable(GL_BLEND);
        for (int i = 0; i < kQuads; ++i) {
            zcore::Mat4 model;
            zcore::Mat4::createTranslation(static_cast<float>((i * 37) % kSurface),
                                           static_cast<float>((i * 53) % kSurface), 0.0f, &model);
            model.rotateZ(static_cast<float>(i % 360) * 0.0174533f);
            made.models.push_back(model);
        }
        made.ok = true;
        return made;
    }();
    return s;
}

Scene* readyScene(benchmark::State& state)
{
    Scene& s = scene();
    if (s.ok)
        return &s;
    state.SkipWithError("no GL context or sheet");
    return nullptr;
}

void drawFrame(Scene& s)
{
    const zcore::Vec4 tint(1.0f, 1.0f, 1.0f, 0.8f);
    for (int i = 0; i < kQuads; ++i)
        s.sprites->drawSpriteNamed(kKeys[i % 6], s.sheetID, "", 0, static_cast<float>(i % 360), s.models[i], tint,
                                   nullptr, zcore::Rect::ZERO);
    s.sprites->executeDraw();
}

void report(benchmark::State& state, const Scene& s, long callsBefore)
{
    state.counters["draw_calls_per_frame"]
        = static_cast<double>(s.sprites->getDrawCallCount() - callsBefore) / static_cast<double>(state.iterations());
    state.counters["quads_per_frame"] = kQuads;
}

// Queueing and issuing the draws: the frame on the calling thread, llvmpipe's vertex and
// set-up work included (it runs in the caller's thread).
void BM_SpriteBatch2000Quads(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (ready == nullptr)
        return;
    Scene& s = *ready;
    const long before = s.sprites->getDrawCallCount();
    for (auto _ : state)
        drawFrame(s);
    report(state, s, before);
    glFinish();
}

// The same with the frame finished by the (software) GPU.
void BM_SpriteBatch2000QuadsFinished(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (ready == nullptr)
        return;
    Scene& s = *ready;
    const long before = s.sprites->getDrawCallCount();
    for (auto _ : state) {
        drawFrame(s);
        glFinish();
    }
    report(state, s, before);
}

// CPU time of the calling thread, robust against a busy machine.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The batch's own share of the frame: queueing 2,000 quads in runs of 199 is timed (thread
// CPU time), the draws of each full run (llvmpipe's work) are not. Reported as manual time.
void BM_SpriteBatch2000QuadsQueueOnly(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (ready == nullptr)
        return;
    Scene& s = *ready;
    const zcore::Vec4 tint(1.0f, 1.0f, 1.0f, 0.8f);
    for (auto _ : state) {
        double queued = 0.0;
        for (int first = 0; first < kQuads; first += ZPSpriteManager::MaxQuadsPerBatch) {
            const int last = std::min(kQuads, first + ZPSpriteManager::MaxQuadsPerBatch);
            const double begin = threadSeconds();
            for (int i = first; i < last; ++i)
                s.sprites->drawSpriteNamed(kKeys[i % 6], s.sheetID, "", 0, static_cast<float>(i % 360), s.models[i],
                                           tint, nullptr, zcore::Rect::ZERO);
            queued += threadSeconds() - begin;
            s.sprites->executeDraw();
        }
        state.SetIterationTime(queued);
    }
    glFinish();
}

}  // namespace

BENCHMARK(BM_SpriteBatch2000Quads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteBatch2000QuadsFinished)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteBatch2000QuadsQueueOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);
