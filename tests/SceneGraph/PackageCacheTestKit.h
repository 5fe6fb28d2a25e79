#pragma once

// Shared set-up of the package cache tests: a real object store in the test's home holding
// packages written by the test (rows plus "Data.yaml" in storage, no sprite sheets, so no GL
// is needed), a node controller with a camera at the packages' density, a recording sound
// preloader and the game's product strings and node factory, as its launch sets them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeEffectPreloader.h"
#include "App/AppDelegate.h"
#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPEffectPreloader.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestPaths.h"

namespace zptest::packagecache {

// The density of the test packages and of the test camera: resolution multiplier 1.
inline constexpr float kPPM = 8.0f;


class PackageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ObjectStoreFixture bundle = ObjectStoreFixture::withConfigText(
            readFile(fixturesDir() + "/packages/" + ZPZephrinObjectConfig::kConfigFileName));
        (void)bundle;
        // A device with 2 GiB: multiplier cap 8, no memory downscale.
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        setupProductManager();

        sounds = FakeEffectPreloader::install();
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setPPMOverride(kPPM);
        controller->setTransform(camera);
    }

    void TearDown() override
    {
        controller.reset();
        ZPEffectPreloader::registerPreloader(nullptr);
        ZPPlatform::setAvailableMemoryForTesting(-1);
    }

    // Installs the package KaloMenu+<key> in storage: its row and its Data.yaml.
    // installedResolutions is the row's bit mask of installed multipliers.
    static void putPackage(const std::string& key, const std::string& dataYAML,
                           const std::string& installedResolutions = "31")
    {
        ZPRow row("KaloMenu", {{"key", key},
                               {"versionAvailable", "1"},
                               {"versionInstalled", "1"},
                               {"installedResolutions", installedResolutions},
                               {"pixelsPerMillimeter", "8"}});
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(row));
        const std::string fullName = "KaloMenu+" + key + "+Data.yaml";
        writeFile(ZPFileManager::getStoragePathForFile(fullName), dataYAML);
        ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+" + key, false, fullName));
    }

    std::shared_ptr<ZPResourcePackage> load(const std::string& baseResourceID)
    {
        return controller->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID);
    }

    static std::vector<std::string> childNames(NodeBase& node)
    {
        std::vector<std::string> names;
        for (const std::shared_ptr<NodeBase>& child : node.getChildren())
            names.push_back(child ? child->getName() : std::string("<empty>"));
        return names;
    }

    std::shared_ptr<FakeEffectPreloader> sounds;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
};

}  // namespace zptest::packagecache
