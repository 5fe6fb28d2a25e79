#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "Rendering/ZPDropShadow.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPPNG.h"
#include "TempHome.h"

using zcore::Rect;
using zptest::RGBA;

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row of the file first
    RGBA at(int x, int row) const
    {
        const size_t i = (static_cast<size_t>(row) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Decoded decode(const std::string& path)
{
    Decoded out;
    ZPPixelBuffer pixels;
    EXPECT_EQ(LoadPNG24(pixels, path, &out.width, &out.height), ZPPNGSuccess) << path;
    if (pixels)
        out.rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(out.width) * out.height * 4);
    return out;
}

// Colour of GL row y (0 at the bottom) in the row pattern.
RGBA rowColor(int y)
{
    return {static_cast<uint8_t>(10 * y), static_cast<uint8_t>(255 - 10 * y), 77, 255};
}

class CaptureTest : public zptest::GLStateFixture {
protected:
    CaptureTest() : GLStateFixture(24, 16) {}

    void SetUp() override
    {
        GLStateFixture::SetUp();
        manager->setStartThreadState();
    }

    static std::string pathFor(const std::string& name) { return zptest::processHome().file(name); }

    // Every GL row a colour of its own.
    void drawRows() const
    {
        for (int y = 0; y < h; ++y) {
            const RGBA c = rowColor(y);
            fill(0, y, w, 1, {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f});
        }
    }
};

}  // namespace

// Without flip the file holds GL's bottom row first; with flip the top row comes first.
TEST_F(CaptureTest, FlipDecidesTheRowOrder)
{
    drawRows();
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        const std::string path = pathFor(flip ? "flipped.png" : "stored.png");
        flushes = 0;
        ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(path, flip, 0));
        EXPECT_EQ(flushes, 1);
        const Decoded image = decode(path);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (int row = 0; row < h; ++row)
            for (int x : {0, w - 1})
                EXPECT_EQ(image.at(x, row), rowColor(flip ? h - 1 - row : row)) << "row " << row;
    }
}

// A rectangle of the frame buffer: its size, its pixels, and the viewport left on it.
TEST_F(CaptureTest, RectangleCaptureReadsThatRectangleAndKeepsItsViewport)
{
    drawRows();
    fill(5, 0, 1, h, {0, 0, 1, 1});  // a blue column to tell x apart
    const std::string path = pathFor("part.png");
    ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(path, false, 0, Rect(4, 3, 8, 6)));
    const Decoded image = decode(path);
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(image.at(0, row), rowColor(3 + row)) << row;
        EXPECT_EQ(image.at(1, row), (RGBA{0, 0, 255, 255})) << row;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{4, 3, 8, 6}));
}

// The capture of a named frame buffer uses that frame buffer's size.
TEST_F(CaptureTest, CaptureOfABoundFrameBufferHasItsSize)
{
    manager->retainFrameBuffer("Small", 6, 4, false);
    manager->bindFrameBuffer("Small");
    fill(0, 0, 6, 4, {0, 1, 0, 1});
    const std::string path = pathFor("small.png");
    ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(path, true, 0));
    const Decoded image = decode(path);
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.at(5, 3), (RGBA{0, 255, 0, 255}));
}

// A capture that writes nothing says so.
TEST_F(CaptureTest, FailedCaptureReportsFailure)
{
    drawRows();
    std::string log = logOf([&] {
        EXPECT_FALSE(manager->writeCurrentFramebufferToPngAtPath(pathFor("no-such-folder/x.png"), false, 0));
    });
    EXPECT_TRUE(contains(log, "no-such-folder/x.png")) << log;
    EXPECT_FALSE(manager->writeCurrentFramebufferToPngAtPath(pathFor("empty.png"), false, 0, Rect(0, 0, 0, 5)));
    EXPECT_FALSE(std::filesystem::exists(pathFor("empty.png")));
    manager->bindFrameBuffer("NotRegistered");  // the current name stays "Front"
    EXPECT_TRUE(manager->writeCurrentFramebufferToPngAtPath(pathFor("front.png"), false, 0));
}

