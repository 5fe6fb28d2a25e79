// A screen of text on a small headless surface: 300 labels and 20 multi-line blocks (about
// 2,000 words, wrapped lines and "**" lines) in the bundled fonts, laid out and rendered.
// Figures:
//   BM_TextScreenFrame    CPU time of one frame (advance + render + flush) of the whole screen;
//                         the goal is at most 6 % of the 16.7 ms frame budget (1.0 ms);
//                         "draws" counts the glDrawElements calls of text and sprites per frame,
//                         "quads" the glyph quads drawn, "culled" the lines left out as wholly
//                         outside the surface.
//   BM_TrivialShaderSameDraws  the floor of the rasteriser for such a frame: as many draw calls
//                         and glyph-sized quads as one text frame draws, spread over the
//                         surface, in the untextured shader with no text code at all.
//   BM_TextScreenLayout   laying all 20 blocks out again (setupText), for reference.
//   BM_WrapBlocks         wrapping the blocks' paragraphs with splitTextByMaxLength, beside
//   BM_MeasureBlocks      the font's own measuring of the same text (getRenderedTextLength);
//                         the goal is a ratio of at most 1.5.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

// The text benchmarks share one scene, built by textScene() on its first call and kept for the
// life of the process; each of them skips itself when that scene's ok flag is false. frame()
// drives the scene for the two drawing benchmarks, which time themselves with the thread's CPU
// clock and report through manual time. The layout, wrap and measure benchmarks use the library's
// own timing. Draw, glyph and cull figures come from running totals, so the code takes differences
// around the frames it cares about.
constexpr int kSurface = 256;
constexpr int kLabels = 300;
constexpr int kBlocks = 20;
constexpr float kWrapWidth = 240.0f;

const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                              "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};

// About 100 words in paragraphs, the first of them starred.
std::string blockText(int seed)
{
    // The heading is followed by four paragraphs of 25 words, as a newline replaces the space
    // after words 24, 49, 74 and 99. Since 3 and 16 share no factor, the index visits all 16 words
    // before repeating. Seed 1 starts with 7, 10, 13, 0: hotel, kilo, november, alpha.
    std::string text = "**Chapter " + std::to_string(seed) + "**\n";
    for (int word = 0; word < 100; ++word) {
        text += kWords[(seed * 7 + word * 3) % 16];
        text += (word % 25 == 24) ? "\n" : " ";
    }
    return text;
}

// Members are destroyed in reverse order, so the blocks, camera and controller are let go before
// the GL context, and the temporary home goes last. Keep that order when adding a member that
// holds GL objects or nodes.
struct TextScene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::vector<std::shared_ptr<NodeTextMultiLine>> blocks;
    std::vector<std::string> paragraphs;
    bool ok = false;
};

TextScene& textScene()
{
    // The lambda runs once. A failed start is kept as well: later calls get the same scene with ok
    // still false and don't try again.
    static TextScene s = [] {
        TextScene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        zpbench::waitForStoreScan(std::chrono::seconds(20));

        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        std::weak_ptr<NodeBase> root = made.controller->getRootNode();
        ZPNodeFactory* factory = ZPNodeFactory::sharedManager();
        for (int i = 0; i < kLabels; ++i) {
            // The three remainders mix the features: ellipsis on every second label, shadow on
            // every third, bold on every fifth, so a combination comes back after 30 labels.
            // Positions wrap within -128 to 127; label 7 gets X = 259 % 256 - 128 = -125 and Y =
            // 77 - 128 = -51.
            const nlohmann::json data = {{"Text", std::string("Label ") + kWords[i % 16] + " " + std::to_string(i)},
                                         {"FontSize", 12},
                                         {"MaxLength", 80},
                                         {"UseEllipsis", i % 2 == 0},
                                         {"ShadowLength", i % 3 == 0 ? 1 : 0},
                                         {"Font", i % 5 == 0 ? "Bold" : "Standard"},
                                         {"Position", {{"X", (i * 37) % kSurface - kSurface / 2}, {"Y", (i * 11) % kSurface - kSurface / 2}}}};
            factory->createNode("TextLabel", data, "Label" + std::to_string(i), nullptr, "", "", root)->onClusterLoaded();
        }
        for (int i = 0; i < kBlocks; ++i) {
            // The start heights cycle through 120, 60, 0 and -60, so five blocks share each height
            // and overlap. That is deliberate load rather than a readable page.
            const nlohmann::json data = {{"Text", blockText(i)},     {"FontSize", 10},
                                         {"Leading", 12},            {"MaxLength", kWrapWidth},
                                         {"UseLineModifiers", true},
                                         {"Position", {{"X", -120}, {"Y", 120 - (i % 4) * 60}}}};
            auto node = std::dynamic_pointer_cast<NodeTextMultiLine>(
                factory->createNode("TextMultiLine", data, "Block" + std::to_string(i), nullptr, "", "", root));
            node->onClusterLoaded();
            made.blocks.push_back(node);
            // blockText gives the same string for the same seed, so the wrap and measure
            // benchmarks work on the very words the nodes show, one paragraph per call.
            for (const std::string& paragraph : ZPString::splitStringByCharSet(blockText(i), ZPString::NEWLINES))
                made.paragraphs.push_back(paragraph);
        }
        // The probe needs the controller, so it comes after the scene start. Without font data ok
        // stays false and the benchmarks skip instead of timing empty text.
        ZPFont probe("Standard", 10, made.controller);
        made.ok = probe.hasFontData() && static_cast<int>(made.blocks.size()) == kBlocks;
        return made;
    }();
    return s;
}

