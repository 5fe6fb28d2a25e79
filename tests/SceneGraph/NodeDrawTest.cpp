// A plain node drawing through the sprite batch on a headless context whose projection maps
// one world unit to one pixel (origin bottom left): tint, alpha rules, glow, blend modes,
// clipping, background box, solo mode, tiling, the interpolation overlay, sizes, culling and
// the anchor marker.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "GLStateFixture.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

// Checks what a scene node puts on screen at three levels: pixels read back after a flush,
// vertices still queued in the sprite batch, and the node's own answers about its size and whether
// it is skipped. Pixels are read after executeDraw(), while vertex checks sit between render() and
// that call. The batch is shared, so tests that inspect the queue flush it at the end and leave no
// quads behind. The size below sets the surface and the projection together, so a world coordinate
// in a test is also the pixel to read.
constexpr int kSize = 64;

class NodeDraw : public zptest::GLStateFixture {
protected:
    NodeDraw() : GLStateFixture(kSize, kSize) {}

    // The base SetUp has to run first, because the lines after it work on manager. The projection
    // is set last, just before the first clear.
    void SetUp() override
    {
        GLStateFixture::SetUp();
        manager->UpdateHardwareScreenScale(1.0f, kSize, kSize);
        // The sprite manager installs its batch as the GL manager's flush.
        sprites = ZPSpriteManager::sharedManager();
        manager->setStartThreadState();
        zcore::Mat4 projection; // x and y 0..kSize to clip space
        // Clip x is 2 * x / 64 - 1, so x = 0 lands on -1, 32 on 0 and 64 on 1; y works the same
        // way.
        projection.m[0] = 2.0f / kSize;
        projection.m[5] = 2.0f / kSize;
        projection.m[12] = -1;
        projection.m[13] = -1;
        manager->setProjectionMatrix(projection, zcore::Vec3(0, 0, 0));
        clear();
    }

    // Loops call this before each case, so that a case which draws nothing reads back black and
    // not the colour of the case before it.
    static void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // An untextured square of side size centred on (cx, cy).
    static std::shared_ptr<NodeBase> square(zcore::Vec4 color, float cx = 32, float cy = 32, float size = 16)
    {
        auto node = std::make_shared<NodeBase>();
        node->setSprite(ZPSpriteManager::BlankSpriteKey);
        // Tests that compare texture coordinates look the blank sprite up under TexturelessMapID
        // and still expect a match, so this name does not affect them.
        node->setSpriteMapResourceID("Test+Map");
        node->setColor(color);
        place(*node, cx, cy, size, size);
        return node;
    }

    // Writes the world matrix directly and leaves the transformation's position, scale and
    // ppmScale alone. Tests can therefore change those fields later without moving the quad.
    // Translating before scaling keeps the centre unscaled: (32, 32) with size 16 covers 24 to 40
    // on both axes.
    static void place(NodeBase& node, float cx, float cy, float w, float h)
    {
        zcore::Mat4 world;
        world.translate(cx, cy, 0);
        world.scale(w, h, 1);
        node.getTransformation().worldMatrix = world;
    }

    // The default pixel is the default centre of square(), so a node placed elsewhere needs its
    // own coordinates.
    zptest::RGBA drawAndRead(NodeBase& node, int x = 32, int y = 32)
    {
        node.render();
        sprites->executeDraw();
        return glPixel(x, y);
    }

    // The tolerance of 2 absorbs rounding, for example 0.5 * 255 = 127.5 stored as 127 or 128.
    // Alpha is not compared.
    static void expectRGB(const zptest::RGBA& got, int r, int g, int b, const std::string& what)
    {
        EXPECT_LE(std::abs(got[0] - r), 2) << what << " red " << int(got[0]);
        EXPECT_LE(std::abs(got[1] - g), 2) << what << " green " << int(got[1]);
        EXPECT_LE(std::abs(got[2] - b), 2) << what << " blue " << int(got[2]);
    }

    ZPSpriteManager* sprites = nullptr;
};

