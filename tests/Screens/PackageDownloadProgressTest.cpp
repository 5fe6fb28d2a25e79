// The package installer's progress popup is the progress status screen: a download from a
// loopback content server lays it down with "Downloading", its bar follows the bytes, and it
// leaves when the download ends; its cancel button cancels the install.

#include <chrono>

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Screens/ZPProgressStatusScreen.h"
#include "TestHttpsServer.h"
#include "TestZip.h"
#include "Widgets/NodeTextLabel.h"

namespace {

using namespace std::chrono_literals;

class PackageDownloadProgress : public zptest::screens::EnginePopupsFixture {
protected:
    // The app's configuration with its content server on the loopback.
    std::string storeConfig() override
    {
        std::string config = EnginePopupsFixture::storeConfig();
        const std::string cdn = "https://cdn.kalovex.example/packages/";
        config.replace(config.find(cdn), cdn.size(), server.url("/packages/"));
        return config;
    }

    void SetUp() override
    {
        ZPNetworkThread::setCAFile(server.caFile());
        EnginePopupsFixture::SetUp();
    }

    // A menu package of version 2 whose archives the server sends slowly.
    void serveSlowPackage(const std::string& key, int delayMs)
    {
        zptest::packagetest::putRow("KaloMenu", key, {{"versionAvailable", "2"}, {"pixelsPerMillimeter", "16"}});
        const std::vector<std::pair<int, std::vector<zptest::ZipEntry>>> archives = {
            {0, {{"Data.yaml", "StartupCluster: None\n"}}},
            {1, {{"SpriteMap.json", "{}"}, {"Big.bin", zptest::incompressibleBytes(1 << 20, 3)}}}};
        for (const auto& [n, entries] : archives) {
            const std::string file = server.folder() + "/" + key + std::to_string(n) + ".zip";
            zptest::writeZip(file, entries);
            server.serveFile("/packages/KaloMenu+" + key + "+PackageV2@ZP" + std::to_string(n) + "X.zip", file,
                             {.delayMs = delayMs});
        }
    }

    // Starts the install with progress; the outcome text arrives later.
    void install(const std::string& key)
    {
        ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
            "KaloMenu+" + key, 16.0f, true, true, [this](const nlohmann::json&) { outcome = "success"; },
            [this](const nlohmann::json&, const std::string& message) { outcome = message; });
    }

    // Frames and scheduler passes, as the app's loop runs them, until done or about 10 s.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000; ++i) {
            frame();
            zptest::pumpMainThreadFor(5ms);
            if (done())
                return true;
        }
        return false;
    }

    zptest::TestHttpsServer server;
    std::string outcome;
};

TEST_F(PackageDownloadProgress, ADownloadLaysThePopupDownAndPicksItUpAtTheEnd)
{
    serveSlowPackage("Extra", 300);
    install("Extra");
    ZPProgressStatusScreen* popup = ZPProgressStatusScreen::screen();
    ASSERT_TRUE(shown("ZPProgressStatusScreen"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    ASSERT_NE(popup->titleText, nullptr);
    EXPECT_EQ(popup->titleText->getText(), "Downloading");
    EXPECT_FLOAT_EQ(popup->percentComplete, 0.0f);

    bool hidingWithPickUp = false;
    ASSERT_TRUE(runUntil([&] {
        hidingWithPickUp |= screens->getTransitionType() == ZPTransitionType::PickUp;
        return !outcome.empty();
    }));
    EXPECT_EQ(outcome, "success");
    EXPECT_FLOAT_EQ(popup->percentComplete, 1.0f);
    runUntil([&] {
        hidingWithPickUp |= screens->getTransitionType() == ZPTransitionType::PickUp;
        return !shown("ZPProgressStatusScreen");
    });
    EXPECT_TRUE(hidingWithPickUp);
    EXPECT_FALSE(shown("ZPProgressStatusScreen"));
}

TEST_F(PackageDownloadProgress, ItsCancelButtonCancelsTheInstallAndHidesItOnce)
{
    serveSlowPackage("Slow", 3000);
    install("Slow");
    ASSERT_TRUE(shown("ZPProgressStatusScreen"));
    settle();
    ZPProgressStatusScreen* popup = ZPProgressStatusScreen::screen();
    EXPECT_TRUE(popup->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData()));
    EXPECT_FALSE(shown("ZPProgressStatusScreen"));
    ASSERT_TRUE(runUntil([&] { return !outcome.empty(); }));
    EXPECT_EQ(outcome, "Cancelled");
    EXPECT_TRUE(popup->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(outcome, "Cancelled");
    EXPECT_FALSE(shown("ZPProgressStatusScreen"));
}

}  // namespace
