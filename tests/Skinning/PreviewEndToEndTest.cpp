// A screen asks the shared preview manager for a stored preview of the fixture gun; the
// manager's own thread renders it in its own context. The PNG files appear in storage with
// their file-table rows and show the gun; the caller hears once, on the main thread. Then
// the pause handshake holds the thread and the tick.

#include "PreviewTestKit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPThreading.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "TestHttpsServer.h"
#include "TestZip.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"

using namespace previewtest;

TEST_F(PreviewTest, StoredPreviewIsRenderedOnThePreviewThreadAndDeliveredOnTheMainThread)
{
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    std::shared_ptr<ZPPreviewService> service = ZPPreviewService::registeredHook();
    ASSERT_EQ(service.get(), manager);

    auto gun = itemOf(kBareGun);
    int successes = 0;
    int offMainThread = 0;
    std::string failure;
    auto onSuccess = [&](const json&) {
        ++successes;
        offMainThread += ZPThreading::isMainThread() ? 0 : 1;
    };
    auto onFailure = [&](const json&, const std::string& message) { failure = message; };
    const std::string id = service->generatePreviewIfNeededForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryFile,
                                                                   8.0f, false, onSuccess, onFailure);
    ASSERT_EQ(id, "1");
    ASSERT_TRUE(zptest::runSchedulerUntil(
        [&] {
            service->updateRequestTimeForID(id);  // the node refreshes while it is drawn
            return successes > 0 || !failure.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(manager->isRenderingInForeground()) << "the preview context could not be made";
    zptest::runSchedulerFor(std::chrono::milliseconds(300));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(manager->previewCountInQueue(), 0);

    const std::string name = ZPPreviewManager::getFileNameForForType("StoreCard", gun, "Shop");
    const std::string colourName = ZPOpenGLManager::addTexturePostfix("-Color", name);
    const std::string colourPath = ZPFileManager::getPathForResourceID(colourName);
    EXPECT_EQ(colourPath, ZPFileManager::getStoragePathForFile("KaloGun+TestGun+StoreCardTAGShop-Color.png"));
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        "ZPFileTable", "fileName = 'StoreCardTAGShop-Color.png'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["packageType"], "KaloGun");
    EXPECT_EQ(rows[0]["packageKey"], "TestGun");
    EXPECT_TRUE(service->isPreviewReadyForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryFile));

    // The picture: 128 x 64 with the gun in its middle, clear corners, and on the normal
    // channel a drop shadow where the colour has nothing.
    const Picture colour = decode(colourPath);
    const Picture normal = decode(ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix("-Normal", name)));
    ASSERT_EQ(colour.width, 128);
    ASSERT_EQ(colour.height, 64);
    fs::copy_file(colourPath, fs::current_path() / "PreviewEndToEnd.png", fs::copy_options::overwrite_existing);
    const auto box = colour.opaqueBox();
    ASSERT_LE(box[0], box[2]) << "nothing drawn";
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 64.0, 16.0);
    EXPECT_EQ(colour.at(box[0] + 2, (box[1] + box[3]) / 2)[3], 255);
    for (auto corner : {colour.at(0, 0), colour.at(127, 0), colour.at(0, 63), colour.at(127, 63)})
        EXPECT_EQ(corner[3], 0);
    int shadow = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (colour.at(x, y)[3] == 0 && normal.at(x, y)[3] > 0)
                ++shadow;
    EXPECT_GT(shadow, 10);

    // Pause: the idle thread acknowledges; nothing starts until the pause is lifted.
    EXPECT_TRUE(manager->requestGenerationPause());
    int later = 0;
    service->generatePreviewIfNeededForItem(gun, "Other", "StoreCard", ZPPreviewDeliveryFile, 8.0f, false,
                                            [&](const json&) { ++later; }, onFailure);
    zptest::runSchedulerFor(std::chrono::milliseconds(600));
    EXPECT_EQ(later, 0);
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Idle);
    EXPECT_TRUE(manager->isPauseAcknowledged());
    manager->restartGeneration();
    EXPECT_TRUE(zptest::runSchedulerUntil([&] { return later > 0 || !failure.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(later, 1);
}

namespace preview_end_to_end_test {

// Renders a stored preview of the bare gun under the tag; "" or what went wrong.
std::string renderStored(ZPPreviewManager* manager, const std::string& tag)
{
    int successes = 0;
    std::string failure;
    const auto gun = itemOf(kBareGun);
    const std::string id = manager->generatePreviewIfNeededForItem(
        gun, tag, "StoreCard", ZPPreviewDeliveryFile, 8.0f, false, [&](const json&) { ++successes; },
        [&](const json&, const std::string& message) { failure = message; });
    const bool finished = zptest::runSchedulerUntil(
        [&] {
            manager->updateRequestTimeForID(id);
            return successes > 0 || !failure.empty();
        },
        std::chrono::seconds(20));
    if (!finished)
        return "no answer";
    if (!failure.empty())
        return failure;
    const Picture colour = decode(ZPFileManager::getPathForResourceID(
        ZPOpenGLManager::addTexturePostfix("-Color", ZPPreviewManager::getFileNameForForType("StoreCard", gun, tag))));
    const auto box = colour.opaqueBox();
    return box[0] <= box[2] ? std::string() : "nothing drawn";
}

}  // namespace preview_end_to_end_test

TEST_F(PreviewTest, TheRenderThreadIsSetUpBeforeTheManagerIsHandedOut)
{
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    // From here on the bundle may go at any time (an exit's clean-up, say): the thread must have
    // read its shaders already, never afterwards.
    const fs::path bundle = std::getenv("KALOVEX_BUNDLE");
    ASSERT_TRUE(fs::remove(bundle / "ZephrinEngineShaderConfig.yaml"));
    ASSERT_GT(fs::remove_all(bundle / "Shaders"), 0u);
    EXPECT_FALSE(manager->isRenderingInForeground()) << "the preview context could not be made";
    EXPECT_EQ(preview_end_to_end_test::renderStored(manager, "Early"), "");
    EXPECT_FALSE(manager->isRenderingInForeground());
}

namespace preview_end_to_end_test {

// The nice value of each thread of the process whose name starts so.
std::vector<int> nicesOfThreads(const std::string& prefix)
{
    std::vector<int> nices;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0)
            nices.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(task.path().filename().string()))));
    }
    return nices;
}

}  // namespace preview_end_to_end_test

