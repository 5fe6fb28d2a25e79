// Stickers on an item picture: their placement, the sticker pass and the sticker-zone map.

#include "SkinnerTestKit.h"

using namespace skinnertest;
using nlohmann::json;

namespace {

// Tests stickers first as bare matrix arithmetic, then as whole skins drawn into the 64 x 64 item
// and read back by pixel. The placement test needs no GL context, since it calls a static function
// and maps points by hand. The other tests share a fixture that installs two stickers, "star" and
// "dot", after the base set-up. They hand a skin to a new skinner and compare its primary frame
// buffer with its draw frame buffer: a committed skin must reach both, a temporary one just the
// primary.
std::array<float, 2> placed(const zcore::Mat4& m, float u, float v)
{
    // The matrix is column-major: elements 12 and 13 hold the translation, and the point counts as
    // (u, v, 0, 1).
    return {m.m[0] * u + m.m[4] * v + m.m[12], m.m[1] * u + m.m[5] * v + m.m[13]};
}

const RGBA kYellow{255, 255, 0, 255};

}  // namespace

TEST(StickerPlacement, CentreLandsMidImageWhateverTheResolution)
{
    StickerValue sticker;
    sticker.x = 0.25f;
    sticker.y = 0.75f;
    const zcore::Mat4 twice = ZPTextureGroupSkinner::stickerOffsetMatrix(sticker, 256, 256, 2);
    const zcore::Mat4 once = ZPTextureGroupSkinner::stickerOffsetMatrix(sticker, 128, 128, 1);
    // 256 pixels at resolution 2 are 128 at resolution 1. The kit's 432-pixel sticker covers a
    // quarter of the item, so the full width is 1728 pixels, and 1728 / 128 = 13.5.
    EXPECT_FLOAT_EQ(twice.m[0], 13.5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(twice.m[i], once.m[i]) << i;
    EXPECT_NEAR(placed(twice, 0.25f, 0.75f)[0], 0.5f, 1e-5);
    EXPECT_NEAR(placed(twice, 0.25f, 0.75f)[1], 0.5f, 1e-5);
    // The sticker covers 1 / 13.5 = 2/27 of the item, so 1/27 right of its centre is its edge: 0.5
    // + 13.5 / 27 = 1.
    EXPECT_NEAR(placed(twice, 0.25f + 1.0f / 27.0f, 0.75f)[0], 1.0f, 1e-5);
    sticker.rotation = 1.5707963f;
    const zcore::Mat4 turned = ZPTextureGroupSkinner::stickerOffsetMatrix(sticker, 128, 128, 1);
    // After a quarter turn the same point lands on the middle of the image's top edge instead of
    // its right edge.
    EXPECT_NEAR(placed(turned, 0.25f + 1.0f / 27.0f, 0.75f)[0], 0.5f, 1e-5);
    EXPECT_NEAR(placed(turned, 0.25f + 1.0f / 27.0f, 0.75f)[1], 1.0f, 1e-5);
}

class StickerSkinnerTest : public SkinnerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because putSticker writes rows and files into the store it
        // creates.
        SkinnerTest::SetUp();
        putSticker("star", kYellow);
        putSticker("dot", RGBA{0, 0, 255, 255});
    }
};

