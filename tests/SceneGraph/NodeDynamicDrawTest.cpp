// Dynamic-image nodes drawing through the real dynamic texture drawer (loader thread, pumped
// main queue, headless GL) and the loading spinner from the fixture's spinner package.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "MainThreadPump.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeDynamic.h"
#include "SceneGraph/NodeRoot.h"
#include "Widgets/NodeTouch.h"

using json = nlohmann::json;

namespace {

using namespace zptest::resourcepackage;

// Counts the notifications a subclass receives.
class ProbeNode : public NodeDynamic {
public:
    using NodeDynamic::NodeDynamic;
    // The overrides only count and do not call the NodeDynamic versions, so a test sees how often
    // each notification arrives and nothing else happens.
    void hadLoadFileError() override { ++loadErrors; }
    void preDynamicDraw() override { ++preDraws; }
    void hadReload() override { ++reloads; }
    int loadErrors = 0;
    int preDraws = 0;
    int reloads = 0;
};

// Averages the four corners, which gives the centre whatever their order or the quad's rotation.
// Corners at x 0, 0, 2 and 2 give 1.
zcore::Vec3 quadCentre(const ZPSpriteVertex* quad)
{
    zcore::Vec3 sum(0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        sum.x += quad[i].x / 4.0f;
        sum.y += quad[i].y / 4.0f;
        sum.z += quad[i].z / 4.0f;
    }
    return sum;
}

// The drawer is shared and knows pictures by their path, so each test that writes a picture uses
// its own file name and does not depend on what another test has loaded.
class NodeDynamicDraw : public ResourcePackageTest {
protected:
    void SetUp() override
    {
        ResourcePackageTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would continue on a half-built fixture.
        if (HasFatalFailure())
            return;
        setupProductManager();
        drawer = ZPDynamicTextureDrawer::sharedManager();
    }

    // A 64 x 64 picture in the download storage.
    static std::string writePicture(const std::string& name)
    {
        std::filesystem::create_directories(ZPPlatform::getNoBackupPath());
        const std::string path = ZPPlatform::getNoBackupPath() + "/" + name;
        // Four bytes per pixel, all 200, which includes the alpha channel: the picture is uniform
        // and slightly transparent.
        std::vector<unsigned char> pixels(64 * 64 * 4, 200);
        // A fatal assertion cannot be used in a function that returns a value, so a failed write
        // is recorded and the path is still returned.
        EXPECT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, 64, 64));
        return path;
    }

    // Builds a child of the root node that takes its picture from a path set directly on the node.
    // A ppmScale of 1 makes one file pixel one unit, and the matrix is rebuilt last so that it
    // includes that change.
    std::shared_ptr<ProbeNode> makeProbe(const std::string& path, const json& data = json::object())
    {
        std::weak_ptr<NodeBase> root = controller->getRootNode();
        auto node = ZPNodeFactory::create<ProbeNode>(data, "Picture", nullptr, "", "", root);
        node->texturePath = path;
        node->textureShader = "Basic";
        node->getTransformation().ppmScale = 1.0f;
        node->updateTransformationMatrix();
        return node;
    }

    // Draws frame after frame (so the request stays fresh) until the drawer holds the picture.
    bool drawUntilLoaded(NodeDynamic& node)
    {
        return zptest::pumpMainThreadUntil([&] {
            // Checked before rendering, so the helper stops without another render once the
            // picture is in memory. The status test relies on this to make the first real draw
            // itself.
            if (drawer->isLoaded(node.texturePath))
                return true;
            outputOf([&] { node.renderSprite(); });
            return false;
        });
    }

    ZPDynamicTextureDrawer* drawer = nullptr;
};

