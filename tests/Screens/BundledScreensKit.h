#pragma once

// Engine screens over their bundled layouts: a headless 256 x 192 surface, a bundle holding the
// built packages and logo sheets (installed by the start-up scan), the virtual clock, the real screen manager
// and touch cache. One frame runs touches, screens and the sprite batch as the app's frame does.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "App/AppDelegate.h"
#include "Foundation/HostClock.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest::screens {

// The first text label of the screen's tree that shows a text, depth first; null when none.
inline std::shared_ptr<NodeTextLabel> firstTextLabel(ZPScreen& screen)
{
    if (!screen.nodeController)
        return nullptr;
    std::vector<std::shared_ptr<NodeBase>> open;
    open.push_back(screen.nodeController->getRootNode());
    while (!open.empty()) {
        const std::shared_ptr<NodeBase> at = open.back();
        open.pop_back();
        if (!at)
            continue;
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(at); label && !label->getText().empty())
            return label;
        const auto& children = at->getChildren();
        open.insert(open.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

class BundledScreensFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 192;
    // A fixture that needs a larger view sets these in its constructor.
    int surfaceWidth = kWidth;
    int surfaceHeight = kHeight;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        ZPThreading::setMainThreadToCurrentThread();
        setUpDisplay();
        if (HasFatalFailure())
            return;
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(storeConfig());
        bundleDir = bundle.bundleDir();
        const fs::path packages = fs::path(bundleDir) / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        // The splash's logo sheets live loose in the bundle.
        for (const auto& file : fs::directory_iterator(zptest::builtBundleDir()))
            if (file.path().filename().string().rfind("KaloMenu+ZPLogoSplashScreen+", 0) == 0)
                fs::copy(file.path(), bundleDir, fs::copy_options::overwrite_existing);
        addPackages(packages.string());
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "Shaders");

        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        attachGLView();
        glManager = ZPOpenGLManager::sharedManager();
        glManager->UpdateHardwareScreenScale(1.0f, surfaceWidth, surfaceHeight);
        testing::internal::CaptureStdout();
        glManager->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        const bool scanned = zptest::packagetest::waitForInitialized();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";
        // The game's product strings and node factory, as its launch sets them.
        setupProductManager();
        screens = ZPScreenManager::sharedManager();
        screens->preRenderBlock = [] {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
    }

    void TearDown() override
    {
        // Leave an empty stack to the next test (hide-all brings the overlay up).
        if (screens) {
            ZPScreen::hideAll();
            for (ZPScreen* shown : std::vector<ZPScreen*>(screens->getActiveScreens()))
                shown->hide();
        }
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    // The store configuration of the bundle: the app's own unless a test changes it.
    virtual std::string storeConfig() { return zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"); }

    // A test may add its own packages before the scan.
    virtual void addPackages(const std::string&) {}

    // The surface the screens draw into, current on this thread: a headless one unless a test
    // brings its own (a window).
    virtual void setUpDisplay()
    {
        gl = std::make_unique<zptest::HeadlessGL>(surfaceWidth, surfaceHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
    }
    // The Director's GL view: a stand-in of the surface's size unless the test has a real one.
    virtual void attachGLView()
    {
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(surfaceWidth), static_cast<float>(surfaceHeight)));
    }

    void frame(double gap = 1.0 / 60.0)
    {
        clock->advance(gap);
        glManager->setStartThreadState();
        ZPMultiTouchManager::sharedManager()->respondToTouchesInCache();
        screens->render();
        ZPSpriteManager::sharedManager()->executeDraw();
        glFinish();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    std::vector<std::string> stackNames() const
    {
        std::vector<std::string> names;
        for (ZPScreen* screen : screens->getActiveScreens())
            names.push_back(screen->screenName());
        return names;
    }

    bool shown(const std::string& screenName) const
    {
        for (ZPScreen* screen : screens->getActiveScreens())
            if (screen->screenName() == screenName)
                return true;
        return false;
    }

    // Frames until the transition in progress has ended, then one more.
    void settle()
    {
        for (int i = 0; i < 90 && screens->getTransitionType() != ZPTransitionType::None; ++i)
            frame();
        frame();
    }

    std::shared_ptr<zhost::HostClock> clock;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::string bundleDir;
    ZPOpenGLManager* glManager = nullptr;
    ZPScreenManager* screens = nullptr;
};

// The engine popups from an empty stack: hide-all brings the overlay up, two frames settle it.
class EnginePopupsFixture : public BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        ZPScreen::hideAll();
        frames(2);
    }
};

}  // namespace zptest::screens
