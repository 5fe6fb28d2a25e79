// The texture-group skinner on real GLES2: zone-map scan, frame buffers, zone drawing,
// temporary skins, showing and handing over the picture, and its clean-up.

#include "SkinnerTestKit.h"

using namespace skinnertest;
using nlohmann::json;

// Follows a skinner from construction to clean-up and judges it by pixels, zone data, log lines
// and the manager's memory counts. Construction turns the zone map into boxes and quads and fills
// two frame buffers with the unskinned colour map. Committed skins are then drawn into both
// buffers, temporary ones just into the primary. The hand-over moves the picture into the item's
// texture group under a tag and ends drawing for that skinner. Tests that look at the group after
// the skinner is gone retain it first, so that it outlives the skinner.
TEST_F(SkinnerTest, SkinnerProgramsCompileAndKnowTheirUniforms)
{
    for (const char* shader : {"AllMapsRender", "SkinnerColor", "SkinnerTexture", "SkinnerGradient", "SkinnerSticker",
                               "SkinnerStickerZone", "PatternSkinnerColor", "PatternSkinnerGradient",
                               "PatternSkinnerTexture"}) {
        // The log was captured while the base set-up loaded the shaders. The leading space and the
        // line end make this a whole-name match, so "SkinnerColor" is not found inside
        // "PatternSkinnerColor", nor "SkinnerSticker" inside "SkinnerStickerZone".
        EXPECT_EQ(shaderLog.find(std::string(" ") + shader + "\n"), std::string::npos) << shader << ": " << shaderLog;
        EXPECT_TRUE(manager->getShaderConfig()[shader].contains("Program")) << shader;
    }
    EXPECT_EQ(shaderLog.find("Failed"), std::string::npos) << shaderLog;
}

