// Trail buffers on a real GLES2 context: record sizes, dimming, compositing, load failures and
// shared buffers. Each test runs in a process of its own (the registry and managers are
// process-wide).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Rendering/NodeBlurBuffer.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "GLStateFixture.h"

namespace {

using nlohmann::json;
using zcore::Size;
using zptest::RGBA;

#pragma pack(push, 1)
struct ScreenVertex {
    float u, v;
    float x, y, z;
    unsigned char r, g, b, a;
};
#pragma pack(pop)

std::shared_ptr<NodeBlurBuffer> makeNode(json description, const std::string& name = "Trail")
{
    description["Type"] = "BlurBuffer";
    return ZPNodeFactory::create<NodeBlurBuffer>(description, name, nullptr, "", "", std::weak_ptr<NodeBase>());
}

std::shared_ptr<NodeBlurBuffer> loadNode(const json& description, const std::string& name = "Trail")
{
    auto node = makeNode(description, name);
    node->onClusterLoaded();
    return node;
}

GLint integer(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

std::vector<GLint> integers(GLenum what, int count)
{
    std::vector<GLint> values(static_cast<size_t>(count));
    glGetIntegerv(what, values.data());
    return values;
}

void expectNormalBlending()
{
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
}

void expectNear(const RGBA& actual, const RGBA& expected, int tolerance, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

// A 64 x 48 screen (4:3) with the start-of-frame state, the screen manager's quad registered
// and the texture matrix the app sets up at start. ScaleAllowed 0.5 gives a 32 x 32 buffer
// whose 32 x 24 corner holds the picture.
class BlurBufferTest : public zptest::GLStateFixture {
protected:
    BlurBufferTest() : GLStateFixture(64, 48) {}

    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        sprites = ZPSpriteManager::sharedManager();
        // As the screen manager's constructor registers it: a screen-covering triangle strip.
        const ScreenVertex quad[4] = {
            {1, 1, 1, 1, 0, 255, 255, 255, 255},
            {1, 0, 1, -1, 0, 255, 255, 255, 255},
            {0, 1, -1, 1, 0, 255, 255, 255, 255},
            {0, 0, -1, -1, 0, 255, 255, 255, 255},
        };
        manager->retainVertexData(quad, NodeBlurBuffer::ScreenQuadVertexData, 4, true);
        manager->useShader("Basic");
        manager->setStartThreadState();
    }

    // A new frame on an opaque black (or the given) screen, as the app starts each frame.
    void startFrame(std::array<float, 4> screen = {0.0f, 0.0f, 0.0f, 1.0f})
    {
        manager->setStartThreadState();
        fill(0, 0, w, h, screen);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // One texel of a trail buffer (GL coordinates); the bound frame buffer is kept.
    RGBA bufferTexel(const std::string& bufferName, int x, int y)
    {
        const GLint bound = integer(GL_FRAMEBUFFER_BINDING);
        auto buffer = manager->getFrameBuffer(NodeBlurBuffer::frameBufferNameForBlendBuffer(bufferName));
        if (!buffer) {
            ADD_FAILURE() << "no frame buffer for " << bufferName;
            return RGBA{};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, buffer->framebufferName);
        const RGBA texel = glPixel(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        return texel;
    }

    // Queues the untextured unit quad centred on (x, y) under the current projection.
    void queueQuad(float x, float y, const zcore::Vec4& color)
    {
        zcore::Mat4 model;
        zcore::Mat4::createTranslation(x, y, 0.0f, &model);
        sprites->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, ZPSpriteManager::TexturelessMapID, "", 0, 0.0f,
                                 model, color, nullptr, zcore::Rect::ZERO);
    }

    ZPSpriteManager* sprites = nullptr;
};

// The screen size is what the GL manager reports for the view: 1024 x 768 here.
class BlurBufferRecordTest : public zptest::GLStateFixture {
protected:
    BlurBufferRecordTest() : GLStateFixture(1024, 768) {}
};

} // namespace

// ---- sizes ----

TEST(BlurBufferSizes, PowerOfTwoBufferAndScreenShapedCorner)
{
    struct Case {
        Size screen;
        float multiplier;
        Size buffer;
        Size viewport;
    };
    const std::vector<Case> cases = {
        {{1024, 768}, 0.5f, {512, 512}, {512, 384}},
        {{1024, 768}, 1.0f, {1024, 1024}, {1024, 768}},
        {{768, 1024}, 0.5f, {512, 512}, {384, 512}},    // portrait: full height, narrower
        {{1000, 600}, 1.0f, {1024, 1024}, {1024, 614.4f}},
        {{100, 100}, 0.3f, {32, 32}, {32, 32}},         // 30 raised to 32
        {{2048, 512}, 0.25f, {512, 128}, {512, 128}},   // exact powers stay
        {{0, 0}, 0.5f, {2, 2}, {2, 2}},                 // no screen: the smallest buffer, all of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at " +
                     std::to_string(c.multiplier));
        const Size buffer = getPowerOfTwoSizeWithSizeAndResolutionMultiplier(c.screen, c.multiplier);
        EXPECT_EQ(buffer.width, c.buffer.width);
        EXPECT_EQ(buffer.height, c.buffer.height);
        const Size viewport = getViewportSizeForFrameBufferAndScreenSize(buffer, c.screen);
        EXPECT_NEAR(viewport.width, c.viewport.width, 1e-3);
        EXPECT_NEAR(viewport.height, c.viewport.height, 1e-3);
    }
}

TEST_F(BlurBufferRecordTest, RecordIsBuiltFromTheScreenSizeAtLoad)
{
    ASSERT_TRUE(manager->getScreenSize().equals(Size(1024, 768)));
    manager->setStartThreadState();

    auto half = loadNode({{"Role", "Bind"}, {"BufferName", "Half"}});
    auto full = loadNode({{"Role", "Bind"}, {"BufferName", "Full"}, {"ScaleAllowed", 2}});
    EXPECT_EQ(full->getJSONValueForKey("ScaleAllowed").get<double>(), 1.0) << "lowered to 1 at load";
    // Loading leaves the frame buffer that was bound.
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(manager->getFrameBuffer("Front")->framebufferName));