// The shadow darkens transparent pixels offset rows below (in stored order) opaque ones; colour
// bytes stay as they were and opaque pixels are untouched.
TEST_F(CaptureTest, ShadowRaisesAlphaBelowOpaquePixels)
{
    // Opaque white block in GL rows 8..11, columns 8..15; the rest transparent black.
    fill(8, 8, 8, 4, {1, 1, 1, 1});
    const std::string plainPath = pathFor("plain.png");
    const std::string shadowPath = pathFor("shadow.png");
    ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(plainPath, false, 0));
    ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(shadowPath, false, 4));
    const Decoded plain = decode(plainPath);
    const Decoded shadow = decode(shadowPath);
    ASSERT_EQ(shadow.width, w);
    ASSERT_EQ(shadow.height, h);

    // Stored rows are GL rows. Rows 4..7 take the blurred block from rows 8..11.
    for (int row = 4; row <= 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(plain.at(12, row)[3], 0);
        EXPECT_GT(shadow.at(12, row)[3], 0);
        EXPECT_EQ(shadow.at(12, row)[0], 0);
        EXPECT_EQ(shadow.at(12, row)[1], 0);
        EXPECT_EQ(shadow.at(12, row)[2], 0);
    }
    // The shadow is strongest under the middle of the block and never above factor 0.65.
    EXPECT_GT(shadow.at(12, 6)[3], shadow.at(12, 3)[3]);
    EXPECT_LE(shadow.at(12, 6)[3], 166);
    EXPECT_EQ(shadow.at(12, 10), (RGBA{255, 255, 255, 255}));
    // Row 1 still takes the blur's reach (radius 3) from row 5; row 0 does not.
    EXPECT_GT(shadow.at(12, 1)[3], 0);
    for (int row : {0, 12, 13, 15})
        EXPECT_EQ(shadow.at(12, row)[3], 0) << row;  // too far below, or above the block
    EXPECT_EQ(shadow.at(0, 6)[3], 0);                // beside the block, beyond the blur
}

// Offsets the shadow cannot take leave the capture unchanged instead of reading outside it.
TEST_F(CaptureTest, ShadowOffsetOutsideTheImageIsIgnored)
{
    fill(8, 8, 8, 4, {1, 1, 1, 1});
    const std::string plainPath = pathFor("plain.png");
    ASSERT_TRUE(manager->writeCurrentFramebufferToPngAtPath(plainPath, false, 0));
    const Decoded plain = decode(plainPath);
    for (int offset : {-3, h, h + 100}) {
        SCOPED_TRACE(offset);
        const std::string path = pathFor("odd" + std::to_string(offset) + ".png");
        std::string log = logOf([&] { EXPECT_TRUE(manager->writeCurrentFramebufferToPngAtPath(path, false, offset)); });
        EXPECT_TRUE(contains(log, "shadow")) << log;
        EXPECT_EQ(decode(path).rgba, plain.rgba);
    }
}

TEST(DropShadow, KernelIsSymmetricPeakedAndSumsToOne)
{
    for (int radius : {1, 3, 8}) {
        SCOPED_TRACE(radius);
        float* kernel = get_kernel(radius);
        const int n = 2 * radius + 1;
        EXPECT_NEAR(std::accumulate(kernel, kernel + n, 0.0), 1.0, 1e-6);
        for (int i = 0; i < radius; ++i) {
            EXPECT_FLOAT_EQ(kernel[i], kernel[n - 1 - i]);
            EXPECT_LT(kernel[i], kernel[i + 1]);
        }
        free(kernel);
    }
    float* three = get_kernel(1);
    EXPECT_NEAR(three[0], 0.28651f, 1e-4f);
    EXPECT_NEAR(three[1], 0.42698f, 1e-4f);
    free(three);
    float* none = get_kernel(0);
    EXPECT_EQ(none[0], 1.0f);
    free(none);
}

// The running sum is cut to an integer at every tap, so a full 3x3 block does not blur to 255,
// and the border of radius pixels stays 0.
TEST(DropShadow, BlurTruncatesAtEveryTapAndLeavesTheBorderEmpty)
{
    std::vector<uint8_t> pixels(3 * 3 * 4, 0);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    float* kernel = get_kernel(1);
    unsigned char* blurred = blur_with_gaussian(pixels.data(), 3, 3, kernel, 1);
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(blurred, blurred + 9), (std::vector<uint8_t>{0, 0, 0, 0, 252, 0, 0, 0, 0}));
    free(blurred);
    // An image narrower than the kernel blurs to nothing.
    unsigned char* narrow = blur_with_gaussian(pixels.data(), 1, 9, kernel, 1);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 9), std::vector<uint8_t>(9, 0));
    free(narrow);
    free(kernel);
}

TEST(DropShadow, OverlayRaisesAlphaOnlyWhereTheShadowIsDarker)
{
    struct Case {
        int offset;
        std::vector<uint8_t> alphas;
    };
    // One column of four pixels, alphas 10, 200, 0, 0; blurred 0, 100, 255, 50; factor 0.65.
    const std::vector<Case> cases = {
        {1, {65, 200, 32, 0}},
        {0, {10, 200, 165, 32}},
        {4, {10, 200, 0, 0}},
        {-1, {10, 200, 0, 0}},
        {5, {10, 200, 0, 0}},
    };
    const std::vector<uint8_t> blurred = {0, 100, 255, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> pixels = {9, 8, 7, 10, 9, 8, 7, 200, 9, 8, 7, 0, 9, 8, 7, 0};
        overlay_image(pixels.data(), blurred.data(), 1, 4, c.offset, 0.65f);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pixels[i * 4 + 3], c.alphas[i]) << i;
            EXPECT_EQ(pixels[i * 4], 9);
            EXPECT_EQ(pixels[i * 4 + 2], 7);
        }
    }
}
