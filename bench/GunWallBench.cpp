// The gun collection's heavier screens on a headless 256 x 192 surface, their bundled layouts
// installed by the start-up scan and shown through the real screen manager.
//
// BM_BuildLoadoutList: the loadouts screen's list of one owned gun with 12 loadout slots, all
// of them with a stored design (half of them named, half changed so that their rows generate a
// preview, the others showing the server's factory picture): the 12 rows' boxes, previews,
// names, touch areas and buttons built from the store. The factory pictures come from a
// loopback server and are downloaded once before timing, as a player who has seen the screen
// has them stored. The rows of the last build are detached outside the timing. CPU time of the
// calling thread as manual time. Goal: under 2 ms.
//
// BM_BuildWallOf150NewGuns: the gun wall's bundled layout shown through the real screen
// manager, over 150 owned guns (each a copy of the bundled demo pistol's package under
// its own key, installed by the start-up scan, with a card row and no place on the wall).
// GunWallScreen::buildWall with every card's place cleared first, so
// each gun goes through the slot search (which tests the slot against every preview placed so
// far, quadratic in the guns) and has its place written into its card row; the previews are
// made and their pictures asked for (the render thread draws them; after the first build
// they come from the preview files). Wall time of the call. Goal: under 10 ms.
//
// Each figure makes its own scene: run one per process (--benchmark_filter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "BenchGL.h"
#include "Collection/GunWallScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "Foundation/MD5.h"
#include "GameConfiguration.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "SignedRows.h"
#include "TempHome.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "Widgets/NodeWebImage.h"

namespace gun_wall_bench {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kLoadouts = 12;
const char* const kGun = "BenchRifle";

struct LoadoutsBench {
    zpbench::ScreenBenchKit kit;
    std::unique_ptr<zptest::TestHttpsServer> server;
    LoadoutsScreen* screen = nullptr;
    std::string error;
};

bool putRows(ZPZephrinObjectManager* store)
{
    const std::string key = kGun;
    bool stored = store->setRowValue(ZPRow("KaloGun", {{"key", key}, {"name", "Bench Rifle"}, {"isActive", "1"},
                                                       {"productTarget", "128"}, {"dateModified", "1"},
                                                       {"versionAvailable", "3"}}));
    stored = stored && store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "KaloGun+" + key}, {"itemType", "KaloGun"},
                                                                   {"itemKey", key}, {"isActive", "1"},
                                                                   {"productTarget", "128"}, {"dateModified", "1"}}));
    stored = stored && store->setRowValue(ZPRow(
                           "KaloOwnedCards", {{"key", key}, {"card", key}, {"dateModified", "1"},
                                              {"loadoutSlots", std::to_string(kLoadouts)}, {"xLocation", "0"},
                                              {"yLocation", "0"}, {"activeLoadout", "5"}, {"medal", "0"},
                                              {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}}));
    stored = stored && zptest::signStoredRow("KaloGun", key);
    for (int n = 0; n < kLoadouts && stored; ++n) {
        nlohmann::json design = {{"T", "KaloGun"}, {"K", key}, {"M", nlohmann::json::array()}};
        if (n % 2 == 0)
            design["N"] = "Design " + std::to_string(n);
        // A coloured zone makes the design differ from the factory gun.
        if (n % 4 < 2)
            design["S"] = {{"Z", {{"body", {40 * n, 90, 160}}}}};
        const std::string rowKey = key + "--" + std::to_string(n);
        stored = store->setRowValue(ZPRow("KaloLoadouts", {{"key", rowKey}, {"cardAndLoadout", rowKey},
                                                           {"loadout", design.dump()}, {"dateModified", "1"},
                                                           {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}}));
    }
    return stored;
}