    struct Case {
        const char* name;
        float multiplier;
        Size buffer;
        Size viewport;
    };
    const std::vector<Case> cases = {
        {"Half", 0.5f, {512, 512}, {512, 384}},
        {"Full", 1.0f, {1024, 1024}, {1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(BlurBufferInfo().count(c.name), 1u);
        const BlurBufferInfoStruct& info = BlurBufferInfo().at(c.name);
        EXPECT_EQ(info.resolutionMultiplier, c.multiplier);
        EXPECT_TRUE(info.frameBufferSize.equals(c.buffer));
        EXPECT_TRUE(info.viewportSize.equals(c.viewport));
        EXPECT_TRUE(manager->getFramebufferSize(std::string(c.name) + "_BlendBuffer").equals(c.buffer));

        // Right-top, right-bottom, left-top, left-bottom; u = 1 and v = 0.75 either way.
        const float expected[4][4] = {{1, 0.75f, 1, 1}, {1, 0, 1, -1}, {0, 0.75f, -1, 1}, {0, 0, -1, -1}};
        for (int i = 0; i < 4; ++i) {
            const ZPSpriteVertex& v = info.vertices[i];
            EXPECT_FLOAT_EQ(v.u, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(v.v, expected[i][1]) << i;
            EXPECT_EQ(v.x, expected[i][2]) << i;
            EXPECT_EQ(v.y, expected[i][3]) << i;
            EXPECT_EQ(v.z, 0.0f) << i;
            EXPECT_EQ((RGBA{v.r, v.g, v.b, v.a}), (RGBA{255, 255, 255, 255})) << i;
            EXPECT_EQ(v.rotation, 0.0f) << i;
        }
    }
}

// ---- properties ----

TEST_F(BlurBufferTest, PropertiesReadBackAndBadValuesAreReportedAndKept)
{
    auto node = makeNode({{"Role", "Bind"}, {"BufferName", "Glow"}, {"ScaleAllowed", 0.25}, {"DimPerFrame", 0.3},
                          {"UseNearest", true}, {"BlendMode", 2}});
    EXPECT_EQ(node->getType(), "NodeBlurBuffer");
    EXPECT_TRUE(node->amIOfType("NodeBlurBuffer"));
    EXPECT_TRUE(node->amIOfType("NodeBase"));
    EXPECT_FALSE(node->amIOfType("NodeLight"));

    const json expected = {{"Role", "Bind"}, {"BufferName", "Glow"}, {"ScaleAllowed", 0.25f}, {"DimPerFrame", 0.3f},
                           {"UseNearest", true}, {"BlendMode", 2}};
    for (const auto& [key, value] : expected.items()) {
        SCOPED_TRACE(key);
        const json read = node->getJSONValueForKey(key);
        if (value.is_number_float())
            EXPECT_FLOAT_EQ(read.get<float>(), value.get<float>());
        else
            EXPECT_EQ(read, value);
    }

    const std::vector<std::pair<std::string, json>> bad = {
        {"Role", 5}, {"BufferName", json::array()}, {"UseNearest", "yes"}, {"DimPerFrame", "lots"},
        {"ScaleAllowed", nullptr}, {"BlendMode", "Add"}, {"BlendMode", 1e12}, {"DimPerFrame", 1e39},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key + " = " + value.dump());
        std::string log;
        bool handled = false;
        EXPECT_NO_THROW(log = logOf([&, &key = key, &value = value] { handled = node->setNodeValue(value, key); }));
        EXPECT_TRUE(handled);
        EXPECT_TRUE(contains(log, "NodeBlurBuffer setNodeValue")) << log;
    }
    for (const auto& [key, value] : expected.items()) {
        const json read = node->getJSONValueForKey(key);
        if (value.is_number_float())
            EXPECT_FLOAT_EQ(read.get<float>(), value.get<float>()) << key;
        else
            EXPECT_EQ(read, value) << key;
    }
}

TEST_F(BlurBufferTest, DefaultsAndRenderEnabledIsNotSupported)
{
    auto node = makeNode(json::object());
    EXPECT_EQ(node->getJSONValueForKey("Role"), "Draw");
    EXPECT_EQ(node->getJSONValueForKey("BufferName"), "");
    EXPECT_FLOAT_EQ(node->getJSONValueForKey("ScaleAllowed").get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(node->getJSONValueForKey("DimPerFrame").get<float>(), 0.1f);
    EXPECT_EQ(node->getJSONValueForKey("UseNearest"), false);
    EXPECT_EQ(node->getJSONValueForKey("BlendMode"), 1);

    const std::string log = logOf([&] { node->setRenderEnabled(false); });
    EXPECT_TRUE(contains(log, "RenderEnabled not supported for BlurBuffer")) << log;
    EXPECT_TRUE(node->getRenderEnabled());
    // The description key goes the same way.
    auto described = makeNode({{"RenderEnabled", false}});
    EXPECT_TRUE(described->getRenderEnabled());
}

// ---- dimming and compositing ----

// Frame 1 puts a white quad into the buffer; later frames draw nothing. The buffer loses
// DimPerFrame of its content each frame; the screen shows it added on black, so a pixel is
// the buffer colour times the buffer alpha.
TEST_F(BlurBufferTest, TrailFadesByDimPerFrameEachFrame)
{
    const std::vector<float> dims = {0.0f, 0.25f, 0.5f, 1.0f};
    for (size_t n = 0; n < dims.size(); ++n) {
        const float dim = dims[n];
        const std::string name = "Trail" + std::to_string(n);
        SCOPED_TRACE(name + " dim " + std::to_string(dim));
        auto bind = loadNode({{"Role", "Bind"}, {"BufferName", name}, {"DimPerFrame", dim}});
        auto draw = loadNode({{"Role", "Draw"}, {"BufferName", name}});

        for (int frame = 1; frame <= 4; ++frame) {
            startFrame();
            bind->render();
            if (frame == 1)
                queueQuad(0.0f, 0.0f, zcore::Vec4(1, 1, 1, 1)); // the middle half of the corner
            draw->render();

            const double kept = std::pow(1.0 - dim, frame - 1);
            const auto level = static_cast<uint8_t>(std::lround(255.0 * kept));
            expectNear(bufferTexel(name, 16, 12), RGBA{level, level, level, level}, 2,
                       "buffer frame " + std::to_string(frame));
            const auto shown = static_cast<uint8_t>(std::lround(255.0 * kept * kept));
            expectNear(glPixel(32, 24), RGBA{shown, shown, shown, 255}, 2, "screen frame " + std::to_string(frame));
            // Outside the quad the buffer stays empty, and the screen black.
            expectNear(glPixel(4, 4), RGBA{0, 0, 0, 255}, 0, "screen corner frame " + std::to_string(frame));
        }
    }
}

// A headless frame that nothing saves still fills and dims the trail, which later frames
// show, but skips drawing it on the screen; the next frame that is seen shows it dimmed once.
TEST_F(BlurBufferTest, AnUnseenFrameKeepsTheTrailAndSkipsOnlyItsDrawOnTheScreen)
{
    auto bind = loadNode({{"Role", "Bind"}, {"BufferName", "Unseen"}, {"DimPerFrame", 0.5f}});
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "Unseen"}});
    for (const bool unseen : {true, false}) {
        SCOPED_TRACE(unseen ? "unseen" : "seen");
        startFrame();
        manager->setUnseenFrame(unseen);
        bind->render();
        if (unseen)
            queueQuad(0.0f, 0.0f, zcore::Vec4(1, 1, 1, 1));
        draw->render();
        manager->setUnseenFrame(false);
        const auto level = static_cast<uint8_t>(unseen ? 255 : 128);
        expectNear(bufferTexel("Unseen", 16, 12), RGBA{level, level, level, level}, 2, "buffer");
        const auto shown = static_cast<uint8_t>(unseen ? 0 : 64);
        expectNear(glPixel(32, 24), RGBA{shown, shown, shown, 255}, 2, "screen");
    }
}

