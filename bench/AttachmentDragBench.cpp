// The attachment editor on the demo pistol, on a headless 896 x 414 surface (a phone held
// sideways), with the demo rail scope on the pistol's top rail, selected and being dragged.
//
// BM_RailDragStep: one step of the drag as a finger move delivers it: touchMove (the camera-fit
// check, moveRailAttachment with the rail position from the whole travel, the segments and
// collision checks of every valid mount, the buttons and the working check), then one frame's
// updateAttachmentHighlights. The finger swings to and fro across the rail so every step moves
// the scope. CPU time per step. Goal: under 1 ms, a small share of the 16.7 ms frame.
//
// BM_SetupAttachmentData: setupAttachmentData for the standard list over 300 "KaloAttachment"
// rows (100 each of the pistol's rail, muzzle and charm mounts, spread over ten types, every
// third one owned), with the types from getAttachmentTypes taken once outside the loop. Wall
// time per call. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/KaloCardManager.h"
#include "Customisation/AttachmentEditorScreen.h"
#include "Customisation/AttachmentSelectionScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "GameConfiguration.h"
#include "Items/NodeAttach.h"
#include "Items/ZPItem.h"
#include "MainThreadPump.h"
#include "ObjectStore/ZPRow.h"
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
constexpr int kRows = 300;

// One app for both figures: the kit's home, GL context and store are process-wide.
struct StartedKit {
    zpbench::ScreenBenchKit kit;
    std::string error;
};

StartedKit& startedKit()
{
    static StartedKit k = [] {
        StartedKit made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        return made;
    }();
    return k;
}

struct DragBench {
    zpbench::ScreenBenchKit* kit = nullptr;
    AttachmentEditorScreen* editor = nullptr;
    zcore::Vec2 grab{0.0f, 0.0f};
    std::string error;
};

void frames(DragBench& b, int count)
{
    for (int i = 0; i < count; ++i) {
        b.kit->frame();
        zptest::runSchedulerFor(std::chrono::milliseconds(1));
    }
}

std::string prepare(DragBench& b)
{
    StartedKit& started = startedKit();
    if (!started.error.empty())
        return started.error;
    b.kit = &started.kit;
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

struct ListBench {
    std::shared_ptr<ZPNodeController> editor;
    std::shared_ptr<ZPItem> gun;
    std::set<std::string> types;
    std::string error;
};

ListBench& listBench()
{
    static ListBench b = [] {
        ListBench made;
        made.error = startedKit().error;
        if (!made.error.empty())
            return made;
        // The remote configuration names the product target the rows are meant for.
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument()) ||
            ZPProductConfigManagerBase::sharedManagerIfInstalled() != ZPProductConfigManager::sharedManager()) {
            made.error = "no game configuration";
            return made;
        }
        // The scan read rows before the configuration named the product target.
        ZPRow::resetProductTargetIndexForTesting();
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        const char* mounts[] = {"Rail_", "Muzzle_", "Charm_"};
        store->beginTransaction();
        for (int i = 0; i < kRows; ++i) {
            const std::string key = "BenchAttachment" + std::to_string(i);
            store->setRowValue(ZPRow("KaloAttachment", {{"key", key},
                                                        {"name", key},
                                                        {"isActive", "1"},
                                                        {"productTarget", "128"},
                                                        {"dateModified", "1"},
                                                        {"attachmentType", "Type" + std::to_string(i % 10)},
                                                        {"mountType", mounts[i % 3]},
                                                        {"baseWidth", std::to_string(1 + i % 40)},
                                                        {"rarity", std::to_string(i % 6)},
                                                        {"unlocksWithCard", "0"}}));
            if (i % 3 == 0)
                store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "KaloAttachment+" + key},
                                                            {"itemType", "KaloAttachment"},
                                                            {"itemKey", key},
                                                            {"isActive", "1"},
                                                            {"productTarget", "128"},
                                                            {"dateModified", "1"}}));
        }
        store->endTransaction();
        KaloCardManager::sharedManager()->startup();
        KaloCollectableCardManager::sharedManager()->startup();
        made.editor = ZPNodeController::createNodeController();
        auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 300), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(float(kWidth), float(kHeight)));
        made.editor->setTransform(camera);
        made.gun = std::make_shared<ZPItem>("KaloGun", "DemoPistol");
        made.gun->generateInNodeController(made.editor, nullptr, false, "");
        AttachmentSelectionScreen* picker = AttachmentSelectionScreen::screen();
        picker->editorNodeController = made.editor;
        picker->gunItem = made.gun;
        picker->gunKey = "DemoPistol";
        picker->gunBaseResourceID = "KaloGun+DemoPistol";
        made.types = picker->getAttachmentTypes(false);
        if (made.types.size() < 10)
            made.error = "the demo pistol takes " + std::to_string(made.types.size()) + " attachment types";
        return made;
    }();
    return b;
}

void BM_SetupAttachmentData(benchmark::State& state)
{
    ListBench& b = listBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    AttachmentSelectionScreen* picker = AttachmentSelectionScreen::screen();
    std::size_t entries = 0;
    for (auto _ : state) {
        const nlohmann::json list = picker->setupAttachmentData(b.types, false);
        entries = 0;
        for (const auto& [type, array] : list.items())
            entries += array.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_SetupAttachmentData)->Unit(benchmark::kMillisecond);

}  // namespace attachment_drag_bench
