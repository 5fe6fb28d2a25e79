/*
 * Builds the process-wide state that a bench draws with, in a fixed order. startSurface comes
 * first: it stores the size that showView reads and makes the home that startStore writes into.
 * Then either startStore or useBuiltBundle points KALOVEX_BUNDLE at a bundle and brings up the
 * view and shaders from it, after which frame can be called repeatedly. Much of this state sits in
 * singletons and the environment, not in the kit, so a second kit in the same process takes it
 * over from the first.
 */
#include "ScreenBenchKit.h"

#include <cstdlib>
#include <thread>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPScreenManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

// These are defaulted here because the header only forward-declares TempHome and HeadlessGL, and
// the unique_ptr members need the complete types to destroy them.
zpbench::ScreenBenchKit::ScreenBenchKit() = default;
zpbench::ScreenBenchKit::~ScreenBenchKit() = default;
zpbench::ScreenBenchKit::ScreenBenchKit(ScreenBenchKit&&) noexcept = default;
zpbench::ScreenBenchKit& zpbench::ScreenBenchKit::operator=(ScreenBenchKit&&) noexcept = default;

bool zpbench::ScreenBenchKit::startSurface(int width, int height, const std::function<void()>& productSetUp)
{
    width_ = width;
    height_ = height;
    home = std::make_unique<zptest::TempHome>();
    clock = zhost::HostClock::createVirtual();
    zhost::HostClock::setCurrent(clock);
    ZPThreading::setMainThreadToCurrentThread();
    if (productSetUp)
        productSetUp();
    gl = std::make_unique<zptest::HeadlessGL>(width, height);
    // On failure gl is still non-null and the home and clock stay in place, so callers must test
    // this result and not the pointer.
    return gl->ok();
}

void zpbench::ScreenBenchKit::showView()
{
    zcore::Director::getInstance()->setOpenGLView(
        zptest::FakeGLView::create(static_cast<float>(width_), static_cast<float>(height_)));
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    manager->UpdateHardwareScreenScale(1.0f, width_, height_);
    manager->loadShaders();
}

void zpbench::ScreenBenchKit::useBuiltBundle()
{
    // The variable is set before the old FileUtils goes, so the instance made next cannot start
    // from the former path.
    setenv("KALOVEX_BUNDLE", zptest::builtBundleDir().c_str(), 1);
    zcore::FileUtils::destroyInstance();
    showView();
}

// Needs the home made by startSurface. Only an unfinished scan is returned as text: a missing
// source file or a failed copy throws filesystem_error.
std::string zpbench::ScreenBenchKit::startStore(
    const std::function<void(const fs::path& packages)>& addPackages)
{
    const fs::path bundleDir = home->file("Bundle");
    const fs::path packages = bundleDir / "Packages";
    const fs::path built = zptest::builtBundleDir();
    // Creates Bundle as well as Packages, which the copy of the configuration file below relies
    // on.
    fs::create_directories(packages);
    fs::copy_file(fs::path(zptest::sourceDir()) / "Resources" / ZPZephrinObjectConfig::kConfigFileName,
                  bundleDir / ZPZephrinObjectConfig::kConfigFileName);
    // Without the recursive option fs::copy does nothing for a directory, so only files directly
    // inside the built Packages folder are taken.
    for (const auto& file : fs::directory_iterator(built / "Packages"))
        fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
    for (const char* shared : {"ZephrinEngineShaderConfig.yaml", "Shaders"})
        fs::copy(built / shared, bundleDir / shared, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Runs after the built packages are copied, so it can replace one of them, and before the
    // scan, so the store sees the result.
    if (addPackages)
        addPackages(packages);
    setenv("KALOVEX_BUNDLE", bundleDir.c_str(), 1);
    ZPZephrinObjectConfig::reset();
    zcore::FileUtils::destroyInstance();
    ZPSystem::resetDeviceValuesForTesting();
    // A fixed figure stands in for the host's memory, so behaviour that depends on it does not
    // vary between machines.
    ZPPlatform::setAvailableMemoryForTesting(2048);
    showView();
    ZPZephrinObjectManager::sharedManager()->initialize();
    return waitForStoreScan() ? std::string() : std::string("the store scan did not finish");
}

std::string zpbench::ScreenBenchKit::start(int width, int height, const std::function<void()>& productSetUp,
                                           const std::function<void(const fs::path& packages)>& addPackages)
{
    if (!startSurface(width, height, productSetUp))
        return "no GL context";
    return startStore(addPackages);
}

void zpbench::ScreenBenchKit::frame()
{
    // The step is fixed however long drawing takes, so 60 calls always move animations by one
    // second.
    clock->advance(1.0 / 60.0);
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    ZPScreenManager::sharedManager()->render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

bool zpbench::waitForStoreScan(std::chrono::milliseconds bound)
{
    // The bound is measured on the real clock, because the kit's virtual clock does not advance
    // while this loop sleeps.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!ZPZephrinObjectManager::hasInitialized() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked once more after the loop, so a scan that finished during the last sleep still counts.
    return ZPZephrinObjectManager::hasInitialized();
}

void zpbench::startNodeScene(int size, std::shared_ptr<ZPNodeController>& controller,
                             std::shared_ptr<ZPOpenGLTransformation>& camera, bool fixedPPM)
{
    controller = ZPNodeController::createNodeController();
    // A size of 256 gives a rectangle that starts at -128 and spans 256 on both axes.
    camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-size / 2, -size / 2, size, size), 0.0f, 0.0f,
                                                      false, false);
    camera->setViewportSize(zcore::Size(size, size));
    if (fixedPPM)
        camera->setPPMOverride(1.0f);
    controller->setTransform(camera);
}