// The used corner of the buffer (32 x 24 of 32 x 32) is stretched over the whole screen: a
// quad in its lower left quarter covers the lower left quarter of the screen.
TEST_F(BlurBufferTest, UsedCornerCoversTheWholeScreen)
{
    auto bind = loadNode({{"Role", "Bind"}, {"BufferName", "Corner"}, {"DimPerFrame", 0}});
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "Corner"}});
    startFrame();
    bind->render();
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 32, 24}));
    queueQuad(-0.5f, -0.5f, zcore::Vec4(1, 1, 1, 1));
    draw->render();
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 64, 48}));

    struct Sample {
        int x, y;
        bool lit;
    };
    // Rows 21 and 27 tell v = 0.75 from v = 1 (which would end the quad at row 18).
    const std::vector<Sample> samples = {
        {16, 12, true}, {16, 21, true}, {29, 12, true}, {16, 27, false}, {35, 12, false}, {48, 36, false},
    };
    for (const Sample& s : samples) {
        const uint8_t v = s.lit ? 255 : 0;
        expectNear(glPixel(s.x, s.y), RGBA{v, v, v, 255}, 2, std::to_string(s.x) + "," + std::to_string(s.y));
    }
}

// Add: source alpha, one. Emboss: destination colour, one minus source alpha. Any other value
// keeps the blend state in force. Every mode leaves the normal blend state behind.
TEST_F(BlurBufferTest, CompositeBlendModes)
{
    struct Case {
        int mode;
        RGBA expected;
    };
    // Buffer (0.5, 1, 0, 1) over a screen of grey 0.8; the others start under (one, zero).
    const std::vector<Case> cases = {
        {1, {255, 255, 204, 255}},
        {2, {102, 204, 0, 255}},
        {0, {128, 255, 0, 255}},
        {3, {128, 255, 0, 255}},
        {4, {128, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("BlendMode " + std::to_string(c.mode));
        const std::string name = "Mode" + std::to_string(c.mode);
        auto bind = loadNode({{"Role", "Bind"}, {"BufferName", name}, {"DimPerFrame", 0}});
        auto draw = loadNode({{"Role", "Draw"}, {"BufferName", name}, {"BlendMode", c.mode}});
        startFrame({0.8f, 0.8f, 0.8f, 1.0f});
        bind->render();
        fill(0, 0, 32, 24, {0.5f, 1.0f, 0.0f, 1.0f});
        glBlendFunc(GL_ONE, GL_ZERO);
        draw->render();
        const RGBA pixel = glPixel(32, 24);
        expectNear({pixel[0], pixel[1], pixel[2], 255}, c.expected, 2, "composite");
        expectNormalBlending();
    }
}

// What was queued before "Bind" is drawn on the screen; what is queued between "Bind" and
// "Draw" goes into the buffer only.
TEST_F(BlurBufferTest, QueuedQuadsLandOnTheirOwnTarget)
{
    auto bind = loadNode({{"Role", "Bind"}, {"BufferName", "Split"}, {"DimPerFrame", 0}});
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "Split"}, {"BlendMode", 1}});
    startFrame();
    manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, -2));
    queueQuad(0.5f, 0.5f, zcore::Vec4(1, 0, 0, 1)); // screen, upper right
    bind->render();
    queueQuad(-0.5f, -0.5f, zcore::Vec4(0, 0, 1, 1)); // buffer, lower left
    draw->render();
    sprites->executeDraw();

    expectNear(glPixel(48, 36), RGBA{255, 0, 0, 255}, 2, "screen quad on the screen");
    expectNear(bufferTexel("Split", 24, 18), RGBA{0, 0, 0, 0}, 0, "screen quad not in the buffer");
    expectNear(bufferTexel("Split", 8, 6), RGBA{0, 0, 255, 255}, 2, "trail quad in the buffer");
    expectNear(glPixel(16, 12), RGBA{0, 0, 255, 255}, 2, "trail quad composited");
}