TEST_F(SkinnerTest, ZoneMapScanGivesBoxesAndVertexIndices)
{
    // Zones 10, 2 and 9 (blue), one pixel each except 9; alpha 0 and 1 do not count, 2 does.
    writeItemGroup([](int x, int y) -> RGBA {
        if (x == 0 && y == 0)
            return {0, 0, 10, 255};
        // Red is 3 here, yet the key below is plain "2": without two channels just blue names the
        // zone. Alpha 2 is the lowest value that counts.
        if (x == 63 && y == 31)
            return {3, 0, 2, 2};
        if (x >= 16 && x < 32 && y >= 40 && y < 48)
            return {0, 0, 9, 255};
        // Alpha alternates between 0 and 1 along this row, so zone 7 must not appear among the
        // three zones.
        if (y == 60)
            return {0, 0, 7, static_cast<uint8_t>(x % 2)};
        return {0, 0, 0, 0};
    });
    auto skinner = makeSkinner();
    const json& zones = skinner->getZoneData();
    ASSERT_TRUE(zones.is_object()) << zones;
    EXPECT_EQ(zones.size(), 3u) << zones;
    // A one-pixel zone has equal minimum and maximum, as the box stores the first and last pixel
    // and not the edge after it. Indices step by four vertices from 4 on, and zone 10 comes before
    // 2 and 9, so the order is not numeric.
    EXPECT_EQ(zones["10"], json::parse(R"({"XMin": 0.0, "XMax": 0.0, "YMin": 0.0, "YMax": 0.0, "VertexIndex": 4})"));
    EXPECT_EQ(zones["2"]["VertexIndex"], 8);
    EXPECT_EQ(zones["9"]["VertexIndex"], 12);
    EXPECT_FLOAT_EQ(zones["2"]["XMin"].get<float>(), 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(zones["9"]["XMin"].get<float>(), 16.0f / 64.0f);
    // The zone covers columns 16 to 31, so XMax is 31/64 and not 32/64.
    EXPECT_FLOAT_EQ(zones["9"]["XMax"].get<float>(), 31.0f / 64.0f);
    EXPECT_FLOAT_EQ(zones["9"]["YMax"].get<float>(), 47.0f / 64.0f);
    // Four vertices precede the zones, then four for each of the three: 4 + 3 * 4 = 16.
    EXPECT_EQ(vertexCountOf(skinner->getTagName()), 16);
}

TEST_F(SkinnerTest, TwoChannelNamesAndHighZoneNumbers)
{
    writeItemGroup([](int x, int) -> RGBA {
        if (x < 8)
            return {3, 0, 7, 255};
        if (x < 16)
            return {4, 0, 7, 255};
        return {0, 0, 230, 255};
    });
    // With one channel the two left strips merge into zone "7", as they differ in red alone; with
    // 230 that makes two zones.
    auto single = makeSkinner();
    EXPECT_EQ(single->getZoneData().size(), 2u) << single->getZoneData();
    EXPECT_TRUE(single->getZoneData().contains("7"));
    // 230 + 32 does not fit a byte: the zone keeps its own number.
    EXPECT_TRUE(single->getZoneData().contains("230"));
    // With two channels the key is red, a dash, then blue, so the strips stay apart. Red 0 is
    // written out too, as in "0-230".
    auto two = makeSkinner(nullptr, true);
    EXPECT_TRUE(two->getZoneData().contains("3-7"));
    EXPECT_TRUE(two->getZoneData().contains("4-7"));
    EXPECT_TRUE(two->getZoneData().contains("0-230"));
}

TEST_F(SkinnerTest, EmptyZoneMapAndGivenZoneData)
{
    // Zone 4 is painted with alpha 1, below what the scan counts, so the map is as good as empty:
    // the zone data stays null and just the four leading vertices are made.
    writeItemGroup([](int, int) { return RGBA{0, 0, 4, 1}; });
    auto empty = makeSkinner();
    EXPECT_TRUE(empty->getZoneData().is_null());
    EXPECT_EQ(vertexCountOf(empty->getTagName()), 4);
    const std::string log = zptest::capturedStdout([&] { empty->setNewSkin(skin(R"({"Z": {"4": [1, 2, 3]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal); });
    EXPECT_EQ(zptest::countOf(log, "Zone data missing for specified skin zone. Skipping..."), 1u);

    // Given zone data is kept as it stands, unknown fields included, and gains a VertexIndex. Zone
    // 8 is nowhere in the picture, so the box can't come from a scan.
    auto given = makeSkinner(json::parse(R"({"8": {"XMin": 0, "XMax": 0.5, "YMin": 0, "YMax": 1, "Other": 3}})"));
    EXPECT_EQ(given->getZoneData(),
              json::parse(R"({"8": {"XMin": 0, "XMax": 0.5, "YMin": 0, "YMax": 1, "Other": 3, "VertexIndex": 4}})"));
}

TEST_F(SkinnerTest, TagsAndFrameBufferNamesCountUp)
{
    // The exact names below rely on the counter being at its start when this skinner is made.
    auto first = makeSkinner();
    EXPECT_EQ(first->getTagName(), "ZPTextureGroupSkinner-1-");
    EXPECT_EQ(first->getPrimaryFrameBufferName(), "ZPTextureGroupSkinner-1-PrimaryFrameBuffer");
    EXPECT_EQ(first->getDrawFrameBufferName(), "ZPTextureGroupSkinner-1-DrawFrameBuffer");
    // Asking for a tag uses up a number even without a skinner, so the next skinner gets 3.
    EXPECT_EQ(ZPTextureGroupSkinner::getTag(nullptr), "ZPTextureGroupSkinner-2-");
    EXPECT_EQ(makeSkinner()->getTagName(), "ZPTextureGroupSkinner-3-");
    EXPECT_EQ(manager->getFramebufferSize(first->getPrimaryFrameBufferName()).width, kSide);
}

TEST_F(SkinnerTest, BuffersStartWithTheColourMapAndZonesArePaintedInPlace)
{
    ASSERT_TRUE(store()->setRowValue(
        ZPRow("ZPMaterial", {{"key", "gold"}, {"R", "1.0"}, {"G", "0.8"}, {"B", "0.2"}, {"S", "0.5"}})));
    auto skinner = makeSkinner();
    for (const std::string& fb : {skinner->getPrimaryFrameBufferName(), skinner->getDrawFrameBufferName()})
        EXPECT_TRUE(near(pixelOf(fb, kZone1[0], kZone1[1]), kWhite)) << fb;

    std::string log = zptest::capturedStdout([&] {
        // Zone 77 is in the skin but not in the zone map. It costs one message and must not stop
        // zones 1 and 2 from being painted.
        skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0], "2": {"M": "gold"}, "77": [0, 0, 255]}})"), "1",
                            ZPTextureGroupSkinner::ZPSkinModeNormal);
    });
    EXPECT_EQ(zptest::countOf(log, "Zone data missing for specified skin zone. Skipping..."), 1u);
    for (const std::string& fb : {skinner->getPrimaryFrameBufferName(), skinner->getDrawFrameBufferName()}) {
        // Every pixel of a zone, its last column and row included.
        for (int y = 0; y < kSide; ++y) {
            // Column 31 is the last of zone 1, whose box ends at 31/64. The quad has to reach past
            // that value, or this column would stay white.
            EXPECT_TRUE(near(pixelOf(fb, 31, y), RGBA{255, 0, 0, 255})) << y << show(pixelOf(fb, 31, y));
            EXPECT_TRUE(near(pixelOf(fb, 0, y), RGBA{255, 0, 0, 255})) << y;
        }
        // "gold" is stored as fractions: 1.0, 0.8 and 0.2 times 255 give 255, 204 and 51. The
        // point is the corner of zone 2 that touches both other zones, while (32, 32) just above
        // it belongs to zone 5 and must stay white.
        EXPECT_TRUE(near(pixelOf(fb, 32, 31), RGBA{255, 204, 51, 255})) << show(pixelOf(fb, 32, 31));
        EXPECT_TRUE(near(pixelOf(fb, 63, 0), RGBA{255, 204, 51, 255}));
        EXPECT_TRUE(near(pixelOf(fb, kZone5[0], kZone5[1]), kWhite)) << show(pixelOf(fb, kZone5[0], kZone5[1]));
        EXPECT_TRUE(near(pixelOf(fb, 32, 32), kWhite));
    }

    // Only the change is drawn; a zone that is gone goes back to the unskinned map.
    skinner->setNewSkin(skin(R"({"Z": {"2": {"M": "gold"}, "5": [0, 255, 0, 255, 128]}})"), "1",
                        ZPTextureGroupSkinner::ZPSkinModeNormal);
    const std::string fb = skinner->getPrimaryFrameBufferName();
    EXPECT_TRUE(near(pixelOf(fb, kZone1[0], kZone1[1]), kWhite)) << show(pixelOf(fb, kZone1[0], kZone1[1]));
    // The trailing 128 lets the white map show through by about half: red and blue become 255 *
    // 127 / 255 = 127, and green stays at 255.
    EXPECT_TRUE(near(pixelOf(fb, kZone5[0], kZone5[1]), RGBA{127, 255, 127, 255}, 4))
        << show(pixelOf(fb, kZone5[0], kZone5[1]));
    // The new skin replaces the old one instead of being merged with it: zone 1 is gone, leaving 2
    // and 5.
    EXPECT_EQ(skinner->getCurrentSkin()->zones.size(), 2u);
}

