// The package cache with real sprite sheets: the layout package of tests/fixtures/packages,
// installed by the start-up scan, with a headless GL context.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureGroup.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPTouchController.h"

namespace {

using namespace zptest::resourcepackage;

class PackageCacheSprites : public ResourcePackageTest {
protected:
    std::shared_ptr<ZPResourcePackage> loadLayout()
    {
        std::shared_ptr<ZPResourcePackage> package;
        outputOf([&] { package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kLayoutID); });
        return package;
    }

    static int retainCount(const std::string& spriteResourceID)
    {
        return ZPSpriteManager::sharedManager()->getRetainCount(spriteResourceID);
    }
};

TEST_F(PackageCacheSprites, UnloadAndReloadReleaseAndRestoreEachSheetOnce)
{
    auto layout = loadLayout();
    ASSERT_TRUE(layout);
    // The fixture's dependency names the layout package back: the cycle ended with both cached.
    ASSERT_TRUE(controller->getCachedPackage(kSharedID));
    // The same package under a second resolution key (scale form at the tree's density).
    ASSERT_EQ(controller->loadOrGetResourcePackageInCacheForBaseResourceID(kLayoutID, 1.0f), layout);

    const std::string sheet = layout->getLoadedSpriteResourceID();
    ASSERT_FALSE(sheet.empty());
    ASSERT_EQ(retainCount(sheet), 1);

    outputOf([&] { controller->unloadHeavyResources(); });
    EXPECT_TRUE(layout->getLoadedSpriteResourceID().empty());
    EXPECT_EQ(retainCount(sheet), 0);
    EXPECT_TRUE(controller->getHeavyResourcesUnloaded());

    // A second unload alerts and releases nothing more.
    outputOf([&] { controller->unloadHeavyResources(); });
    EXPECT_EQ(retainCount(sheet), 0);

    outputOf([&] { controller->reloadHeavyResources(); });
    EXPECT_EQ(layout->getLoadedSpriteResourceID(), sheet);
    EXPECT_EQ(retainCount(sheet), 1) << "a package cached under two keys is reloaded once";
    EXPECT_FALSE(controller->getHeavyResourcesUnloaded());

    // Reloading again without an unload changes nothing.
    outputOf([&] { controller->reloadHeavyResources(); });
    EXPECT_EQ(retainCount(sheet), 1);
}

TEST_F(PackageCacheSprites, RemovingSkinsDropsTheSkinTexturesOfCachedPackages)
{
    auto layout = loadLayout();
    ASSERT_TRUE(layout);
    const std::string sheet = layout->getLoadedSpriteResourceID();
    ASSERT_FALSE(sheet.empty());
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    outputOf([&] { gl->addSkinTextureToGroupResourceID(sheet, "7", ZPFileManager::getPathForResourceID(sheet)); });
    auto group = gl->getTextureGroup(sheet);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->textures.count("7"), 1u);

    outputOf([&] { controller->removeSkinsForLoadedPackages(); });
    EXPECT_EQ(group->textures.count("7"), 0u);
    EXPECT_EQ(layout->getLoadedSpriteResourceID(), sheet) << "the sheet itself stays loaded";
}

TEST_F(PackageCacheSprites, DefaultClusterOfTheFixturePackageJoinsTheTree)
{
    outputOf([&] { controller->addDefaultClusterForBaseResourceID(kLayoutID); });
    EXPECT_EQ(childNames(*controller->getRootNode()),
              (std::vector<std::string>{"Background", "FooterLeft", "FooterRight", "Overlay"}));
    EXPECT_EQ(controller->getTouchController()->getDefaultTouchObjects(), std::vector<std::string>{"Button"});
}

}  // namespace
