// Resource packages skin their sprite sheets through the installed hook.

#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPNodeController.h"
#include "SkinnerTestKit.h"
#include "Skinning/ZPSkinningPackageHook.h"

using namespace skinnertest;
using nlohmann::json;

// Runs a resource package with the real skinning hook and reads back what its sheet is drawn from.
// The fixture first stores a menu package with its maps, data and sheet description, because the
// package built in the test resolves its sheet from them. The hook then hands out a skinner only
// while skin mode is on, and the sheet's texture group leads to that skinner's frame buffer
// through its redirect map.
class PackageSkinHookTest : public SkinnerTest {
protected:
    void SetUp() override
    {
        SkinnerTest::SetUp();
        // A menu package whose sprite sheet carries every map an item skin needs.
        putInstalledPackage("KaloMenu", "Orb");
        auto white = [](int, int) { return kWhite; };
        putPackageFile("KaloMenu", "Orb", "SpriteMap@ZP1X.png", kSide, kSide, white);
        putPackageFile("KaloMenu", "Orb", "SpriteMap-Color@ZP1X.png", kSide, kSide, white);
        putPackageFile("KaloMenu", "Orb", "SpriteMap-Normal@ZP1X.png", kSide, kSide, white);
        // The blue channel holds each pixel's zone number, which ties the key "1" under "Z" in a
        // skin to the pixels around kZone1.
        putPackageFile("KaloMenu", "Orb", "SpriteMap-SkinInfo@ZP1X.png", kSide, kSide,
                       [](int x, int y) { return RGBA{0, 0, static_cast<uint8_t>(zoneAt(x, y)), 255}; });
        putTextFile("Data.yaml", "SpriteSheet: SpriteMap.png\n");
        putTextFile("SpriteMap.json", zptest::readFile(zptest::fixturesDir() + "/sprites/sheet.json"));
    }

    // Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, not SetUp.
    // Data.yaml is stored and registered as KaloMenu+Orb+Data.yaml.
    static void putTextFile(const std::string& file, const std::string& text)
    {
        const std::string fullName = "KaloMenu+Orb+" + file;
        zptest::writeFile(ZPFileManager::getStoragePathForFile(fullName), text);
        ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+Orb", false, fullName));
    }
};

TEST_F(PackageSkinHookTest, LiveSkinModePaintsThePackagesSheet)
{
    auto hook = ZPSkinningPackageHook::install();
    auto controller = ZPNodeController::createNodeController();
    auto package = std::make_shared<ZPResourcePackage>("KaloMenu+Orb", controller);
    const std::string sheet = package->getLoadedSpriteResourceID();
    ASSERT_FALSE(sheet.empty());

    package->setCurrentlyDisplayedSkin(json::parse(R"({"Z": {"1": [255, 0, 0]}})"));
    EXPECT_EQ(hook->skinnerForPackage(*package), nullptr) << "skin mode is off";
    package->setActiveSkinMode(true);
    auto skinner = hook->skinnerForPackage(*package);
    ASSERT_TRUE(skinner);
    package->setCurrentlyDisplayedSkin(json::parse(R"({"Z": {"1": [255, 0, 0]}})"));
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), kZone1[0], kZone1[1]), RGBA{255, 0, 0, 255}));
    // Rendering of the sheet samples the skinned picture.
    EXPECT_EQ(manager->getTextureGroup(sheet)->redirectMap["ColorMap"]["FrameBuffer"],
              skinner->getPrimaryFrameBufferName());
    package->setActiveSkinMode(false);
    EXPECT_EQ(hook->skinnerForPackage(*package), nullptr);
    // The test's own reference must go before the redirect is checked, since the redirect is
    // expected to last no longer than the skinner.
    skinner.reset();
    EXPECT_TRUE(manager->getTextureGroup(sheet)->redirectMap.is_null());

    EXPECT_EQ(package->getCurrentSkinForInstanceID("7"), nullptr);
    hook->recordSkinForInstanceID(*package, "7", json::parse(R"({"Z": {"2": [1, 2, 3]}})"));
    auto recorded = package->getCurrentSkinForInstanceID("7");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, json::parse(R"({"Z": {"2": [1, 2, 3]}})"));
    // Clears the static registration, so tests that run later in the same process do not meet this
    // hook.
    ZPPackageSkinHook::registerHook(nullptr);
}
