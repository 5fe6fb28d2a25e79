#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "GLStateFixture.h"
#include "Rendering/ZPOpenGLManager.h"

using zptest::RGBA;

namespace {

#pragma pack(push, 1)
struct QuadVertex {
    float u, v;
    float x, y, z;
    uint8_t r, g, b, a;
};
#pragma pack(pop)

// A strip over the whole viewport in one colour.
std::vector<QuadVertex> solidQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return {{1, 1, 1, 1, 0, r, g, b, a}, {1, 0, 1, -1, 0, r, g, b, a}, {0, 1, -1, 1, 0, r, g, b, a},
            {0, 0, -1, -1, 0, r, g, b, a}};
}

RGBA blockPixel(const ZPPixelBlock& block, int column, int row)
{
    const unsigned char* p = block.pixel(column, row);
    if (!p)
        return {0, 0, 0, 0};
    return {p[0], p[1], p[2], p[3]};
}

GLint blendInteger(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

class DrawStateHelpersTest : public zptest::GLStateFixture {
protected:
    DrawStateHelpersTest() : GLStateFixture(40, 30) {}

    void SetUp() override
    {
        GLStateFixture::SetUp();
        manager->setStartThreadState();
    }

    // Draws the quad through the untextured program into the viewport rectangle given.
    void drawQuad(const std::vector<QuadVertex>& quad, int x, int y, int width, int height)
    {
        manager->retainVertexData(quad.data(), "ReadBackQuad", 4, true);
        manager->useShader("Textureless");
        manager->bindVertexData("ReadBackQuad");
        glViewport(x, y, width, height);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        manager->releaseVertexData("ReadBackQuad");
        manager->setFullScreenViewport();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

}  // namespace

// A red quad over columns 10..19 and rows 5..11 of "Front": the block around its corner holds it
// exactly where it was drawn, bottom row first, and nothing else.
TEST_F(DrawStateHelpersTest, BlockHoldsTheDrawnQuadBottomRowFirst)
{
    drawQuad(solidQuad(255, 0, 0, 255), 10, 5, 10, 7);

    ZPPixelBlock block;
    ASSERT_TRUE(manager->readPixels("Front", 8, 3, 5, 4, block));
    EXPECT_EQ(block.x, 8);
    EXPECT_EQ(block.y, 3);
    EXPECT_EQ(block.width, 5);
    EXPECT_EQ(block.height, 4);
    ASSERT_EQ(block.rgba.size(), 5u * 4u * 4u);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const bool inside = 8 + column >= 10 && 3 + row >= 5;
            const RGBA expected = inside ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 0};
            EXPECT_EQ(blockPixel(block, column, row), expected)
                << column << "," << row;
        }
    EXPECT_EQ(block.pixel(5, 0), nullptr);
    EXPECT_EQ(block.pixel(0, -1), nullptr);
}

