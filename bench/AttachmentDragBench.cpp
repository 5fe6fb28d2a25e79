// The attachment editor on the demo pistol, on a headless 896 x 414 surface (a phone held
// sideways), with the demo rail scope on the pistol's top rail, selected and being dragged.
//
// BM_RailDragStep: one step of the drag as a finger move delivers it: touchMove (the camera-fit
// check, moveRailAttachment with the rail position from the whole travel, the segments and
// collision checks of every valid mount, the buttons and the working check), then one frame's
// updateAttachmentHighlights. The finger swings to and fro across the rail so every step moves
// the scope. CPU time per step. Goal: under 1 ms, a small share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppShell/AppDelegate.h"
#include "Customisation/AttachmentEditorScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "Items/NodeAttach.h"
#include "Items/ZPItem.h"
#include "MainThreadPump.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "SignedRows.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace attachment_drag_bench {

constexpr int kWidth = 896;
constexpr int kHeight = 414;

struct DragBench {
    zpbench::ScreenBenchKit kit;
    AttachmentEditorScreen* editor = nullptr;
    zcore::Vec2 grab{0.0f, 0.0f};
    std::string error;
};

void frames(DragBench& b, int count)
{
    for (int i = 0; i < count; ++i) {
        b.kit.frame();
        zptest::runSchedulerFor(std::chrono::milliseconds(1));
    }
}

std::string prepare(DragBench& b)
{
    if (std::string error = b.kit.start(kWidth, kHeight, [] { setupProductManager(); }); !error.empty())
        return error;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const nlohmann::json content =
        nlohmann::json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/attachments.json"));
    for (const nlohmann::json& row : content["tables"]["KaloAttachment"])
        if (!store->setRowValue(row, "KaloAttachment") || !zptest::signStoredRow("KaloAttachment", row["key"]))
            return "the demo attachment rows did not go into the store";
    if (!zptest::signStoredRow("KaloGun", "DemoPistol"))
        return "the demo pistol's row is not in the store";
    ZPScreen::hideAll();
    CustomizeGunScreen::screen()->editStack.reset();
    AttachmentEditorScreen::showForItem(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), nullptr, nlohmann::json());
    b.editor = AttachmentEditorScreen::screen();
    for (int i = 0; i < 600 && b.editor->attachmentGroups.empty(); ++i)
        frames(b, 1);
    if (b.editor->attachmentGroups.empty())
        return "the demo pistol was not built";
    auto details = std::make_shared<SelectedAttachmentDetails>(b.editor->gunController, true, "Attach",
                                                               "KaloAttachment+RedDot", "KaloGun+DemoPistol", "");
    details->selectInitialMount();
    b.editor->receiveSelectedAttachment(details);
    for (int i = 0; i < 600 && !b.editor->selectedAttachment; ++i)
        frames(b, 1);
    frames(b, 100);
    std::shared_ptr<NodeAttach> scope = b.editor->selectedAttachment;
    if (!scope || scope->getMountType() != 2)
        return "the rail scope is not selected on the pistol";
    zcore::Rect rect = scope->getRenderBoundingRect();
    for (const auto& child : scope->getChildren())
        if (child->getRenderBoundingRect().size.width > 0)
            rect = child->getRenderBoundingRect();
    float x = rect.getMidX(), y = rect.getMidY();
    b.editor->gunTransform->inverseTransformTouchPoints(x, y);
    b.grab = zcore::Vec2(x, y);
    b.editor->touchBegin(x, y, 1);
    if (b.editor->selectedAttachment != scope)
        return "the finger did not land on the scope";
    b.editor->touchMove(x + 30.0f, y);
    if (!b.editor->dragging)
        return "the drag did not start";
    return "";
}

DragBench& dragBench()
{
    static DragBench b = [] {
        DragBench made;
        made.error = prepare(made);
        return made;
    }();
    return b;
}

void BM_RailDragStep(benchmark::State& state)
{
    DragBench& b = dragBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    int step = 0;
    float lowest = 1.0f, highest = 0.0f;
    for (auto _ : state) {
        // 40 steps of 1 unit out, 40 back: the scope stays clear of the rail's ends.
        const int phase = step++ % 80;
        const float offset = 30.0f + static_cast<float>(phase < 40 ? phase : 80 - phase);
        b.editor->touchMove(b.grab.x + offset, b.grab.y);
        b.editor->updateAttachmentHighlights(1.0f / 60.0f);
        lowest = std::min(lowest, b.editor->selectedAttachment->getRailMountLocationPercentage());
        highest = std::max(highest, b.editor->selectedAttachment->getRailMountLocationPercentage());
    }
    // The scope's rail positions over the run: they must differ, or nothing was measured.
    state.counters["lowest"] = lowest;
    state.counters["highest"] = highest;
    if (state.iterations() > 2 && !(highest > lowest))
        state.SkipWithError("the scope did not move along the rail");
}
BENCHMARK(BM_RailDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace attachment_drag_bench