// With a controller, both halves hand the tree's camera back and leave "Standard" current;
// "Bind" leaves the buffer bound with its corner as viewport, "Draw" the previous target with
// the full screen and no clipping.
TEST_F(BlurBufferTest, StateAfterEachHalf)
{
    auto controller = ZPNodeController::createNodeController();
    auto camera = std::make_shared<ZPOpenGLTransformation>();
    controller->setTransform(camera);
    auto bind = makeNode({{"Role", "Bind"}, {"BufferName", "Cam"}});
    auto draw = makeNode({{"Role", "Draw"}, {"BufferName", "Cam"}});
    controller->addNodesAndInitializeTree({bind, draw}, *controller->getRootNode());
    ASSERT_EQ(BlurBufferInfo().count("Cam"), 1u);

    camera->applyOpenGLTransformation();
    const zcore::Mat4 treeProjection = manager->getProjectionMatrix();
    startFrame();
    manager->setClippingFor(zcore::Rect(1, 1, 4, 4));

    manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, 5));
    bind->render();
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Cam_BlendBuffer");
    EXPECT_EQ(BlurBufferInfo().at("Cam").previousFrameBufferName, "Front");
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 32, 24}));
    EXPECT_EQ(manager->getCurrentShader(), "Standard");
    EXPECT_EQ(std::vector<float>(manager->getProjectionMatrix().m, manager->getProjectionMatrix().m + 16),
              std::vector<float>(treeProjection.m, treeProjection.m + 16));
    expectNormalBlending();

    manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, 5));
    draw->render();
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(manager->getFrameBuffer("Front")->framebufferName));
    EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 64, 48}));
    EXPECT_FALSE(manager->isClipping());
    EXPECT_EQ(manager->getCurrentShader(), "Standard");
    EXPECT_EQ(std::vector<float>(manager->getProjectionMatrix().m, manager->getProjectionMatrix().m + 16),
              std::vector<float>(treeProjection.m, treeProjection.m + 16));
    expectNormalBlending();
}

