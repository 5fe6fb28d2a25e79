#pragma once

// Shared set-up of the item node tests: a real bundle with the fixture packages of
// tests/fixtures/item-packages (a gun with rail and point mounts and an internal stock, two
// rail attachments, a pattern), each with the sprite sheet of tests/fixtures/sprites,
// installed by the start-up scan; a headless GL context with the shaders; a node controller
// with a 64 x 64 camera; and a product node factory that makes "Counter" nodes, which count
// their cluster loads, and hands every other type to the engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "App/AppDelegate.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneFrame.h"

namespace itemnodetest {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr int kSurface = 64;
inline const char* const kGunID = "KaloGun+TestGun";

// Counts onClusterLoaded per node name, process-wide (nodes are rebuilt by moves).
inline std::map<std::string, int>& clusterLoads()
{
    static std::map<std::string, int> loads;
    return loads;
}

class CountingNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    void onClusterLoaded() override
    {
        NodeBase::onClusterLoaded();
        ++clusterLoads()[getName()];
    }
};

class CountingNodeFactory : public ZPProductNodeFactoryBase {
public:
    std::shared_ptr<NodeBase> createNode(std::string type, json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& info, std::string spriteMapID,
                                         std::string clusterID, std::weak_ptr<NodeBase> parent) override
    {
        if (type == "Counter")
            return ZPNodeFactory::create<CountingNode>(std::move(data), name, info, spriteMapID, clusterID, parent);
        return ZPNodeFactory::sharedManager()->createNode(type, std::move(data), name, info, spriteMapID, clusterID,
                                                          parent);
    }
    void install()
    {
        ZPProductNodeFactoryBase::setSharedManager(this);
        ZPProductManager::sharedManager()->productNodeFactory = this;
    }
};

// Copies the fixture packages into the bundle, each with the fixture sprite sheet; the
// packages named in leaveOut are not bundled.
inline void installItemBundle(const std::string& bundleDir, const std::vector<std::string>& leaveOut = {})
{
    const std::string fixture = zptest::fixturesDir() + "/item-packages";
    fs::create_directories(bundleDir + "/Packages");
    std::vector<std::string> packages;
    for (const auto& entry : fs::directory_iterator(fixture + "/Packages")) {
        const std::string file = entry.path().filename().string();
        const std::string id = file.substr(0, file.find('+', file.find('+') + 1));
        bool skipped = false;
        for (const auto& left : leaveOut)
            skipped = skipped || left == id;
        if (skipped)
            continue;
        fs::copy_file(entry.path(), bundleDir + "/Packages/" + file, fs::copy_options::overwrite_existing);
        if (std::find(packages.begin(), packages.end(), id) == packages.end())
            packages.push_back(id);
    }
    const std::string sprites = zptest::fixturesDir() + "/sprites";
    for (const auto& id : packages) {
        if (id.rfind("KaloPattern", 0) == 0)
            continue;
        fs::copy_file(sprites + "/sheet.json", bundleDir + "/Packages/" + id + "+SpriteMap.json",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(sprites + "/sheet@ZP1X.png", bundleDir + "/Packages/" + id + "+SpriteMap@ZP1X.png",
                      fs::copy_options::overwrite_existing);
    }
    fs::copy_file(fixture + "/GunSkinnedExample.json", bundleDir + "/GunSkinnedExample.json",
                  fs::copy_options::overwrite_existing);
}

inline std::shared_ptr<ZPItem> itemOf(const std::string& text)
{
    return std::make_shared<ZPItem>(json::parse(text), nullptr);
}

// The fixture gun with its internal stock moved to "StockRest" and two rail attachments.
inline const char* const kFixtureGun = R"({"T": "KaloGun", "K": "TestGun",
    "M": [{"N": "Stock", "MN": "StockRest", "MT": 1, "P": 0.5}],
    "A": {"TopRail": [{"K": "RedDot", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.75}]},
                      {"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.25}]}]}})";

template <class T>
std::shared_ptr<T> firstNamed(ZPNodeController& controller, const std::string& name)
{
    for (const auto& weak : controller.getNodesWithName(name))
        if (auto node = std::dynamic_pointer_cast<T>(weak.lock()))
            if (!node->getParent().expired())
                return node;
    return nullptr;
}

// The whole set-up; each test runs in a process of its own, so the singletons start fresh.
class ItemNodeTest : public ::testing::Test {
protected:
    void SetUp() override { setUpWith({}); }

    // beforeScan may add files to the bundle before the start-up scan registers them.
    void setUpWith(const std::vector<std::string>& leaveOut, const std::string& configText = std::string(),
                   const std::function<void(const std::string& bundleDir)>& beforeScan = {})
    {
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(surfaceWidth, surfaceHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
        const std::string fixture = zptest::fixturesDir() + "/item-packages";
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            configText.empty() ? zptest::readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName) : configText);
        installItemBundle(bundle.bundleDir(), leaveOut);
        addToBundle(bundle.bundleDir());
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");
        if (beforeScan)
            beforeScan(bundle.bundleDir());
        std::string scanLog;
        ASSERT_NE(zptest::startHeadlessScene(surfaceWidth, surfaceHeight, scanLog), nullptr)
            << "the start-up scan did not finish";
        // The game's package types, then the counting factory over the game's.
        setupProductManager();
        factory.install();
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setViewportSize(zcore::Size(float(surfaceWidth), float(surfaceHeight)));
        controller->setTransform(camera);
        clusterLoads().clear();
    }

    // More content for the bundle before the start-up scan reads it.
    virtual void addToBundle(const std::string& bundleDir) { (void)bundleDir; }

    void TearDown() override
    {
        controller.reset();
        ZPProductNodeFactoryBase::setSharedManager(nullptr);
        ZPProductManager::sharedManager()->productNodeFactory = nullptr;
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // Generates the item as callers do (empty path) and returns what was printed.
    std::string generate(const std::shared_ptr<ZPItem>& item)
    {
        return zptest::resourcepackage::outputOf(
            [&] { item->generateInNodeController(controller, nullptr, false, ""); });
    }

    std::shared_ptr<NodeAttach> attachAt(const std::string& itemPath)
    {
        for (const auto& node : controller->getRootNode()->getAllDescendantsMatching("NodeAttach", "", "", "", "", itemPath))
            if (auto attach = std::dynamic_pointer_cast<NodeAttach>(node); attach && attach->getName() == "Attach")
                return attach;
        return nullptr;
    }

    int surfaceWidth = kSurface;
    int surfaceHeight = kSurface;
    std::unique_ptr<zptest::HeadlessGL> gl;
    CountingNodeFactory factory;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
};

}  // namespace itemnodetest
