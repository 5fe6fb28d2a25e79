#pragma once

// The gun cards' scene: real GLES2 on Mesa, the bundled shaders, fonts and menu packages
// ("KaloMenu+GunCardSmall" among them) installed by the start-up scan, the app's store
// configuration with its web image path on a loopback HTTPS server the test starts, a small
// catalogue written into the real store, the game's node factory, the real preview manager
// and card manager, and a camera of one pixel per world unit (origin at the centre, y up).

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "App/AppDelegate.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "FakeServices.h"
#include "FixedOwnedCardRarity.h"
#include "GameConfiguration.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneFrame.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "Widgets/NodeWebImage.h"

namespace gun_card_kit {

namespace fs = std::filesystem;
using nlohmann::json;
using RGBA = std::array<uint8_t, 4>;

class GunCardScene : public ::testing::Test {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 360;

    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        services = zptest::FakeServices::install();
        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        // The shipped store configuration with the production stage's addresses on the loopback
        // server: pictures come from "/web/", and a design preview's package asks "/cdn/".
        std::string config = zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml");
        for (const auto& [shipped, local] : {std::pair<std::string, std::string>{"https://img.kalovex.example/web/", "/web/"},
                                            {"https://cdn.kalovex.example/packages/", "/cdn/"},
                                            {"https://api.kalovex.example/command", "/command"}}) {
            ASSERT_NE(config.find(shipped), std::string::npos) << shipped;
            config.replace(config.find(shipped), shipped.size(), server.url(local));
        }
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(config);
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        for (const char* name : {"ZephrinEngineShaderConfig.yaml", "Shaders", "ZephrinPreviewConfig.yaml"})
            zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), name);

        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kWidth), static_cast<float>(kHeight)));
        glManager = ZPOpenGLManager::sharedManager();
        glManager->UpdateHardwareScreenScale(1.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        testing::internal::CaptureStdout();
        glManager->loadShaders();
        ZPSpriteManager::sharedManager();
        ZPZephrinObjectManager::sharedManager()->initialize();
        const bool scanned = zptest::packagetest::waitForInitialized();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument("6")));

        setupProductManager();
        ZPNetworkThread::setCAFile(server.caFile());
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kWidth / 2.0f, -kHeight / 2.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)), 0.0f,
            0.0f, false, false);
        camera->setViewportSize(zcore::Size(static_cast<float>(kWidth), static_cast<float>(kHeight)));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
        host = ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Host", nullptr, "", "",
                                                          controller->getRootNode());
        rarities = zptest::FixedOwnedCardRarity::install();
    }

    void TearDown() override
    {
        KaloOwnedCardRarity::registerHook(nullptr);
        host.reset();
        controller.reset();
        ZPPlatform::setAvailableMemoryForTesting(-1);
        zcore::Director::getInstance()->setOpenGLView(nullptr);
        gl.reset();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static void put(const std::string& table, std::unordered_map<std::string, std::string> columns)
    {
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }
    static void putGun(const std::string& key, const std::string& version = "3", const std::string& isActive = "1")
    {
        put("KaloGun", {{"key", key}, {"name", key}, {"isActive", isActive}, {"productTarget", "128"},
                        {"dateModified", "1"}, {"versionAvailable", version}});
    }
    static void putAnnounced(const std::string& key, const std::string& hasPreview, const std::string& link)
    {
        put("KaloUnreleasedGun", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                                  {"dateModified", "1"}, {"hasPreview", hasPreview}, {"linkToGun", link}});
    }
    static void putOwned(const std::string& gun)
    {
        put("KaloOwnedItems", {{"key", "KaloGun+" + gun}, {"itemType", "KaloGun"}, {"itemKey", gun},
                               {"isActive", "1"}, {"productTarget", "128"}, {"dateModified", "1"}});
    }
    static void putOwnedCard(const std::string& gun, const std::string& medal)
    {
        put("KaloOwnedCards", {{"key", gun}, {"card", gun}, {"dateModified", "1"}, {"loadoutSlots", "6"},
                               {"xLocation", "0"}, {"yLocation", "0"}, {"activeLoadout", "0"}, {"medal", medal},
                               {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
    }

    // A solid picture served at every name the web image may ask for: the file, its "-Normal"
    // channel, each at the plain name and the first resolution tags.
    void servePicture(const std::string& name, RGBA colour) { servePicture(name, colour, colour); }
    // The same with a normal channel of its own.
    void servePicture(const std::string& name, RGBA colour, RGBA normal)
    {
        const std::string stem = name.substr(0, name.size() - 4);
        for (const auto& [postfix, fill] : {std::pair<const char*, RGBA>{"", colour}, {"-Normal", normal}}) {
            const std::string file = server.folder() + "/picture" + std::to_string(served++) + ".png";
            std::vector<uint8_t> pixels(16 * 16 * 4);
            for (std::size_t i = 0; i < pixels.size(); i += 4)
                std::copy(fill.begin(), fill.end(), pixels.begin() + static_cast<long>(i));
            ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), file, 16, 16));
            for (const char* tag : {"", "@ZP1X", "@ZP2X", "@ZP4X"})
                server.serveFile("/web/" + stem + postfix + tag + ".png", file);
        }
    }

    // The child of parent with the name, or null.
    static std::shared_ptr<NodeBase> child(NodeBase& parent, const std::string& name)
    {
        for (const std::shared_ptr<NodeBase>& node : parent.getChildren())
            if (node->getName() == name)
                return node;
        return nullptr;
    }

    static std::string webImageFile(const std::shared_ptr<NodeBase>& node)
    {
        auto image = std::dynamic_pointer_cast<NodeWebImage>(node);
        return image ? image->getImageURL().substr(image->getImageURL().rfind('/') + 1) : std::string("(none)");
    }

    void frame() { zptest::drawSceneFrame(*glManager, *camera, *controller); }

    // Drawn frames until every web image under the node has its picture and its spinner has
    // gone (real-time deadline), then frames while the picture fades in.
    bool framesUntilPicturesShow(NodeBase& node)
    {
        auto shown = [&node] {
            for (const std::shared_ptr<NodeBase>& part : node.getChildren())
                if (auto image = std::dynamic_pointer_cast<NodeWebImage>(part))
                    if (!image->getTextureReady() || image->spinnerState != NodeDynamic::SpinnerNone)
                        return false;
            return true;
        };
        const bool ready = zptest::pumpMainThreadUntil(
            [&] {
                frame();
                return shown();
            },
            std::chrono::seconds(8));
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration<double>(ZPDynamicTextureDrawer::FadeInTime + 0.1);
        while (ready && std::chrono::steady_clock::now() < end) {
            frame();
            zptest::pumpMainThreadFor(std::chrono::milliseconds(5));
        }
        return ready;
    }

    // Whether the drawn pixel at a world point is the colour, each channel within one step
    // (tints are rounded either way).
    testing::AssertionResult drawnAs(float x, float y, RGBA colour) const
    {
        const RGBA drawn = at(x, y);
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(drawn[c]) - int(colour[c])) > 1)
                return testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << int(drawn[0]) << " " << int(drawn[1]) << " "
                       << int(drawn[2]) << " " << int(drawn[3]) << ", not " << int(colour[0]) << " "
                       << int(colour[1]) << " " << int(colour[2]) << " " << int(colour[3]);
        return testing::AssertionSuccess();
    }

    // The drawn pixel at a world point.
    RGBA at(float x, float y) const
    {
        return gl->pixel(static_cast<int>(kWidth / 2.0f + x), static_cast<int>(kHeight / 2.0f - y));
    }

    zptest::TestHttpsServer server;
    zptest::FakeServices services;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeBase> host;
    std::shared_ptr<zptest::FixedOwnedCardRarity> rarities;
    int served = 0;
};

}  // namespace gun_card_kit
