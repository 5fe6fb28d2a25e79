// The sticker extension's browser load: StickerManager::setupStickers over 60 stock stickers and
// 200 user stickers in a fresh app-group folder (the stock list, the coordinated index read, the
// front insertion into the filters and "All"). Goal: under 10 ms.
//
// The sticker editor's picks on a headless 1792 x 828 surface, on the gun view of the two-zone
// fixture gun (tests/support/TwoZoneGunFixture) with its real full-screen preview, skinner and
// node preview; the point is the place for a new sticker (zone 1). Wall time per call.
// - StickerGunView/touchBegin: the zone pass, the sticker-index pass over a skin of one sticker,
//   then the skin redraws (the base skin, the working skin with the sticker as the temporary
//   one). Goal: under 8 ms.
// - StickerGunView/dragStep: the zone pass and the offset pass with the sticker's position as the
//   reference. Goal: under 4 ms, a quarter of a 60 Hz frame.
// - StickerGunView/sheetChoice: the full-screen zone read-back, its scan and centring, and the
//   offset pass at the place found. Goal: under 20 ms.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "MainThreadPump.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreen.h"
#include "Shared/AppGroup.h"
#include "Shared/StickerManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Stickers/StickerEditorGunView.h"
#include "TestPaths.h"
#include "TwoZoneGunFixture.h"

namespace {

constexpr int kStockStickers = 60;
constexpr int kUserStickers = 200;

void writeBenchFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A private container and bundle, filled once per process.
void prepareStickerStore()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    char folderTemplate[] = "/tmp/sticker-bench-XXXXXX";
    const std::string root = mkdtemp(folderTemplate);
    // The folder goes with the process.
    static const struct RemoveAtExit {
        std::string path;
        ~RemoveAtExit() { std::filesystem::remove_all(path); }
    } removeAtExit {root};
    setenv("KALOVEX_APP_GROUP_DIR", (root + "/group").c_str(), 1);
    AppGroup::setLogSink([](const std::string&) {});

