// The preview image generator on a real context: framing, the channels it returns, the
// scratch buffers it drops, and what each channel shows of the fixture gun.

#include "PreviewTestKit.h"

#include <cmath>
#include <set>

#include "Skinning/ZPPreviewImageGenerator.h"

using namespace previewtest;

TEST(PreviewFramingTest, FixedSizeGivesPowerOfTwoBuffersWithTheCentredViewport)
{
    struct Case {
        float w, h;
        int bufferW, bufferH;
        float x, y;
    };
    const Case cases[] = {
        {100, 60, 128, 64, 14, 2},
        {128, 128, 128, 128, 0, 0},
        {1, 1, 2, 2, 0, 0},
        {300, 200, 512, 256, 106, 28},
    };
    for (const Case& c : cases) {
        const auto framing = ZPPreviewImageGenerator::framingForSize(zcore::Size(c.w, c.h));
        EXPECT_EQ(framing.width, c.bufferW) << c.w << "x" << c.h;
        EXPECT_EQ(framing.height, c.bufferH) << c.w << "x" << c.h;
        EXPECT_EQ(framing.viewport.origin.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(framing.viewport.origin.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(framing.viewport.size.width, c.w);
        EXPECT_EQ(framing.viewport.size.height, c.h);
    }
}

TEST(PreviewFramingTest, FixedDensityGrowsTheCameraAboutTheTreeAndNeverDividesByZero)
{
    zcore::Rect camera;
    auto framing = ZPPreviewImageGenerator::framingForPPM(zcore::Rect(0, 0, 30, 10), 5.0f, &camera);
    EXPECT_EQ(framing.width, 256);
    EXPECT_EQ(framing.height, 64);
    EXPECT_NEAR(camera.origin.x, -10.6f, 1e-4);
    EXPECT_NEAR(camera.origin.y, -1.4f, 1e-4);
    EXPECT_NEAR(camera.size.width, 51.2f, 1e-4);
    EXPECT_NEAR(camera.size.height, 12.8f, 1e-4);

    // Thinner than a pixel at this density: one pixel, a finite camera.
    framing = ZPPreviewImageGenerator::framingForPPM(zcore::Rect(2, 2, 0.05f, 10), 5.0f, &camera);
    EXPECT_EQ(framing.width, 2);
    EXPECT_EQ(framing.height, 64);
    EXPECT_TRUE(std::isfinite(camera.size.width) && std::isfinite(camera.origin.x));
    EXPECT_NEAR(camera.size.width, 0.1f, 1e-5);
    EXPECT_NEAR(camera.origin.x + camera.size.width / 2, 2.025f, 1e-5);  // same centre
}

TEST_F(PreviewTest, FixedSizePreviewFramesTheGunInColourAndNormalAndDropsItsScratchBuffers)
{
    auto gun = itemOf(kBareGun);
    const auto channels = ZPPreviewImageGenerator::generateFixedSizePreviewForItem(gun, "N", zcore::Size(100, 60));
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels.at("-Color"), "N-Color");
    EXPECT_EQ(channels.at("-Normal"), "N-Normal");
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    EXPECT_FALSE(gl->doesFrameBufferExistWithName("N-StraightColor"));
    EXPECT_FALSE(gl->doesFrameBufferExistWithName("N-Shine"));
    EXPECT_EQ(gl->getFramebufferSize("N-Color").width, 128.0f);
    EXPECT_EQ(gl->getFramebufferSize("N-Color").height, 64.0f);
    EXPECT_EQ(gl->getCurrentFramebufferName(), "Front");

    // The tree's bounds fill the 100 x 60 picture, 5 % margin, in the middle of the buffer.
    const Picture colour = readFrameBuffer("N-Color");
    const auto box = colour.opaqueBox();
    ASSERT_LE(box[0], box[2]) << "nothing drawn";
    EXPECT_GE(box[0], 14);
    EXPECT_LE(box[2], 14 + 99);
    EXPECT_GE(box[1], 2);
    EXPECT_LE(box[3], 2 + 59);
    // The camera shows the tree's bounds (its mounts included) grown by 5 %: the body and
    // the stock, 2 mm squares 5 mm across, at that scale.
    generate(gun);
    const zcore::Rect bounds = controller->getBoundingRectForRootTree();
    const float scale = std::min(100.0f / (bounds.size.width * 1.1f), 60.0f / (bounds.size.height * 1.1f));
    EXPECT_NEAR(box[2] - box[0] + 1, 5.0f * scale, 2.0f);
    EXPECT_NEAR(box[3] - box[1] + 1, 2.0f * scale, 2.0f);
    for (auto corner : {colour.at(0, 0), colour.at(127, 0), colour.at(0, 63), colour.at(127, 63)})
        EXPECT_EQ(corner[3], 0);
    // Inside the stock the flat normal map, fully covered; between stock and body nothing.
    const Picture normal = readFrameBuffer("N-Normal");
    const int midY = (box[1] + box[3]) / 2;
    const int inStock = box[0] + static_cast<int>(scale);
    const int inGap = box[0] + static_cast<int>(2.5f * scale);
    EXPECT_EQ(colour.at(inStock, midY)[3], 255);
    EXPECT_EQ(colour.at(inGap, midY)[3], 0);
    // The colour is the sheet's own, not only its coverage: the stock white, the body grey.
    const Picture sheet = decode(zptest::fixturesDir() + "/sprites/sheet@ZP1X.png");
    const int inBody = box[2] - static_cast<int>(scale);
    for (const auto& [at, sheetAt] : {std::pair{colour.at(inStock, midY), sheet.at(56, 8)},
                                      std::pair{colour.at(inBody, midY), sheet.at(24, 24)}}) {
        EXPECT_EQ(at[3], 255);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at[k], sheetAt[k], 2) << "channel " << k;
    }
    EXPECT_NE(sheet.at(56, 8), sheet.at(24, 24));
    const RGBA n = normal.at(inStock, midY);
    EXPECT_NEAR(n[0], 128, 2);
    EXPECT_NEAR(n[2], 255, 2);
    EXPECT_NEAR(n[3], 255, 2);
    EXPECT_EQ(normal.at(inGap, midY)[3], 0);
    ZPPreviewManager::deleteFrameBuffers(channels);
    EXPECT_FALSE(gl->doesFrameBufferExistWithName("N-Color"));
}

