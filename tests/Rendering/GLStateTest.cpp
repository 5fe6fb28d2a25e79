/*
 * Checks the rendering manager's handling of GL state by driving it through its public calls and
 * then asking GL itself, or reading pixels back, for the result. The two fixture classes share the
 * base fixture's manager, view size, flush counter and log capture, and differ in the size of view
 * they ask for. Tests that need a known base call setStartThreadState first, then spoil or change
 * one piece of state, then compare. The manager remembers by name which vertex data and frame
 * buffer are bound, so several tests alter GL directly to tell a skipped call from a repeated one.
 * Two helper tests at the end of the fixture-free kind check plain arithmetic without a manager.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GLStateFixture.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPOpenGLManager.h"

using zcore::Rect;
using zcore::Vec3;
using zptest::RGBA;

namespace {

#pragma pack(push, 1)
// Packed to 24 bytes: texture at 0, position at 8, colour at 20. The layout test expects exactly
// this stride and these offsets, so a new or reordered field breaks it.
struct ColoredVertex {
    float u, v;
    float x, y, z;
    uint8_t r, g, b, a;
};
// Packed to 16 bytes, with texture at 0 and position at 8. The position has no z, which is why the
// layout test expects two position components instead of three for uncoloured data.
struct PlainVertex {
    float u, v;
    float x, y;
};
// The first 24 bytes match ColoredVertex; the rotation at offset 24 brings the stride to 28.
struct SpriteVertex {
    float u, v;
    float x, y, z;
    uint8_t r, g, b, a;
    float rotation;
};
#pragma pack(pop)

// A strip over the whole viewport in one colour.
std::vector<ColoredVertex> coloredQuad(uint8_t r, uint8_t g, uint8_t b)
{
    // Corners run right-top, right-bottom, left-top, left-bottom, so the strip's two triangles
    // share the middle pair. The positions span -1 to 1, which fills the viewport only while the
    // projection is the identity, as the start state leaves it.
    return {{1, 1, 1, 1, 0, r, g, b, 255},
            {1, 0, 1, -1, 0, r, g, b, 255},
            {0, 1, -1, 1, 0, r, g, b, 255},
            {0, 0, -1, -1, 0, r, g, b, 255}};
}

GLint stateInteger(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

std::vector<GLint> stateIntegers(GLenum what, int count)
{
    // The -7 filler makes an element that GL did not write stand out in a comparison. The count
    // must cover everything GL writes for the query, for example four for GL_VIEWPORT, or the call
    // writes past the end.
    std::vector<GLint> values(static_cast<size_t>(count), -7);
    glGetIntegerv(what, values.data());
    return values;
}

GLint attrib(GLuint location, GLenum what)
{
    GLint value = -7;
    glGetVertexAttribiv(location, what, &value);
    return value;
}

// With a buffer bound when the attribute was set, the result is a byte offset into that buffer;
// with none bound it is a real client address. The tests below rely on both readings.
const void* attribPointer(GLuint location)
{
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return pointer;
}

// Covers locations 0 to 3, the ones these tests look at, so that an attribute found enabled
// afterwards must have been enabled by the call under test.
void disableAllAttributes()
{
    for (GLuint location = 0; location < 4; ++location)
        glDisableVertexAttribArray(location);
}

class GLStateTest : public zptest::GLStateFixture {
protected:
    GLuint bufferOf(const std::string& name) const
    {
        // Read the buffer name while the entry exists: the last release removes the entry, so a
        // test that checks the deleted buffer has to keep the number from before.
        return manager->getVertexDataObjects().at(name).at("Buffer").get<GLuint>();
    }
    int retainCountOf(const std::string& name) const
    {
        return manager->getVertexDataObjects().at(name).at("RetainCount").get<int>();
    }
    // Draws the first four vertices of whatever is bound, so a program and vertex data must be set
    // first. The error check also catches an error still pending from earlier calls. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void drawStrip()
    {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

class GLClippingTest : public zptest::GLStateFixture {
protected:
    // The width leaves room for a box pushed 100 pixels to the right: 10 + 100 + 30 ends at 140,
    // inside 160.
    GLClippingTest() : GLStateFixture(160, 64) {}
};

}  // namespace

// Whatever the previous frame left behind, the start state clears to transparent black with
// straight-alpha blending, no scissor, no depth, the "Front" frame buffer and a full viewport.
TEST_F(GLStateTest, StartStateResetsWhatTheLastFrameLeft)
{
    // Begins from a known state, then the following calls dirty each thing the second start state
    // has to put back: pixels, frame buffer, clipping, program, depth test, blending, clear colour
    // and viewport offset.
    manager->setStartThreadState();
    fill(0, 0, w, h, {1, 0, 0, 1});
    manager->retainFrameBuffer("Other", 8, 8, false);
    manager->bindFrameBuffer("Other");
    manager->setClippingFor(Rect(1, 1, 5, 5));
    manager->useShader("Basic");
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(1, 1, 1, 1);
    manager->viewportOffsetX = 3;
    manager->viewportOffsetY = 2;
    // Zeroed after the setup, because the setup calls may flush too and would hide a missing flush
    // below.
    flushes = 0;

    manager->setStartThreadState();

    EXPECT_GE(flushes, 1);
    EXPECT_EQ(stateInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    EXPECT_EQ(manager->getCurrentShader(), "");
    EXPECT_FALSE(manager->isClipping());
    EXPECT_TRUE(manager->getClippingRect().equals(Rect::ZERO));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(stateInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(stateInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Alpha uses GL_ONE where colour uses the source alpha, so coverage is not multiplied by
    // itself. A source alpha of 0.5 over an empty pixel gives 0.5; with the colour factors it
    // would give 0.25.
    EXPECT_EQ(stateInteger(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(stateInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    // The offset moves only the origin; the width and height stay those of the full view.
    EXPECT_EQ(stateIntegers(GL_VIEWPORT, 4), (std::vector<GLint>{3, 2, w, h}));
    EXPECT_TRUE(manager->getProjectionMatrix().isIdentity());
    EXPECT_EQ(manager->getCameraPosition(), Vec3(0, 0, -2));
    // The far corner lies outside the old clipping rectangle and would stay red if the scissor
    // test were still on during the clear. Pixel 0,0 lies outside the new viewport at 3,2, but a
    // clear is not limited by the viewport.
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}})
        EXPECT_EQ(glPixel(x, y), (RGBA{0, 0, 0, 0})) << x << "," << y;

    // The whole-screen object is made once per instance.
    EXPECT_EQ(retainCountOf("WholeScreenBuffer"), 1);
    manager->setStartThreadState();
    EXPECT_EQ(retainCountOf("WholeScreenBuffer"), 1);
}

// A headless frame that nothing saves skips the start state's clear of the screen as it skips
// its draws there, and sets the rest of the state; a pass that reads the screen back is cleared.
TEST_F(GLStateTest, AnUnseenFrameSkipsOnlyTheStartStatesClearOfTheScreen)
{
    struct Case {
        const char* what;
        bool unseen;
        bool readsBack;
        // Colour of the centre pixel after the second start state: still the red fill where the
        // clear was skipped, transparent black where it ran.
        RGBA after;
    };
    const Case cases[] = {
        {"seen", false, false, {0, 0, 0, 0}},
        {"unseen", true, false, {255, 0, 0, 255}},
        {"unseen, reading the screen back", true, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->setStartThreadState();
        fill(0, 0, w, h, {1, 0, 0, 1});
        // Blending is switched off so that finding it on again shows the rest of the state was set
        // even when the clear was skipped.
        glDisable(GL_BLEND);
        manager->setUnseenFrame(c.unseen);
        {
            // Takes effect for its own lifetime, so it has to be alive while the start state runs;
            // the inner block ends it straight afterwards. A null manager stands for nobody
            // wanting the pixels.
            const ZPOpenGLManager::ScreenPixelsWanted readsBack(c.readsBack ? manager : nullptr);
            manager->setStartThreadState();
        }
        // Put back before the checks, so the next case's first start state clears normally.
        manager->setUnseenFrame(false);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
        EXPECT_EQ(glPixel(w / 2, h / 2), c.after);
    }
}

// The whole-screen object, drawn as a strip with the untextured program, covers the view in white.
TEST_F(GLStateTest, WholeScreenBufferCoversTheView)
{
    manager->setStartThreadState();
    manager->useShader("Textureless");
    manager->bindVertexData("WholeScreenBuffer");
    drawStrip();
    // The four corner pixels pin the extent of the strip, since a quad even slightly too small
    // would miss one of them; the fifth point checks the inside.
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 3}})
        EXPECT_EQ(glPixel(x, y), (RGBA{255, 255, 255, 255})) << x << "," << y;
}

// A second retain only counts: the first vertices stay in GL; the last release deletes the buffer.
TEST_F(GLStateTest, VertexDataIsSharedByCountAndKeepsTheFirstVertices)
{
    manager->setStartThreadState();
    // Two different colours let the drawn pixel tell which set of vertices the buffer holds.
    const auto red = coloredQuad(255, 0, 0);
    const auto green = coloredQuad(0, 255, 0);
    manager->retainVertexData(red.data(), "Quad", 4, true);
    const GLuint buffer = bufferOf("Quad");
    manager->retainVertexData(green.data(), "Quad", 4, true);
    EXPECT_EQ(retainCountOf("Quad"), 2);
    EXPECT_EQ(bufferOf("Quad"), buffer);

    manager->useShader("Textureless");
    manager->bindVertexData("Quad");
    drawStrip();
    EXPECT_EQ(glPixel(w / 2, h / 2), (RGBA{255, 0, 0, 255}));

    // Takes the count from 2 to 1: the buffer lives on and the object stays bound. The next
    // release reaches 0, deletes the buffer and drops the entry.
    manager->releaseVertexData("Quad");
    EXPECT_EQ(retainCountOf("Quad"), 1);
    EXPECT_TRUE(glIsBuffer(buffer));
    EXPECT_EQ(manager->getCurrentVertexData(), "Quad");
    manager->releaseVertexData("Quad");
    EXPECT_FALSE(manager->getVertexDataObjects().contains("Quad"));
    EXPECT_FALSE(glIsBuffer(buffer));
    // The remembered name must go with the object. Otherwise a new object under the same name
    // would pass for already bound, and its buffer would never be set.
    EXPECT_EQ(manager->getCurrentVertexData(), "");

    // A release without a matching entry logs the name and leaves the other objects as they were.
    const std::string log = logOf([&] { manager->releaseVertexData("Quad"); });
    EXPECT_TRUE(contains(log, "Quad")) << log;
    EXPECT_EQ(manager->getVertexDataObjects().size(), 1u);  // only the whole-screen object
}

// What each program reads of a vertex data object: its own attributes, in the object's layout.
TEST_F(GLStateTest, BindingSetsTheLayoutForTheProgramsAttributes)
{
    // Location 0 is texture, 1 position, 2 colour and 3 rotation. In rows that are not enabled the
    // remaining fields are fillers, as the loop skips them.
    struct Expected {
        GLuint location;
        bool enabled;
        GLint size;
        GLenum type;
        bool normalized;
        GLint stride;
        uintptr_t offset;
    };
    struct Case {
        const char* program;
        // Picks both the vertex struct to upload and the colour flag given to retainVertexData;
        // the two must agree, since the flag decides the stride, 24 or 16.
        bool hasColor;
        std::vector<Expected> attributes;
    };
    const std::vector<Case> cases = {
        {"Textureless", true,
         {{0, true, 2, GL_FLOAT, false, 24, 0},
          {1, true, 3, GL_FLOAT, false, 24, 8},
          {2, true, 4, GL_UNSIGNED_BYTE, true, 24, 20},
          {3, false, 0, 0, false, 0, 0}}},
        // "Arc" has no colour: only position and texture are set.
        {"Arc", true, {{0, true, 2, GL_FLOAT, false, 24, 0}, {1, true, 3, GL_FLOAT, false, 24, 8}, {2, false, 0, 0, false, 0, 0}}},
        {"Textureless", false,
         {{0, true, 2, GL_FLOAT, false, 16, 0}, {1, true, 2, GL_FLOAT, false, 16, 8}, {2, false, 0, 0, false, 0, 0}}},
    };
    const auto colored = coloredQuad(1, 2, 3);
    const std::vector<PlainVertex> plain(4, PlainVertex{0, 0, 0, 0});
    manager->setStartThreadState();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.hasColor ? " coloured" : " plain"));
        // A fresh name for each case, because retaining a name already held only raises its count
        // and would keep the earlier case's vertices.
        const std::string name = "Layout" + std::to_string(n++);
        manager->retainVertexData(c.hasColor ? static_cast<const void*>(colored.data()) : plain.data(), name, 4,
                                  c.hasColor);
        // The program has to be chosen before the bind, since the bind sets only the attributes
        // that program has. Disabling them in between leaves the bind as the only call that can
        // enable one.
        manager->useShader(c.program);
        disableAllAttributes();
        manager->bindVertexData(name);
        EXPECT_EQ(manager->getCurrentVertexData(), name);
        EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(bufferOf(name)));
        for (const Expected& e : c.attributes) {
            SCOPED_TRACE(e.location);
            ASSERT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED) != 0, e.enabled);
            if (!e.enabled)
                continue;
            EXPECT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), e.size);
            EXPECT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_TYPE), static_cast<GLint>(e.type));
            EXPECT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED) != 0, e.normalized);
            EXPECT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), e.stride);
            EXPECT_EQ(attrib(e.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(bufferOf(name)));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(attribPointer(e.location)), e.offset);
        }
    }
}

// Asking for the bound object again costs nothing (no flush, no GL call) until a client array
// or a fresh retain of the name takes its place.
TEST_F(GLStateTest, BindingTheBoundObjectAgainDoesNothing)
{
    manager->setStartThreadState();
    const auto quad = coloredQuad(9, 9, 9);
    manager->retainVertexData(quad.data(), "Quad", 4, true);
    manager->useShader("Textureless");
    flushes = 0;
    manager->bindVertexData("Quad");
    EXPECT_EQ(flushes, 1);
    const GLint buffer = static_cast<GLint>(bufferOf("Quad"));
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), buffer);

    glBindBuffer(GL_ARRAY_BUFFER, 0);  // behind the manager's back
    // The manager compares names and does not ask GL, so this bind is skipped: the count stays at
    // 1 and the binding stays at 0. Code that changes the array buffer directly must therefore not
    // count on a repeated bind to restore it.
    manager->bindVertexData("Quad");
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), 0);

    manager->unbindVertexData();
    // Unbinding does not forget the name, unlike the client array below, which empties it and so
    // makes the next bind go through in full.
    EXPECT_EQ(manager->getCurrentVertexData(), "Quad");

    const std::vector<SpriteVertex> sprites(4, SpriteVertex{});
    manager->bindVertexArrayWithData(sprites.data());
    EXPECT_EQ(manager->getCurrentVertexData(), "");
    manager->bindVertexData("Quad");
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), buffer);

    // A retain of the bound name forgets the memo, so the next bind is issued in full.
    manager->retainVertexData(quad.data(), "Quad", 4, true);
    EXPECT_EQ(manager->getCurrentVertexData(), "");
    // Clearing the binding by hand means the next check can pass only if the bind really reached
    // GL.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    manager->bindVertexData("Quad");
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), buffer);

    // Nothing bound and nothing asked for: no flush, no message.
    manager->bindVertexArrayWithData(sprites.data());
    flushes = 0;
    // The remembered name is empty too, so the empty name counts as already bound and returns
    // before any lookup could log.
    EXPECT_EQ(logOf([&] { manager->bindVertexData(""); }), "");
    EXPECT_EQ(flushes, 0);

    // An unknown name logs this exact text and leaves nothing remembered as bound.
    EXPECT_EQ(logOf([&] { manager->bindVertexData("NoSuchObject"); }),
              "Attempted to bind a non existant vertex data object\n");
    EXPECT_EQ(manager->getCurrentVertexData(), "");
}

// Client-side sprite vertices: 28-byte layout, every attribute the program has, and they draw.
TEST_F(GLStateTest, SpriteVertexArrayDrawsFromClientMemory)
{
    manager->setStartThreadState();
    const auto quad = coloredQuad(1, 1, 1);
    manager->retainVertexData(quad.data(), "Quad", 4, true);
    manager->useShader("Textureless");
    // Binds a buffer first, so the client array call has something to unbind. The dark vertices in
    // it also differ from the green sprites, which lets the final pixel show the source of the
    // draw.
    manager->bindVertexData("Quad");

    std::vector<SpriteVertex> sprites;
    for (const ColoredVertex& v : coloredQuad(0, 200, 0))
        sprites.push_back({v.u, v.v, v.x, v.y, v.z, v.r, v.g, v.b, v.a, 0.0f});
    flushes = 0;
    manager->bindVertexArrayWithData(sprites.data());
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), 0);
    const auto* base = reinterpret_cast<const unsigned char*>(sprites.data());
    // Pairs of attribute location and byte offset. Rotation sits at 8 + 12 + 4 = 24, and location
    // 3 is enabled here although the same program leaves it off for retained objects, which carry
    // no rotation.
    const std::vector<std::pair<GLuint, size_t>> offsets = {{0, 0}, {1, 8}, {2, 20}, {3, 24}};
    for (auto [location, offset] : offsets) {
        SCOPED_TRACE(location);
        EXPECT_NE(attrib(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
        EXPECT_EQ(attrib(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 28);
        // No buffer is bound, so the pointer is the address itself. GL reads client arrays at draw
        // time, so the vector must stay alive and unmoved until the strip is drawn.
        EXPECT_EQ(attribPointer(location), base + offset);
    }
    drawStrip();
    EXPECT_EQ(glPixel(w / 2, h / 2), (RGBA{0, 200, 0, 255}));
}

// A program change forgets which object is bound but GL keeps its buffer: client vertices must
// still be read from client memory, not as offsets into that buffer.
TEST_F(GLStateTest, SpriteVertexArrayDrawsAfterAProgramChangeForgotTheBoundObject)
{
    manager->setStartThreadState();
    const auto quad = coloredQuad(1, 1, 1);
    manager->retainVertexData(quad.data(), "Quad", 4, true);
    manager->useShader("Textureless");
    manager->bindVertexData("Quad");
    // Switching away and back empties the remembered name while GL still holds the buffer. The two
    // assertions below confirm this mismatch, without which the test would prove nothing.
    manager->useShader("Basic");
    manager->useShader("Textureless");
    ASSERT_EQ(manager->getCurrentVertexData(), "");
    ASSERT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(bufferOf("Quad")));

    std::vector<SpriteVertex> sprites;
    for (const ColoredVertex& v : coloredQuad(0, 200, 0))
        sprites.push_back({v.u, v.v, v.x, v.y, v.z, v.r, v.g, v.b, v.a, 0.0f});
    manager->bindVertexArrayWithData(sprites.data());
    EXPECT_EQ(stateInteger(GL_ARRAY_BUFFER_BINDING), 0);
    drawStrip();
    EXPECT_EQ(glPixel(w / 2, h / 2), (RGBA{0, 200, 0, 255}));
}

// Works on the raw vertex memory in steps of 24 bytes. With a count of 2, the third and fourth
// vertices must keep 1, 2, 3 and 255.
TEST_F(GLStateTest, VertexColourWritesOnlyTheColourOfTheFirstVertices)
{
    auto quad = coloredQuad(1, 2, 3);
    const auto before = quad;
    ZPOpenGLManager::setVertexColorforPointerData(quad.data(), 2, 10, 20, 30, 40);
    for (size_t i = 0; i < quad.size(); ++i) {
        SCOPED_TRACE(i);
        const bool written = i < 2;
        EXPECT_EQ(quad[i].r, written ? 10 : 1);
        EXPECT_EQ(quad[i].g, written ? 20 : 2);
        EXPECT_EQ(quad[i].b, written ? 30 : 3);
        EXPECT_EQ(quad[i].a, written ? 40 : 255);
        // 20 bytes are the two texture and three position floats that come before the colour.
        EXPECT_EQ(std::memcmp(&quad[i], &before[i], 20), 0);  // texture and position untouched
    }
}

// A real GL error of each kind, read once per call, logged with its own line.
TEST_F(GLStateTest, CheckForErrorsReportsOnePendingErrorWithItsLine)
{
    struct Case {
        const char* what;
        // Raises exactly the error named by the code field, or none for the first case.
        std::function<void()> provoke;
        GLenum code;
        std::string line;
    };
    GLuint incomplete = 0;
    // A generated frame buffer with nothing attached is incomplete, so clearing while it is bound
    // raises the framebuffer error. The lambda binds 0 again, so the later calls do not run
    // against it.
    glGenFramebuffers(1, &incomplete);
    const std::vector<Case> cases = {
        {"nothing", [] {}, GL_NO_ERROR, ""},
        {"bad enum", [] { glEnable(0x1234); }, GL_INVALID_ENUM,
         "OpenGL reported that an enum argument was out of range\n"},
        {"bad value", [] { glViewport(0, 0, -1, -1); }, GL_INVALID_VALUE,
         "OpenGL reported that there was a numeric argment out of range\n"},
        {"bad operation", [] { glUseProgram(0); glUniform1f(0, 1.0f); }, GL_INVALID_OPERATION,
         "OpenGL reported that an operation was illegal in the current state\n"},
        {"incomplete frame buffer",
         [&] {
             glBindFramebuffer(GL_FRAMEBUFFER, incomplete);
             glClear(GL_COLOR_BUFFER_BIT);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
         },
         GL_INVALID_FRAMEBUFFER_OPERATION, "OpenGL reported that there was an a framebuffer is incomplete\n"},
    };
    // An error left over from the setup would otherwise be reported by the first case, which
    // expects none.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.provoke();
        unsigned code = 0;
        EXPECT_EQ(logOf([&] { code = manager->checkForErrors(); }), c.line);
        EXPECT_EQ(code, c.code);
        // The second call finds nothing, which shows that the first one took the error out of GL
        // as well as logging it.
        EXPECT_EQ(manager->checkForErrors(), static_cast<unsigned>(GL_NO_ERROR));
    }
    glDeleteFramebuffers(1, &incomplete);
}

// Hue is in degrees and wraps at 360. At 330 the colour is halfway from magenta at 300 to red at
// 360, so blue is 0.5. Saturation sets the lowest channel: at 180 with saturation 0.5 and value 1,
// red is 1 * (1 - 0.5) = 0.5.
TEST(GLStateHelpers, HSVtoRGB)
{
    struct Case {
        Vec3 hsv;
        Vec3 rgb;
    };
    const std::vector<Case> cases = {
        {{0, 1, 1}, {1, 0, 0}},
        {{360, 1, 1}, {1, 0, 0}},  // 360 counts as 0
        {{720, 1, 1}, {1, 0, 0}},
        {{60, 1, 1}, {1, 1, 0}},
        {{120, 1, 1}, {0, 1, 0}},
        {{180, 0.5f, 1}, {0.5f, 1, 1}},
        {{240, 1, 1}, {0, 0, 1}},
        {{300, 1, 0.5f}, {0.5f, 0, 0.5f}},
        {{330, 1, 1}, {1, 0, 0.5f}},
        {{90, 0, 0.7f}, {0.7f, 0.7f, 0.7f}},
        {{30, -1, 0.4f}, {0.4f, 0.4f, 0.4f}},  // negative saturation: grey
    };
    for (const Case& c : cases) {
        // A separate copy is passed so that the last check in the loop can show the function left
        // its argument unchanged.
        const Vec3 argument = c.hsv;
        const Vec3 rgb = ZPOpenGLManager::HSVtoRGB(argument);
        SCOPED_TRACE(std::to_string(c.hsv.x) + "," + std::to_string(c.hsv.y) + "," + std::to_string(c.hsv.z));
        EXPECT_NEAR(rgb.x, c.rgb.x, 1e-6f);
        EXPECT_NEAR(rgb.y, c.rgb.y, 1e-6f);
        EXPECT_NEAR(rgb.z, c.rgb.z, 1e-6f);
        EXPECT_EQ(argument, c.hsv);
    }
}

// The index counts corners, not whole sprites, so each step moves four floats. Width adds the x
// magnitudes of corners i and i + 1, height the y magnitudes of corners i and i + 2. For index 1
// that is 5 + 1 = 6 and 7 + 8 = 15.
TEST(GLStateHelpers, WidthOfSpriteIndexAddsTheCornersMagnitudes)
{
    // Four floats per corner: x, y and two more that are not read.
    const float corners[] = {-3, -2, 99, 99, 5, -7, 99, 99, -1, 4, 99, 99, 6, 8, 99, 99};
    struct Case {
        int index;
        float width;
        float height;
    };
    for (const Case& c : std::vector<Case>{{0, 3 + 5, 2 + 4}, {1, 5 + 1, 7 + 8}}) {
        // A sum of magnitudes cannot be negative, so -1 shows an output that was never written.
        float width = -1;
        float height = -1;
        ZPOpenGLManager::GetWidthOfSpriteIndex(c.index, corners, &width, &height);
        EXPECT_EQ(width, c.width) << c.index;
        EXPECT_EQ(height, c.height) << c.index;
    }
}

// The scissor box is the rectangle moved by the viewport offset, and it clips by pixels.
TEST_F(GLClippingTest, ScissorBoxFollowsTheViewportOffset)
{
    manager->setStartThreadState();
    manager->viewportOffsetX = 100;
    manager->viewportOffsetY = 0.75f;  // the sums are cut to integers
    // The origin becomes 10.5 + 100 = 110.5, cut to 110, and 20 + 0.75 = 20.75, cut to 20. The
    // size is not affected by the offset.
    manager->setClippingFor(Rect(10.5f, 20, 30, 40));
    EXPECT_TRUE(manager->isClipping());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(stateIntegers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{110, 20, 30, 40}));

    glClearColor(1, 0, 0, 1);
    // A clear obeys the scissor box, so only x 110 to 139 and y 20 to 59 turn red. The pixels
    // checked lie on both sides of those edges.
    glClear(GL_COLOR_BUFFER_BIT);
    const RGBA red{255, 0, 0, 255};
    const RGBA clear{0, 0, 0, 0};
    EXPECT_EQ(glPixel(110, 20), red);
    EXPECT_EQ(glPixel(139, 59), red);
    EXPECT_EQ(glPixel(109, 30), clear);
    EXPECT_EQ(glPixel(140, 30), clear);
    EXPECT_EQ(glPixel(20, 30), clear);  // where the rectangle would be without the offset
    EXPECT_EQ(glPixel(120, 60), clear);
}

// Each change of clipping from a known state: which ones flush and touch GL, and what stays in force.
TEST_F(GLClippingTest, ClippingChangesOnlyWhenTheRectangleDoes)
{
    struct Case {
        const char* what;
        bool clippingBefore;
        Rect rect;
        bool changes;  // flushes and calls GL
        bool clippingAfter;
    };
    const Rect inForce(1, 1, 8, 8);
    // A width of 0 means no clipping whatever the other values are, so asking for it while not
    // clipping is no change. A height of 0 still counts as a rectangle to clip to.
    const std::vector<Case> cases = {
        {"zero rectangle while not clipping", false, Rect::ZERO, false, false},
        {"width 0 height 50 while not clipping", false, Rect(5, 5, 0, 50), false, false},
        {"the rectangle in force", true, inForce, false, true},
        {"width 0 height 50 while clipping", true, Rect(5, 5, 0, 50), true, false},
        {"zero rectangle while clipping", true, Rect::ZERO, true, false},
        {"another rectangle", true, Rect(2, 3, 4, 5), true, true},
        {"width 10 height 0", false, Rect(10, 10, 10, 0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes the clipping left by the previous case, so each case sets up its own
        // starting point.
        manager->setStartThreadState();
        if (c.clippingBefore)
            manager->setClippingFor(inForce);
        // A sentinel box and the opposite scissor switch show any GL call.
        glScissor(7, 7, 7, 7);
        if (c.clippingBefore)
            glDisable(GL_SCISSOR_TEST);
        else
            glEnable(GL_SCISSOR_TEST);
        flushes = 0;

        manager->setClippingFor(c.rect);

        EXPECT_EQ(flushes, c.changes ? 1 : 0);
        EXPECT_EQ(manager->isClipping(), c.clippingAfter);
        if (!c.changes) {
            // The switch still has the value forced above, the opposite of what the manager
            // believes, so no scissor call was made.
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != 0, !c.clippingBefore);
            EXPECT_EQ(stateIntegers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{7, 7, 7, 7}));
            continue;
        }
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != 0, c.clippingAfter);
        // When clipping goes off the stored rectangle becomes zero; the origin and height of the
        // rectangle asked for are not kept.
        EXPECT_TRUE(manager->getClippingRect().equals(c.clippingAfter ? c.rect : Rect::ZERO));
        if (c.clippingAfter) {
            // The expected box has no offset added, so the viewport offsets must be zero in this
            // test.
            EXPECT_EQ(stateIntegers(GL_SCISSOR_BOX, 4),
                      (std::vector<GLint>{static_cast<GLint>(c.rect.origin.x), static_cast<GLint>(c.rect.origin.y),
                                          static_cast<GLint>(c.rect.size.width),
                                          static_cast<GLint>(c.rect.size.height)}));
        }
    }
}

// Only the width turns clipping off: a flat rectangle clips everything away.
TEST_F(GLClippingTest, FlatRectangleDrawsNothing)
{
    manager->setStartThreadState();
    manager->setClippingFor(Rect(10, 10, 10, 0));
    manager->useShader("Textureless");
    manager->bindVertexData("WholeScreenBuffer");
    // The strip and the clear after it are both cut by the empty scissor box, so the whole view
    // keeps the zeros from the start state.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = zptest::readFramebufferRGBA(w, h);
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));

    manager->setClippingFor(Rect(10, 10, 0, 10));  // width 0: off, the next strip covers all
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(glPixel(w - 1, h - 1), (RGBA{255, 255, 255, 255}));
}

// A rectangle of width 0 asks whether clipping is off, so it matches when nothing is clipped and
// fails otherwise, even if its origin and height agree. Any other rectangle has to match the one
// in force in full: a height of 8 against 7 is enough to fail.
TEST_F(GLClippingTest, IsClippingForComparesWithTheRectangleInForce)
{
    struct Case {
        bool clipping;
        Rect asked;
        bool expected;
    };
    const Rect inForce(4, 5, 6, 7);
    const std::vector<Case> cases = {
        {false, Rect::ZERO, true},
        {false, Rect(3, 3, 0, 9), true},
        {false, inForce, false},
        {true, inForce, true},
        {true, Rect(4, 5, 6, 8), false},
        {true, Rect::ZERO, false},
        {true, Rect(4, 5, 0, 7), false},
    };
    for (const Case& c : cases) {
        manager->setStartThreadState();
        if (c.clipping)
            manager->setClippingFor(inForce);
        EXPECT_EQ(manager->isClippingFor(c.asked), c.expected)
            << c.clipping << " " << c.asked.origin.x << "," << c.asked.origin.y << "," << c.asked.size.width << ","
            << c.asked.size.height;
    }
}

// The screen size is cached once per process from the first instance; later hardware changes
// move the viewport but not the cache, and the other thread kind reads the same cache.
TEST_F(GLStateTest, ScreenSizeIsCachedOnceAndViewportFollowsHardware)
{
    // Holds only if the first instance in the process was made with a 64 by 64 view, since that
    // instance fills the cache.
    EXPECT_TRUE(manager->getScreenSize().equals(zcore::Size(64, 64)));
    manager->UpdateHardwareScreenScale(2.0f, 100.0f, 50.0f);
    EXPECT_EQ(manager->GetScale(), 2.0f);
    // 100 / 50, taken from the new hardware size and not from the cached square one.
    EXPECT_EQ(manager->GetAspectRatio(), 2.0f);
    EXPECT_EQ(manager->GetHardwareWidth(), 100.0f);
    EXPECT_EQ(manager->GetHardwareHeight(), 50.0f);
    EXPECT_TRUE(manager->getScreenSize().equals(zcore::Size(64, 64)));

    manager->viewportOffsetX = -12.5f;
    manager->viewportOffsetY = 7.9f;
    flushes = 0;
    manager->setFullScreenViewport();
    EXPECT_EQ(flushes, 0);
    // Offsets are cut toward zero: -12.5 gives -12, where rounding down would give -13, and 7.9
    // gives 7.
    EXPECT_EQ(stateIntegers(GL_VIEWPORT, 4), (std::vector<GLint>{-12, 7, 100, 50}));

    zcore::Size seenByOtherKind;
    std::string otherFrameBuffer;
    GLint otherBinding = -1;
    GLint otherFront = -1;
    // The thread makes its own GL context before asking for the manager, and the context ends with
    // the lambda, so GL values are copied out first. A failed ASSERT inside returns from the
    // lambda only; the checks after the join then see the initial values.
    std::thread other([&] {
        zptest::HeadlessGL context(16, 16);
        ASSERT_TRUE(context.ok());
        ZPOpenGLManager* second = ZPOpenGLManager::sharedManager();
        ASSERT_NE(second, manager);
        seenByOtherKind = second->getScreenSize();
        // Off the main thread the start state leaves the bound frame buffer alone.
        second->retainFrameBuffer("Preview", 8, 8, false);
        second->bindFrameBuffer("Preview");
        second->setStartThreadState();
        otherFrameBuffer = second->getCurrentFramebufferName();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &otherBinding);
        // This is the GL name of "Preview", despite the variable's name; it is compared with the
        // binding after the join.
        otherFront = static_cast<GLint>(second->getFrameBuffer("Preview")->framebufferName);
    });
    other.join();
    EXPECT_TRUE(seenByOtherKind.equals(zcore::Size(64, 64)));
    EXPECT_EQ(otherFrameBuffer, "Preview");
    EXPECT_EQ(otherBinding, otherFront);
}

// Binding a frame buffer by name: an unknown name changes nothing; the viewport is not touched.
TEST_F(GLStateTest, BindFrameBufferByName)
{
    manager->setStartThreadState();
    manager->retainFrameBuffer("Target", 8, 8, false);
    // An unusual viewport that would show any change. Since binding leaves it alone, a caller that
    // draws into the 8 by 8 target has to set a fitting viewport itself.
    glViewport(1, 2, 3, 4);
    manager->bindFrameBuffer("Target");
    const GLint target = static_cast<GLint>(manager->getFrameBuffer("Target")->framebufferName);
    EXPECT_EQ(stateInteger(GL_FRAMEBUFFER_BINDING), target);
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Target");
    EXPECT_EQ(stateIntegers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));

    flushes = 0;
    manager->bindFrameBuffer("Missing");
    // The flush happens even when the name is not found and the binding stays as it was.
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(stateInteger(GL_FRAMEBUFFER_BINDING), target);
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Target");
}

// The projection and camera reach the current program and every program selected later.
TEST_F(GLStateTest, ProjectionReachesCurrentAndLaterPrograms)
{
    manager->setStartThreadState();
    manager->useShader("Textureless");
    zcore::Mat4 projection;
    // A translation is not symmetric, so a transposed upload would also fail the comparison.
    zcore::Mat4::createTranslation(1.0f, 2.0f, 3.0f, &projection);
    flushes = 0;
    manager->setProjectionMatrix(projection, Vec3(4, 5, 6));
    EXPECT_GE(flushes, 1);
    for (const char* program : {"Textureless", "Standard"}) {
        SCOPED_TRACE(program);
        // The first pass selects the program that was current when the projection was set, the
        // second one that was selected only afterwards.
        manager->useShader(program);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        float read[16] = {};
        glGetUniformfv(static_cast<GLuint>(current), manager->getUniformLocation("projectionMatrix"), read);
        EXPECT_EQ(std::vector<float>(read, read + 16), std::vector<float>(projection.m, projection.m + 16));
    }
    float camera[3] = {};
    GLint current = 0;
    // The loop ends with "Standard" selected, so the camera is read from the program that was not
    // current when it was set.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glGetUniformfv(static_cast<GLuint>(current), manager->getUniformLocation("cameraPosition"), camera);
    EXPECT_EQ(Vec3(camera[0], camera[1], camera[2]), Vec3(4, 5, 6));
}
