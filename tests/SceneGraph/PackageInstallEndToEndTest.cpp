// A package that exists only on a loopback content server: installed through the package
// installer, then loaded through a node controller's package cache and drawn on the headless
// GL context.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "SceneGraph/NodeRoot.h"
#include "TestHttpsServer.h"
#include "TestZip.h"

namespace {

using namespace zptest::resourcepackage;

// The surface, the fake GL view, the camera's viewport and the pixel index all use this one side
// length, so the pixel read at the end stays in the middle if the value changes.
constexpr int kEndToEndSurface = 64;

// The node's Sprite has to be a name that the sprites/sheet.json fixture knows, because that file
// is packed beside this text as SpriteMap.json. StartupCluster picks Main, which is what lets the
// load below ask for the default cluster without naming one.
const char* const kDownloadedData = R"(StartupCluster: Main
Clusters:
  Main:
    - {Name: Swatch, Type: Base, Sprite: red, ScaleForPPM: false}
)";

TEST(PackageInstallEndToEnd, DownloadedPackageIsInstalledLoadedAndDrawn)
{
    ZPThreading::setMainThreadToCurrentThread();
    zptest::HeadlessGL gl(kEndToEndSurface, kEndToEndSurface);
    ASSERT_TRUE(gl.ok()) << "no headless OpenGL ES 2 context";

    zptest::TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    std::string config = zptest::readFile(zptest::fixturesDir() + "/packages/" + ZPZephrinObjectConfig::kConfigFileName);
    const std::string cdn = "https://cdn.test.example/packages/";
    // Points the store's package location at the loopback server. If the fixture no longer holds
    // the prefix, find gives npos and replace throws std::out_of_range, so the test stops here
    // instead of going on with the unchanged location.
    config.replace(config.find(cdn), cdn.size(), server.url("/packages/"));
    const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(config);
    copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
    copyFromBuiltBundle(bundle.bundleDir(), "Shaders");
    ZPSystem::resetDeviceValuesForTesting();
    ZPPlatform::setAvailableMemoryForTesting(2048);
    zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(float(kEndToEndSurface), float(kEndToEndSurface)));
    ZPOpenGLManager* glManager = ZPOpenGLManager::sharedManager();
    glManager->UpdateHardwareScreenScale(1.0f, kEndToEndSurface, kEndToEndSurface);
    outputOf([&] { glManager->loadShaders(); });

    // The store knows the package; its files are only on the server.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloMenu", {{"key", "Downloaded"}, {"versionAvailable", "2"}, {"pixelsPerMillimeter", "8"}})));
    // The package is split over two archives: the shared one carries the data and the sprite map,
    // the sized one the texture. The file checks further down need both to be unpacked.
    const std::string shared = server.folder() + "/shared.zip";
    const std::string sized = server.folder() + "/sized.zip";
    zptest::writeZip(shared, {{"Data.yaml", kDownloadedData},
                              {"SpriteMap.json", zptest::readFile(zptest::fixturesDir() + "/sprites/sheet.json")}});
    zptest::writeZip(sized, {{"SpriteMap@ZP1X.png", zptest::readFile(zptest::fixturesDir() + "/sprites/sheet@ZP1X.png")}});
    // Both served names are built from the row above: type and key, then PackageV with
    // versionAvailable, here 2, then the size suffix. Changing the version in the row means
    // changing both names, or the request finds no file.
    server.serveFile("/packages/KaloMenu+Downloaded+PackageV2@ZP0X.zip", shared);
    server.serveFile("/packages/KaloMenu+Downloaded+PackageV2@ZP1X.zip", sized);

    // Both callbacks write to these locals and the pump below polls them. Either outcome ends the
    // wait, so a failed install shows its message without using up the ten seconds.
    int successes = 0;
    std::string failure;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        "KaloMenu+Downloaded", kPackagePPM, false, true, [&](const nlohmann::json&) { ++successes; },
        [&](const nlohmann::json&, const std::string& message) { failure = message; });
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return successes > 0 || !failure.empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(successes, 1) << failure;

    // Its files and their file-table rows are on disk.
    for (const char* file : {"Data.yaml", "SpriteMap.json", "SpriteMap@ZP1X.png"}) {
        // Equal paths show that the lookup by file name and base ID resolves to the storage copy,
        // where Data.yaml is kept as KaloMenu+Downloaded+Data.yaml.
        const std::string path = ZPFileManager::getPathForFile(file, "KaloMenu+Downloaded");
        EXPECT_EQ(path, ZPFileManager::getStoragePathForFile(std::string("KaloMenu+Downloaded+") + file));
        EXPECT_TRUE(fs::is_regular_file(path)) << file;
    }
    // The row was written without this key, so the value comes from the install and has to match
    // versionAvailable.
    EXPECT_EQ(ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloMenu", "Downloaded")["versionInstalled"],
              "2");

    // Loaded through the package cache into a controller, drawn: the middle is the sprite's red.
    RecordingNodeFactory factory;
    factory.install();
    auto controller = ZPNodeController::createNodeController();
    auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, kEndToEndSurface, kEndToEndSurface), 0.0f, 0.0f, false,
                                                           false);
    camera->setViewportSize(zcore::Size(kEndToEndSurface, kEndToEndSurface));
    camera->setPPMOverride(kPackagePPM);
    controller->setTransform(camera);
    // The load's output is kept so that a missing node is reported together with what the loader
    // printed.
    const std::string loadLog = outputOf([&] { controller->addDefaultClusterForBaseResourceID("KaloMenu+Downloaded"); });
    ASSERT_EQ(controller->getNodesWithName("Swatch").size(), 1u) << loadLog;
    std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage("KaloMenu+Downloaded");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->getLoadedSpriteResourceID(), "KaloMenu+Downloaded+SpriteMap@ZP1X.png");

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // A black background means that a high red value in the middle has to come from the sprite.
    glClear(GL_COLOR_BUFFER_BIT);
    camera->applyOpenGLTransformation();
    // The advance brings the nodes' positions up to date before they are drawn. Rendering queues
    // quads in the sprite batch, the flush hands them to GL, and glFinish waits for the drawing to
    // end before the pixels are read.
    controller->advanceByTime(1.0f / 60.0f);
    controller->render();
    glManager->flushSpriteBatch();
    glFinish();
    const std::vector<uint8_t> pixels = gl.readPixels();
    // Four bytes per pixel, row after row: (32 * 64 + 32) * 4 = 8320 is the red byte, with green
    // at 8321 and blue at 8322. The size check comes before the indexing, since operator[] does
    // not check its range.
    const std::size_t middle = (static_cast<std::size_t>(kEndToEndSurface / 2) * kEndToEndSurface + kEndToEndSurface / 2) * 4;
    ASSERT_GE(pixels.size(), middle + 4);
    EXPECT_GT(pixels[middle], 200);
    EXPECT_LT(pixels[middle + 1], 50);
    EXPECT_LT(pixels[middle + 2], 50);

    // The controller goes while the factory and the GL context still exist. The process-wide
    // pointers are cleared next, because the factory is a local of this test and the managers
    // outlive it.
    controller.reset();
    ZPProductNodeFactoryBase::setSharedManager(nullptr);
    ZPProductManager::sharedManager()->productNodeFactory = nullptr;
    ZPPlatform::setAvailableMemoryForTesting(-1);
}

}  // namespace