    const char* const keys[] = {"Pistols", "Rifles", "Shotguns", "Other"};
    nlohmann::json stock = nlohmann::json::object();
    stock["OrderedKeys"] = nlohmann::json::array();
    for (int k = 0; k < 4; ++k) {
        stock["OrderedKeys"].push_back(keys[k]);
        nlohmann::json filter = nlohmann::json::object();
        filter["header_text"] = std::string(keys[k]) + " STICKERS";
        filter["stickers"] = nlohmann::json::array();
        for (int i = 0; i < kStockStickers / 4; ++i) {
            nlohmann::json entry = nlohmann::json::object();
            entry["file_name"] = "Stickers/" + std::string(keys[k]) + std::to_string(i) + ".png";
            entry["display_name"] = std::string(keys[k]) + " " + std::to_string(i);
            filter["stickers"].push_back(entry);
        }
        stock[keys[k]] = filter;
    }
    writeBenchFile(root + "/StockStickers.json", stock.dump());
    writeBenchFile(root + "/image.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, 'x'));

    StickerManager& store = StickerManager::sharedStickerManager();
    store.setBundlePath(root);
    std::time_t moment = 1700000000;
    store.setClock([&moment] { return moment++; });
    for (int i = 0; i < kUserStickers; ++i)
        store.addUserSticker(root + "/image.png", "Design " + std::to_string(i), keys[i % 5 == 4 ? 3 : i % 4]);
    store.setClock([] { return std::time(nullptr); });
}

void setupStickersBench(benchmark::State& state)
{
    prepareStickerStore();
    StickerManager& store = StickerManager::sharedStickerManager();
    for (auto _ : state) {
        store.setupStickers();
        benchmark::DoNotOptimize(store.getNumStickersOfType("All"));
    }
    if (store.getNumStickersOfType("All") != static_cast<std::size_t>(kStockStickers + kUserStickers))
        state.SkipWithError("the store did not load every sticker");
}

constexpr int kGunViewWidth = 1792;
constexpr int kGunViewHeight = 828;

struct GunViewBench {
    zpbench::ScreenBenchKit kit;
    std::unique_ptr<ZPScreen> owner;
    StickerEditorGunView view;
    std::shared_ptr<ItemSkinValue> baseSkin;
    std::shared_ptr<ItemSkinValue> workingSkin;
    int x = 0;
    int y = 0;
    std::string error;
};

// One frame of the editor: the scene, then the gun view advanced and drawn.
void gunViewFrame(GunViewBench& b)
{
    b.kit.frame();
    b.view.advanceByTime(1.0f / 60.0f);
    ZPOpenGLManager::sharedManager()->bindFrameBuffer("Front");
    ZPOpenGLManager::sharedManager()->setFullScreenViewport();
    b.view.render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

GunViewBench& gunViewBench()
{
    static GunViewBench b;
    static bool made = false;
    if (made)
        return b;
    made = true;
    b.error = b.kit.start(kGunViewWidth, kGunViewHeight, [] { setupProductManager(); },
                          [](const std::filesystem::path& packages) {
                              std::filesystem::copy_file(
                                  std::filesystem::path(zptest::builtBundleDir()) / "ZephrinPreviewConfig.yaml",
                                  packages.parent_path() / "ZephrinPreviewConfig.yaml",
                                  std::filesystem::copy_options::overwrite_existing);
                              zptest::addTwoZoneGunPackages(packages.string());
                          });
    if (!b.error.empty())
        return b;
    ZPScreen::hideAll();
    b.owner = std::make_unique<ZPScreen>();
    if (!b.view.build(zptest::twoZoneGun())) {
        b.error = "the gun view was not built";
        return b;
    }
    b.view.start(*b.owner, nullptr, {});
    for (int i = 0; i < 600 && !b.view.isLoaded(); ++i) {
        gunViewFrame(b);
        zptest::runSchedulerFor(std::chrono::milliseconds(5));
    }
    // The picture reaches the drawer and fades in; the picks read fully drawn pixels.
    for (int i = 0; i < 120; ++i)
        gunViewFrame(b);
    if (!b.view.isLoaded()) {
        b.error = "the full-screen preview was not built";
        return b;
    }
    const StickerScreenPixel place = b.view.findPlaceForNewSticker();
    b.x = static_cast<int>(place.x);
    b.y = static_cast<int>(place.y);
    if (b.x == 0 || b.y == 0 || b.view.pickZoneAt(b.x, b.y) != 1) {
        b.error = "no place on zone 1";
        return b;
    }
    const StickerSkinPosition at = b.view.readSkinPositionAt(b.x, b.y, {});
    const std::string sticker = std::string(R"({"S": {"0": [{"K": ")") + zptest::kTwoZoneGunSticker +
                                R"(", "X": )" + std::to_string(at.u) + R"(, "Y": )" + std::to_string(at.v) + "}]}}";
    b.baseSkin = b.view.baseSkin() ? b.view.baseSkin() : std::make_shared<ItemSkinValue>();
    b.workingSkin = std::make_shared<ItemSkinValue>(nlohmann::json::parse(sticker), nullptr);
    return b;
}

void touchBeginBench(benchmark::State& state)
{
    GunViewBench& b = gunViewBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    int zone = 0;
    for (auto _ : state) {
        zone = b.view.pickZoneAt(b.x, b.y);
        benchmark::DoNotOptimize(b.view.pickStickerIndexAt(b.workingSkin, b.x, b.y));
        b.view.skinner()->setNewSkin(b.baseSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
        b.view.skinner()->setNewTemporarySkin(b.workingSkin, "");
        glFinish();
    }
    if (zone != 1)
        state.SkipWithError("the zone pass lost the gun");
}

void dragStepBench(benchmark::State& state)
{
    GunViewBench& b = gunViewBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    const StickerSkinPosition reference = b.view.readSkinPositionAt(b.x, b.y, {});
    StickerSkinPosition at;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.view.pickZoneAt(b.x, b.y));
        at = b.view.readSkinPositionAt(b.x, b.y, reference);
    }
    if (at.u == 0.0f && at.v == 0.0f)
        state.SkipWithError("the offset pass found no gun");
}

void sheetChoiceBench(benchmark::State& state)
{
    GunViewBench& b = gunViewBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    // A choice on the sheet commits the selection first: the committed skin is showing.
    b.view.skinner()->setNewSkin(b.baseSkin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
    StickerSkinPosition at;
    for (auto _ : state) {
        const StickerScreenPixel place = b.view.findPlaceForNewSticker();
        at = b.view.readSkinPositionAt(static_cast<int>(place.x), static_cast<int>(place.y), {});
    }
    if (at.u == 0.0f && at.v == 0.0f)
        state.SkipWithError("the offset pass found no gun at the place");
}

const bool stickerPickBenchRegistered = [] {
    benchmark::RegisterBenchmark("StickerManager::setupStickers", setupStickersBench)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StickerGunView/touchBegin", touchBeginBench)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("StickerGunView/dragStep", dragStepBench)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("StickerGunView/sheetChoice", sheetChoiceBench)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
