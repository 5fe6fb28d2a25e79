// The collection's cell fill: updateGunCardForKey on one cloned small card, cycling through 16
// guns of a catalogue in the real store (half owned, a few with owned collectable cards), as a
// scrolling collection refills its cells. Each refill reads the gun's rows, sets the labels and
// badge, detaches the old picture and makes a new web image whose picture is already stored
// (downloaded once from a loopback server before timing). Goal: under 50 microseconds a cell.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "Collection/GunCardNodes.h"
#include "Collection/KaloCardManager.h"
#include "Collection/GunCardPreviews.h"
#include "FixedOwnedCardRarity.h"
#include "GameConfiguration.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "TestHttpsServer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace gun_card_node_bench {

// Times how long one card cell takes to be refilled for another gun. The first request for the
// scene prepares everything the refill depends on: a GL surface, a store pointed at a local
// picture server, catalogue rows, the node tree with its cell, and pictures downloaded in advance.
// The benchmark then only rotates the gun keys through that one cell. If preparation stops early,
// the scene carries the reason and the benchmark is skipped with it.
constexpr int kSurface = 256;
constexpr int kGuns = 16;

// Members are destroyed in reverse order, so the scene lets go of its nodes, camera and controller
// before the server, the GL context and the temporary home.
struct CardScene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::unique_ptr<zptest::TestHttpsServer> server;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeBase> host;
    std::vector<std::shared_ptr<NodeBase>> cell;
    std::vector<std::string> keys;
    bool ok = false;
    // This is the starting text because the first early return, taken when GL does not start, sets
    // no message of its own.
    std::string problem = "no GL context";
};

std::string gunKey(int i)
{
    return "BenchGun" + std::to_string(i);
}

