#pragma once

// A headless scene for widgets that draw or type for real: real GLES2 on Mesa of the chosen
// size, the bundled shaders, fonts and menu packages ("KaloMenu") installed by the start-up
// scan, a controller whose camera maps the drawable one pixel per world unit (origin at the
// centre, y up), and a screen that records the activities it hears.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "SceneFrame.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace zptest::widgets {

class ActivityLog final : public NodeDelegate {
public:
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&) override
    {
        heard.push_back(activity);
        return false;
    }
    std::vector<std::string> heard;
};

class WidgetScene : public ::testing::Test {
protected:
    WidgetScene(int width, int height) : sceneWidth(width), sceneHeight(height) {}

    void SetUp() override
    {
        namespace fs = std::filesystem;
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<HeadlessGL>(sceneWidth, sceneHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const ObjectStoreFixture bundle =
            ObjectStoreFixture::withConfigText(readFile(sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");
        prepareBundle(packages);

        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        glView = FakeGLView::create(static_cast<float>(sceneWidth), static_cast<float>(sceneHeight));
        zcore::Director::getInstance()->setOpenGLView(glView);
        glManager = ZPOpenGLManager::sharedManager();
        glManager->UpdateHardwareScreenScale(1.0f, static_cast<float>(sceneWidth), static_cast<float>(sceneHeight));
        testing::internal::CaptureStdout();
        glManager->loadShaders();
        ZPSpriteManager::sharedManager();  // the app makes it at start-up, before any screen
        ZPZephrinObjectManager::sharedManager()->initialize();
        const bool scanned = packagetest::waitForInitialized();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";

        setupProductManager();
        ZPNodeController::setDelegateLookup(
            [this](const ZPNodeController&) { return std::static_pointer_cast<NodeDelegate>(screen); });
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-sceneWidth / 2.0f, -sceneHeight / 2.0f, static_cast<float>(sceneWidth),
                        static_cast<float>(sceneHeight)),
            0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(static_cast<float>(sceneWidth), static_cast<float>(sceneHeight)));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
    }

    void TearDown() override
    {
        controller.reset();
        ZPNodeController::setDelegateLookup(nullptr);
        ZPPlatform::setAvailableMemoryForTesting(-1);
        zcore::Director::getInstance()->setOpenGLView(nullptr);
        gl.reset();
    }

    // Last changes to the bundle's packages before the start-up scan installs them.
    virtual void prepareBundle(const std::filesystem::path&) {}

    // A node of the factory's type under the root, loaded.
    template <class T>
    std::shared_ptr<T> add(const std::string& type, const std::string& name, const std::string& data)
    {
        std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
            type, nlohmann::json::parse(data), name, nullptr, "", "", controller->getRootNode());
        if (node) {
            node->updatePosition();
            node->onClusterLoaded();
        }
        return std::dynamic_pointer_cast<T>(node);
    }

    void frame() { drawSceneFrame(*glManager, *camera, *controller); }

    // The drawn pixel at a world point (y up, origin at the centre).
    std::array<uint8_t, 4> at(float x, float y) const
    {
        return gl->pixel(static_cast<int>(sceneWidth / 2.0f + x), static_cast<int>(sceneHeight / 2.0f - y));
    }

    int sceneWidth;
    int sceneHeight;
    std::unique_ptr<HeadlessGL> gl;
    FakeGLView* glView = nullptr;
    ZPOpenGLManager* glManager = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<ActivityLog> screen = std::make_shared<ActivityLog>();
};

}  // namespace zptest::widgets
