#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Core/ScreenChange.h"
#include "GLStateFixture.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSprite.h"
#include "Rendering/ZPSpriteManager.h"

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

// Each shape lands whole in the current program's uniform, arrays in every element asked for.
TEST_F(DrawStateHelpersTest, EveryUniformShapeSetsTheValuesGiven)
{
    using Shape = ZPOpenGLManager::UniformShape;
    std::vector<float> ramp(64);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f + static_cast<float>(i);
    struct Case {
        const char* program;
        const char* uniform;
        Shape shape;
        int count;
        std::size_t floats;  // per element
    };
    const Case cases[] = {
        {"Standard", "shine", Shape::Float, 1, 1},
        {"Standard", "screenSize", Shape::Vec2, 1, 2},
        {"Standard", "light1Position", Shape::Vec3, 1, 3},
        {"Standard", "colorChange", Shape::Vec4, 1, 4},
        {"Standard", "normalMatrix", Shape::Mat3, 1, 9},
        {"Standard", "textureMatrix", Shape::Mat4, 1, 16},
        {"ArcGradient", "colors", Shape::Vec4, 8, 4},
        {"Paralax", "textureMinimums", Shape::Vec2, 4, 2},
        {"Paralax", "textureLayersMatrix", Shape::Mat4, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniform);
        manager->useShader(c.program);
        ASSERT_EQ(manager->getCurrentShader(), c.program);
        manager->setUniform(c.uniform, c.shape, ramp.data(), c.count);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        for (int element = 0; element < c.count; ++element) {
            const std::string name = c.count == 1 ? c.uniform : std::string(c.uniform) + "[" + std::to_string(element) + "]";
            const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name.c_str());
            ASSERT_GE(location, 0) << name;
            float read[16] = {};
            glGetUniformfv(static_cast<GLuint>(program), location, read);
            for (std::size_t i = 0; i < c.floats; ++i)
                EXPECT_FLOAT_EQ(read[i], ramp[static_cast<std::size_t>(element) * c.floats + i]) << name << " " << i;
        }
    }
    manager->useShader("ArcGradient");
    manager->setUniformInt("colorCount", 5);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint count = 0;
    glGetUniformiv(static_cast<GLuint>(program), manager->getUniformLocation("colorCount"), &count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A uniform set through the manager is part of what the frame draws: a new value (or the same
// value in another uniform) makes the frame changed, so the next one is drawn; the same value
// again lets the screen go still. A uniform set between frames draws the next one.
TEST_F(DrawStateHelpersTest, AUniformChangedThroughTheManagerDrawsTheNextFrame)
{
    using zcore::ScreenChange;
    const std::vector<QuadVertex> quad = solidQuad(10, 20, 30, 255);
    const auto frame = [&](const char* uniform, float value) {
        ScreenChange::beginFrame(false);
        const bool drawn = ScreenChange::frameDrawn();
        manager->useShader("Standard");
        manager->setUniformFloat(uniform, value);
        manager->noteDraw(quad.data(), quad.size() * sizeof(QuadVertex));
        ScreenChange::endFrame();
        return drawn;
    };
    ScreenChange::reset();
    for (int i = 0; i < 3; ++i)
        frame("light2Intensity", 1.25f);
    ASSERT_FALSE(frame("light2Intensity", 1.25f)) << "still";

    struct Step {
        const char* what;
        const char* uniform;
        float value;
    };
    const Step steps[] = {
        {"a new value", "light2Intensity", 0.0f},
        {"the same value in another uniform", "light1Intensity", 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_FALSE(frame(step.uniform, step.value)) << "the changing frame was decided before it";
        EXPECT_TRUE(frame(step.uniform, step.value)) << "the next is drawn";
        EXPECT_FALSE(frame(step.uniform, step.value)) << "and then still again";
    }

    manager->useShader("Standard");
    manager->setUniformFloat("shine", 3.0f);
    EXPECT_TRUE(frame("light1Intensity", 0.0f)) << "set between frames";
    ScreenChange::reset();
}

// Quads still queued are drawn before the uniform changes, and drawing them binds their own
// program: the uniform still lands on the program that was current when it was set.
TEST_F(DrawStateHelpersTest, AUniformSetOverQueuedQuadsLandsOnTheCurrentProgram)
{
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    manager->useShader("Standard");
    GLint standard = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &standard);
    const ZPSpriteVertex quad[4] = {};
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(sprites->queueVertices(quad, 4, triangles, 6, ZPSpriteManager::TexturelessMapID, "", 0, zcore::Rect::ZERO));

    manager->setUniformFloat("light2Intensity", 0.5f);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, standard);
    EXPECT_EQ(manager->getCurrentShader(), "Standard");
    GLfloat value = -1.0f;
    glGetUniformfv(static_cast<GLuint>(standard), manager->getUniformLocation("light2Intensity"), &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