// ---- load failures ----

TEST_F(BlurBufferTest, LoadFailuresAreReportedAndDrawNothing)
{
    struct Case {
        json description;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{"Role", "Draw"}, {"BufferName", "Early"}},
         "Draw buffer without previous bind buffer for NodeBlurBuffer. You must bind on a lower layer first."},
        {{{"Role", "Sideways"}, {"BufferName", "Early"}}, "Role for NodeBlurBuffer must be Draw or Bind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.dump());
        std::shared_ptr<NodeBlurBuffer> node;
        const std::string log = logOf([&] { node = loadNode(c.description); });
        EXPECT_TRUE(contains(log, c.message)) << log;
        startFrame({0.2f, 0.2f, 0.2f, 1.0f});
        node->render();
        EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
        expectNear(glPixel(32, 24), RGBA{51, 51, 51, 255}, 1, "untouched");
    }
    EXPECT_EQ(BlurBufferInfo().count("Early"), 0u);

    // A "Draw" loaded too early starts drawing once its "Bind" exists.
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "Late"}});
    auto bind = loadNode({{"Role", "Bind"}, {"BufferName", "Late"}, {"DimPerFrame", 0}});
    startFrame();
    bind->render();
    queueQuad(0.0f, 0.0f, zcore::Vec4(1, 1, 1, 1));
    draw->render();
    expectNear(glPixel(32, 24), RGBA{255, 255, 255, 255}, 2, "late draw");
}