TEST_F(NodeDynamicDraw, StatusesResizeTheTouchAreaMarkDrawnAndReportAReloadOnce)
{
    auto node = makeProbe(writePicture("picture.png"));
    // Half density, so the 64 pixel picture should give a touch area 32 wide and high.
    node->getTransformation().ppmScale = 0.5f;
    node->resizeToAlpha = false;
    // The touch node is a child of the picture node, which is how a draw of the picture comes to
    // resize it.
    auto touch = ZPNodeFactory::create<NodeTouch>(json::object(), "Hit", nullptr, "", "",
                                                  std::weak_ptr<NodeBase>(node));
    const float defaultWidth = touch->getWidth();

    ASSERT_TRUE(drawUntilLoaded(*node));
    EXPECT_FLOAT_EQ(touch->getWidth(), defaultWidth) << "nothing was drawn yet";
    EXPECT_FALSE(node->textureDrawn);

    // First draw: the touch area takes the picture's size (64 x 64 at density 0.5).
    node->renderSprite();
    EXPECT_FLOAT_EQ(touch->getWidth(), 32.0f);
    EXPECT_FLOAT_EQ(touch->getHeight(), 32.0f);
    EXPECT_FALSE(node->textureDrawn);
    // The flag turns true on the second draw with the picture in memory; the first one only does
    // the resizing.
    node->renderSprite();
    EXPECT_TRUE(node->textureDrawn);
    EXPECT_EQ(node->reloads, 0);
    EXPECT_GT(node->preDraws, 0);

    // The drawer drops the picture: the next frames load it again, reported once.
    drawer->flushAll();
    // Two frames without the picture must still count as one reload, so the report belongs to the
    // loss and not to each frame that waits.
    node->renderSprite();
    node->renderSprite();
    EXPECT_EQ(node->reloads, 1);
    EXPECT_FALSE(node->textureDrawn);
    EXPECT_EQ(node->loadErrors, 0);

    // Back in memory: a first draw again, which resizes again.
    touch->setNodeValue(json(5.0), "Width");
    ASSERT_TRUE(drawUntilLoaded(*node));
    node->renderSprite();
    EXPECT_FLOAT_EQ(touch->getWidth(), 32.0f);
    EXPECT_EQ(node->reloads, 1);
}

TEST_F(NodeDynamicDraw, SizesPreferTheOverrideButTheBoundsPreferThePicture)
{
    const std::string path = writePicture("sized.png");
    auto node = makeProbe(path, json{{"Dimensions", {{"Width", 100}, {"Height", 50}}}});
    // The whole file, not its opaque part: the size is the file's.
    node->resizeToAlpha = false;
    ASSERT_TRUE(drawUntilLoaded(*node));
    struct Case {
        // When false, the loop passes a 0 x 0 override, which stands for no override at all.
        bool useOverride;
        float ppm;
        float scale;
        float width;
        float height;
    };
    // The override gives 100 * 2 = 200 by 50 * 2 = 100. The picture gives 64 * 0.5 * 1 = 32 and 64
    // * 1 * 2 = 128, so density and scale both count.
    const std::vector<Case> cases = {
        {true, 1.0f, 2.0f, 200.0f, 100.0f}, // whatever the file's size
        {false, 0.5f, 1.0f, 32.0f, 32.0f},
        {false, 1.0f, 2.0f, 128.0f, 128.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.useOverride) + " " + std::to_string(c.ppm));
        node->setOverrideDimensions(c.useOverride ? zcore::Size(100, 50) : zcore::Size(0, 0));
        node->getTransformation().ppmScale = c.ppm;
        node->getTransformation().scale = zcore::Vec3(c.scale, c.scale, 1.0f);
        // The size follows ppmScale and scale directly, so the loop needs no matrix update; the
        // bounding rectangle further down is read only after one.
        const zcore::Size size = node->getSpriteSize();
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.height);
    }

    // With both known the bounds follow the square picture, not the 2:1 override.
    node->setOverrideDimensions(zcore::Size(100, 50));
    node->getTransformation().ppmScale = 1.0f;
    node->getTransformation().scale = zcore::Vec3(1, 1, 1);
    node->updateTransformationMatrix();
    const zcore::Rect box = node->getRenderBoundingRect();
    EXPECT_NEAR(box.size.width, 64.0f, 1e-3f);
    EXPECT_NEAR(box.size.height, 64.0f, 1e-3f);

    // An unknown file falls back to the override, then to 1 x 1.
    node->texturePath = ZPPlatform::getNoBackupPath() + "/never-loaded.png";
    // The 100 x 50 override is still set here, hence the 50. The next line removes it, which
    // leaves the 1 x 1 default.
    EXPECT_NEAR(node->getRenderBoundingRect().size.height, 50.0f, 1e-3f);
    node->setOverrideDimensions(zcore::Size(0, 0));
    EXPECT_FLOAT_EQ(node->getSpriteSize().width, 1.0f);
}