TEST_F(StickerSkinnerTest, StickersAreDrawnAtTheirPlaceInsideTheirZone)
{
    auto skinner = makeSkinner();
    // "star" spans 16 pixels around (16, 32); "dot" straddles zone 1 and zone 5 at (32, 48).
    std::string log = zptest::capturedStdout([&] {
        skinner->setNewSkin(skin(R"({"S": {"1": [{"K": "star", "X": 0.25, "Y": 0.5}, {"K": "nope", "X": 0.1, "Y": 0.1},
            {"K": "dot", "X": 0.5, "Y": 0.75}]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    });
    // The sticker that is not installed costs one message and is skipped; "dot", listed after it,
    // must still be drawn.
    EXPECT_EQ(zptest::countOf(log, "Failed to render sticker nope because no viable resolutions installed"), 1u) << log;
    for (const std::string& fb : {skinner->getPrimaryFrameBufferName(), skinner->getDrawFrameBufferName()}) {
        EXPECT_TRUE(near(pixelOf(fb, 16, 32), kYellow)) << show(pixelOf(fb, 16, 32));
        // "star" covers x 8 to 24 and y 24 to 40, so (10, 26) is just inside its corner, while (5,
        // 32) and (16, 44) are outside.
        EXPECT_TRUE(near(pixelOf(fb, 10, 26), kYellow));
        EXPECT_TRUE(near(pixelOf(fb, 5, 32), kWhite)) << show(pixelOf(fb, 5, 32));
        EXPECT_TRUE(near(pixelOf(fb, 16, 44), kWhite));
        EXPECT_TRUE(near(pixelOf(fb, 29, 48), RGBA{0, 0, 255, 255})) << show(pixelOf(fb, 29, 48));
        // Across the zone border the sticker is cut off.
        EXPECT_TRUE(near(pixelOf(fb, 35, 48), kWhite)) << show(pixelOf(fb, 35, 48));
    }
}

TEST_F(StickerSkinnerTest, TemporaryStickersAndTheDimmedBackground)
{
    auto skinner = makeSkinner();
    skinner->backgroundIntensity = 0.45f;
    skinner->setNewTemporarySkin(skin(R"({"S": {"1": [{"K": "star", "X": 0.25, "Y": 0.5}]}})"), "1");
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), 16, 32), kYellow));
    // The background is dimmed, 255 * 0.45 = 115, but the sticker on it keeps its full colour.
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), 48, 8), RGBA{115, 115, 115, 255}, 4))
        << show(pixelOf(skinner->getPrimaryFrameBufferName(), 48, 8));
    EXPECT_TRUE(near(pixelOf(skinner->getDrawFrameBufferName(), 16, 32), kWhite));
    EXPECT_TRUE(near(pixelOf(skinner->getDrawFrameBufferName(), 48, 8), kWhite));
}

TEST_F(StickerSkinnerTest, StickerZoneModeNumbersStickersPerGroup)
{
    // Zone 2 is bottom right, zone 5 top right.
    auto skinner = makeSkinner();
    // The pixel outside the stickers is compared with exactly this clear colour below.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    skinner->setNewSkin(skin(R"({"S": {"5": [{"K": "star", "X": 0.625, "Y": 0.75}, {"K": "dot", "X": 0.875, "Y": 0.75}],
        "2": [{"K": "star", "X": 0.75, "Y": 0.25}]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeStickerZones);
    for (const std::string& fb : {skinner->getPrimaryFrameBufferName(), skinner->getDrawFrameBufferName()}) {
        // Red holds the sticker's place in its zone's list, counted from 1 again in each zone. The
        // comparison is exact because near() would take 1 and 2 for the same.
        EXPECT_EQ(pixelOf(fb, 48, 16), (RGBA{1, 0, 0, 255})) << show(pixelOf(fb, 48, 16));
        EXPECT_EQ(pixelOf(fb, 40, 48), (RGBA{1, 0, 0, 255})) << show(pixelOf(fb, 40, 48));
        EXPECT_EQ(pixelOf(fb, 56, 48), (RGBA{2, 0, 0, 255})) << show(pixelOf(fb, 56, 48));
        EXPECT_EQ(pixelOf(fb, 8, 8), (RGBA{0, 0, 0, 0})) << show(pixelOf(fb, 8, 8));
    }
    // Back to the normal mode: the picture starts from the colour map again.
    skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    const std::string fb = skinner->getPrimaryFrameBufferName();
    EXPECT_TRUE(near(pixelOf(fb, 8, 8), RGBA{255, 0, 0, 255}));
    // These two points held sticker numbers a moment ago; none may survive the switch of mode.
    EXPECT_TRUE(near(pixelOf(fb, 48, 16), kWhite)) << show(pixelOf(fb, 48, 16));
    EXPECT_TRUE(near(pixelOf(fb, 56, 48), kWhite));
}

TEST_F(StickerSkinnerTest, StickerPathsNeedAnInstalledSpriteMap)
{
    EXPECT_NE(ZPTextureGroupSkinner::getPathForStickerName("star", kPPM), "");
    EXPECT_EQ(ZPTextureGroupSkinner::getPathForStickerName("unknown", kPPM), "");
    // The row claims an installed resolution, but no SpriteMap file is recorded, so the path stays
    // empty.
    putInstalledPackage("KaloSticker", "fileless");
    EXPECT_EQ(ZPTextureGroupSkinner::getPathForStickerName("fileless", kPPM), "");
}
