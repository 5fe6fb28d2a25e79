/*
 * Creates off-screen and window surfaces, fills them with known colours and reads the pixels back
 * to show that formats, presenting, sharing and threads work as asked. GL calls act on whichever
 * context is current on the calling thread, and creating a surface makes its context current, so
 * most tests draw right after creating one. The pixel checks compare bytes exactly, which works
 * because the colours are chosen to survive the surface's format. Refused surfaces come back as
 * null with a log line, and the window tests depend on environment variables and an X server of
 * their own.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessGL.h"
#include "Platform/Host/HostSurface.h"
#include "XvfbServer.h"

using zhost::HostSurface;
using zhost::SurfaceAttributes;
using zhost::SurfaceColorFormat;
using zhost::SurfaceKind;
using zptest::HeadlessGL;

namespace {

using Rgba = std::array<uint8_t, 4>;

// Dividing by 255 turns a byte into the fraction GL expects, and an 8-bit channel turns it back:
// 51 becomes 0.2 and is stored as 51 again. The scissor, when enabled, limits the area that is
// cleared.
void clearTo(const Rgba& c)
{
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Rows follow one another without padding, four bytes to a pixel. In an image 32 wide, x 15 and y
// 7 give (7 * 32 + 15) * 4 = 956. The caller must keep x and y inside the image, as nothing is
// checked here.
Rgba pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// Counts the pixels that differ from the expected colour.
int countOther(const std::vector<uint8_t>& rgba, const Rgba& expected)
{
    int other = 0;
    // Writing the bound as i + 3 avoids subtracting from an unsigned size, which would wrap round
    // for an empty buffer. An empty buffer counts as 0 differences, so a caller that must rule it
    // out checks the size first.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (std::memcmp(&rgba[i], expected.data(), 4) != 0)
            ++other;
    return other;
}

GLint integer(GLenum name)
{
    // GL leaves the value alone when it rejects the name, so a failed query gives -1, which
    // matches no expected bit count.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Sets just the kind and the size. Everything else keeps its default, and tests change the
// returned copy where they need something different.
SurfaceAttributes pbuffer(int width, int height)
{
    SurfaceAttributes attrs;
    attrs.kind = SurfaceKind::Pbuffer;
    attrs.width = width;
    attrs.height = height;
    return attrs;
}

}  // namespace

TEST(HostSurface, PbufferFormatsGiveTheRequestedBitsAndExactPixels)
{
    struct Case {
        const char* what;
        SurfaceColorFormat color;
        unsigned depthFormat;
        GLint red, green, blue, alpha, depth, stencil;
        Rgba clear;  // representable exactly in the colour format
    };
    // Colours for 565 use just 0 and 255, because the lowest and highest values of a 5- or 6-bit
    // channel expand back to exactly these, while most values between would be rounded. Their
    // alpha is 255, as a format without alpha reads back opaque. The RGBA8 rows use alpha 153 and
    // 0 to show that alpha is really stored.
    const std::vector<Case> cases = {
        {"RGBA8 + D24S8", SurfaceColorFormat::RGBA8, SurfaceAttributes::kDepth24Stencil8, 8, 8, 8, 8, 24, 8,
         {51, 102, 204, 153}},
        {"RGBA8 + depth16", SurfaceColorFormat::RGBA8, SurfaceAttributes::kDepth16, 8, 8, 8, 8, 16, 0,
         {1, 254, 128, 255}},
        {"RGBA8, no depth", SurfaceColorFormat::RGBA8, SurfaceAttributes::kDepthNone, 8, 8, 8, 8, 0, 0,
         {255, 0, 0, 0}},
        {"565, no depth", SurfaceColorFormat::RGB565, SurfaceAttributes::kDepthNone, 5, 6, 5, 0, 0, 0,
         {255, 0, 255, 255}},
        {"565 + D24S8", SurfaceColorFormat::RGB565, SurfaceAttributes::kDepth24Stencil8, 5, 6, 5, 0, 24, 8,
         {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto attrs = pbuffer(40, 24);
        attrs.colorFormat = c.color;
        attrs.depthFormat = c.depthFormat;
        // Each turn creates a surface and destroys it at the end of the body, so the formats are
        // tried one after another in the same process.
        auto surface = HostSurface::create(attrs);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->kind(), SurfaceKind::Pbuffer);
        int width = 0, height = 0;
        surface->drawableSize(width, height);
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 24);
        EXPECT_EQ(surface->contentScale(), 1.0f);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0) << "the drawable is framebuffer 0";

        // The bit counts are asked of the current context and must match exactly; a driver
        // configuration with more bits than requested would fail here.
        EXPECT_EQ(integer(GL_RED_BITS), c.red);
        EXPECT_EQ(integer(GL_GREEN_BITS), c.green);
        EXPECT_EQ(integer(GL_BLUE_BITS), c.blue);
        EXPECT_EQ(integer(GL_ALPHA_BITS), c.alpha);
        EXPECT_EQ(integer(GL_DEPTH_BITS), c.depth);
        EXPECT_EQ(integer(GL_STENCIL_BITS), c.stencil);

        clearTo(c.clear);
        const auto pixels = zptest::readFramebufferRGBA(40, 24);
        // 40 * 24 pixels of 4 bytes make 3840. This must hold before the comparison, and before
        // the failure message reads the first pixel.
        ASSERT_EQ(pixels.size(), 40u * 24u * 4u);
        EXPECT_EQ(countOther(pixels, c.clear), 0)
            << "first pixel " << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2]) << ","
            << int(pixels[3]);
        // GL keeps an error until it is asked for, so one check at the end covers all the calls of
        // this turn.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// GL hands back the bottom row first, so the read-back has to turn the image over. A picture that
// is the same both ways up could not show this, hence one coloured quadrant.
TEST(HostSurface, ReadBackRowsRunFromTopToBottom)
{
    HeadlessGL gl(32, 16);
    ASSERT_TRUE(gl.ok());
    const Rgba blue{0, 0, 255, 255};
    const Rgba red{255, 0, 0, 255};
    clearTo(blue);
    // GL's y runs upwards: the upper-left quadrant of the image is the scissor's top half.
    glEnable(GL_SCISSOR_TEST);
    // Starts at GL row 8 and is 8 high, so it covers GL rows 8 to 15. In the 16 rows read back
    // these are image rows 0 to 7.
    glScissor(0, 8, 16, 8);
    clearTo(red);
    glDisable(GL_SCISSOR_TEST);

    const auto pixels = gl.readPixels();
    // The points lie on both sides of the edges: x 15, y 7 is the last red corner, x 16 is the
    // first blue column and y 8 the first blue row.
    EXPECT_EQ(pixelAt(pixels, 32, 0, 0), red);
    EXPECT_EQ(pixelAt(pixels, 32, 15, 7), red);
    EXPECT_EQ(pixelAt(pixels, 32, 16, 0), blue);
    EXPECT_EQ(pixelAt(pixels, 32, 0, 8), blue);
    EXPECT_EQ(pixelAt(pixels, 32, 31, 15), blue);
    // The single-pixel query must count its rows from the top as well, so y 3 is red and y 12 is
    // blue.
    EXPECT_EQ(gl.pixel(3, 3), red);
    EXPECT_EQ(gl.pixel(3, 12), blue);
    EXPECT_EQ(gl.pixel(-1, 0), (Rgba{0, 0, 0, 0})) << "outside the drawable";
}

TEST(HostSurface, PresentDiscardsDepthWithoutAGLError)
{
    // The drawable is framebuffer 0, whose depth buffer has its own name for the discard;
    // the attachment-point name would raise GL_INVALID_ENUM on every frame.
    auto surface = HostSurface::create(pbuffer(16, 16));
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->discardFramebufferSupported()) << "Mesa lists GL_EXT_discard_framebuffer";
    const Rgba colour{10, 20, 30, 255};
    // Asking for the error after each frame also resets it, so a failure names the frame in which
    // it arose.
    for (int frame = 0; frame < 3; ++frame) {
        clearTo(colour);
        EXPECT_TRUE(surface->present());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
    }
    // Only depth is thrown away; the colour of a pbuffer stays.
    EXPECT_EQ(countOther(zptest::readFramebufferRGBA(16, 16), colour), 0);

    // With an application framebuffer bound, its depth attachment is the one named.
    GLuint fbo = 0, colourBuffer = 0, depthBuffer = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colourBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    // From here on the test's own framebuffer is bound when present is called, so the discard has
    // to name an attachment point instead of the default buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // An incomplete framebuffer could raise errors of its own, so completeness is settled before
    // present is judged.
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_TRUE(surface->present());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Goes back to the drawable first, then deletes the objects while the surface that owns their
    // context is still alive.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depthBuffer);
    glDeleteRenderbuffers(1, &colourBuffer);
    glDeleteFramebuffers(1, &fbo);
}

// The sanitizers bring allocators of their own, whose reuse this does not describe.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(HostSurface, FramesOfDrawsInChangingColoursReuseTheRenderersMemory)
{
    // Each draw with another colour makes the software rasterizer store a new copy of its state;
    // the heap those copies take must be reused by the next frame, not faulted in afresh.
    auto surface = HostSurface::create(pbuffer(256, 192));
    ASSERT_NE(surface, nullptr);
    // Does not look at the compile status: a shader that fails to compile makes the link fail, and
    // that is checked below.
    const auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, "attribute vec2 position;\n"
                                                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, "precision mediump float;\nuniform vec4 colour;\n"
                                                        "void main() { gl_FragColor = colour; }"));
    // A location takes effect at the next link, so it has to be bound before glLinkProgram. Slot 0
    // is the one that the vertex array uses further down.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glUseProgram(program);
    const GLint colour = glGetUniformLocation(program, "colour");
    // Four corners of clip space in strip order, so each draw covers the whole surface. The array
    // is not copied into a buffer object; GL reads it at every draw, so it must stay in scope
    // until the last frame.
    const float square[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, square);
    glEnableVertexAttribArray(0);
    const auto frame = [&] {
        for (int draw = 0; draw < 48; ++draw) {
            // Red goes from 0 to 47/48, so no two draws of a frame have the same colour and each
            // one needs a new copy of the state.
            glUniform4f(colour, static_cast<float>(draw) / 48.0f, 0.5f, 0.0f, 1.0f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Waits for the rasterizer, so that the memory work of a frame happens inside it and not
        // during a later one or after the measurement.
        glFinish();
    };
    // The first frames fault memory in as the heap grows to its working size. That is expected and
    // must not be counted.
    for (int warm = 0; warm < 3; ++warm)
        frame();
    // Usage is counted for the whole process since its start, so only the difference between two
    // readings says something about the frames.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    constexpr int kFrames = 10;
    for (int measured = 0; measured < kFrames; ++measured)
        frame();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Handing the freed heap back each frame costs about 400 page faults a frame here.
    EXPECT_LT((after.ru_minflt - before.ru_minflt) / kFrames, 40);
    // The first byte is the red of the first pixel. The last draw has 47 * 255 / 48, about 249.7,
    // so 249 and 250 are both accepted.
    EXPECT_NEAR(zptest::readFramebufferRGBA(256, 192)[0], 47.0 * 255.0 / 48.0, 1.0) << "the last colour is drawn";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteProgram(program);
}
#endif

TEST(HostSurface, MultisamplingRequestStillGivesAWorkingSurface)
{
    auto attrs = pbuffer(16, 16);
    attrs.multiSampling = true;
    attrs.samples = 64;  // above any device maximum: the largest the driver has is used
    auto surface = HostSurface::create(attrs);
    ASSERT_NE(surface, nullptr);
    // Only an upper bound is checked, so a driver that gives fewer samples, or none, passes as
    // well.
    EXPECT_LE(integer(GL_SAMPLES), 64);
    const Rgba colour{0, 255, 0, 255};
    clearTo(colour);
    EXPECT_TRUE(surface->present());
    // After presenting, reading back must still give one flat colour, with no trace of the
    // samples.
    EXPECT_EQ(countOther(zptest::readFramebufferRGBA(16, 16), colour), 0);
}

TEST(HostSurface, BadSizesAreReportedAndGiveNull)
{
    struct Case {
        SurfaceKind kind;
        int width, height;
    };
    // Covers zero and negative sizes, in either dimension and in both, for both kinds of surface.
    const std::vector<Case> cases = {
        {SurfaceKind::Pbuffer, 0, 10},
        {SurfaceKind::Pbuffer, 10, -1},
        {SurfaceKind::Pbuffer, -5, -5},
        {SurfaceKind::Window, 0, 0},
        {SurfaceKind::Window, 320, -240},
    };
    for (const auto& c : cases) {
        auto attrs = pbuffer(c.width, c.height);
        attrs.kind = c.kind;
        testing::internal::CaptureStdout();
        auto surface = HostSurface::create(attrs);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(surface, nullptr) << c.width << "x" << c.height;
        // Returning null is not enough: the log has to say that the size was the cause.
        EXPECT_NE(log.find("HostSurface: bad"), std::string::npos) << log;
    }
}

TEST(HostSurface, SurfacesShareTheDisplaySafely)
{
    // Several users of the one surfaceless display: closing one must not end the others.
    auto first = HostSurface::create(pbuffer(8, 8));
    ASSERT_NE(first, nullptr);
    {
        // These two live in an inner scope, so they are closed while the first surface is still in
        // use.
        auto second = HostSurface::create(pbuffer(4, 4));
        ASSERT_NE(second, nullptr);
        auto threadContext = HostSurface::createThreadContext();
        ASSERT_NE(threadContext, nullptr);
    }
    // Creating the others took the current context away from the first surface, so it has to be
    // made current again before drawing.
    ASSERT_TRUE(first->makeCurrent());
    const Rgba colour{200, 100, 50, 255};
    clearTo(colour);
    EXPECT_TRUE(first->present());
    EXPECT_EQ(countOther(zptest::readFramebufferRGBA(8, 8), colour), 0);

    // After every user has gone, the display comes back for the next one.
    first.reset();
    // With the last user gone the display may have been shut down, so this creation has to bring
    // it up again from the beginning.
    auto again = HostSurface::create(pbuffer(8, 8));
    ASSERT_NE(again, nullptr);
    clearTo(colour);
    EXPECT_EQ(countOther(zptest::readFramebufferRGBA(8, 8), colour), 0);
}

TEST(HostSurface, ThreadContextDrawsIntoItsOwnFramebufferBesideTheMainContext)
{
    HeadlessGL gl(24, 24);
    ASSERT_TRUE(gl.ok());
    const Rgba mainColour{255, 0, 0, 255};
    clearTo(mainColour);
    // Completes the main context's drawing before the worker starts, so the two do not overlap.
    glFinish();

    const Rgba threadColour{0, 0, 255, 255};
    // The first four fields start at values that fail the checks, so a worker that stops early
    // cannot look like a success.
    struct Outcome {
        bool made = false;
        bool ownFramebufferComplete = false;
        int unexpectedPixels = -1;
        bool hadMainContextsTexture = true;
        GLenum error = GL_NO_ERROR;
    } outcome;

    GLuint mainTexture = 0;
    glGenTextures(1, &mainTexture);
    // Generating a name only reserves it. It becomes a texture when it is first bound, and without
    // this glIsTexture would be false even in its own context.
    glBindTexture(GL_TEXTURE_2D, mainTexture);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(glIsTexture(mainTexture), GL_TRUE);

    // The worker only records what it finds, because a failing ASSERT on another thread would not
    // end the test. It writes through references without a lock, which is sound because the
    // results are read after the join.
    std::thread worker([&] {
        auto context = HostSurface::createThreadContext();
        if (!context)
            return;
        outcome.made = true;
        // No share group: the main context's names mean nothing here.
        outcome.hadMainContextsTexture = glIsTexture(mainTexture) == GL_TRUE;

        // The main texture is looked up before this context makes textures of its own. Names are
        // counted separately in each context, so its first texture may get the same number, and
        // the lookup would then wrongly succeed.
        GLuint fbo = 0, texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        outcome.ownFramebufferComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, 8, 8);
        clearTo(threadColour);
        outcome.unexpectedPixels = countOther(zptest::readFramebufferRGBA(8, 8), threadColour);
        outcome.error = glGetError();
        // The names belong to this thread's context, so they are deleted here while it is still
        // current.
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    });
    worker.join();

    ASSERT_TRUE(outcome.made);
    EXPECT_FALSE(outcome.hadMainContextsTexture);
    EXPECT_TRUE(outcome.ownFramebufferComplete);
    EXPECT_EQ(outcome.unexpectedPixels, 0);
    EXPECT_EQ(outcome.error, static_cast<GLenum>(GL_NO_ERROR));

    // The main thread's context is still current and its pixels untouched.
    EXPECT_EQ(glIsTexture(mainTexture), GL_TRUE);
    // Reads the main drawable again to show that clearing in the worker did not reach it.
    EXPECT_EQ(countOther(gl.readPixels(), mainColour), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &mainTexture);
}

TEST(HostSurface, WindowWithoutAnXServerIsReportedAndGivesNull)
{
    // Environment changes are put back so later tests in this process see the old values; a
    // null value unsets the variable.
    struct EnvGuard {
        // Just the pointer is kept, so the name has to outlive the guard; the uses below pass
        // string literals.
        const char* name;
        // Tells a variable that was unset from one that was set to empty text, so each is put back
        // as it was.
        bool had;
        std::string old;
        EnvGuard(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr)
        {
            // The old value is copied before setenv or unsetenv runs, since either may invalidate
            // the text that getenv pointed to.
            if (had)
                old = std::getenv(n);
            if (value != nullptr)
                setenv(n, value, 1);
            else
                unsetenv(n);
        }
        ~EnvGuard()
        {
            if (had)
                setenv(name, old.c_str(), 1);
            else
                unsetenv(name);
        }
    };
    // Without a driver named SDL falls through to its off-screen one, which must not pass
    // for a window.
    const struct {
        const char* driver;
        const char* logged;
    } cases[] = {
        {"x11", "HostSurface: SDL video does not start"},
        {nullptr, "HostSurface: no display to open a window on (DISPLAY is \":59999\"; SDL fell back to its \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver != nullptr ? c.driver : "no driver named");
        // Three guards for three different variables, so the order in which they are undone does
        // not matter. They end with each turn, before the next case sets its own driver.
        EnvGuard driver("SDL_VIDEODRIVER", c.driver);
        EnvGuard display("DISPLAY", ":59999");
        // A running Wayland session would otherwise give SDL another display to open a window on.
        EnvGuard wayland("WAYLAND_DISPLAY", nullptr);

        SurfaceAttributes attrs;
        attrs.kind = SurfaceKind::Window;
        attrs.width = 320;
        attrs.height = 240;
        testing::internal::CaptureStdout();
        auto surface = HostSurface::create(attrs);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(surface, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST(HostSurface, WindowUnderPrivateXServerDrawsAndPresents)
{
    // Declared before the surface and so destroyed after it, which keeps the server running for as
    // long as the window exists.
    zptest::XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();

    SurfaceAttributes attrs;
    attrs.kind = SurfaceKind::Window;
    attrs.width = 320;
    attrs.height = 240;
    attrs.title = "HostSurface test";
    auto surface = HostSurface::create(attrs);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), SurfaceKind::Window);

    int width = 0, height = 0;
    surface->drawableSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(surface->contentScale(), 1.0f);
    // The attributes name no depth format, so this also fixes the default at 24 bits of depth and
    // 8 of stencil.
    EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
    EXPECT_EQ(integer(GL_STENCIL_BITS), 8);
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;

    const Rgba colour{0, 128, 255, 255};
    clearTo(colour);
    EXPECT_EQ(countOther(zptest::readFramebufferRGBA(320, 240), colour), 0);

    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(surface->makeCurrent());
        // The largest value is 59 * 4 = 236, so it fits a byte and every frame has a red of its
        // own.
        const Rgba frameColour{static_cast<uint8_t>(frame * 4), 0, 0, 255};
        clearTo(frameColour);
        // Reading a whole window back is slow, so only frames 0, 20 and 40 are checked, with red
        // at 0, 80 and 160. It is done before presenting, as a window's back buffer is undefined
        // after a swap.
        if (frame % 20 == 0) {
            const auto pixels = zptest::readFramebufferRGBA(320, 240);
            // The last pixel of the last row, so the clear must have reached the far corner of the
            // drawable.
            EXPECT_EQ(pixelAt(pixels, 320, 319, 239), frameColour) << "frame " << frame;
        }
        ASSERT_TRUE(surface->present());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
    }
    // Closes the window inside the test body, while the X server is still there to answer.
    surface.reset();
}