TEST_F(PreviewTest, FixedDensityPreviewIsSizedByTheTreeAndAllChannelsShowTheItemIndex)
{
    auto gun = itemOf(kBareGun);
    // The tree's bounds at 8 pixels per millimetre.
    generate(gun);
    const zcore::Rect bounds = controller->getBoundingRectForRootTree();
    controller.reset();
    zcore::Rect camera;
    const auto expected = ZPPreviewImageGenerator::framingForPPM(bounds, 8.0f, &camera);

    const auto dense = ZPPreviewImageGenerator::generateFixedPPMPreviewForItem(gun, "D", 8.0f);
    ASSERT_EQ(dense.size(), 2u);
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    EXPECT_EQ(gl->getFramebufferSize("D-Color").width, float(expected.width));
    EXPECT_EQ(gl->getFramebufferSize("D-Color").height, float(expected.height));
    const auto box = readFrameBuffer("D-Color").opaqueBox();
    // 8 pixels per millimetre: the 2 mm squares of stock and body, 5 mm across.
    EXPECT_NEAR(box[2] - box[0] + 1, 40, 1);
    EXPECT_NEAR(box[3] - box[1] + 1, 16, 1);
    ZPPreviewManager::deleteFrameBuffers(dense);

    const auto all = ZPPreviewImageGenerator::generateFixedSizePreviewWithAllChannelsForItem(itemOf(kFixtureGun), "A",
                                                                                             zcore::Size(64, 32));
    ASSERT_EQ(all.size(), 4u);
    for (const char* key : {"-Color", "-SkinInfo", "-Offset", "-Normal"})
        EXPECT_EQ(all.at(key), std::string("A") + key);
    EXPECT_FALSE(gl->doesFrameBufferExistWithName("A-Buffer1"));
    EXPECT_FALSE(gl->doesFrameBufferExistWithName("A-Buffer2"));
    // Skin information: every covered pixel carries its item's index (1 to 3) in red, where the
    // skinners and the skin editor's zone picking read the part (the zone number goes in blue).
    const Picture colour = readFrameBuffer("A-Color");
    const Picture info = readFrameBuffer("A-SkinInfo");
    std::set<int> indices;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (colour.at(x, y)[3] == 255 && info.at(x, y)[3] == 255)
                indices.insert(info.at(x, y)[0]);
    EXPECT_TRUE(indices.count(1)) << "the gun itself is item 1";
    for (int index : indices)
        EXPECT_TRUE(index >= 1 && index <= 3) << index;
    ZPPreviewManager::deleteFrameBuffers(all);
}

TEST_F(PreviewTest, AnItemWithoutSizeInItsRowThrowsBeforeAnyBufferIsRetained)
{
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloGun", {{"key", "Sizeless"}, {"versionAvailable", "1"}, {"widthInMM", ""}})));
    auto item = itemOf(R"({"T": "KaloGun", "K": "Sizeless"})");
    EXPECT_THROW(ZPPreviewImageGenerator::generateFixedSizePreviewForItem(item, "S", zcore::Size(10, 10)),
                 std::invalid_argument);
    EXPECT_FALSE(ZPOpenGLManager::sharedManager()->doesFrameBufferExistWithName("S-StraightColor"));
}
