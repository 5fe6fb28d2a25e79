// The fixture gun loaded through loadIntoNodeController into a camera's controller on a
// headless surface, one attachment fetched by the installer from a loopback content server;
// drawn, one attachment dragged past the other, read back, written as compressed JSON to a
// file and read again.

#include "ItemNodeTestKit.h"

#include <GLES2/gl2.h>

#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "Platform/ZPPlatform.h"
#include "TestHttpsServer.h"
#include "TestZip.h"

using namespace itemnodetest;

namespace item_end_to_end_test {

struct Pixel {
    int r, g, b;
};

class ItemEndToEndTest : public ItemNodeTest {
protected:
    void SetUp() override
    {
        server = std::make_unique<zptest::TestHttpsServer>();
        ZPNetworkThread::setCAFile(server->caFile());
        std::string config =
            zptest::readFile(zptest::fixturesDir() + "/item-packages/" + ZPZephrinObjectConfig::kConfigFileName);
        const std::string cdn = "https://cdn.test.example/packages/";
        config.replace(config.find(cdn), cdn.size(), server->url("/packages/"));
        // The laser is not bundled: the store knows it, the content server has it.
        setUpWith({"KaloAttachment+Laser"}, config);
        const std::string packages = zptest::fixturesDir() + "/item-packages/Packages/";
        const std::string sprites = zptest::fixturesDir() + "/sprites/";
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloAttachment", {{"key", "Laser"}, {"versionAvailable", "2"}, {"pixelsPerMillimeter", "8"},
                                     {"widthInMM", "2"}, {"heightInMM", "2"}})));
        zptest::writeZip(server->folder() + "/shared.zip",
                         {{"Data.yaml", zptest::readFile(packages + "KaloAttachment+Laser+Data.yaml")},
                          {"SpriteMap.json", zptest::readFile(sprites + "sheet.json")}});
        zptest::writeZip(server->folder() + "/sized.zip", {{"SpriteMap@ZP1X.png", zptest::readFile(sprites + "sheet@ZP1X.png")}});
        server->serveFile("/packages/KaloAttachment+Laser+PackageV2@ZP0X.zip", server->folder() + "/shared.zip");
        server->serveFile("/packages/KaloAttachment+Laser+PackageV2@ZP1X.zip", server->folder() + "/sized.zip");
    }

    std::vector<uint8_t> draw()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        camera->applyOpenGLTransformation();
        controller->advanceByTime(1.0f / 60.0f);
        controller->render();
        ZPOpenGLManager::sharedManager()->flushSpriteBatch();
        glFinish();
        return gl->readPixels();
    }

    // x from the left, y from the top.
    static Pixel at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kSurface + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::unique_ptr<zptest::TestHttpsServer> server;
};

}  // namespace item_end_to_end_test

using namespace item_end_to_end_test;

TEST_F(ItemEndToEndTest, GunIsInstalledDrawnEditedReadBackAndStored)
{
    auto gun = itemOf(kFixtureGun);
    int successes = 0;
    std::string failure;
    gun->loadIntoNodeController(controller, [&](const json&) { ++successes; },
                                [&](const json&, const std::string& message) { failure = message; });
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return successes > 0 || !failure.empty(); }, std::chrono::seconds(20)));
    ASSERT_EQ(successes, 1) << failure;
    EXPECT_EQ(ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloAttachment", "Laser")["versionInstalled"], "2");

    // The view holds the 8 mm gun with a 5 % margin: 64 / 8.8 pixels per millimetre, centred
    // on (4, 4). The rail is 6 wide at height 6: the red dot at 0.75 is centred 1.5 right of
    // the middle, the laser at 0.25 as far left.
    const std::vector<uint8_t> pixels = draw();
    const float ppm = 64.0f / 8.8f;
    auto column = [ppm](float x) { return static_cast<int>((x + 0.4f) * ppm); };
    const int railRow = kSurface - 1 - static_cast<int>((6.0f + 0.4f) * ppm);
    ZPPlatform::saveBufferToPNG(const_cast<uint8_t*>(pixels.data()), (fs::current_path() / "ItemEndToEnd.png").string(),
                                kSurface, kSurface);
    const Pixel red = at(pixels, column(5.5f), railRow);
    const Pixel green = at(pixels, column(2.5f), railRow);
    const Pixel middle = at(pixels, column(4.0f), kSurface - 1 - column(4.0f));
    EXPECT_TRUE(red.r > 200 && red.g < 60 && red.b < 60) << red.r << " " << red.g << " " << red.b;
    EXPECT_TRUE(green.g > 200 && green.r < 60 && green.b < 60) << green.r << " " << green.g << " " << green.b;
    EXPECT_TRUE(middle.r > 100 && middle.r < 160 && middle.g == middle.r) << middle.r << " " << middle.g;

    // Drag the laser past the red dot and renumber, as the attachment editor does.
    auto rail = firstNamed<NodeMount>(*controller, "TopRail");
    auto laser = attachAt("/TopRail/1");
    ASSERT_TRUE(rail && laser);
    laser->updateRailMount(rail, 0.9f);
    rail->resetExternalAttachmentItemPaths();
    const float laserAt = laser->getRailMountLocationPercentage();
    EXPECT_FLOAT_EQ(laserAt, 1.0f - 2.0f / 12.0f);

    auto readBack = std::make_shared<ZPItem>(controller, controller->getRootNode());
    auto expected = itemOf(kFixtureGun);
    auto& onRail = expected->externalAttachments["TopRail"];
    std::swap(onRail[0], onRail[1]);
    onRail[0]->internalModifications[0]->positionPercent = laserAt;
    EXPECT_EQ(*readBack, *expected) << readBack->flatten(true).dump();

    // Stored as compressed JSON and read again.
    const std::string file = ZPFileManager::getStoragePathForFile("EndToEndGun.json");
    zptest::writeFile(file, readBack->flattenAndCompress(true, nullptr).dump());
    auto stored = std::make_shared<ZPItem>(json::parse(zptest::readFile(file)), nullptr);
    EXPECT_EQ(*stored, *readBack);
    EXPECT_EQ(stored->itemAtItemPath("/TopRail/0")->itemKey, "Laser");
    EXPECT_EQ(stored->itemAtItemPath("/TopRail/1")->itemKey, "RedDot");
}
