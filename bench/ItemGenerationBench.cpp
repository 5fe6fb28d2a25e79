// Items: generating a gun with 10 attachments two levels deep (five red dots on the top rail,
// each carrying a laser) into a node controller, beside loading the same clusters into the
// controller directly, without item logic; and reading the generated tree back into an item.
// The packages are the item test fixtures, installed by the start-up scan; the sprite sheets
// are loaded once and stay cached between runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchGL.h"
#include "App/AppDelegate.h"
#include "BenchJSON.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRedDots = 5;

struct GenerationFixture {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPItem> gun;
    bool ok = false;

    GenerationFixture()
    {
        // The bundle is set before anything reads it: the file manager keeps the first one.
        home = std::make_unique<zptest::TempHome>();
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(64, 64);
        if (!gl->ok())
            return;
        const std::string bundle = home->file("Bundle");
        const std::string fixture = zptest::fixturesDir() + "/item-packages";
        fs::create_directories(bundle + "/Packages");
        fs::copy(fixture + "/ZephrinObjectConfig.yaml", bundle + "/ZephrinObjectConfig.yaml");
        for (const auto& entry : fs::directory_iterator(fixture + "/Packages"))
            fs::copy_file(entry.path(), bundle + "/Packages/" + entry.path().filename().string());
        for (const char* id : {"KaloGun+TestGun", "KaloAttachment+RedDot", "KaloAttachment+Laser"}) {
            fs::copy_file(zptest::fixturesDir() + "/sprites/sheet.json", bundle + "/Packages/" + id + "+SpriteMap.json");
            fs::copy_file(zptest::fixturesDir() + "/sprites/sheet@ZP1X.png",
                          bundle + "/Packages/" + id + "+SpriteMap@ZP1X.png");
        }
        fs::copy(zptest::builtBundleDir() + "/Shaders", bundle + "/Shaders", fs::copy_options::recursive);
        fs::copy_file(zptest::builtBundleDir() + "/ZephrinEngineShaderConfig.yaml",
                      bundle + "/ZephrinEngineShaderConfig.yaml");
        setenv("KALOVEX_BUNDLE", bundle.c_str(), 1);
        zcore::FileUtils::destroyInstance();
        ZPZephrinObjectConfig::reset();
        zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(64.0f, 64.0f));
        ZPOpenGLManager* glManager = ZPOpenGLManager::sharedManager();
        glManager->UpdateHardwareScreenScale(1.0f, 64, 64);
        glManager->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        for (int i = 0; i < 1000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        setupProductManager();

        controller = ZPNodeController::createNodeController();
        auto camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setViewportSize(zcore::Size(64, 64));
        controller->setTransform(camera);

        nlohmann::json item = zpbench::parseJSON(R"({"T": "KaloGun", "K": "TestGun",
            "M": [{"N": "Stock", "MN": "StockRest", "MT": 1, "P": 0.5}], "A": {"TopRail": []}})");
        for (int i = 0; i < kRedDots; ++i) {
            nlohmann::json redDot = {{"K", "RedDot"}};
            redDot["M"] = {{{"N", "Attach"}, {"MN", "TopRail"}, {"MT", 1}, {"P", 0.8 - i * 0.1}}};
            redDot["A"]["Under"] = zpbench::parseJSON(R"([{"K": "Laser", "M": [{"N": "Attach", "MN": "Under", "MT": 1}]}])");
            item["A"]["TopRail"].push_back(redDot);
        }
        gun = std::make_shared<ZPItem>(item, nullptr);
        // A first run loads and caches every package and sprite sheet.
        gun->generateInNodeController(controller, nullptr, false, "");
        ok = gun->numExternalAttachments() == 2 * kRedDots && !controller->getNodesWithName("LaserSide").empty();
    }
};

GenerationFixture& generationFixture()
{
    static GenerationFixture instance;
    return instance;
}

void BM_GenerateGunWithTenAttachments(benchmark::State& state)
{
    GenerationFixture& f = generationFixture();
    if (!f.ok) {
        state.SkipWithError("fixture packages did not load");
        return;
    }
    for (auto _ : state) {
        f.controller->removeAllNodes();
        f.gun->generateInNodeController(f.controller, nullptr, false, "");
    }
}
BENCHMARK(BM_GenerateGunWithTenAttachments)->Unit(benchmark::kMicrosecond);

// The same clusters, added directly: the gun's default cluster with its stock rebuilt on the
// other point mount, a red dot in its "Up" form on the top rail and a laser in its "Left" form
// on each red dot's mount.
void BM_LoadSameClustersWithoutItemLogic(benchmark::State& state)
{
    GenerationFixture& f = generationFixture();
    if (!f.ok) {
        state.SkipWithError("fixture packages did not load");
        return;
    }
    auto redDot = f.controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloAttachment+RedDot");
    auto laser = f.controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloAttachment+Laser");
    auto gunPackage = f.controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloGun+TestGun");
    for (auto _ : state) {
        f.controller->removeAllNodes();
        f.controller->addDefaultClusterForBaseResourceID("KaloGun+TestGun", false);
        auto root = f.controller->getRootNode();
        auto stock = root->getFirstDescendantMatching("NodeAttach", "", "", "Stock", "", "");
        stock->setParent(std::weak_ptr<NodeBase>());
        f.controller->addNodeAndInitializeTree(gunPackage->createAttachmentClusterWithName("Stock", "Left"),
                                               *root->getFirstDescendantMatching("NodeMount", "", "", "StockRest", "", ""));
        auto rail = root->getFirstDescendantMatching("NodeMount", "", "", "TopRail", "", "");
        for (int i = 0; i < kRedDots; ++i) {
            auto dot = redDot->createAttachmentClusterWithName("Attach", "Up");
            f.controller->addNodeAndInitializeTree(dot, *rail);
            auto under = dot->getFirstDescendantMatching("NodeMount", "", "", "Under", "", "");
            f.controller->addNodeAndInitializeTree(laser->createAttachmentClusterWithName("Attach", "Left"), *under);
        }
    }
}
BENCHMARK(BM_LoadSameClustersWithoutItemLogic)->Unit(benchmark::kMicrosecond);

void BM_ReadBackGunWithTenAttachments(benchmark::State& state)
{
    GenerationFixture& f = generationFixture();
    if (!f.ok) {
        state.SkipWithError("fixture packages did not load");
        return;
    }
    f.controller->removeAllNodes();
    f.gun->generateInNodeController(f.controller, nullptr, false, "");
    for (auto _ : state) {
        auto back = std::make_shared<ZPItem>(f.controller, f.controller->getRootNode());
        benchmark::DoNotOptimize(back->numExternalAttachments());
    }
    if (*std::make_shared<ZPItem>(f.controller, f.controller->getRootNode()) != *f.gun)
        state.SkipWithError("the tree read back differs from the item");
}
BENCHMARK(BM_ReadBackGunWithTenAttachments)->Unit(benchmark::kMicrosecond);

}  // namespace