TEST_F(NodeDraw, ColourAlphaGlowAndSkippingOverBlack)
{
    // The change runs on the finished square just before it is drawn, so it can override anything
    // square() has set.
    struct Case {
        std::string what;
        zcore::Vec4 color;
        std::function<void(NodeBase&)> change;
        int r, g, b;
    };
    const std::vector<Case> cases = {
        {"plain tint", {1, 0.5f, 0, 1}, [](NodeBase&) {}, 255, 127, 0},
        {"half alpha", {1, 1, 1, 0.5f}, [](NodeBase&) {}, 127, 127, 127},
        {"alpha 0 draws nothing", {1, 1, 1, 0}, [](NodeBase&) {}, 0, 0, 0},
        {"hide percent uses the highlight and its own alpha", {1, 1, 1, 1},
         [](NodeBase& n) {
             // Green at half strength gives 0.5 * 255 = 127. Red and blue stay 0, which shows that
             // the node's own white is replaced and not mixed in.
             n.setColorHighlight({0, 1, 0, 1});
             n.setHidePercent(0.5f);
         },
         0, 127, 0},
        {"glow adds even under Emboss", {1, 1, 1, 1},
         [](NodeBase& n) {
             // The highlight's red at 0.5 adds 127 to black. Its alpha of 0 does not suppress the
             // glow, and the node's white does not show.
             n.setBlendMode("Emboss");
             n.setColorHighlight({1, 0, 0, 0});
             n.setGlowPercent(0.5f);
         },
         127, 0, 0},
        {"disabled", {1, 1, 1, 1}, [](NodeBase& n) { n.setRenderEnabled(false); }, 0, 0, 0},
        {"out of bounds", {1, 1, 1, 1}, [](NodeBase& n) { n.setStopOutOfBoundsRendering(true); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        clear();
        auto node = square(c.color);
        c.change(*node);
        expectRGB(drawAndRead(*node), c.r, c.g, c.b, c.what);
    }
}

TEST_F(NodeDraw, UseParentAlphaTakesTheParentsOwnAlphaButTheNodesAlphaDecides)
{
    // The parent is never rendered; only its alpha matters. 0.3 * 255 = 76.5 explains the 76
    // expected for the opaque child, while a child alpha of 0 still means that nothing is drawn.
    auto parent = square({1, 1, 1, 0.3f}, 8, 8, 4);
    struct Case {
        float ownAlpha;
        int red;
    };
    for (const Case& c : {Case{1.0f, 76}, Case{0.0f, 0}}) {
        clear();
        auto child = square({1, 0, 0, c.ownAlpha});
        child->setParent(parent);
        child->setUseParentAlpha(true);
        expectRGB(drawAndRead(*child), c.red, 0, 0, "own alpha " + std::to_string(c.ownAlpha));
    }
}

TEST_F(NodeDraw, TheBackgroundBoxFillsBeforeTheSkippingTest)
{
    for (bool enabled : {true, false}) {
        clear();
        // With alpha 0 the sprite itself contributes nothing, so green at the centre can only come
        // from the background box.
        auto node = square({1, 1, 1, 0}, 32, 32, 16);
        node->setRenderBackgroundBoxEnabled(true);
        node->setBackgroundColor({0, 1, 0, 1});
        node->setRenderEnabled(enabled);
        expectRGB(drawAndRead(*node), 0, 255, 0, enabled ? "enabled" : "disabled");
        // The box covers 24 to 40, so x = 20 stays black unless the fill spills past the node's
        // bounds.
        expectRGB(glPixel(20, 32), 0, 0, 0, "outside the bounding rectangle");
    }
}

TEST_F(NodeDraw, AddBrightensWhereNormalCovers)
{
    struct Case {
        std::string mode;
        int r, g, b;
    };
    for (const Case& c : {Case{"Add", 127, 127, 255}, Case{"Normal", 0, 0, 255}}) {
        // A grey ground is needed to tell the modes apart, since over black both would give pure
        // blue. Add keeps the 127 in red and green and saturates blue at 255; Normal at full alpha
        // replaces all three.
        fill(0, 0, kSize, kSize, {0.5f, 0.5f, 0.5f, 1});
        auto node = square({0, 0, 1, 1});
        node->setBlendMode(c.mode);
        expectRGB(drawAndRead(*node), c.r, c.g, c.b, c.mode);
    }
}

TEST_F(NodeDraw, TheClippingRectangleCutsTheSpriteAndANextNodeDrawsUnclipped)
{
    // The sprite covers x 16 to 48 and the clip starts at 32. Pixel 24 is therefore inside the
    // sprite but cut away, and pixel 40 is inside both.
    auto clipped = square({1, 1, 1, 1}, 32, 32, 32);
    clipped->setClippingPlane(zcore::Rect(32, 0, 32, 64));
    drawAndRead(*clipped);
    expectRGB(glPixel(24, 32), 0, 0, 0, "left of the clip");
    expectRGB(glPixel(40, 32), 255, 255, 255, "inside the clip");

    // This node covers x 12 to 20, wholly left of the old clip, so it would vanish if the clip
    // outlived the node that set it.
    auto next = square({1, 0, 0, 1}, 16, 48, 8);
    expectRGB(drawAndRead(*next, 16, 48), 255, 0, 0, "the next node is outside the old clip");
    EXPECT_FALSE(manager->isClipping());
}

TEST_F(NodeDraw, SoloModeDrawsOnlyNodesWithTheSwitch)
{
    auto controller = ZPNodeController::createNodeController();
    controller->setSoloRenderModeEnabled(true);
    struct Case {
        bool soloSwitch;
        bool enabled;
        int red;
    };
    // The first row is hidden for lack of the switch, and the last because the switch does not
    // override a disabled node.
    for (const Case& c : {Case{false, true, 0}, Case{true, true, 255}, Case{true, false, 0}}) {
        clear();
        auto node = square({1, 0, 0, 1});
        node->setController(controller);
        node->setSoloRenderSwitch(c.soloSwitch);
        node->setRenderEnabled(c.enabled);
        expectRGB(drawAndRead(*node), c.red, 0, 0,
                  "switch " + std::to_string(c.soloSwitch) + " enabled " + std::to_string(c.enabled));
    }
}

// Nodes only reach their controller for the solo switch while some tree draws solo; each
// tree still decides for its own nodes alone, through every switch and every tree's end.
TEST(NodeSoloMode, OnlyTheNodesOwnTreeDecidesThroughSwitchesAndEnds)
{
    auto mine = ZPNodeController::createNodeController();
    auto node = std::make_shared<NodeBase>();
    node->setController(mine);
    EXPECT_FALSE(node->doNotRender());
    {
        auto other = ZPNodeController::createNodeController();
        other->setSoloRenderModeEnabled(true);
        EXPECT_FALSE(node->doNotRender()) << "another tree draws solo";
        mine->setSoloRenderModeEnabled(true);
        // Switching on twice must count once: the single switch off below has to undo both, even
        // while the other tree is still solo.
        mine->setSoloRenderModeEnabled(true);
        EXPECT_TRUE(node->doNotRender()) << "its own tree draws solo";
        mine->setSoloRenderModeEnabled(false);
        EXPECT_FALSE(node->doNotRender()) << "switched off again, once for the two switches on";
        // Turned on before the other controller goes out of scope, so the check after the block
        // proves that one tree's end does not cancel another's solo mode.
        mine->setSoloRenderModeEnabled(true);
    }
    EXPECT_TRUE(node->doNotRender()) << "the other tree ended drawing solo";
    mine->setSoloRenderModeEnabled(false);
    EXPECT_FALSE(node->doNotRender());

    mine->setSoloRenderModeEnabled(true);
    // The controller goes away with solo still on, so the node must become drawable without anyone
    // having switched the mode off.
    mine.reset();
    EXPECT_FALSE(node->doNotRender()) << "its tree ended drawing solo";

    // Trees that ended while drawing solo must not disturb the tracking for a tree created later.
    auto third = ZPNodeController::createNodeController();
    auto thirdNode = std::make_shared<NodeBase>();
    thirdNode->setController(third);
    third->setSoloRenderModeEnabled(true);
    EXPECT_TRUE(thirdNode->doNotRender()) << "a tree switched on after the others ended";
}

TEST_F(NodeDraw, TheInterpolatedFrameIsQueuedAtTheFractionsAlphaWithoutTiling)
{
    auto node = square({1, 1, 1, 0.5f});
    // With a single frame in the loop, the next frame is the same blank sprite, so both quads can
    // be compared with one set of texture coordinates.
    node->setAnimationSprites({ZPSpriteManager::BlankSpriteKey});
    node->setAnimationType(NodeBase::AnimationLoop);
    node->setAnimationInterpolates(true);
    node->setCurrentFrame(0.25f);
    // A step of zero time moves nothing forward but brings the interpolation fraction up to date
    // with the frame set above.
    node->advanceByTime(0);
    ASSERT_FLOAT_EQ(node->getInterpolationFraction(), 0.25f);
    // Tiling is on so that the untouched coordinates of the second quad show that the overlay
    // ignores it.
    node->setTile(true);
    node->setTileScale(3);
    node->setSpriteResourcePPM(1);

    node->render();
    ASSERT_EQ(sprites->getQueuedVertexCount(), 8) << "the sprite and the next frame in one batch";
    const ZPSpriteVertex* quads = sprites->getVertexBuffer();
    EXPECT_EQ(quads[0].a, 127) << "the sprite at the node's alpha";
    // 0.25 * 255 = 63.75 is stored as 63; multiplied by the node's alpha of 0.5 it would be 31.
    EXPECT_EQ(quads[4].a, 63) << "the overlay at the fraction, not times the node's alpha";
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(quads[4 + corner].u, ZPSpriteManager::sharedManager()
                                           ->getSpriteForSpriteNameAndResourceID(ZPSpriteManager::BlankSpriteKey,
                                                                                 ZPSpriteManager::TexturelessMapID)
                                           ->textureCoordinates[corner][0]);
    }
    sprites->executeDraw();
}

TEST_F(NodeDraw, TilingScalesAndShiftsTheTextureCoordinates)
{
    auto node = square({1, 1, 1, 1});
    // These values feed only the repeat count here, because square() has already fixed the world
    // matrix.
    node->getTransformation().scale = zcore::Vec3(2, 3, 1);
    node->getTransformation().ppmScale = 0.5f;
    node->setTile(true);
    node->setTileScale(2);
    node->setSpriteResourcePPM(4);
    node->setTileOffset(zcore::Vec3(0.25f, 0.5f, 0));
    node->render();
    ASSERT_EQ(sprites->getQueuedVertexCount(), 4);
    // Repeats 2*0.5*2*4 = 8 times across and 12 times down, shifted before scaling.
    const ZPSpriteVertex* quad = sprites->getVertexBuffer();
    const std::shared_ptr<ZPSprite> blank = sprites->getSpriteForSpriteNameAndResourceID(
        ZPSpriteManager::BlankSpriteKey, ZPSpriteManager::TexturelessMapID);
    for (int corner = 0; corner < 4; ++corner) {
        // A coordinate of 0 becomes 8 * 0.25 = 2 and one of 1 becomes 10, a span of 8 repeats.
        EXPECT_FLOAT_EQ(quad[corner].u, 8 * (blank->textureCoordinates[corner][0] + 0.25f));
        EXPECT_FLOAT_EQ(quad[corner].v, 12 * (blank->textureCoordinates[corner][1] + 0.5f));
    }
    sprites->executeDraw();
}

TEST_F(NodeDraw, DrawingLeavesTheShaderTextureMatricesAtIdentity)
{
    // Shaders that read a texture matrix must not sample with the all-zero default.
    auto node = square({1, 1, 1, 1});
    drawAndRead(*node);
    for (const char* shader : {"Basic", "Standard"}) {
        const nlohmann::json& entry = manager->getShaderConfig()[shader];
        const GLuint program = entry["Program"].get<GLuint>();
        ASSERT_NE(program, 0u) << shader;
        const GLint location = entry["Uniforms"]["textureMatrix"].get<GLint>();
        GLfloat matrix[16] = {};
        // The value is read from the program object itself, so neither shader has to be the one in
        // use.
        glGetUniformfv(program, location, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], zcore::Mat4::IDENTITY.m[i]) << shader << " element " << i;
    }
}