TEST_F(SkinnerTest, TemporarySkinsLeaveTheCommittedPicture)
{
    auto skinner = makeSkinner();
    skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    skinner->setNewTemporarySkin(skin(R"({"Z": {"1": [0, 0, 255], "2": [0, 0, 255]}})"), "1");
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), kZone1[0], kZone1[1]), RGBA{0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), kZone2[0], kZone2[1]), RGBA{0, 0, 255, 255}));
    // The draw buffer still holds the committed picture: red in zone 1, and plain white in zone 2,
    // which just the temporary skin coloured.
    EXPECT_TRUE(near(pixelOf(skinner->getDrawFrameBufferName(), kZone1[0], kZone1[1]), RGBA{255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelOf(skinner->getDrawFrameBufferName(), kZone2[0], kZone2[1]), kWhite));
    // A temporary skin must not become the current skin either, since later changes are worked out
    // against that one.
    EXPECT_EQ(skinner->getCurrentSkin()->flatten(), json::parse(R"({"Z": {"1": [255, 0, 0]}})"));
}

TEST_F(SkinnerTest, AfterADimmedTemporarySkinTheNextSkinIsDrawnWhole)
{
    // The two rounds differ just in the dimming. At 1.0 the next skin equals the committed one, so
    // nothing is redrawn and the temporary blue stays in zone 2. At 0.45 the whole picture is
    // redrawn and zone 2 returns to white.
    for (float intensity : {1.0f, 0.45f}) {
        auto skinner = makeSkinner();
        skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
        skinner->backgroundIntensity = intensity;
        skinner->setNewTemporarySkin(skin(R"({"Z": {"1": [255, 0, 0], "2": [0, 0, 255]}})"), "1");
        // The intensity is back at 1 before the next skin arrives, so the skinner has to remember
        // that the last temporary picture was dimmed; the present value no longer tells.
        skinner->backgroundIntensity = 1.0f;
        // Zone 2 was only ever temporary; the committed skin does not change zone 1.
        skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
        const RGBA zone2 = pixelOf(skinner->getPrimaryFrameBufferName(), kZone2[0], kZone2[1]);
        if (intensity < 1.0f)
            EXPECT_TRUE(near(zone2, kWhite)) << "a full redraw from a cleared picture " << show(zone2);
        else
            EXPECT_TRUE(near(zone2, RGBA{0, 0, 255, 255})) << "only the difference is drawn " << show(zone2);
    }
}