// Previews are background work: the render thread (building the gun's tree, the driver's
// vertex work and binning for its context) gives way to the main thread's frame; the main
// thread keeps its priority.
TEST_F(PreviewTest, TheRenderThreadGivesWayToTheMainThread)
{
    const int mainNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    ASSERT_FALSE(manager->isRenderingInForeground()) << "the preview context could not be made";
    const int background = std::min(19, mainNice + ZPPlatform::kBackgroundNice);
    EXPECT_EQ(preview_end_to_end_test::nicesOfThreads("ZPPreview"), std::vector<int>{background});
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), mainNice);
    EXPECT_EQ(preview_end_to_end_test::renderStored(manager, "Background"), "");
}

TEST_F(PreviewTest, AThreadWhoseSetUpFailsLeavesTheRenderingToTheMainThread)
{
    // The main context has its shaders; the thread's context finds no configuration to load.
    ASSERT_TRUE(fs::remove(fs::path(std::getenv("KALOVEX_BUNDLE")) / "ZephrinEngineShaderConfig.yaml"));
    ZPPreviewManager* manager = nullptr;
    const std::string log = zptest::resourcepackage::outputOf([&] { manager = ZPPreviewManager::sharedManager(); });
    EXPECT_NE(log.find("ZPPreviewManager: the preview context's set-up failed: ZPOpenGLManager loadShaders: the "
                       "shader configuration ZephrinEngineShaderConfig.yaml is missing"),
              std::string::npos)
        << log;
    EXPECT_TRUE(manager->isRenderingInForeground());
    EXPECT_EQ(preview_end_to_end_test::renderStored(manager, "Foreground"), "");
}

namespace preview_end_to_end_test {

// The laser is not bundled: the content server has it, and answers slowly.
class SlowPackagePreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        server = std::make_unique<zptest::TestHttpsServer>();
        ZPNetworkThread::setCAFile(server->caFile());
        std::string config =
            zptest::readFile(zptest::fixturesDir() + "/item-packages/" + ZPZephrinObjectConfig::kConfigFileName);
        const std::string cdn = "https://cdn.test.example/packages/";
        config.replace(config.find(cdn), cdn.size(), server->url("/packages/"));
        setUpWith({"KaloAttachment+Laser"}, config,
                  [](const std::string& bundle) { addPreviewBundleFiles(bundle, kPreviewConfig); });
        const std::string packages = zptest::fixturesDir() + "/item-packages/Packages/";
        const std::string sprites = zptest::fixturesDir() + "/sprites/";
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloAttachment", {{"key", "Laser"}, {"versionAvailable", "2"}, {"pixelsPerMillimeter", "8"},
                                     {"widthInMM", "2"}, {"heightInMM", "2"}})));
        zptest::writeZip(server->folder() + "/shared.zip",
                         {{"Data.yaml", zptest::readFile(packages + "KaloAttachment+Laser+Data.yaml")},
                          {"SpriteMap.json", zptest::readFile(sprites + "sheet.json")}});
        zptest::writeZip(server->folder() + "/sized.zip", {{"SpriteMap@ZP1X.png", zptest::readFile(sprites + "sheet@ZP1X.png")},
                                                           {"SpriteMap-Normal@ZP1X.png", zptest::readFile(sprites + "sheet@ZP1X.png")}});
        zptest::TestHttpsServer::FileOptions slow;
        slow.delayMs = 1500;
        server->serveFile("/packages/KaloAttachment+Laser+PackageV2@ZP0X.zip", server->folder() + "/shared.zip", slow);
        for (const char* tag : {"1", "2", "4", "8"})
            server->serveFile(std::string("/packages/KaloAttachment+Laser+PackageV2@ZP") + tag + "X.zip",
                              server->folder() + "/sized.zip", slow);
    }

    std::unique_ptr<zptest::TestHttpsServer> server;
};

}  // namespace preview_end_to_end_test