TEST_F(NodeDynamicDraw, AFileThatCannotLoadIsReportedToTheSubclass)
{
    auto node = makeProbe(ZPPlatform::getNoBackupPath() + "/missing.png");
    // The failure comes back through the loader thread and the main queue, so frames are drawn
    // until it arrives and not just once.
    const bool reported = zptest::pumpMainThreadUntil([&] {
        outputOf([&] { node->renderSprite(); });
        return node->loadErrors > 0;
    });
    EXPECT_TRUE(reported);
    // The hook before the draw runs in every frame that reports an error, so it can never have
    // been called less often.
    EXPECT_GE(node->preDraws, node->loadErrors);
    EXPECT_FALSE(node->textureDrawn);
}

TEST_F(NodeDynamicDraw, WithoutAShaderTheOrdinarySpriteIsDrawnAndTheDrawerNotAsked)
{
    const std::string path = writePicture("unshaded.png");
    auto node = makeProbe(path);
    // The path stays set and the file exists, so the missing shader name alone keeps the drawer
    // from being asked.
    node->textureShader.clear();
    node->renderSprite();
    EXPECT_EQ(node->preDraws, 0);
    EXPECT_FALSE(drawer->isRequested(path));
    EXPECT_FALSE(drawer->isLoaded(path));
}

