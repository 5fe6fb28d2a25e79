// The contest voting screen on a headless 256 x 192 surface: its bundled layout installed by the
// start-up scan, shown through the real screen manager with a ballot of four designs of the demo
// pistol (four entry previews under the entries) and the gold medal held by a touch that drags
// it back and forth across the entries.
//
// BM_VotingDragFrame times the screen's own frame: the touch move (the medal set under the
// finger), advanceByTime and render of the screen's scene. BM_VotingDragFrameAndDraw adds the
// sprite batch's draw. CPU time of the calling thread (llvmpipe draws in it too), as manual
// time, and its share of the 16.7 ms frame (counter "frame_share_pct").
// Goal: our code (the first) under 1.5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "BenchJSON.h"
#include "Contests/ContestVotingScreen.h"
#include "Contests/KaloBallot.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "FrameTiming.h"
#include "Items/NodePreview.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Skinning/ZPPreviewManager.h"
#include "TestPaths.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr float kStep = 1.0f / 60.0f;

struct Bench {
    zpbench::ScreenBenchKit kit;
    ContestVotingScreen* screen = nullptr;
    // Screen points of the two ends of the drag.
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
    std::string error;
};

nlohmann::json ballotData()
{
    nlohmann::json entries = nlohmann::json::array();
    for (const char* name : {"Polished", "Mirror Edge", "Quicksilver", "Liquid Metal"}) {
        const nlohmann::json body = {{"design", {{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", name}, {"M", nlohmann::json::array()}}},
                                     {"userHandle", name},
                                     {"user", name}};
        entries.push_back({{"Body", body.dump()}});
    }
    return {{"contest", "Chrome-1766361600"}, {"entries", entries}};
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        // The bundle's preview types beside its packages, as the app's bundle holds them.
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); },
                                    [](const std::filesystem::path& packages) {
                                        for (const char* name : {"ZephrinPreviewConfig.yaml", "HoloSpectrum.png"})
                                            std::filesystem::copy_file(
                                                std::filesystem::path(zptest::builtBundleDir()) / name,
                                                packages.parent_path() / name,
                                                std::filesystem::copy_options::overwrite_existing);
                                    });
        if (!made.error.empty())
            return made;
        if (!ZPBaseResourceInfo("KaloMenu+ContestVotingScreen").doesExist()) {
            made.error = "the voting screen's layout is not in the store";
            return made;
        }
        // The preview manager the launch makes, which draws the entries' previews.
        ZPPreviewManager::sharedManager();
        ZPZephrinObjectManager* objects = ZPZephrinObjectManager::sharedManager();
        objects->setRowValue(ZPRow("KaloContestTopics", {{"key", "Chrome"}, {"title", "Chrome Dreams"},
                                                         {"topicDescription", "Mirror finishes only."}}));
        objects->setRowValue(ZPRow("KaloActiveContests", {{"key", "Chrome-1766361600"}, {"topicKey", "Chrome"},
                                                          {"state", "judging"}}));
        auto ballot = std::make_shared<KaloBallot>(ballotData());
        if (!ballot->valid || ballot->designs.size() != 4) {
            made.error = "the ballot did not build";
            return made;
        }
        ZPScreen::hideAll();
        ContestVotingScreen::setBallot(ballot);
        made.screen = ContestVotingScreen::screen();
        made.screen->show();
        // The previews render on the preview manager's own thread: frames (with the scheduler's
        // pass that hands finished images over) until all four are drawn.
        const auto allDrawn = [&made] {
            for (int n = 1; n <= 4; ++n) {
                const auto& parent = made.screen->entryNodes[static_cast<std::size_t>(n - 1)];
                const auto preview = parent ? std::dynamic_pointer_cast<NodePreview>(parent->getFirstDescendantMatching(
                                                  "", "", "", "EntryPreview_" + std::to_string(n), "", ""))
                                            : nullptr;
                if (!preview || !preview->getRequestFinished())
                    return false;
            }
            return true;
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; (i < 60 || !allDrawn()) && std::chrono::steady_clock::now() < giveUp; ++i) {
            zcore::Director::getInstance()->getScheduler()->update(kStep);
            made.kit.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The screen point of a world point: the camera's touch mapping is linear.
        float x0 = 0, y0 = 0, x1 = kWidth, y1 = kHeight;
        made.screen->cameraTransform->transformTouchPoints(x0, y0);
        made.screen->cameraTransform->transformTouchPoints(x1, y1);
        const auto toScreen = [&](const zcore::Rect& box, float& x, float& y) {
            x = (box.origin.x + box.size.width / 2 - x0) / (x1 - x0) * kWidth;
            y = (box.origin.y + box.size.height / 2 - y0) / (y1 - y0) * kHeight;
        };
        toScreen(made.screen->entryRects[0], made.fromX, made.fromY);
        toScreen(made.screen->entryRects[3], made.toX, made.toY);
        float goldX = 0, goldY = 0;
        toScreen(made.screen->medalBoxRects[0], goldX, goldY);
        made.screen->touchBegin(goldX, goldY, 1);
        made.screen->touchMove(made.fromX, made.fromY);
        made.screen->touchMove(made.fromX, made.fromY);
        for (int n = 1; n <= 4; ++n) {
            const auto& parent = made.screen->entryNodes[static_cast<std::size_t>(n - 1)];
            const auto preview = parent ? std::dynamic_pointer_cast<NodePreview>(parent->getFirstDescendantMatching(
                                              "", "", "", "EntryPreview_" + std::to_string(n), "", ""))
                                        : nullptr;
            if (!preview || !preview->getRequestSucceeded()) {
                made.error = "entry " + std::to_string(n) + " has no drawn preview" + (preview ? (preview->getRequestFinished() ? " (failed)" : " (pending)") : " (none)");
                return made;
            }
        }
        if (made.screen->selectedMedal != 0 || !made.screen->moved) {
            made.error = "the gold medal was not picked up and dragged";
            return made;
        }
        return made;
    }();
    return b;
}

void measureFrames(benchmark::State& state, bool draw)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    bool forth = true;
    zpbench::timeFrames(state, [&] {
        b.kit.clock->advance(kStep);
        b.screen->touchMove(forth ? b.toX : b.fromX, forth ? b.toY : b.fromY);
        forth = !forth;
        b.screen->advanceByTime(kStep);
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        b.screen->render();
        if (draw)
            ZPSpriteManager::sharedManager()->executeDraw();
    });
}

void BM_VotingDragFrame(benchmark::State& state)
{
    measureFrames(state, false);
}
BENCHMARK(BM_VotingDragFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_VotingDragFrameAndDraw(benchmark::State& state)
{
    measureFrames(state, true);
}
BENCHMARK(BM_VotingDragFrameAndDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