using namespace preview_end_to_end_test;

TEST_F(SlowPackagePreviewTest, PauseIsGrantedAtOnceWhileThePreviewWaitsForItsPackages)
{
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    int successes = 0;
    std::string failure;
    const std::string id = manager->generatePreviewIfNeededForItem(
        itemOf(kFixtureGun), "Shop", "StoreCard", ZPPreviewDeliveryFile, 8.0f, false,
        [&](const json&) { ++successes; }, [&](const json&, const std::string& message) { failure = message; });
    // The thread has the request and waits for the laser.
    ASSERT_TRUE(zptest::runSchedulerUntil(
        [&] {
            manager->updateRequestTimeForID(id);
            return manager->getGenerationState() == ZPPreviewManager::Generating && manager->isPauseAcknowledged();
        },
        std::chrono::seconds(10)));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager->requestGenerationPause());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(150));

    // The laser arrives meanwhile; the paused thread neither renders nor delivers.
    zptest::runSchedulerFor(std::chrono::milliseconds(3000));
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Generating);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failure, "");

    manager->restartGeneration();
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return successes > 0 || !failure.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(successes, 1) << failure;
}

namespace preview_end_to_end_test {

// An in-memory preview whose render thread has handed its pixels to the main thread, which
// stops pumping: the thread then waits for a main thread that does not come. The request's
// outcome lands in successes / failure.
class PendingHandOverTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        if (HasFatalFailure())
            return;
        manager = ZPPreviewManager::sharedManager();
        ASSERT_FALSE(manager->isRenderingInForeground()) << "the preview context could not be made";
        zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
        const std::string id = manager->generatePreviewIfNeededForItem(
            itemOf(kBareGun), "Held", "StoreCard", ZPPreviewDeliveryMemory, 8.0f, false,
            [this](const json&) { ++successes; }, [this](const json&, const std::string& message) { failure = message; });
        ASSERT_TRUE(zptest::runSchedulerUntil(
            [&] {
                manager->updateRequestTimeForID(id);
                return manager->getGenerationState() == ZPPreviewManager::Generating;
            },
            std::chrono::seconds(10)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (scheduler->functionsQueuedForMainThread() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(scheduler->functionsQueuedForMainThread(), 0u) << "the thread never handed its pixels over";
    }

    // The ask (a pause, the exit) is granted well within its own timeout.
    void expectGrantedPromptly(const std::function<bool()>& ask)
    {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(ask());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
        EXPECT_TRUE(manager->isPauseAcknowledged());
    }

    ZPPreviewManager* manager = nullptr;
    int successes = 0;
    std::string failure;
};

}  // namespace preview_end_to_end_test

// The main thread that asks for the pause is the one that owes the render thread its
// hand-over: the waiting thread grants the pause, the textures join the drawer when the main
// thread runs again, and the request is delivered once the pause is lifted, not before.
TEST_F(PendingHandOverTest, APauseIsGrantedAndTheRequestDeliveredAfterIt)
{
    expectGrantedPromptly([&] { return manager->requestGenerationPause(); });
    const std::string name = ZPPreviewManager::getFileNameForForType("StoreCard", itemOf(kBareGun), "Held");
    zptest::runSchedulerFor(std::chrono::milliseconds(600));
    EXPECT_TRUE(ZPDynamicTextureDrawer::sharedManager()->isSpriteResourceLoaded(name));
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Generating) << "the held thread finished";
    EXPECT_TRUE(manager->isPauseAcknowledged());
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failure, "");

    manager->restartGeneration();
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return successes > 0 || !failure.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(failure, "");
    zptest::runSchedulerFor(std::chrono::milliseconds(300));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Idle);
    EXPECT_TRUE(manager->isPreviewReadyForItem(itemOf(kBareGun), "Held", "StoreCard", ZPPreviewDeliveryMemory));
    EXPECT_EQ(manager->previewCountInQueue(), 0);
}

// At the process exit the main thread never runs the hand-over: parking the thread for the
// exit returns at once instead of after its full wait, and nothing is delivered half.
TEST_F(PendingHandOverTest, TheExitParksTheWaitingThreadAtOnce)
{
    expectGrantedPromptly([&] { return manager->parkForExit(); });
    // Should the hand-over still run, the parked thread stays off GL and delivers nothing.
    zptest::runSchedulerFor(std::chrono::milliseconds(600));
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Generating);
    EXPECT_TRUE(manager->isPauseAcknowledged());
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failure, "");
}