// The static is filled by the lambda on the first call and shared afterwards. A failure is kept
// too: early returns leave ok false, and later calls get the same problem without another attempt.
CardScene& cardScene()
{
    static CardScene s = [] {
        CardScene made;
        ZPOpenGLManager* gl = zpbench::startHeadlessGL(made.home, made.gl, kSurface);
        if (!gl)
            return made;
        // The shipped store configuration with the pictures on a loopback server, loaded before
        // the store opens.
        made.server = std::make_unique<zptest::TestHttpsServer>();
        std::ifstream in(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the first occurrence of each address is replaced, and an address that the
        // configuration lacks is skipped silently. The path check after the store scan catches a
        // web picture address that was not redirected.
        for (const auto& [shipped, local] :
             {std::pair<std::string, std::string>{"https://img.kalovex.example/web/", "/web/"},
              {"https://cdn.kalovex.example/packages/", "/cdn/"},
              {"https://api.kalovex.example/command", "/command"}})
            if (config.find(shipped) != std::string::npos)
                config.replace(config.find(shipped), shipped.size(), made.server->url(local));
        const std::string configFile = made.home->file("ZephrinObjectConfig.yaml");
        // The temporary stream closes at the end of this statement, so the text is fully written
        // before the next line loads the file.
        std::ofstream(configFile) << config;
        ZPZephrinObjectConfig::loadFromFile(configFile);
        // The downloads go over HTTPS to the local server, so its CA file must be set before the
        // first picture is requested.
        ZPNetworkThread::setCAFile(made.server->caFile());

        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        store->initialize();
        zptest::loadGameConfiguration(zptest::gameConfigurationDocument());
        zpbench::waitForStoreScan();
        if (ZPZephrinObjectConfig::getWebImageResourcePath() != made.server->url("/web/") ||
            ZPFileManager::getPathForFile("FontData.json", "ZPFont", "Bold").empty()) {
            made.problem = "the loopback web image path or the bundled font ZPFont+Bold is missing";
            return made;
        }
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        setupProductManager();

        // The picture every gun shows, at each name its web image may ask for.
        const std::string picture = made.home->file("picture.png");
        std::vector<uint8_t> pixels(16 * 16 * 4, 200);
        ZPPlatform::saveBufferToPNG(pixels.data(), picture, 16, 16);
        std::map<std::string, int> rarities;
        store->beginTransaction();
        for (int i = 0; i < kGuns; ++i) {
            const std::string key = gunKey(i);
            made.keys.push_back(key);
            store->setRowValue(ZPRow("KaloGun", {{"key", key}, {"name", key}, {"isActive", "1"},
                                                 {"productTarget", "128"}, {"versionAvailable", "2"}}));
            // Even indexes are owned, which makes 8 of the 16 guns.
            if (i % 2 == 0)
                store->setRowValue(ZPRow("KaloOwnedItems", {{"key", "KaloGun+" + key}, {"itemType", "KaloGun"},
                                                            {"itemKey", key}}));
            // Guns 0, 4, 8 and 12 get rarities 0, 4, 2 and 0. Multiples of four are even, so each
            // of them is also an owned gun.
            if (i % 4 == 0)
                rarities[key] = i % 6;
            // Two postfixes and four tags give 8 names per gun, 128 in all, served from the same
            // file. The V2 in the name goes with versionAvailable 2 in the row and the 2 passed
            // when the warm-up images are created, so change them together.
            for (const char* postfix : {"", "-Normal"})
                for (const char* tag : {"", "@ZP1X", "@ZP2X", "@ZP4X"})
                    made.server->serveFile("/web/KaloGun+" + key + "+FactoryPreviewV2" + postfix + tag + ".png",
                                           picture);
        }
        store->endTransaction();
        zptest::FixedOwnedCardRarity::install(rarities);
        // The rows are committed and the fixed rarities installed before the card manager starts.
        KaloCardManager::sharedManager()->startup();

        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        made.host = ZPNodeFactory::sharedManager()->createNode("Base", nlohmann::json::object(), "Host", nullptr, "",
                                                               "", made.controller->getRootNode());

        // The cloned cell the collection screen would hand over.
        const std::shared_ptr<NodeBase> back =
            createCardBack("CollectionSmallV2", nlohmann::json::array({0, 0, 0}), made.host);
        if (!back) {
            made.problem = "no card background";
            return made;
        }
        const std::shared_ptr<NodeBase> frame = createCardFrame(back);
        const std::shared_ptr<NodeBase> badge = createRarityBadge(back);
        const std::shared_ptr<NodeTextLabel> name = createNameLabel("", back);
        const std::shared_ptr<NodeBase> tray = createBottomTray("", back);
        // The refill receives these nodes as a plain list, so their order matters. Taking the
        // front child requires the tray to have at least one child by now.
        made.cell = {made.host, back, frame, tray, tray->getChildren().front(), name, badge};

        // Every picture downloaded once, so timed refills read stored files as a scrolled
        // collection does.
        std::vector<std::shared_ptr<NodeWebImage>> warm;
        for (const std::string& key : made.keys)
            warm.push_back(createFactoryGunWebImageForKey(key, 2, back));
        // Each poll advances the scene by one frame. An image counts as stored when it has no
        // download addresses left and its texture is ready. A null image never passes, so it ends
        // in the 20 second timeout.
        const bool stored = zptest::pumpMainThreadUntil(
            [&] {
                made.controller->advanceByTime(1.0f / 60.0f);
                for (const auto& image : warm)
                    if (!image || !image->getDownloadURLs().empty() || !image->getTextureReady())
                        return false;
                return true;
            },
            std::chrono::seconds(20));
        // An empty parent detaches the warm-up images, whether or not the wait succeeded, so the
        // timed cell does not carry 16 extra pictures.
        for (const auto& image : warm)
            if (image)
                image->setParent(std::weak_ptr<NodeBase>());
        if (!stored) {
            made.problem = "the pictures did not download from the loopback server";
            return made;
        }
        made.ok = true;
        return made;
    }();
    return s;
}

void BM_UpdateGunCardForKey(benchmark::State& state)
{
    // Fetched ahead of the loop, so building the scene and downloading are not part of the timing.
    CardScene& s = cardScene();
    if (!s.ok) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // Iteration 0 uses BenchGun0, iteration 15 BenchGun15, and iteration 16 starts over.
        // Consecutive refills therefore always switch to a different gun.
        const std::string& key = s.keys[i++ % s.keys.size()];
        updateGunCardForKey(key, "CollectionSmallV2", 0, true, key, "1 / 4", s.cell);
    }
    benchmark::DoNotOptimize(s.cell.back());
    // A constant printed beside the measured time for comparison; nothing here enforces it.
    state.counters["goal_us"] = 50;
}
BENCHMARK(BM_UpdateGunCardForKey)->Unit(benchmark::kMicrosecond);

}  // namespace gun_card_node_bench