TEST_F(SkinnerTest, ShowingChangesRedirectsTheGroupsColourMap)
{
    auto skinner = makeSkinner();
    // Showing is switched on before anything is drawn, so the redirect has to survive the drawing
    // that follows.
    skinner->setShowChangesInRender(true);
    EXPECT_TRUE(skinner->showChangesInRender());
    auto group = manager->getTextureGroup(resourceID);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->redirectMap["ColorMap"]["FrameBuffer"], skinner->getPrimaryFrameBufferName());
    // Drawing installs other maps for a while; the shown one comes back after.
    skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    EXPECT_EQ(group->redirectMap["ColorMap"]["FrameBuffer"], skinner->getPrimaryFrameBufferName());
    skinner->setShowChangesInRender(false);
    // Switching off leaves a null redirect map, not an empty entry for the colour map.
    EXPECT_TRUE(group->redirectMap.is_null());
}

TEST_F(SkinnerTest, TransferHandsThePictureToTheGroupUnderItsTag)
{
    // This hold keeps the group in the manager after the skinner is reset at the end of the test.
    retainItemGroup();
    auto skinner = makeSkinner();
    // With showing on, the group samples the primary buffer, so the hand-over has to undo the
    // redirect as well as release the buffer.
    skinner->setShowChangesInRender(true);
    skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "7", ZPTextureGroupSkinner::ZPSkinModeNormal);
    const std::string primary = skinner->getPrimaryFrameBufferName();
    skinner->addSkinTexturesForTag("7");
    // An empty name marks a skinner that has handed over its picture.
    EXPECT_TRUE(skinner->getPrimaryFrameBufferName().empty());
    EXPECT_FALSE(manager->doesFrameBufferExistWithName(primary));
    auto group = manager->getTextureGroup(resourceID);
    ASSERT_TRUE(group);
    // The group no longer samples a frame buffer that is gone.
    EXPECT_TRUE(group->redirectMap.is_null());
    auto texture = manager->getTextureForGroupResourceID(resourceID, "7");
    ASSERT_TRUE(texture);
    const auto pixels = manager->getRawTextureDataWithTextureFile(texture, false);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSide * kSide * 4));
    auto at = [&pixels](int x, int y) {
        // Four bytes a pixel, row 0 first: (8, 8) starts at (8 * 64 + 8) * 4 = 2080.
        const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
        return RGBA{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    EXPECT_TRUE(near(at(kZone1[0], kZone1[1]), RGBA{255, 0, 0, 255})) << show(at(kZone1[0], kZone1[1]));
    EXPECT_TRUE(near(at(kZone2[0], kZone2[1]), kWhite));

    const std::string log = zptest::capturedStdout(
        [&] { skinner->setNewSkin(skin(R"({"Z": {"1": [0, 0, 255]}})"), "7", ZPTextureGroupSkinner::ZPSkinModeNormal); });
    // After the hand-over there is no buffer to draw into, so the call is refused with a message
    // and the current skin stays the red one.
    EXPECT_NE(log.find("You can't continue to refresh the skin after swapping textures"), std::string::npos);
    EXPECT_EQ(skinner->getCurrentSkin()->flatten(), json::parse(R"({"Z": {"1": [255, 0, 0]}})"));

    // The skinner goes; the group keeps the skin texture and only its normal maps.
    skinner.reset();
    ASSERT_TRUE(manager->getTextureGroup(resourceID));
    EXPECT_TRUE(manager->getTextureGroup(resourceID)->textures.count("7"));
    // The zone map was loaded for the skinner's sake and must leave the group with it, while the
    // texture under tag "7" stays.
    EXPECT_FALSE(manager->getTextureGroup(resourceID)->textures.count("SkinInfoMap"));
}

TEST_F(SkinnerTest, TransferWithoutATagIsRefusedAndThePictureIsGone)
{
    retainItemGroup();
    auto skinner = makeSkinner();
    // Measured with the skinner alive, so its own textures are in the figure and any difference
    // comes from the transfer.
    const float before = manager->memoryMBUsedInTextures();
    skinner->addSkinTexturesForTag("");
    // The primary buffer is given up even though the transfer is refused. The two checks after
    // this one make sure that no transferred texture is left in the cache or in the memory count.
    EXPECT_TRUE(skinner->getPrimaryFrameBufferName().empty());
    EXPECT_FALSE(manager->getCachedTextureWithPath(skinner->getTagName() + "-Transferred-texture"));
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), before);
}

