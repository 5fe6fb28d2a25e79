// The two-byte offset pass of the all-maps previews: its exact bytes on a ramp, the coverage
// rule, and the preview of the fixture gun with it. Each pixel carries its own position on the
// delivered picture (the frame buffer read back top row first), where the skinners place
// stickers: u from the left, v from the top row of the frame buffer.

#include "PreviewTestKit.h"

#include "Foundation/Core/Mat4.h"
#include "Skinning/ZPPreviewImageGenerator.h"

using namespace previewtest;

namespace encoded_offset_test {

// The sprite vertex layout of the batch (texture, position, colour bytes, rotation).
struct Vertex {
    float u, v;
    float x, y, z;
    uint8_t color[4];
    float rotation;
};

// The whole target, texture coordinates 0 at the bottom left to 1 at the top right.
const Vertex kRamp[4] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, {255, 255, 255, 255}, 0.0f},
    {1.0f, 0.0f, 1.0f, -1.0f, 0.0f, {255, 255, 255, 255}, 0.0f},
    {0.0f, 1.0f, -1.0f, 1.0f, 0.0f, {255, 255, 255, 255}, 0.0f},
    {0.0f, 0.0f, -1.0f, -1.0f, 0.0f, {255, 255, 255, 255}, 0.0f},
};

// Draws the ramp with the offset program into target, coverage from the frame buffer
// target + "-Coverage" (cleared to coverageAlpha), over a target cleared to background.
void drawRamp(const std::string& target, int side, float coverageAlpha, const RGBA& background)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const std::string coverage = target + "-Coverage";
    gl->retainFrameBuffer(coverage, 2, 2, true);
    gl->bindFrameBuffer(coverage);
    glViewport(0, 0, 2, 2);
    glClearColor(1.0f, 1.0f, 1.0f, coverageAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    gl->retainFrameBuffer(target, side, side, true);
    gl->bindFrameBuffer(target);
    glViewport(0, 0, side, side);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, background[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The code is written unblended, as the preview pass draws it.
    glDisable(GL_BLEND);
    ZPPreviewImageGenerator::useEncodedOffsetProgram(zcore::Size(float(side), float(side)));
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
    gl->bindFrameBufferTexture(coverage, "ColorMap");
    gl->bindVertexArrayWithData(kRamp);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_BLEND);
    glFinish();
}

}  // namespace encoded_offset_test

using namespace encoded_offset_test;

TEST_F(PreviewTest, EncodedOffsetPassWritesTheExactTwoByteCodeOfEveryPixelOfARamp)
{
    // 256 pixels across: the centre of pixel x lies at (x + 0.5) / 256, so its high byte is x
    // and its low byte the middle 128, reversed to 127 on odd x; row y lies at v = 1 - (y + 0.5)
    // / 256, high byte 255 - y. Both ends included.
    drawRamp("Ramp", 256, 1.0f, RGBA{9, 9, 9, 9});
    const Picture ramp = readFrameBuffer("Ramp");
    ASSERT_EQ(ramp.width, 256);
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int vHigh = 255 - y;
            const RGBA expected{uint8_t(x % 2 ? 127 : 128), uint8_t(x), uint8_t(vHigh % 2 ? 127 : 128), uint8_t(vHigh)};
            if (ramp.at(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(ramp.at(x, y)[0]) << " "
                              << int(ramp.at(x, y)[1]) << " " << int(ramp.at(x, y)[2]) << " " << int(ramp.at(x, y)[3]);
        }
    EXPECT_EQ(wrong, 0);

    // 1024 pixels across: pixel x at (x + 0.5) / 1024, high byte x / 4, low byte
    // (x % 4) * 64 + 32 before the reversal; the alpha channel carries v's high byte.
    drawRamp("FineRamp", 1024, 1.0f, RGBA{0, 0, 0, 0});
    const Picture fine = readFrameBuffer("FineRamp");
    struct Case {
        int x;
        RGBA rg;
    };
    for (const Case& c : {Case{0, {32, 0}}, Case{3, {224, 0}}, Case{4, {255 - 32, 1}}, Case{7, {255 - 224, 1}},
                          Case{8, {32, 2}}, Case{1023, {255 - 224, 255}}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(fine.at(c.x, 0)[0], c.rg[0]);
        EXPECT_EQ(fine.at(c.x, 0)[1], c.rg[1]);
    }
}

TEST_F(PreviewTest, EncodedOffsetPassLeavesUncoveredPixelsAsTheyWere)
{
    // A sprite pixel under half covered is no gun: no code is written, not even a blended one.
    drawRamp("Thin", 16, 0.4f, RGBA{0, 0, 0, 0});
    const Picture thin = readFrameBuffer("Thin");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(thin.at(x, y), (RGBA{0, 0, 0, 0})) << x << ", " << y;
    drawRamp("Covered", 16, 0.6f, RGBA{0, 0, 0, 0});
    // u = 15.5 / 16 (high byte 248), v = 1 - 15.5 / 16 (high byte 8), both low bytes 0.
    EXPECT_EQ(readFrameBuffer("Covered").at(15, 15), (RGBA{0, 248, 0, 8}));
}

TEST_F(PreviewTest, AllMapsPreviewWithTheEncodingCarriesEachGunPixelsOwnPositionOnThePicture)
{
    // The same tree drawn both ways: where the one-byte channel shows the gun, the two-byte code
    // decodes to that pixel's centre on the delivered picture (the skinners' sticker space), not
    // to the sprite sheet's position; elsewhere it is (0, 0, 0, 0).
    const auto oneByte = ZPPreviewImageGenerator::generateFixedSizePreviewWithAllChannelsForItem(
        itemOf(kFixtureGun), "L", zcore::Size(64, 32));
    const auto twoByte = ZPPreviewImageGenerator::generateFixedSizePreviewWithAllChannelsForItem(
        itemOf(kFixtureGun), "E", zcore::Size(64, 32), true);
    ASSERT_EQ(twoByte.size(), 4u);
    EXPECT_EQ(twoByte.at("-Offset"), "E-Offset");
    const Picture coarse = readFrameBuffer("L-Offset");
    const Picture fine = readFrameBuffer("E-Offset");
    ASSERT_EQ(fine.width, coarse.width);
    ASSERT_EQ(fine.height, coarse.height);
    int covered = 0;
    for (int y = 0; y < fine.height; ++y)
        for (int x = 0; x < fine.width; ++x) {
            const RGBA c = coarse.at(x, y);
            const RGBA p = fine.at(x, y);
            if (c[3] == 0) {
                EXPECT_EQ(p, (RGBA{0, 0, 0, 0})) << x << ", " << y;
                continue;
            }
            if (c[3] < 255)
                continue;  // an edge: the one-byte channel is blended there
            ++covered;
            const double u = (4.0 * p[1] + (p[1] % 2 ? 3.984375 - p[0] / 64.0 : p[0] / 64.0)) / 1024.0;
            const double v = (4.0 * p[3] + (p[3] % 2 ? 3.984375 - p[2] / 64.0 : p[2] / 64.0)) / 1024.0;
            EXPECT_NEAR(u, (x + 0.5) / fine.width, 1.0 / 1024.0) << x << ", " << y;
            EXPECT_NEAR(v, 1.0 - (y + 0.5) / fine.height, 1.0 / 1024.0) << x << ", " << y;
        }
    EXPECT_GT(covered, 40);
    ZPPreviewManager::deleteFrameBuffers(oneByte);
    ZPPreviewManager::deleteFrameBuffers(twoByte);
}