// An unnamed "Bind" never draws, so it makes no GL assets that nothing would release.
TEST_F(BlurBufferTest, UnnamedBindMakesNothing)
{
    auto bind = loadNode({{"Role", "Bind"}});
    EXPECT_EQ(BlurBufferInfo().size(), 0u);
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("_BlendBuffer"));
    startFrame();
    bind->render();
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    const std::string log = logOf([&] { bind.reset(); });
    EXPECT_FALSE(contains(log, "Failed to find buffer")) << log;
}

// Two "Bind" nodes of one name share the first one's record and one retain of the buffer; the
// buffer lives until the last of them goes, and neither reports a missing buffer.
TEST_F(BlurBufferTest, BindNodesOfOneNameShareTheBufferUntilTheLastGoes)
{
    auto first = loadNode({{"Role", "Bind"}, {"BufferName", "Shared"}, {"ScaleAllowed", 0.5}}, "First");
    auto second = loadNode({{"Role", "Bind"}, {"BufferName", "Shared"}, {"ScaleAllowed", 1}}, "Second");
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "Shared"}, {"BlendMode", 1}});
    ASSERT_EQ(BlurBufferInfo().count("Shared"), 1u);
    EXPECT_TRUE(BlurBufferInfo().at("Shared").frameBufferSize.equals(Size(32, 32))) << "the first one's record";
    ASSERT_TRUE(manager->doesFrameBufferExistWithName("Shared_BlendBuffer"));
    EXPECT_EQ(manager->getFrameBuffer("Shared_BlendBuffer")->retainCount, 1);

    std::string log = logOf([&] { first.reset(); });
    EXPECT_FALSE(contains(log, "Failed to find buffer")) << log;
    ASSERT_EQ(BlurBufferInfo().count("Shared"), 1u);
    ASSERT_TRUE(manager->doesFrameBufferExistWithName("Shared_BlendBuffer"));

    // The remaining "Bind" still draws trails.
    startFrame();
    second->render();
    queueQuad(0.0f, 0.0f, zcore::Vec4(1, 1, 1, 1));
    draw->render();
    expectNear(glPixel(32, 24), RGBA{255, 255, 255, 255}, 2, "after the first went");

    log = logOf([&] { second.reset(); });
    EXPECT_FALSE(contains(log, "Failed to find buffer")) << log;
    EXPECT_EQ(BlurBufferInfo().count("Shared"), 0u);
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("Shared_BlendBuffer"));

    // With the buffer gone the "Draw" does nothing.
    startFrame();
    draw->render();
    EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
    expectNear(glPixel(32, 24), RGBA{0, 0, 0, 255}, 0, "after both went");
}

