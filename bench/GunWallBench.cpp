// The gun wall on a headless 256 x 192 surface: its bundled layout shown through the real
// screen manager, over 150 owned guns (each a copy of the bundled demo pistol's package under
// its own key, installed by the start-up scan, with a card row and no place on the wall).
//
// BM_BuildWallOf150NewGuns: GunWallScreen::buildWall with every card's place cleared first, so
// each gun goes through the slot search (which tests the slot against every preview placed so
// far, quadratic in the guns) and has its place written into its card row; the previews are
// made and their pictures asked for (the render thread draws them; after the first build
// they come from the preview files). Wall time of the call. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppShell/AppDelegate.h"
#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductPlatform.h"
#include "AppShell/ZPProductUserManager.h"
#include "Collection/GunWallScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Foundation/MD5.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "TestPaths.h"

namespace gun_wall_bench {

namespace fs = std::filesystem;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kGuns = 150;

std::string gunKey(int i)
{
    return "WallGun" + std::to_string(i);
}

// The demo pistol's package files under each bench gun's key, and the preview types.
void writePackages(const fs::path& packages)
{
    const std::string pistol = "KaloGun+DemoPistol+";
    std::vector<fs::path> files;
    for (const auto& file : fs::directory_iterator(packages))
        if (file.path().filename().string().rfind(pistol, 0) == 0)
            files.push_back(file.path());
    for (int i = 0; i < kGuns; ++i)
        for (const fs::path& file : files)
            fs::copy_file(file, packages / ("KaloGun+" + gunKey(i) + "+" + file.filename().string().substr(pistol.size())),
                          fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(zptest::builtBundleDir()) / "ZephrinPreviewConfig.yaml",
                  packages.parent_path() / "ZephrinPreviewConfig.yaml", fs::copy_options::overwrite_existing);
}

struct Bench {
    zpbench::ScreenBenchKit kit;
    GunWallScreen* wall = nullptr;
    std::string error;
};

// An owned, signed catalogue gun with its card row, as the server's sync leaves them.
void putOwnedGun(ZPZephrinObjectManager* store, const std::string& key)
{
    ZPRow gun = store->getPackageForType("KaloGun", key);
    gun["isActive"] = "1";
    gun["productTarget"] = "128";
    gun["length"] = std::to_string(200 + (key.size() * 37) % 900);
    std::string text;
    for (const std::string& column : ZPZephrinObjectConfig::getTable("KaloGun")->signedColumns)
        text += column + "=" + gun[column] + "\n";
    gun["signature"] = MD5(text + ZPZephrinObjectConfig::getSignatureSuffix()).hexdigest();
    store->setRowValue(gun);
    store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "KaloGun+" + key}, {"itemType", "KaloGun"}, {"itemKey", key},
                                                {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"}}));
    store->setRowValue(ZPRow("KaloOwnedCards", {{"key", key}, {"card", key}, {"dateModified", "1"},
                                                {"loadoutSlots", "6"}, {"xLocation", "0"}, {"yLocation", "0"},
                                                {"activeLoadout", "0"}, {"medal", "0"}, {"needsSynced", "0"},
                                                {"syncRetriesRemaining", "2"}}));
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        // The product's managers, as the launch makes them before anything asks them.
        made.error = made.kit.start(
            kWidth, kHeight,
            [] {
                setupProductManager();
                ZPProductPlatform::sharedManager();
                ZPProductConfigManager::sharedManager();
                ZPProductUserManager::sharedManager();
            },
            writePackages);
        if (!made.error.empty())
            return made;
        // The remote configuration, as the start-up has it before the collection opens.
        ZPProductConfigManager::sharedManager();
        zptest::loadGameConfiguration(zptest::gameConfigurationDocument());
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        store->beginTransaction();
        for (int i = 0; i < kGuns; ++i)
            putOwnedGun(store, gunKey(i));
        store->endTransaction();
        // The cards of the bench guns, as the card manager's refresh after a sync makes them.
        std::vector<std::string> keys;
        for (int i = 0; i < kGuns; ++i)
            keys.push_back(gunKey(i));
        KaloCardManager::sharedManager()->refreshCards(keys);
        made.wall = GunWallScreen::screen();
        made.wall->show();
        for (int i = 0; i < 120 && !made.wall->isScreenLoaded(); ++i)
            made.kit.frame();
        if (!made.wall->isScreenLoaded() || made.wall->wallPreviews.size() != static_cast<size_t>(kGuns)) {
            made.error = "the wall did not load with " + std::to_string(kGuns) + " previews (" +
                         std::to_string(made.wall->wallPreviews.size()) + ")";
            return made;
        }
        // The first pictures drawn, so later builds find them as the player's second visit does.
        for (int i = 0; i < 600; ++i)
            made.kit.frame();
        return made;
    }();
    return b;
}

// Takes the previews of the last build off the wall and clears every card's place.
void clearWall(GunWallScreen& wall)
{
    for (const std::shared_ptr<NodeBase>& preview : wall.wallPreviews)
        wall.nodeController->removeNode(preview);
    if (wall.autoResizingBackground)
        wall.nodeController->removeNode(wall.autoResizingBackground);
    for (const std::shared_ptr<KaloCard>& card : wall.wallCards)
        card->location = zcore::Vec2(0.0f, 0.0f);
}

void BM_BuildWallOf150NewGuns(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        clearWall(*b.wall);
        state.ResumeTiming();
        b.wall->buildWall();
        state.PauseTiming();
        if (b.wall->wallPreviews.size() != static_cast<size_t>(kGuns)) {
            state.SkipWithError("a build placed fewer guns than it owns");
            return;
        }
        b.kit.frame();
        state.ResumeTiming();
    }
    state.counters["guns"] = kGuns;
}
BENCHMARK(BM_BuildWallOf150NewGuns)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace gun_wall_bench

BENCHMARK_MAIN();
