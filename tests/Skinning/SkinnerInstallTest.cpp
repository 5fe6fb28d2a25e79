// A skin whose pattern is not on the device: the skinner has the real installer fetch it
// from a loopback server and draws (and hands over) only afterwards.

#include <chrono>

#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "SkinnerTestKit.h"
#include "TestHttpsServer.h"
#include "TestZip.h"

using namespace skinnertest;
using namespace std::chrono_literals;
using nlohmann::json;

class SkinnerInstallTest : public SkinnerTest {
protected:
    std::string cdnPath() const override { return server.url("/packages/"); }

    void SetUp() override
    {
        ZPNetworkThread::setCAFile(server.caFile());
        SkinnerTest::SetUp();
        // "remote": a pattern offered at version 1, not installed.
        putRow("KaloPattern", "remote",
               {{"versionAvailable", "1"}, {"pixelsPerMillimeter", std::to_string(kPPM)}, {"isActive", "1"}});
        const std::string picture = writePicture(server.folder() + "/remote.png", 8, 8, [](int, int) {
            return RGBA{0, 0, 1, 255};
        });
        serveArchive(0, {{"Data.yaml", "SpriteSheet: SpriteMap.png\n"}});
        serveArchive(1, {{"SpriteMap@ZP1X.png", zptest::readFile(picture)}});
    }

    void serveArchive(int n, const std::vector<zptest::ZipEntry>& entries)
    {
        const std::string file = server.folder() + "/remote" + std::to_string(n) + ".zip";
        zptest::writeZip(file, entries);
        // A little late, so the skinner is surely waiting when it arrives.
        server.serveFile("/packages/KaloPattern+remote+PackageV1@ZP" + std::to_string(n) + "X.zip", file, {50});
    }

    zptest::TestHttpsServer server;
};

TEST_F(SkinnerInstallTest, TransferAskedForDuringTheInstallRunsAfterTheDrawingUnderTheSkinsTag)
{
    retainItemGroup();
    auto skinner = makeSkinner();
    skinner->setNewSkin(skin(R"({"Z": {"1": {"P": "remote", "Z": {"1": [0, 0, 255]}}}})"), "2",
                        ZPTextureGroupSkinner::ZPSkinModeNormal);
    // Nothing is drawn before the pattern is there; the hand-over waits for the drawing.
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), kZone1[0], kZone1[1]), kWhite));
    skinner->addSkinTexturesForTag("1");
    EXPECT_FALSE(skinner->getPrimaryFrameBufferName().empty());
    // The owner lets go; the pending install keeps the skinner alive.
    std::weak_ptr<ZPTextureGroupSkinner> alive = skinner;
    skinner.reset();
    EXPECT_FALSE(alive.expired());

    ASSERT_TRUE(zptest::pumpMainThreadUntil(
        [&] { return ZPPackageDependencyInstaller::activeInstallCount() == 0 && alive.expired(); }, 10s));
    EXPECT_EQ(store()->getPackageForType("KaloPattern", "remote")["installedResolutions"], "1");
    auto group = manager->getTextureGroup(resourceID);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->textures.count("1"), 0u);
    ASSERT_EQ(group->textures.count("2"), 1u);
    const auto pixels = manager->getRawTextureDataWithTextureFile(group->textures["2"], false);
    const std::size_t at = (static_cast<std::size_t>(kZone1[1]) * kSide + kZone1[0]) * 4;
    ASSERT_GT(pixels.size(), at + 3);
    EXPECT_TRUE(near(RGBA{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}, RGBA{0, 0, 255, 255}))
        << show(RGBA{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]});
}

TEST_F(SkinnerInstallTest, FailedInstallShowsAMessageAndDrawsNothing)
{
    server.setReply("/packages/KaloPattern+remote+PackageV1@ZP1X.zip", {404, "", {}});
    auto skinner = makeSkinner();
    skinner->setNewSkin(skin(R"({"Z": {"1": {"P": "remote", "Z": {"1": [0, 0, 255]}}}})"), "2",
                        ZPTextureGroupSkinner::ZPSkinModeNormal);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !messageBox->shown.empty(); }, 10s));
    EXPECT_EQ(messageBox->shown[0].title.value_or(""), "Failure to get resource");
    EXPECT_EQ(messageBox->shown[0].message.value_or("").rfind("Failed to download needed resources: ", 0), 0u);
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), kZone1[0], kZone1[1]), kWhite));
}