double threadSeconds()
{
    // This clock counts only the CPU time of the calling thread: waiting, and work on other
    // threads, is left out. Only the difference of two readings from the same thread has a
    // meaning.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void frame(TextScene& s)
{
    // The camera is applied before anything is drawn, and the flush comes last so that sprites
    // still batched are drawn within this frame. The fixed step of 1/60 s makes the scene advance
    // equally on a fast and a slow machine.
    s.camera->applyOpenGLTransformation();
    s.controller->advanceByTime(1.0f / 60.0f);
    s.controller->render();
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
}

void BM_TextScreenFrame(benchmark::State& state)
{
    TextScene& s = textScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or no bundled font");
        return;
    }
    // One untimed frame keeps first-use work out of the figures, and glFinish completes its GL
    // commands before the timing starts. The start values of the counters are read after it, so it
    // isn't counted either.
    frame(s);
    glFinish();
    const long textDraws = ZPFont::getDrawCallCount();
    const long textGlyphs = ZPFont::getDrawnGlyphCount();
    const long spriteDraws = ZPSpriteManager::sharedManager()->getDrawCallCount();
    const long textCulled = ZPFont::getCulledLineCount();
    for (auto _ : state) {
        const double begin = threadSeconds();
        frame(s);
        // The benchmark is registered with UseManualTime, so this value is what the library
        // reports. No glFinish lies in the timed part; GL work still pending on other threads
        // isn't included.
        state.SetIterationTime(threadSeconds() - begin);
    }
    glFinish();
    const double frames = static_cast<double>(state.iterations());
    // The totals cover all timed frames, hence the division: 3 frames that add 6,000 glyphs give
    // 2,000 quads.
    state.counters["quads"] = static_cast<double>(ZPFont::getDrawnGlyphCount() - textGlyphs) / frames;
    state.counters["culled"] = static_cast<double>(ZPFont::getCulledLineCount() - textCulled) / frames;
    state.counters["draws"] = static_cast<double>(ZPFont::getDrawCallCount() - textDraws +
                                                  ZPSpriteManager::sharedManager()->getDrawCallCount() - spriteDraws) / frames;
}

