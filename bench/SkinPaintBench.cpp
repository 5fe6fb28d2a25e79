// The skin editor on the demo pistol, on a headless 896 x 414 surface (a phone held sideways),
// its bundled layout and the real full-screen preview built by the preview manager.
//
// BM_PaintAtScreenPoint: one move of a painting stroke, paintAtScreenPoint with radius 5 at the
// middle of the screen (the pistol's frame): the zone pass render of the preview scene into
// "Front", the 11 x 11 read-back after glFinish, the count and the scan. Arg 0 paints over a zone
// that already holds the paint (a stroke's usual move: no change, the skinner only shows its
// picture again); arg 1 alternates two paints, so every move also has the skinner redraw the
// skin. Wall time per call. Goal: under 4 ms, a quarter of a 60 Hz frame.
//
// BM_BuildSwatchPanel: buildSwatchPanel (10 greys, the bundle's PaintColors.json, 480 generated
// colours into the pending panel). Goal: under 0.5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "App/AppDelegate.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Items/ZPItem.h"
#include "MainThreadPump.h"
#include "Rendering/ZPOpenGLManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "TestPaths.h"

namespace skin_paint_bench {

constexpr int kWidth = 896;
constexpr int kHeight = 414;

struct PaintBench {
    zpbench::ScreenBenchKit kit;
    SkinEditorScreen* editor = nullptr;
    std::string error;
};

PaintBench& paintBench()
{
    static PaintBench b = [] {
        PaintBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); },
                                    [](const std::filesystem::path& packages) {
                                        namespace fs = std::filesystem;
                                        const fs::path built = zptest::builtBundleDir();
                                        for (const char* file : {"PaintColors.json", "ZephrinPreviewConfig.yaml"})
                                            fs::copy_file(built / file, packages.parent_path() / file,
                                                          fs::copy_options::overwrite_existing);
                                    });
        if (!made.error.empty())
            return made;
        ZPScreen::hideAll();
        CustomizeGunScreen::screen()->editStack.reset();
        SkinEditorScreen::showForItem(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), nullptr, nlohmann::json());
        made.editor = SkinEditorScreen::screen();
        for (int i = 0; i < 600 && !made.editor->skinner; ++i) {
            made.kit.frame();
            zptest::runSchedulerFor(std::chrono::milliseconds(5));
        }
        // The preview fades in; the zone pass counts fully drawn pixels only.
        for (int i = 0; i < 90; ++i)
            made.kit.frame();
        if (!made.editor->skinner) {
            made.error = "the full-screen preview was not built";
            return made;
        }
        made.editor->setOrbColor(zcore::Vec4(0.9f, 0.1f, 0.1f, 1.0f), 0.5f);
        if (!made.editor->paintAtScreenPoint(SkinEditorScreen::Paint, kWidth / 2, kHeight / 2, 5.0f)) {
            made.error = "no zone of the pistol under the middle of the screen";
            return made;
        }
        return made;
    }();
    return b;
}

void BM_PaintAtScreenPoint(benchmark::State& state)
{
    PaintBench& b = paintBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const bool alternate = state.range(0) == 1;
    const zcore::Vec4 paints[2] = {zcore::Vec4(0.9f, 0.1f, 0.1f, 1.0f), zcore::Vec4(0.1f, 0.2f, 0.9f, 1.0f)};
    int n = 0;
    bool changed = false;
    for (auto _ : state) {
        if (alternate) {
            state.PauseTiming();
            b.editor->setOrbColor(paints[++n % 2], 0.5f);
            state.ResumeTiming();
        }
        changed = b.editor->paintAtScreenPoint(SkinEditorScreen::Paint, kWidth / 2, kHeight / 2, 5.0f);
        benchmark::DoNotOptimize(changed);
    }
    if (changed != alternate)
        state.SkipWithError("the paint changed the skin when it should not, or the other way round");
}
BENCHMARK(BM_PaintAtScreenPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildSwatchPanel(benchmark::State& state)
{
    PaintBench& b = paintBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        b.editor->buildSwatchPanel();
        benchmark::DoNotOptimize(b.editor->pendingPanel.items.data());
    }
    state.counters["swatches"] = static_cast<double>(b.editor->pendingPanel.items.size());
}
BENCHMARK(BM_BuildSwatchPanel)->Unit(benchmark::kMicrosecond);

}  // namespace skin_paint_bench