// The rectangle is clipped to the 40 x 30 buffer; a negative size is refused.
TEST_F(DrawStateHelpersTest, RectangleIsClippedToTheBuffer)
{
    struct Case {
        const char* name;
        int x, y, width, height;
        bool ok;
        int outX, outY, outWidth, outHeight;
    };
    const Case cases[] = {
        {"inside", 3, 4, 11, 11, true, 3, 4, 11, 11},
        {"one pixel", 39, 29, 1, 1, true, 39, 29, 1, 1},
        {"over the right edge", 35, 4, 11, 11, true, 35, 4, 5, 11},
        {"over the top edge", 3, 25, 11, 11, true, 3, 25, 11, 5},
        {"left of the buffer", -4, 4, 11, 11, true, 0, 4, 7, 11},
        {"below the buffer", 3, -6, 11, 11, true, 3, 0, 11, 5},
        {"wholly outside", 50, 4, 11, 11, true, 50, 4, 0, 0},
        {"empty", 3, 4, 0, 11, true, 3, 4, 0, 0},
        {"negative width", 3, 4, -1, 11, false, 0, 0, 0, 0},
        {"negative height", 3, 4, 11, -2, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPPixelBlock block;
        block.rgba.assign(8, 7);
        const std::string log = logOf([&] { EXPECT_EQ(manager->readPixels("Front", c.x, c.y, c.width, c.height, block), c.ok); });
        EXPECT_EQ(contains(log, "negative size"), !c.ok) << log;
        if (c.outWidth > 0) {
            EXPECT_EQ(block.x, c.outX);
            EXPECT_EQ(block.y, c.outY);
        }
        EXPECT_EQ(block.width, c.outWidth);
        EXPECT_EQ(block.height, c.outHeight);
        EXPECT_EQ(block.rgba.size(), static_cast<size_t>(c.outWidth * c.outHeight * 4));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Reading another frame buffer leaves the one bound before bound; an unknown name is refused.
TEST_F(DrawStateHelpersTest, ReadsTheNamedBufferAndRebindsTheBoundOne)
{
    manager->retainFrameBuffer("Side", 16, 16, true);
    manager->bindFrameBuffer("Side");
    fill(0, 0, 16, 16, {0, 0, 1, 1});
    manager->bindFrameBuffer("Front");
    fill(0, 0, w, h, {0, 1, 0, 1});

    ZPPixelBlock block;
    ASSERT_TRUE(manager->readPixels("Side", 14, 14, 4, 4, block));
    EXPECT_EQ(block.width, 2);
    EXPECT_EQ(block.height, 2);
    EXPECT_EQ(blockPixel(block, 1, 1), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    EXPECT_EQ(glPixel(1, 1), (RGBA{0, 255, 0, 255}));

    const std::string log = logOf([&] { EXPECT_FALSE(manager->readPixels("Nowhere", 0, 0, 1, 1, block)); });
    EXPECT_TRUE(contains(log, "Nowhere")) << log;
    EXPECT_TRUE(block.rgba.empty());
}

// Inside the scope quads add up; afterwards the functions set before the scope are back, and
// blending is off again when it was off.
TEST_F(DrawStateHelpersTest, ScopedBlendModeAddsAndPutsTheOldFunctionsBack)
{
    glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
    {
        ZPScopedBlendMode additive(ZPBlendMode::Additive);
        drawQuad(solidQuad(0, 128, 0, 128), 0, 0, w, h);
        drawQuad(solidQuad(200, 0, 0, 64), 0, 0, w, h);
    }
    ZPPixelBlock block;
    ASSERT_TRUE(manager->readPixels("Front", 5, 5, 1, 1, block));
    EXPECT_EQ(blockPixel(block, 0, 0), (RGBA{200, 128, 0, 192}));
    EXPECT_EQ(blendInteger(GL_BLEND_SRC_RGB), GL_ZERO);
    EXPECT_EQ(blendInteger(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(blendInteger(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(blendInteger(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    glDisable(GL_BLEND);
    {
        ZPScopedBlendMode normal(ZPBlendMode::Normal);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(blendInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
        EXPECT_EQ(blendInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The clear colour set through the manager is what clearing the bound buffer paints.
TEST_F(DrawStateHelpersTest, ClearPaintsTheColourSet)
{
    manager->setClearColor(zcore::Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    manager->clearColorBuffer();
    EXPECT_EQ(glPixel(w - 1, h - 1), (RGBA{255, 0, 255, 255}));
}

// A float uniform of the current program is set; a name the program lacks changes nothing.
TEST_F(DrawStateHelpersTest, UniformFloatSetsTheCurrentProgramsUniform)
{
    manager->useShader("Standard");
    const int location = manager->getUniformLocation("light2Intensity");
    ASSERT_GE(location, 0);
    manager->setUniformFloat("light2Intensity", 0.25f);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLfloat value = -1.0f;
    glGetUniformfv(static_cast<GLuint>(program), location, &value);
    EXPECT_FLOAT_EQ(value, 0.25f);
    manager->setUniformFloat("noSuchUniform", 3.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
