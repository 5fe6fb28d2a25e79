// The message popup over its bundled layout on a headless 256 x 192 surface, shown through the
// real screen manager as the trade negotiation shows its staff warning: a title, a message of
// two lines and one "OK" button.
//
// BM_PopupShown: the popup shown while it is hidden (its node tree unloaded, not timed): the
// layout loaded, the window added, the texts and the button set, the window brought in.
// BM_PopupShownAgain: the popup on screen taken out and shown again with other texts and
// buttons, as a callback shows the next popup or a screen shows a newer warning; the window
// taken out before is gone (frames run untimed between iterations until its fade is over).
// Wall time.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPEasyPopupScreen.h"

namespace easy_popup_bench {

const char* const kTitle = "WARNING FROM STAFF";
const char* const kWarning =
    "Never trade cards for money or other goods outside of the game. Staff will never ask for your password.";

struct Scene {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

Scene& scene()
{
    static Scene* const made = [] {
        auto* s = new Scene();  // kept: the store's threads outlive statics
        s->error = s->kit.start(256, 192, [] { setupProductManager(); });
        return s;
    }();
    return *made;
}

// Frames until the popup is hidden and unloaded; false when it stays.
bool hidePopup(Scene& s)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    if (popup->isScreenActive())
        popup->hide();
    for (int i = 0; i < 60 && popup->isScreenLoaded(); ++i)
        s.kit.frame();
    // The drawing of those frames done before the timed part.
    glFinish();
    return !popup->isScreenLoaded();
}

void BM_PopupShown(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    for (auto _ : state) {
        state.PauseTiming();
        const bool hidden = hidePopup(s);
        state.ResumeTiming();
        if (!hidden) {
            state.SkipWithError("the popup did not unload");
            break;
        }
        popup->showPopupScreenWithTitle(kTitle, kWarning, {"OK"}, [](int) {});
    }
    if (!popup->currentWindow)
        state.SkipWithError("no window shown");
}
BENCHMARK(BM_PopupShown)->Unit(benchmark::kMicrosecond);

void BM_PopupShownAgain(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    hidePopup(s);
    popup->showPopupScreenWithTitle(kTitle, kWarning, {"OK"}, [](int) {});
    const std::vector<std::string> two = {"CANCEL", "FLAG FOR STAFF"};
    const std::vector<std::string> one = {"OK"};
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The window taken out last time fades and leaves.
        for (int i = 0; i < 20; ++i)
            s.kit.frame();
        glFinish();
        flip = !flip;
        state.ResumeTiming();
        popup->removeCurrentPopup();
        if (flip)
            popup->showPopupScreenWithTitle("Offensive content?", "Flag them for review?", two, [](int) {});
        else
            popup->showPopupScreenWithTitle(kTitle, kWarning, one, [](int) {});
    }
    if (!popup->currentWindow || !popup->isScreenActive())
        state.SkipWithError("no window shown");
}
BENCHMARK(BM_PopupShownAgain)->Unit(benchmark::kMicrosecond);

}  // namespace easy_popup_bench
