// The attachment editor's figures on the demo pistol, on a headless 896 x 414 surface with the
// app's store and the bundled packages (start-up scan), the pistol built into a node controller
// as the editor holds it.
//
// BM_SetupAttachmentData: setupAttachmentData for the standard list over 300 "KaloAttachment"
// rows (100 each of the pistol's rail, muzzle and charm mounts, spread over ten types, every
// third one owned), with the types from getAttachmentTypes taken once outside the loop. Wall
// time per call. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

#include "AppShell/AppDelegate.h"
#include "AppShell/ZPProductConfigManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/KaloCardManager.h"
#include "Customisation/AttachmentSelectionScreen.h"
#include "GameConfiguration.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"

namespace attachment_drag_bench {

constexpr int kWidth = 896;
constexpr int kHeight = 414;
constexpr int kRows = 300;

struct ListBench {
    zpbench::ScreenBenchKit kit;
    std::shared_ptr<ZPNodeController> editor;
    std::shared_ptr<ZPItem> gun;
    std::set<std::string> types;
    std::string error;
};

ListBench& listBench()
{
    static ListBench b = [] {
        ListBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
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