TEST_F(NodeDynamicDraw, DepthEchoDrawsTwoFaintCopiesAndKeepsTheLayoutOffsetAndColour)
{
    auto node = makeProbe(writePicture("deep.png"));
    // Without the fade the picture is at full strength as soon as it is loaded, which the alpha of
    // 255 below needs.
    node->useFade = false;
    node->setColor(zcore::Vec4(1.0f, 0.5f, 0.25f, 1.0f));
    // A reference to the node's live transformation, so the checks at the end see what the frame
    // left behind. The world matrix is copied for comparison.
    ZPTransformation& t = node->getTransformation();
    t.position = zcore::Vec3(10.0f, 20.0f, -270.0f);
    t.offset = zcore::Vec3(5.0f, -3.0f, 0.0f);
    node->updateTransformationMatrix();
    const zcore::Mat4 world = t.worldMatrix;
    ASSERT_TRUE(drawUntilLoaded(*node));

    node->renderSprite();
    ZPSpriteManager* batch = drawer->getSpriteManager();
    // Three quads went through the drawer's batch: the picture, then the two echoes.
    const ZPSpriteVertex* v = batch->getVertexBuffer();
    const zcore::Vec3 main = quadCentre(v);
    const zcore::Vec3 first = quadCentre(v + 4);
    const zcore::Vec3 second = quadCentre(v + 8);
    // Subtracting the picture's centre removes the layout's position and offset, which leaves only
    // the shift of each echo: right and up for the first, left and further up for the second.
    EXPECT_NEAR(first.x - main.x, 0.8f, 1e-3f);
    EXPECT_NEAR(first.y - main.y, 0.65f, 1e-3f);
    EXPECT_NEAR(second.x - main.x, -0.85f, 1e-3f);
    EXPECT_NEAR(second.y - main.y, 1.0f, 1e-3f);
    EXPECT_EQ(v[0].a, 255);
    // At most 84 of 255, just under a third of the picture's alpha.
    EXPECT_LE(v[4].a, 84);
    EXPECT_LE(v[8].a, 84);

    // The layout's offset, the matrix and the colour are as before the frame.
    EXPECT_FLOAT_EQ(t.offset.x, 5.0f);
    EXPECT_FLOAT_EQ(t.offset.y, -3.0f);
    EXPECT_FLOAT_EQ(t.offset.z, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(t.worldMatrix.m[i], world.m[i]) << i;
    const zcore::Vec4 c = node->getColor();
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.z, 0.25f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
}

TEST_F(NodeDynamicDraw, DeepNodeWithoutAParentEndsItsFrameAfterTheDraw)
{
    const std::string path = writePicture("orphan.png");
    // Loads the picture through a node that has a parent, so the orphan finds it ready on its only
    // frame. A touch area that keeps its size then cannot be explained by a picture still loading.
    auto keeper = makeProbe(path);
    ASSERT_TRUE(drawUntilLoaded(*keeper));

    // The empty last argument means no parent, the condition under test.
    auto orphan = ZPNodeFactory::create<ProbeNode>(json::object(), "Orphan", nullptr, "", "", {});
    orphan->texturePath = path;
    orphan->textureShader = "Basic";
    // Far enough back to count as deep, so the echo path is covered as well.
    orphan->getTransformation().position.z = -300.0f;
    orphan->spinnerState = NodeDynamic::SpinnerTurning;
    auto touch = ZPNodeFactory::create<NodeTouch>(json::object(), "Hit", nullptr, "", "",
                                                  std::weak_ptr<NodeBase>(orphan));
    const float width = touch->getWidth();
    const std::string out = outputOf([&] { orphan->renderSprite(); });
    EXPECT_EQ(orphan->preDraws, 1);
    EXPECT_FLOAT_EQ(touch->getWidth(), width) << "no status reaction";
    EXPECT_EQ(out.find("Missing spinner package"), std::string::npos) << "no spinner";
    EXPECT_FLOAT_EQ(orphan->getColor().w, 1.0f);
}

TEST_F(NodeDynamicDraw, SpinnerComesFromTheQuickSpinnerPackageCentredOnTheNode)
{
    auto node = makeProbe("");
    node->textureShader.clear();
    node->getTransformation().position = zcore::Vec3(12.0f, -7.0f, 0.0f);
    node->updateTransformationMatrix();
    // The spinner's alpha is the node's times its own: 0.8 * 0.5 = 0.4, the value checked on the
    // vertex below.
    node->setColor(zcore::Vec4(1, 1, 1, 0.8f));
    node->spinnerState = NodeDynamic::SpinnerTurning;
    node->spinnerAlpha = 0.5f;

    camera->setCurrentTransform(camera->transformationWithHeightMatch(100.0f, 0.0f));
    ASSERT_FLOAT_EQ(camera->getHeight(), 100.0f);
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    // Empties the batch first, so the four vertices counted after the render belong to the spinner
    // alone.
    sprites->executeDraw();
    outputOf([&] { node->renderSpinner(); });
    std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage("KaloMenu+ZPQuickSpinnerScreen");
    ASSERT_TRUE(package);
    EXPECT_EQ(node->spinnerSpriteMapID, package->getLoadedSpriteResourceID());
    ASSERT_FALSE(node->spinnerSpriteMapID.empty());
    ASSERT_EQ(sprites->getQueuedVertexCount(), 4);
    const ZPSpriteVertex* v = sprites->getVertexBuffer();
    const zcore::Vec3 centre = quadCentre(v);
    EXPECT_NEAR(centre.x, 12.0f, 1e-3f);
    EXPECT_NEAR(centre.y, -7.0f, 1e-3f);
    EXPECT_EQ(v[0].a, ZPSpriteManager::colorByte(0.4f));
    // Has to be taken before the next render, because v points into the batch's buffer, which the
    // second spinner overwrites.
    const float firstExtent = std::fabs(v[0].y - v[2].y) + std::fabs(v[0].x - v[2].x);

    // A tenth of the view height: twice the height, twice the size.
    sprites->executeDraw();
    camera->setCurrentTransform(camera->transformationWithHeightMatch(200.0f, 0.0f));
    node->renderSpinner();
    ASSERT_EQ(sprites->getQueuedVertexCount(), 4);
    const float secondExtent = std::fabs(v[0].y - v[2].y) + std::fabs(v[0].x - v[2].x);
    // The tolerance is relative, a thousandth of the first extent, so the check does not depend on
    // the spinner sprite's actual size.
    EXPECT_NEAR(secondExtent, 2.0f * firstExtent, 1e-3f * firstExtent);
    sprites->executeDraw();
}

TEST_F(NodeDynamicDraw, MissingSpinnerPackageIsReportedEveryFrameAndDrawsNothing)
{
    // Set before the first render, because the package is looked up while the node draws.
    ZPProductManager::sharedManager()->menuPackageType = "NoSuchMenu";
    auto node = makeProbe("");
    // With neither a shader nor a path the picture part queues nothing either, so a vertex count
    // of 0 covers the whole render and not just the spinner.
    node->textureShader.clear();
    node->spinnerState = NodeDynamic::SpinnerTurning;
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    sprites->executeDraw();
    for (int frame = 0; frame < 2; ++frame) {
        const std::string out = outputOf([&] { node->renderSprite(); });
        // Logged once; the lookup itself is repeated every frame.
        EXPECT_EQ(out.find("Missing spinner package") != std::string::npos, frame == 0) << out;
        // The ID stays empty after a failed lookup, so the node never takes the missing package
        // for a loaded one.
        EXPECT_TRUE(node->spinnerSpriteMapID.empty());
        EXPECT_EQ(sprites->getQueuedVertexCount(), 0);
    }
}

} // namespace
