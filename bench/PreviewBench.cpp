// Previews: 50 store-card previews (100 x 60, stored as files) of a 60-node gun, rendered by
// the preview manager's own thread in its own context. Reported: the wall time per preview
// from request to callback (the thread and the tick poll every 100 ms), the render and
// save time of one preview on a context of its own, and the main thread's time per
// scheduler pass while the previews render, against the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "App/AppDelegate.h"
#include "BenchJSON.h"
#include "Foundation/Core/Scheduler.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Skinning/ZPPreviewImageGenerator.h"
#include "Skinning/ZPPreviewManager.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 60;
constexpr int kPreviews = 50;

// A gun package whose main cluster is kNodes sprite nodes (0.5 mm squares) in a 10 x 6 grid.
void writeBigGun(const std::string& packages)
{
    std::string data = "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n";
    const char* sprites[] = {"red", "green", "blue", "white", "grey"};
    for (int i = 0; i < kNodes; ++i)
        data += "      - {Name: Part" + std::to_string(i) + ", Type: Base, Sprite: " + sprites[i % 5] +
                ", Position: {X: " + std::to_string((i % 10) * 0.5) + ", Y: " + std::to_string((i / 10) * 0.5) +
                ", Z: 0}}\n";
    zptest::writeFile(packages + "/KaloGun+BigGun+Data.yaml", data);
    zptest::writeFile(packages + "/KaloGun+BigGun+Package.yaml",
                      "Version: 1\nPixelsPerMillimeter: 32\nRow:\n  name: Big gun\n  isActive: yes\n"
                      "  productTarget: 255\n  widthInMM: 5.5\n  heightInMM: 3.5\n");
    fs::copy_file(zptest::fixturesDir() + "/sprites/sheet.json", packages + "/KaloGun+BigGun+SpriteMap.json");
    // Every resolution the store card may ask for; the same sheet serves.
    for (const char* tag : {"1", "2", "4", "8"})
        for (const char* postfix : {"", "-Normal"})
            fs::copy_file(zptest::fixturesDir() + "/sprites/sheet@ZP1X.png",
                          packages + "/KaloGun+BigGun+SpriteMap" + postfix + "@ZP" + tag + "X.png");
}

struct PreviewFixture {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPItem> gun;
    bool ok = false;

    PreviewFixture()
    {
        // The game's launch order: its node factory and product settings are in before the
        // product manager is first read (the GL and store set-up below read it).
        setupProductManager();
        home = std::make_unique<zptest::TempHome>();
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(64, 64);
        if (!gl->ok())
            return;
        const std::string bundle = home->file("Bundle");
        fs::create_directories(bundle + "/Packages");
        fs::copy(zptest::fixturesDir() + "/item-packages/ZephrinObjectConfig.yaml", bundle + "/ZephrinObjectConfig.yaml");
        writeBigGun(bundle + "/Packages");
        fs::copy(zptest::builtBundleDir() + "/Shaders", bundle + "/Shaders", fs::copy_options::recursive);
        for (const char* file : {"ZephrinEngineShaderConfig.yaml", "ZephrinPreviewConfig.yaml", "HoloSpectrum.png"})
            fs::copy_file(zptest::builtBundleDir() + "/" + file, bundle + "/" + file);
        setenv("KALOVEX_BUNDLE", bundle.c_str(), 1);
        zcore::FileUtils::destroyInstance();
        ZPZephrinObjectConfig::reset();
        // A phone-sized screen: the store card is 0.45 x 0.3 of it.
        zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(750.0f, 1334.0f));
        ZPOpenGLManager* glManager = ZPOpenGLManager::sharedManager();
        glManager->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        for (int i = 0; i < 1000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gun = std::make_shared<ZPItem>(zpbench::parseJSON(R"({"T": "KaloGun", "K": "BigGun"})"), nullptr);
        ok = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", "BigGun").exists;
    }
};

PreviewFixture& previewFixture()
{
    static PreviewFixture instance;
    return instance;
}

// One store card rendered and saved on the calling thread's context.
void BM_RenderOneStoreCard(benchmark::State& state)
{
    PreviewFixture& f = previewFixture();
    if (!f.ok) {
        state.SkipWithError("the bench gun did not install");
        return;
    }
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size size = ZPPreviewManager::sharedManager()->getPreviewSizeForType("StoreCard");
    int run = 0;
    for (auto _ : state) {
        const auto channels = ZPPreviewImageGenerator::generateFixedSizePreviewForItem(f.gun, "Bench", size);
        for (const auto& [postfix, frameBuffer] : channels) {
            gl->bindFrameBuffer(frameBuffer);
            gl->writeCurrentFramebufferToPngAtPath(
                ZPFileManager::getStoragePathForFile("Bench" + std::to_string(run % 4) + postfix + ".png"), true, 0);
        }
        ZPPreviewManager::deleteFrameBuffers(channels);
        ++run;
    }
    state.counters["width"] = size.width;
    state.counters["height"] = size.height;
}
BENCHMARK(BM_RenderOneStoreCard)->Unit(benchmark::kMillisecond)->Iterations(20);

// 50 file previews through the background thread while the main thread runs its scheduler
// as a 60 Hz frame loop would.
void BM_FiftyBackgroundStoreCards(benchmark::State& state)
{
    PreviewFixture& f = previewFixture();
    if (!f.ok) {
        state.SkipWithError("the bench gun did not install");
        return;
    }
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    // Tags never used before in this process, so each repetition (--benchmark_repetitions)
    // renders all fifty again instead of finding the last one's stored files.
    static int round = 0;
    for (auto _ : state) {
        int done = 0;
        int failed = 0;
        std::vector<std::string> ids;
        for (int i = 0; i < kPreviews; ++i)
            ids.push_back(manager->generatePreviewIfNeededForItem(
                f.gun, "Bench" + std::to_string(round) + "_" + std::to_string(i), "StoreCard", ZPPreviewDeliveryFile,
                8.0f, false, [&](const nlohmann::json&) { ++done; },
                [&](const nlohmann::json&, const std::string&) { ++failed; }));
        ++round;
        double longestPass = 0.0;
        double totalPass = 0.0;
        long passes = 0;
        long slowPasses = 0;
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (done + failed < kPreviews) {
            const auto now = std::chrono::steady_clock::now();
            scheduler->update(std::chrono::duration<float>(now - last).count());
            const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count();
            last = now;
            // The nodes showing the previews keep their requests fresh every frame.
            for (const std::string& id : ids)
                manager->updateRequestTimeForID(id);
            totalPass += spent;
            longestPass = std::max(longestPass, spent);
            slowPasses += spent > 0.5 ? 1 : 0;
            ++passes;
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120))
                break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["failed"] = failed;
        state.counters["ms_per_preview"] = seconds * 1000.0 / kPreviews;
        state.counters["main_ms_per_pass_mean"] = passes ? totalPass / passes : 0.0;
        state.counters["main_ms_per_pass_max"] = longestPass;
        state.counters["passes"] = passes;
        state.counters["passes_over_0_5ms"] = slowPasses;
        state.counters["frame_share_mean_pct"] = passes ? totalPass / passes / 16.667 * 100.0 : 0.0;
    }
}
BENCHMARK(BM_FiftyBackgroundStoreCards)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
