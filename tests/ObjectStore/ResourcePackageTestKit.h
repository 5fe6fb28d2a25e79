#pragma once

// Shared set-up of the resource package tests: a real bundle holding the shipped shaders and
// the packages of tests/fixtures/packages, installed into the test's object store by the
// start-up scan; a headless GL context with the shaders loaded; a node controller with a
// camera; and a product node factory that records its calls and hands them to the engine's
// factory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "PackageTestSupport.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestPaths.h"

namespace zptest::resourcepackage {

namespace fs = std::filesystem;

inline constexpr const char* kLayoutID = "KaloMenu+PackageTest";
inline constexpr const char* kSharedID = "KaloMenu+PackageShared";
// The fixture package's density.
inline constexpr float kPackagePPM = 8.0f;

// One createNode call as the product factory saw it.
struct FactoryCall {
    std::string type;
    std::string name;
    std::string baseResourceID;
    std::string spriteMapResourceID;
    std::string clusterID;
    bool hadParent = false;
};

// The game's hook as the tests install it: records, then forwards to the engine's factory.
class RecordingNodeFactory : public ZPProductNodeFactoryBase {
public:
    std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override
    {
        calls.push_back({type, name, baseResourceInfo ? baseResourceInfo->getBaseResourceID() : std::string(),
                         spriteMapResourceID, clusterID, !parent.expired()});
        return ZPNodeFactory::sharedManager()->createNode(type, std::move(data), name, baseResourceInfo,
                                                          spriteMapResourceID, clusterID, parent);
    }

    void install()
    {
        ZPProductNodeFactoryBase::setSharedManager(this);
        ZPProductManager::sharedManager()->productNodeFactory = this;
    }

    std::vector<FactoryCall> calls;
};

// Copies a file or folder of the built bundle into the test bundle.
inline void copyFromBuiltBundle(const std::string& bundle, const std::string& name)
{
    const fs::path from = fs::path(builtBundleDir()) / name;
    if (fs::exists(from))
        fs::copy(from, fs::path(bundle) / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The whole set-up; each test runs in a process of its own, so the singletons start fresh.
class ResourcePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<HeadlessGL>(64, 64);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const std::string fixture = fixturesDir() + "/packages";
        const ObjectStoreFixture bundle =
            ObjectStoreFixture::withConfigText(readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName));
        fs::copy(fixture + "/Packages", bundle.bundleDir() + "/Packages",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        // A device with 2 GiB: multiplier cap 8, no memory downscale.
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);

        zcore::Director::getInstance()->setOpenGLView(FakeGLView::create(64.0f, 64.0f));
        testing::internal::CaptureStdout();
        ZPOpenGLManager::sharedManager()->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        const bool scanned = packagetest::waitForInitialized();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";

        factory.install();
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setPPMOverride(kPackagePPM);
        controller->setTransform(camera);
    }

    void TearDown() override
    {
        controller.reset();
        ZPProductNodeFactoryBase::setSharedManager(nullptr);
        ZPProductManager::sharedManager()->productNodeFactory = nullptr;
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    std::unique_ptr<HeadlessGL> gl;
    RecordingNodeFactory factory;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
};

// Installs a package of the given Data.yaml text in storage, with its row (no sprite sheet).
inline void putStoredPackage(const std::string& key, const std::string& dataYAML)
{
    ZPRow row("KaloMenu", {{"key", key}, {"versionAvailable", "1"}, {"versionInstalled", "1"},
                           {"installedResolutions", "31"}, {"pixelsPerMillimeter", "8"}});
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(row));
    const std::string fullName = "KaloMenu+" + key + "+Data.yaml";
    writeFile(ZPFileManager::getStoragePathForFile(fullName), dataYAML);
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+" + key, false, fullName));
}

// What fn printed (alerts and log lines go to standard output).
template <typename Fn>
std::string outputOf(Fn&& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// The names of a node's children, in order.
inline std::vector<std::string> childNames(NodeBase& node)
{
    std::vector<std::string> names;
    for (const std::shared_ptr<NodeBase>& child : node.getChildren())
        names.push_back(child->getName());
    return names;
}

}  // namespace zptest::resourcepackage