// A "Bind" that was never loaded holds no share: destroying it leaves another one's buffer.
TEST_F(BlurBufferTest, UnloadedBindReleasesNothing)
{
    auto loaded = loadNode({{"Role", "Bind"}, {"BufferName", "Kept"}});
    auto unloaded = makeNode({{"Role", "Bind"}, {"BufferName", "Kept"}});
    unloaded.reset();
    EXPECT_EQ(BlurBufferInfo().count("Kept"), 1u);
    EXPECT_TRUE(manager->doesFrameBufferExistWithName("Kept_BlendBuffer"));

    auto stray = makeNode({{"Role", "Bind"}, {"BufferName", "Nowhere"}});
    const std::string log = logOf([&] { stray.reset(); });
    EXPECT_TRUE(contains(log, "Failed to find buffer to release in NodeBlurBuffer")) << log;
}

// Without the screen manager's quad the buffer is not dimmed (reported once) and nothing is
// drawn from stale vertex arrays.
TEST_F(BlurBufferTest, MissingScreenQuadIsReportedOnce)
{
    manager->releaseVertexData(NodeBlurBuffer::ScreenQuadVertexData);
    auto bind = loadNode({{"Role", "Bind"}, {"BufferName", "NoQuad"}, {"DimPerFrame", 0.5}});
    auto draw = loadNode({{"Role", "Draw"}, {"BufferName", "NoQuad"}});
    std::string log;
    for (int frame = 1; frame <= 3; ++frame) {
        startFrame();
        log += logOf([&] { bind->render(); });
        if (frame == 1)
            queueQuad(0.0f, 0.0f, zcore::Vec4(1, 1, 1, 1));
        draw->render();
    }
    size_t reports = 0;
    for (size_t at = log.find("ScreenManagerSprites"); at != std::string::npos;
         at = log.find("ScreenManagerSprites", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
    expectNear(bufferTexel("NoQuad", 16, 12), RGBA{255, 255, 255, 255}, 2, "undimmed");
    expectNormalBlending();
}

namespace {

// Queues a white square of the given size at its world position while lit.
class SquareNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    void render() override
    {
        if (!lit)
            return;
        zcore::Mat4 model = transformation.worldMatrix;
        model.scale(side, side, 1.0f);
        ZPSpriteManager::sharedManager()->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey,
                                                          ZPSpriteManager::TexturelessMapID, "", 0, 0.0f, model,
                                                          zcore::Vec4(1, 1, 1, 1), nullptr, zcore::Rect::ZERO);
    }
    bool lit = true;
    float side = 600.0f;
};

} // namespace

// A whole tree: "Bind" on a low layer, a square drawn under the tree's camera in the first
// frame only, "Draw" on a high layer. The controller's render order does the rest.
TEST_F(BlurBufferTest, TreeLeavesAFadingTrail)
{
    auto controller = ZPNodeController::createNodeController();
    controller->setTransform(std::make_shared<ZPOpenGLTransformation>());
    auto draw = makeNode({{"Role", "Draw"}, {"BufferName", "Tree"}, {"LayerField", 5}});
    auto square = std::make_shared<SquareNode>(json{{"Type", "Square"}}, "Square", nullptr, "", "");
    auto bind = makeNode({{"Role", "Bind"}, {"BufferName", "Tree"}, {"LayerField", -5}, {"DimPerFrame", 0.5}});
    // Listed in reverse: "Draw" loads first and says so, yet the layers make "Bind" render first.
    std::string log = logOf([&] {
        controller->addNodesAndInitializeTree({draw, square, bind}, *controller->getRootNode());
    });
    EXPECT_TRUE(contains(log, "without previous bind")) << log;

    const std::vector<uint8_t> expected = {255, 64, 16, 4};
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        startFrame();
        square->lit = frame == 0;
        controller->render();
        sprites->executeDraw();
        const uint8_t v = expected[frame];
        expectNear(glPixel(32, 24), RGBA{v, v, v, 255}, 2, "centre");
        expectNear(glPixel(1, 1), RGBA{0, 0, 0, 255}, 0, "corner");
    }
}
