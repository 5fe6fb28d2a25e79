/*
 * Puts the packages a test needs where the object store's start-up scan reads them, waits for that
 * scan, then gives the controller its camera. The steps depend on their order: the files must be
 * in place before the scan starts, and the scan has to end before a test can load a package.
 */
#include "ActionTestKit.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "TestPaths.h"

namespace zptest::actions {

std::string installFixturePackages(const std::string& folder, ZPNodeController& controller,
                                   const std::vector<std::string>& builtPackages)
{
    namespace fs = std::filesystem;
    const std::string fixture = fixturesDir() + "/packages";
    const ObjectStoreFixture bundle =
        ObjectStoreFixture::withConfigText(readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName));
    const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
    fs::create_directories(packages);
    for (const auto& file : fs::directory_iterator(fs::path(fixture) / folder))
        fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
    // The added "+" keeps a package from matching one whose name merely starts the same:
    // "KaloMenu+NineSlice" takes "KaloMenu+NineSlice+1" but not "KaloMenu+NineSliceBig+1".
    for (const std::string& package : builtPackages)
        for (const auto& file : fs::directory_iterator(fs::path(builtBundleDir()) / "Packages"))
            if (file.path().filename().string().rfind(package + "+", 0) == 0)
                fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
    ZPSystem::resetDeviceValuesForTesting();
    ZPPlatform::setAvailableMemoryForTesting(2048);
    // Polls for at most 2000 x 5 ms, about ten seconds, and then returns even if the scan is
    // unfinished, so callers must check hasInitialized() themselves.
    const std::string scanLog = printedBy([] {
        ZPZephrinObjectManager::sharedManager()->initialize();
        for (int i = 0; i < 2000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    auto camera = std::make_shared<ZPOpenGLTransformation>();
    camera->setPPMOverride(8.0f);
    controller.setTransform(camera);
    return scanLog;
}

}  // namespace zptest::actions
