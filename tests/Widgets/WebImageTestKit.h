#pragma once

// Shared by the web image and carousel tests: a test bundle with the shipped shaders and the
// fixture spinner package, an object store whose CDN and web-image paths point at a loopback
// HTTPS server the test starts, item rows of a "KaloCard" table, headless GL, a node
// controller with a camera, a virtual clock for the timers, and PNG pictures made with libpng.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "../ObjectStore/PackageTestSupport.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "MainThreadPump.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "Widgets/NodeWebImage.h"

namespace zptest::webimage {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// The camera's density, so an image of PPM 8 needs no resolution tag (8 / (8 x 1.1) < 1).
inline constexpr float kScreenPPM = 8.0f;

// The loaded and failed callbacks of one web image, counted.
struct Calls {
    int loaded = 0;
    int failed = 0;
    std::string message;
};

class WebImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        ZPSimpleTimer::GetGlobalTime();
        gl = std::make_unique<HeadlessGL>(surfaceSize, surfaceSize);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const ObjectStoreFixture store = ObjectStoreFixture::withConfigText(configText());
        bundle = store.bundleDir();
        fs::copy(fixturesDir() + "/packages/Packages", bundle + "/Packages",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* name : {"ZephrinEngineShaderConfig.yaml", "Shaders"})
            fs::copy(fs::path(builtBundleDir()) / name, fs::path(bundle) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        prepareBundle();

        // A device with 2 GiB: no memory downscale.
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            FakeGLView::create(static_cast<float>(surfaceSize), static_cast<float>(surfaceSize)));
        testing::internal::CaptureStdout();
        ZPOpenGLManager::sharedManager()->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        const bool scanned = packagetest::waitForInitialized();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";

        setupProductManager();
        ZPNetworkThread::setCAFile(server.caFile());
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setPPMOverride(kScreenPPM);
        controller->setTransform(camera);
        host = ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Host", nullptr, "", "",
                                                          controller->getRootNode());
    }

    void TearDown() override
    {
        host.reset();
        controller.reset();
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // Last changes to the bundle before the start-up scan installs it.
    virtual void prepareBundle() {}

    virtual std::string configText() const
    {
        return "SchemaVersion: 1\nCurrentStage: prod\nStages:\n  prod:\n"
               "    CommandEndpoint: \"" + server.url("/command") + "\"\n"
               "    CDNPath: \"" + server.url("/cdn/") + "\"\n"
               "    WebImageResourcePath: \"" + server.url("/web/") + "\"\n"
               "Tables:\n"
               "  ZPFileTable:\n    PrimaryKey: fileKey\n    Local: true\n"
               "    Columns: [fileKey, fileName, packageType, packageKey, location]\n"
               "  DeleteTimes:\n    PrimaryKey: tableName\n    Local: true\n    Columns: [tableName, deleteTime]\n"
               "  KaloMenu:\n    PrimaryKey: key\n    HasPackage: true\n"
               "    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled,"
               " installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]\n"
               "  KaloCard:\n    PrimaryKey: key\n"
               "    Columns: [key, dateModified, isActive, productTarget, versionAvailable, shader, previewShader,"
               " blend, imageWidth, imageHeight, shaderData]\n";
    }

    // A row of the card table; columns as text.
    static void putCard(const std::string& key, std::unordered_map<std::string, std::string> columns)
    {
        columns["key"] = key;
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow("KaloCard", std::move(columns))));
    }

    // A solid PNG of the colour, made with libpng.
    static void writePNG(const std::string& path, std::array<uint8_t, 4> colour, int size = 16)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            std::copy(colour.begin(), colour.end(), pixels.begin() + static_cast<long>(i));
        ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, size, size)) << path;
    }

    // Serves a PNG at the server path; returns its URL.
    std::string servePNG(const std::string& path, std::array<uint8_t, 4> colour,
                         TestHttpsServer::FileOptions options = {})
    {
        const std::string file = server.folder() + "/served" + std::to_string(served++) + ".png";
        writePNG(file, colour);
        server.serveFile(path, file, options);
        return server.url(path);
    }

    // A picture already downloaded for the URL.
    static void storeDownloaded(const std::string& url, std::array<uint8_t, 4> colour)
    {
        writePNG(NodeWebImage::downloadPathForURL(url), colour);
    }

    // A web image under the host, made as screens make them, counting its callbacks.
    std::shared_ptr<NodeWebImage> makeImage(const std::string& data, Calls& calls, const std::string& name = "Image")
    {
        return NodeWebImage::createWebImageWithName(
            name, host, json::parse(data), [&calls] { ++calls.loaded; },
            [&calls](const std::string& message) {
                ++calls.failed;
                calls.message = message;
            });
    }

    // Draws (draw) until every web image at or below top has its picture up, 600 frames at
    // most, then twice more; each one still waiting fails the test.
    static void drawUntilPicturesAreUp(NodeBase& top, const std::function<void()>& draw)
    {
        std::vector<NodeWebImage*> images;
        top.runBlockOnTree([&](NodeBase& node) {
            if (auto* image = dynamic_cast<NodeWebImage*>(&node))
                images.push_back(image);
        });
        for (int i = 0; i < 600; ++i) {
            bool ready = true;
            for (NodeWebImage* image : images)
                ready = ready && image->getTextureReady();
            if (ready)
                break;
            draw();
        }
        for (NodeWebImage* image : images)
            EXPECT_TRUE(image->getTextureReady()) << image->getName();
        draw();
        draw();
    }

    // One frame of dt seconds: the virtual clock moves, the node advances, queued main-thread
    // work (download results, decoded textures) runs.
    void frame(NodeBase& node, float dt)
    {
        clock->advance(dt);
        node.advanceByTime(dt);
        zptest::pumpMainThreadFor(std::chrono::milliseconds(1));
    }

    // Frames of 1/60 s until done holds (real-time deadline: the server and loader are real).
    bool framesUntil(NodeBase& node, const std::function<bool()>& done, std::chrono::milliseconds deadline = 8000ms)
    {
        return zptest::pumpMainThreadUntil(
            [&] {
                if (done())
                    return true;
                node.advanceByTime(1.0f / 60.0f);
                return done();
            },
            deadline);
    }

    TestHttpsServer server;
    int surfaceSize = 64;
    int served = 0;
    std::string bundle;
    std::shared_ptr<zhost::HostClock> clock;
    std::unique_ptr<HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeBase> host;
};

}  // namespace zptest::webimage