void BM_TrivialShaderSameDraws(benchmark::State& state)
{
    TextScene& s = textScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or no bundled font");
        return;
    }
    // A single frame between two readings gives the numbers to imitate. Only the font's draws are
    // taken here, not those of the sprite manager.
    const long drawsBefore = ZPFont::getDrawCallCount();
    const long glyphsBefore = ZPFont::getDrawnGlyphCount();
    frame(s);
    glFinish();
    const int draws = static_cast<int>(ZPFont::getDrawCallCount() - drawsBefore);
    const int quads = static_cast<int>(ZPFont::getDrawnGlyphCount() - glyphsBefore);
    // Besides reporting an empty frame, this protects the division by draws below.
    if (draws <= 0 || quads <= 0) {
        state.SkipWithError("the text frame drew nothing");
        return;
    }
    // Rounded up so that every draw has the same size: 2,000 quads in 300 draws give 7 per draw,
    // 2,100 in all. The "quads" counter reports this rounded total.
    const int perDraw = (quads + draws - 1) / draws;
    // Glyph-sized quads (6 x 9) on a grid over the surface, white, half transparent.
    std::vector<ZPSpriteVertex> vertices(static_cast<std::size_t>(perDraw) * draws * 4);
    for (std::size_t q = 0; q < vertices.size() / 4; ++q) {
        // A step of 7 leaves a gap of one beside each 6-wide quad, and every 256 units of q * 7
        // move up a row of 10. Quad 40 has 280, so x = 24 - 128 = -104 and y = 10 - 128 = -118.
        // Beyond the last row y wraps and the quads overlap.
        const float x = static_cast<float>(static_cast<int>(q * 7) % kSurface - kSurface / 2);
        const float y = static_cast<float>(static_cast<int>(q * 7 / kSurface * 10) % kSurface - kSurface / 2);
        const float corners[4][2] = {{x + 6, y}, {x + 6, y + 9}, {x, y}, {x, y + 9}};
        for (int c = 0; c < 4; ++c)
            vertices[q * 4 + c] = ZPSpriteVertex{0, 0, corners[c][0], corners[c][1], 0, 255, 255, 255, 128, 0};
    }
    // One draw's indices serve all draws, because the vertex pointer moves instead. Being 16-bit,
    // they can address at most 16,384 quads per draw.
    std::vector<uint16_t> indices(static_cast<std::size_t>(perDraw) * 6);
    for (int q = 0; q < perDraw; ++q) {
        const uint16_t n = static_cast<uint16_t>(4 * q);
        // Two triangles with the same winding share the edge between corners 1 and 2. Quad 1 gets
        // 4, 5, 6 and 6, 5, 7.
        const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                  static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 3)};
        std::copy(quad, quad + 6, indices.begin() + 6 * q);
    }
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Argument 1: the text's own shader and glyph textures, the two faces taking turns.
    const bool textured = state.range(0) == 1;
    // Both fonts are made ahead of the loop, so their construction isn't timed.
    ZPFont standard("Standard", 12, s.controller);
    ZPFont bold("Bold", 12, s.controller);
    for (auto _ : state) {
        const double begin = threadSeconds();
        s.camera->applyOpenGLTransformation();
        if (!textured)
            gl->useShader("Textureless");
        // The untextured shader is chosen once per frame, whereas the textured run binds a face
        // before each draw, so every draw pays for a switch.
        for (int d = 0; d < draws; ++d) {
            if (textured)
                (d % 2 == 0 ? standard : bold).bind();
            gl->bindVertexArrayWithData(vertices.data() + static_cast<std::size_t>(d) * perDraw * 4);
            // The last argument is an address in client memory, which holds only while no element
            // array buffer is bound.
            glDrawElements(GL_TRIANGLES, 6 * perDraw, GL_UNSIGNED_SHORT, indices.data());
        }
        state.SetIterationTime(threadSeconds() - begin);
    }
    glFinish();
    state.counters["draws"] = draws;
    state.counters["quads"] = perDraw * draws;
}

void BM_TextScreenLayout(benchmark::State& state)
{
    TextScene& s = textScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or no bundled font");
        return;
    }
    for (auto _ : state)
        for (const auto& block : s.blocks)
            block->setupText();
    // The first block's line count is multiplied by the number of blocks: 8 lines would show as
    // 160.
    state.counters["lines"] = static_cast<double>(s.blocks.front()->getLines().size() * s.blocks.size());
}

void BM_WrapBlocks(benchmark::State& state)
{
    TextScene& s = textScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or no bundled font");
        return;
    }
    // Face and size match those of BM_MeasureBlocks, which leaves maxLength alone; otherwise the
    // ratio of the two would mean nothing.
    ZPFont font("Standard", 10, s.controller);
    font.maxLength = kWrapWidth;
    for (auto _ : state)
        for (const std::string& paragraph : s.paragraphs)
            benchmark::DoNotOptimize(font.splitTextByMaxLength(paragraph));
}

void BM_MeasureBlocks(benchmark::State& state)
{
    TextScene& s = textScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or no bundled font");
        return;
    }
    ZPFont font("Standard", 10, s.controller);
    for (auto _ : state)
        for (const std::string& paragraph : s.paragraphs)
            benchmark::DoNotOptimize(font.getRenderedTextLength(paragraph));
}

} // namespace

BENCHMARK(BM_TextScreenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Argument 0 runs the untextured shader, argument 1 the text's shader and glyph textures.
BENCHMARK(BM_TrivialShaderSameDraws)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextScreenLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureBlocks)->Unit(benchmark::kMicrosecond);