TEST_F(NodeDraw, SizesAndBoundingRectangles)
{
    auto node = square({1, 1, 1, 1}, 10, 20, 1);
    node->getTransformation().scale = zcore::Vec3(2, 3, 1);
    node->getTransformation().ppmScale = 0.5f;
    // Without an override the size is scale times ppmScale: 2 * 0.5 = 1 and 3 * 0.5 = 1.5.
    zcore::Size size = node->getSpriteSize();
    EXPECT_FLOAT_EQ(size.width, 1.0f);
    EXPECT_FLOAT_EQ(size.height, 1.5f);

    node->setOverrideDimensions(zcore::Size(0, 5));
    size = node->getSpriteSize();
    EXPECT_FLOAT_EQ(size.width, 1.0f) << "override components of 0 read as 1, unscaled";
    EXPECT_FLOAT_EQ(size.height, 5.0f);
    const zcore::Rect box = node->getRenderBoundingRect();
    EXPECT_FLOAT_EQ(box.size.width, 0.0f) << "the rectangle keeps the 0";
    EXPECT_FLOAT_EQ(box.size.height, 5.0f);
    EXPECT_FLOAT_EQ(box.origin.x, 10.0f);
    // The rectangle is centred on the node, so its lower edge is 20 - 5 / 2 = 17.5.
    EXPECT_FLOAT_EQ(box.origin.y, 17.5f);

    auto unknown = square({1, 1, 1, 1});
    unknown->setSprite("missing");
    // An unknown sprite falls back to 1 x 1. Whatever the lookup prints is captured and dropped to
    // keep it out of the test log.
    testing::internal::CaptureStdout();
    size = unknown->getSpriteSize();
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(size.width, 1.0f);
    EXPECT_FLOAT_EQ(size.height, 1.0f);
}