// The shipped store configuration with the web pictures on the loopback server, and the gun's
// factory picture served at every name its web image may ask for.
bool servePictures(LoadoutsBench& b)
{
    b.server = std::make_unique<zptest::TestHttpsServer>();
    std::ifstream in(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string shipped = "https://img.kalovex.example/web/";
    if (config.find(shipped) == std::string::npos)
        return false;
    config.replace(config.find(shipped), shipped.size(), b.server->url("/web/"));
    const std::string configFile = b.kit.home->file("ZephrinObjectConfig.yaml");
    std::ofstream(configFile) << config;
    if (!ZPZephrinObjectConfig::loadFromFile(configFile))
        return false;
    ZPNetworkThread::setCAFile(b.server->caFile());
    const std::string picture = b.kit.home->file("picture.png");
    std::vector<uint8_t> pixels(16 * 16 * 4, 200);
    ZPPlatform::saveBufferToPNG(pixels.data(), picture, 16, 16);
    for (const char* postfix : {"", "-Normal"})
        for (const char* tag : {"", "@ZP1X", "@ZP2X", "@ZP4X"})
            b.server->serveFile(std::string("/web/KaloGun+") + kGun + "+FactoryPreviewV3" + postfix + tag + ".png",
                                picture);
    return ZPZephrinObjectConfig::getWebImageResourcePath() == b.server->url("/web/");
}

bool picturesStored(LoadoutsScreen* screen)
{
    for (const std::shared_ptr<NodeBase>& node : screen->allNodesNamed("PreviewImage")) {
        const auto image = std::dynamic_pointer_cast<NodeWebImage>(node);
        if (!image || !image->getDownloadURLs().empty() || !image->getTextureReady())
            return false;
    }
    return true;
}

void clearRows(LoadoutsScreen* screen)
{
    for (const std::shared_ptr<NodeBase>& row : screen->allNodesNamed("Box"))
        row->setParent(std::weak_ptr<NodeBase>());
}

LoadoutsBench& loadoutsBench()
{
    static LoadoutsBench b = [] {
        LoadoutsBench made;
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!servePictures(made)) {
            made.error = "the web pictures are not served from the loopback server";
            return made;
        }
        if (!ZPBaseResourceInfo(LoadoutsScreen::kLayout).doesExist()) {
            made.error = "the loadouts screen's layout is not in the store";
            return made;
        }
        // The game's configuration manager names the product target the catalogue rows are for.
        if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument(std::to_string(kLoadouts))) ||
            ZPProductConfigManagerBase::sharedManagerIfInstalled() != ZPProductConfigManager::sharedManager()) {
            made.error = "the configuration did not load";
            return made;
        }
        // The scan read rows before the configuration named the product target.
        ZPRow::resetProductTargetIndexForTesting();
        if (!putRows(ZPZephrinObjectManager::sharedManager())) {
            made.error = "the gun's rows did not store";
            return made;
        }
        if (!KaloCardManager::sharedManager()->startup() || !KaloCardManager::sharedManager()->getCardForKey(kGun)) {
            made.error = "the card manager made no card of the gun";
            return made;
        }
        ZPScreen::hideAll();
        made.screen = LoadoutsScreen::screen();
        made.screen->showToSelectLoadout(kGun);
        for (int i = 0; i < 120; ++i)
            made.kit.frame();
        if (!made.screen->isScreenLoaded() || !made.screen->scrollBox ||
            made.screen->allNodesNamed("Box").size() != static_cast<std::size_t>(kLoadouts)) {
            made.error = "the loadouts screen did not come up with its rows";
            return made;
        }
        if (!zptest::pumpMainThreadUntil(
                [&] {
                    made.kit.frame();
                    return picturesStored(made.screen);
                },
                std::chrono::seconds(20))) {
            made.error = "the factory pictures did not download from the loopback server";
            return made;
        }
        made.error.clear();
        return made;
    }();
    return b;
}

void BM_BuildLoadoutList(benchmark::State& state)
{
    LoadoutsBench& b = loadoutsBench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        clearRows(b.screen);
        state.ResumeTiming();
        const double begin = zpbench::threadSeconds();
        b.screen->buildLoadoutList();
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    state.counters["rows"] = static_cast<double>(b.screen->allNodesNamed("Box").size());
}
BENCHMARK(BM_BuildLoadoutList)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace gun_wall_bench

namespace gun_wall_build_bench {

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

}  // namespace gun_wall_build_bench