TEST_F(SkinnerTest, SkinnerReleasesEveryGLResource)
{
    retainItemGroup();
    // Textures released to the manager's idle cache stay uploaded by design; they are given back
    // before each count, so what is left is what someone still holds.
    manager->releaseIdleTextures();
    // The three baselines are taken with the group retained and no skinner alive; the same three
    // are compared after the skinner is gone.
    const float frameBuffers = manager->memoryMBUsedInFrameBuffers();
    const float textures = manager->memoryMBUsedInTextures();
    const std::size_t vertexObjects = manager->getVertexDataObjects().size();
    putStripesPattern("stripes");
    {
        // The skinner lives just in this block, so its destructor has run before the counts below.
        // The skin mixes a plain colour, a pattern and a two-colour zone, so that different
        // drawing paths take up resources.
        auto skinner = makeSkinner();
        skinner->setShowChangesInRender(true);
        skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0], "2": {"P": "stripes", "Z": {"1": [0, 0, 0]}},
            "5": {"sT": 1, "Z": {"0": [9, 9, 9], "1": [200, 9, 9]}}}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
        // Shows that the skinner really took frame buffer memory; without this the equality below
        // could hold for nothing.
        EXPECT_GT(manager->memoryMBUsedInFrameBuffers(), frameBuffers);
    }
    // The shared pattern cache stays with the manager by design; nothing else does.
    if (manager->doesFrameBufferExistWithName("TexturePatternCacheName"))
        manager->releaseFrameBuffer("TexturePatternCacheName");
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInFrameBuffers(), frameBuffers);
    // Textures the skinner let go may still sit in the idle cache and would count as held.
    manager->releaseIdleTextures();
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), textures);
    EXPECT_EQ(manager->getVertexDataObjects().size(), vertexObjects);
    EXPECT_TRUE(manager->getTextureGroup(resourceID)->redirectMap.is_null());
    // The skinner draws with other programs, so the group has to be back on the one it was
    // retained with.
    EXPECT_EQ(manager->getPrimaryShaderForGroup(resourceID), "Standard");
}

TEST_F(SkinnerTest, NullSkinsAndUnsupportedTypesDrawNothing)
{
    auto skinner = makeSkinner();
    // A null skin comes first, so the next call also shows that the skinner still accepts skins
    // after it.
    skinner->setNewSkin(nullptr, "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    // An unknown type, a pattern of no kind, a name that is no zone number, and a pattern that
    // is not installed (nothing was ever rendered for it).
    skinner->setNewSkin(skin(R"({"Z": {"1": {"T": 9}, "2": {"sT": 4}, "x-y": [1, 1, 1], "5": {"P": "absent"}}})"), "1",
                        ZPTextureGroupSkinner::ZPSkinModeNormal);
    // Zones 1, 2 and 5 each carry a different unusable value, and each centre has to keep the
    // white of the colour map.
    for (const int* at : {kZone1, kZone2, kZone5})
        EXPECT_TRUE(near(pixelOf(skinner->getPrimaryFrameBufferName(), at[0], at[1]), kWhite))
            << show(pixelOf(skinner->getPrimaryFrameBufferName(), at[0], at[1]));
}

TEST_F(SkinnerTest, WithoutAnUnskinnedColourMapNothingIsDrawnOrCleared)
{
    // The file has to go before the skinner is made, as construction is when the buffers are
    // filled from it.
    fs::remove(ZPPlatform::getNoBackupPath() + "/items/item-Color@ZP1X.png");
    retainItemGroup();
    auto skinner = makeSkinner();
    skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0], "2": {"T": -1}, "5": {"sT": 1, "Z": {"0": [255, 0, 0]}}},
        "S": {"1": [{"K": "star"}]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    // Both buffers are checked, because a committed skin would otherwise have reached the two of
    // them.
    for (const std::string& fb : {skinner->getPrimaryFrameBufferName(), skinner->getDrawFrameBufferName()})
        for (const int* at : {kZone1, kZone2, kZone5})
            EXPECT_TRUE(near(pixelOf(fb, at[0], at[1]), kWhite)) << fb << show(pixelOf(fb, at[0], at[1]));
    // A mode switch asks for a clear, which needs the unskinned map.
    const std::string log = zptest::capturedStdout(
        [&] { skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeStickerZones); });
    EXPECT_EQ(log.find("no -Color texture"), std::string::npos) << "sticker zones start from cleared buffers";
    // This is the second switch of mode. The normal mode starts again from the unskinned colour
    // map, and its absence has to be logged here.
    EXPECT_NE(zptest::capturedStdout([&] {
                  skinner->setNewSkin(skin(R"({"Z": {"1": [255, 0, 0]}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
              }).find("no -Color texture"),
              std::string::npos);
}
