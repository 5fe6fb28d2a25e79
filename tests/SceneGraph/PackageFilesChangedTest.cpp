// A package's files changed on disk between two loads (a screen hidden, its files replaced by
// an update, the screen shown again): the second load must read what is on disk now, however
// much the first load kept. Real files in the test's storage, recorded in the file table of a
// real store, on a headless GL context.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "../Rendering/TextureTestKit.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"
#include "TestFiles.h"

namespace {

using namespace zptest::resourcepackage;

constexpr const char* kChangingKey = "Changing";
constexpr const char* kChangingID = "KaloMenu+Changing";

class PackageFilesChanged : public ResourcePackageTest {
protected:
    std::shared_ptr<ZPNodeController> newController()
    {
        auto made = ZPNodeController::createNodeController();
        made->setTransform(camera);
        return made;
    }

    // A load by a controller of its own, as a screen shown again makes one.
    std::shared_ptr<ZPResourcePackage> load(std::shared_ptr<ZPNodeController>& holder)
    {
        holder = newController();
        std::shared_ptr<ZPResourcePackage> package;
        outputOf([&] { package = holder->loadOrGetResourcePackageInCacheForBaseResourceID(kChangingID); });
        return package;
    }

    static std::string dataPath()
    {
        return ZPFileManager::getStoragePathForFile(std::string(kChangingID) + "+Data.yaml");
    }

    static std::string picturePath()
    {
        return ZPFileManager::getStoragePathForFile(std::string(kChangingID) + "+SpriteMap@ZP1X.png");
    }

    // The package's picture as the GL manager holds it for the loaded sheet.
    static std::shared_ptr<ZPTextureFile> pictureOf(const ZPResourcePackage& package)
    {
        const std::shared_ptr<ZPTextureGroup> group =
            ZPOpenGLManager::sharedManager()->getTextureGroup(package.getLoadedSpriteResourceID());
        if (!group || group->textures.empty())
            return nullptr;
        return group->textures.begin()->second;
    }

    // Kept stamps are trusted only for files written a while before they were read.
    static void letWritesSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }
};

// The same size and the same first load: only the bytes differ, so nothing but a fresh look at
// the file on the second load tells the change.
TEST_F(PackageFilesChanged, ADataFileRewrittenBetweenTwoLoadsIsReadOnTheSecond)
{
    putStoredPackage(kChangingKey, "Marker: first\n");
    letWritesSettle();
    std::shared_ptr<ZPNodeController> firstHolder;
    const std::shared_ptr<ZPResourcePackage> first = load(firstHolder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPackageData().value("Marker", ""), "first");

    // Loaded again with nothing changed: the same parsed document, not a new read.
    std::shared_ptr<ZPNodeController> sameHolder;
    const std::shared_ptr<ZPResourcePackage> same = load(sameHolder);
    ASSERT_TRUE(same);
    EXPECT_EQ(&same->getPackageData(), &first->getPackageData());

    zptest::writeFile(dataPath(), "Marker: later\n");
    std::shared_ptr<ZPNodeController> secondHolder;
    const std::shared_ptr<ZPResourcePackage> second = load(secondHolder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getPackageData().value("Marker", ""), "later");
}

// A package whose data file appears only after a load that found none is found on the next.
TEST_F(PackageFilesChanged, ADataFileRecordedAfterALoadIsFoundOnTheNext)
{
    ZPRow row("KaloMenu", {{"key", kChangingKey}, {"versionAvailable", "1"}, {"versionInstalled", "1"},
                           {"installedResolutions", "31"}, {"pixelsPerMillimeter", "8"}});
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(row));
    std::shared_ptr<ZPNodeController> firstHolder;
    const std::shared_ptr<ZPResourcePackage> first = load(firstHolder);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->getPackageData().contains("Marker"));

    const std::string fullName = std::string(kChangingID) + "+Data.yaml";
    zptest::writeFile(dataPath(), "Marker: arrived\n");
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(kChangingID, false, fullName));
    std::shared_ptr<ZPNodeController> secondHolder;
    const std::shared_ptr<ZPResourcePackage> second = load(secondHolder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getPackageData().value("Marker", ""), "arrived");
}

// The first load's picture is kept uploaded when its controller goes; a picture replaced on
// disk since must not come back in its place.
TEST_F(PackageFilesChanged, APictureReplacedBetweenTwoLoadsIsReadOnTheSecond)
{
    putStoredPackage(kChangingKey, "Marker: picture\n");
    texturekit::writeSolidPNG(picturePath(), 4, 4, {255, 0, 0, 255});
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(kChangingID, false,
                                                        std::string(kChangingID) + "+SpriteMap@ZP1X.png"));
    letWritesSettle();

    std::shared_ptr<ZPNodeController> firstHolder;
    std::shared_ptr<ZPResourcePackage> first = load(firstHolder);
    ASSERT_TRUE(first);
    const std::shared_ptr<ZPTextureFile> firstPicture = pictureOf(*first);
    ASSERT_TRUE(firstPicture);
    EXPECT_EQ(firstPicture->width, 4);

    // Gone with its controller, then shown again unchanged: the kept upload, no new decode.
    first.reset();
    firstHolder.reset();
    const std::size_t decodedBefore = ZPTextureFile::filesDecoded();
    std::shared_ptr<ZPNodeController> sameHolder;
    std::shared_ptr<ZPResourcePackage> same = load(sameHolder);
    ASSERT_TRUE(same);
    ASSERT_TRUE(pictureOf(*same));
    EXPECT_EQ(pictureOf(*same)->width, 4);
    EXPECT_EQ(ZPTextureFile::filesDecoded(), decodedBefore);
    same.reset();
    sameHolder.reset();

    texturekit::writeSolidPNG(picturePath(), 8, 8, {0, 0, 255, 255});
    std::shared_ptr<ZPNodeController> secondHolder;
    const std::shared_ptr<ZPResourcePackage> second = load(secondHolder);
    ASSERT_TRUE(second);
    const std::shared_ptr<ZPTextureFile> secondPicture = pictureOf(*second);
    ASSERT_TRUE(secondPicture);
    EXPECT_EQ(secondPicture->width, 8);
    EXPECT_EQ(secondPicture->height, 8);
    EXPECT_GT(ZPTextureFile::filesDecoded(), decodedBefore);
}

}  // namespace