TEST_F(NodeDraw, CullingAgainstABox)
{
    struct Case {
        std::string what;
        float cx, cy, side;
        bool out;
    };
    const zcore::Rect visible(0, 0, 20, 20);
    // The box ends at x = 20. Centre 22 with side 4 starts exactly there and still counts as
    // visible, centre 30 starts at 28 and is out, and a node without area is out wherever it lies.
    const std::vector<Case> cases = {
        {"inside", 10, 10, 4, false},
        {"overlapping", 21, 10, 4, false},
        {"touching the right edge", 22, 10, 4, false},
        {"apart", 30, 10, 4, true},
        {"zero size inside", 10, 10, 0, true},
    };
    for (const Case& c : cases) {
        auto node = square({1, 1, 1, 1}, c.cx, c.cy, c.side);
        // Starts from the opposite answer, so the call has to set the flag in some cases and clear
        // it in others.
        node->setStopOutOfBoundsRendering(!c.out);
        node->handleOutOfBoundsRenderingWithBoundingBox(visible);
        EXPECT_EQ(node->getStopOutOfBoundsRendering(), c.out) << c.what;
        EXPECT_EQ(node->doNotRender(), c.out) << c.what;
    }
}

TEST_F(NodeDraw, TheAnchorMarkerFollowsTheAnchorAndIsHiddenWithTheSwitch)
{
    auto node = square({1, 1, 1, 1});
    node->getTransformation().anchor = zcore::Vec3(3, 4, 0);
    node->createAnchorPointChild();
    const std::shared_ptr<NodePoint> marker = node->getAnchorPointChild().lock();
    ASSERT_NE(marker, nullptr);
    // Zeroed so that the 3 and 4 checked below can only have been written by render().
    marker->getTransformation().position = zcore::Vec3(0, 0, 0);

    node->setRenderAnchorEnabled(true);
    node->render();
    EXPECT_TRUE(marker->getRenderEnabled());
    EXPECT_FLOAT_EQ(marker->getTransformation().position.x, 3.0f);
    EXPECT_FLOAT_EQ(marker->getTransformation().position.y, 4.0f);

    node->setRenderAnchorEnabled(false);
    node->render();
    EXPECT_FALSE(marker->getRenderEnabled());
    // Clears whatever the two render() calls left in the shared batch.
    sprites->executeDraw();
}

} // namespace
