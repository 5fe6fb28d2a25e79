// A screen asks the shared preview manager for a stored preview of the fixture gun; the
// manager's own thread renders it in its own context. The PNG files appear in storage with
// their file-table rows and show the gun; the caller hears once, on the main thread. Then
// the pause handshake holds the thread and the tick.

#include "PreviewTestKit.h"

#include <filesystem>

#include "Foundation/ZPThreading.h"
#include "MainThreadPump.h"
#include "ObjectStore/ZPFileManager.h"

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
