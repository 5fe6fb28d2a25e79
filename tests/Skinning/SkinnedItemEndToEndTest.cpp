// One item skinned with a colour, a pattern and a material zone and a sticker, handed to its
// texture group under a tag; the picture is checked pixel by pixel and kept as a PNG.

#include "SkinnerTestKit.h"

using namespace skinnertest;
using nlohmann::json;

namespace {

// Quadrants: zone 1 bottom left, 2 bottom right, 3 top left, 4 top right.
int quadrantZone(int x, int y)
{
    return (y < kSide / 2 ? 1 : 3) + (x < kSide / 2 ? 0 : 1);
}

}  // namespace

TEST_F(SkinnerTest, SkinnedItemIsHandedOverWithEveryPaint)
{
    writeItemGroup([](int x, int y) { return RGBA{0, 0, static_cast<uint8_t>(quadrantZone(x, y)), 255}; });
    ASSERT_TRUE(store()->setRowValue(
        ZPRow("ZPMaterial", {{"key", "copper"}, {"R", "0.8"}, {"G", "0.4"}, {"B", "0.2"}, {"S", "0.3"}})));
    putStripesPattern("stripes");
    putSticker("star", RGBA{255, 255, 0, 255});
    retainItemGroup();

    auto skinner = makeSkinner();
    // The pattern twice across the item: zone 2 holds its green half, then its red half.
    skinner->setNewSkin(skin(R"({"Z": {"1": [0, 0, 255], "2": {"P": "stripes", "TSX": 2, "TSY": 2,
        "Z": {"1": [255, 0, 0], "2": [0, 255, 0]}}, "3": {"M": "copper"}},
        "S": {"1": [{"K": "star", "X": 0.25, "Y": 0.25}]}})"), "42", ZPTextureGroupSkinner::ZPSkinModeNormal);
    skinner->addSkinTexturesForTag("42");
    skinner.reset();

    auto texture = manager->getTextureForGroupResourceID(resourceID, "42");
    ASSERT_TRUE(texture);
    const auto pixels = manager->getRawTextureDataWithTextureFile(texture, false);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSide * kSide * 4));
    auto at = [&pixels](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
        return RGBA{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    // Beside the test output, for a look by eye.
    writePicture((fs::current_path() / "SkinnedItemEndToEnd.png").string(), kSide, kSide,
                 [&at](int x, int y) { return at(x, y); });

    struct Expect {
        const char* what;
        int x, y;
        RGBA colour;
    };
    const Expect expects[] = {
        {"colour zone", 4, 4, {0, 0, 255, 255}},
        {"sticker on the colour zone", 16, 16, {255, 255, 0, 255}},
        {"colour zone beside the sticker", 28, 16, {0, 0, 255, 255}},
        {"pattern zone, green half", 40, 8, {0, 255, 0, 255}},
        {"pattern zone, red half", 56, 8, {255, 0, 0, 255}},
        {"material zone", 8, 48, {204, 102, 51, 255}},
        {"unskinned zone", 48, 48, {255, 255, 255, 255}},
    };
    for (const Expect& e : expects)
        EXPECT_TRUE(near(at(e.x, e.y), e.colour, 4)) << e.what << " " << show(at(e.x, e.y));
}
