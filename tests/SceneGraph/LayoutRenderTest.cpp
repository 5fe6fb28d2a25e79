// A layout package drawn end to end: installed in the test's object store by the start-up scan,
// loaded through the real path (object store -> the controller's package cache -> package ->
// node factory -> controller), advanced and rendered with a camera on a headless surface, then
// read back pixel by pixel and captured as a PNG ($KALOVEX_TEST_OUTPUT, or the working folder).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneFrame.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureFile.h"
#include "SceneGraph/NodeRoot.h"

namespace {

using namespace zptest::resourcepackage;
namespace fs = std::filesystem;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr const char* kLayout = "KaloMenu+LayoutTest";

// A text line in the standard font, centred on the node's position.
class LayoutLabel : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool setNodeValue(const nlohmann::json& value, const std::string& key) override
    {
        if (key == "Text") {
            text = value.is_string() ? value.get<std::string>() : std::string();
            return true;
        }
        return NodeBase::setNodeValue(value, key);
    }

    void render() override
    {
        NodeBase::render();
        if (!font)
            font = std::make_unique<ZPFont>("Standard", 24.0f, controller);
        const float* m = transformation.worldMatrix.m;
        font->drawText(text, zcore::Vec3(m[12], m[13], 0.0f));
    }

    std::string text;
    std::unique_ptr<ZPFont> font;
};

class LayoutFactory : public RecordingNodeFactory {
public:
    std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& info, std::string map,
                                         std::string cluster, std::weak_ptr<NodeBase> parent) override
    {
        if (type == "Label")
            return ZPNodeFactory::create<LayoutLabel>(std::move(data), std::move(name), info, std::move(map), std::move(cluster),
                                                      parent);
        return RecordingNodeFactory::createNode(type, std::move(data), name, info, map, cluster, parent);
    }
};

class LayoutRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        // The layout's table plus the font table, so the bundled standard font installs too.
        const std::string fixture = zptest::fixturesDir() + "/packages";
        std::string config = zptest::readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName);
        config.append("  ZPFont:\n    PrimaryKey: key\n    HasPackage: true\n"
                      "    Columns: [key, name, isActive, productTarget, versionAvailable, "
                      "versionInstalled, installedResolutions, pixelsPerMillimeter]\n");
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(config);
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(fixture) / kLayout))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            if (file.path().filename().string().rfind("ZPFont+Standard+", 0) == 0)
                fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        std::string scanLog;
        glManager = zptest::startHeadlessScene(kWidth, kHeight, scanLog);
        ASSERT_NE(glManager, nullptr) << "the start-up scan did not finish";
        EXPECT_NE(scanLog.find("installed 2 bundled packages"), std::string::npos) << scanLog;

        factory.install();
        controller = ZPNodeController::createNodeController();
        // 256 x 192 world units on 256 x 192 pixels, centred on the origin; one pixel per
        // millimetre like the package, so its one resolution is the one that fits.
        camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-128, -96, 256, 192), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(kWidth, kHeight));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
    }

    void TearDown() override
    {
        controller.reset();
        ZPProductNodeFactoryBase::setSharedManager(nullptr);
        ZPProductManager::sharedManager()->productNodeFactory = nullptr;
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // One frame: the screen's start state, the camera, the tree, then the batch.
    void frame()
    {
        zptest::drawSceneFrame(*glManager, *camera, *controller);
    }

    std::shared_ptr<NodeBase> node(const std::string& name)
    {
        const auto found = controller->getNodesWithName(name);
        return found.empty() ? nullptr : found.front().lock();
    }

    // The pixel at a world point (y up, origin at the centre).
    std::array<uint8_t, 4> at(float x, float y) const
    {
        return gl->pixel(static_cast<int>(kWidth / 2 + x), static_cast<int>(kHeight / 2 - y));
    }

    static void expectRGB(const std::array<uint8_t, 4>& got, int r, int g, int b, const std::string& what)
    {
        EXPECT_LE(std::abs(got[0] - r), 2) << what << ": red " << int(got[0]);
        EXPECT_LE(std::abs(got[1] - g), 2) << what << ": green " << int(got[1]);
        EXPECT_LE(std::abs(got[2] - b), 2) << what << ": blue " << int(got[2]);
    }

    static std::string outputDir()
    {
        const char* chosen = std::getenv("KALOVEX_TEST_OUTPUT");
        return chosen && *chosen ? std::string(chosen) : fs::current_path().string();
    }

    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
    LayoutFactory factory;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
};

TEST_F(LayoutRender, ThePackagesLayoutDrawsWhereItSays)
{
    const std::string loadLog = outputOf([&] { controller->addDefaultClusterForBaseResourceID(kLayout); });
    const std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage(kLayout);
    ASSERT_NE(package, nullptr) << loadLog;
    const std::string sheet = package->getLoadedSpriteResourceID();
    ASSERT_EQ(sheet, "KaloMenu+LayoutTest+SpriteMap@ZP1X.png");

    const std::shared_ptr<NodeBase> red = node("Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getSpriteMapResourceID(), sheet);
    EXPECT_FLOAT_EQ(red->getSpriteSize().width, 32.0f) << "16 pixels at 1 per unit, scale 2";
    // A clipped region: the right half of the big white square, in window pixels.
    const std::shared_ptr<NodeBase> clipped = node("Clipped");
    ASSERT_NE(clipped, nullptr);
    clipped->setClippingPlane(zcore::Rect(kWidth / 2 + 48, 0, 64, kHeight));

    std::string log = outputOf([&] { frame(); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::string capture = (fs::path(outputDir()) / "LayoutRenderTest.png").string();
    EXPECT_TRUE(glManager->writeCurrentFramebufferToPngAtPath(capture, true, 0));
    EXPECT_TRUE(fs::exists(capture)) << capture;

    expectRGB(at(-96, 56), 255, 0, 0, "red cell, textured at its own place in the sheet");
    expectRGB(at(-96 + 20, 56), 0, 0, 0, "outside the red cell");
    expectRGB(at(-48, 56), 255, 127, 0, "white tinted orange");
    expectRGB(at(0, 56), 127, 127, 127, "white at half alpha");
    expectRGB(at(48, 56), 128, 128, 255, "blue added over grey");
    expectRGB(at(96, 56), 0, 127, 127, "green with blue cross-fading in at frame 1.5");
    // Emboss multiplies white into the grey (128); the glow then adds red at 0.5.
    expectRGB(at(-96, 0), 255, 128, 128, "white embossed over grey plus the additive red glow");
    expectRGB(at(-48, 0), 76, 76, 76, "white at the parent's alpha 0.3");
    expectRGB(at(104, 0), 0, 0, 0, "a disabled node");
    expectRGB(at(104, -56), 0, 255, 0, "the background box of a transparent node");

    const float* childMatrix = node("ParentAlphaChild")->getTransformation().worldMatrix.m;
    expectRGB(at(childMatrix[12], childMatrix[13]), 76, 0, 0, "red child at its parent's alpha");

    expectRGB(at(40, 0), 0, 0, 0, "the clipped-off half");
    expectRGB(at(56, 0), 255, 255, 255, "the kept half");

    // The caption: lit pixels only in a band around its position, none at the sides.
    int lit = 0, stray = 0;
    for (int x = -128; x < 128; ++x)
        for (int y = -96; y < -34; ++y) {
            if (x >= 88)
                continue; // the background box sits there
            const std::array<uint8_t, 4> p = at(static_cast<float>(x), static_cast<float>(y));
            if (p[0] > 64 && p[1] > 64 && p[2] > 64)
                ++((x > -40 && x < 40 && y > -90 && y < -40) ? lit : stray);
        }
    const auto label = std::dynamic_pointer_cast<LayoutLabel>(node("Caption"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->font, nullptr);
    if (label->font->hasFontData()) {
        EXPECT_GT(lit, 40) << "the caption is drawn";
        EXPECT_EQ(stray, 0) << "and only around its position";
        const zcore::Vec3 start = label->font->getRenderedTextStartPoint();
        const zcore::Vec3 size = label->font->getRenderedTextDrawSize();
        EXPECT_NEAR(start.x + size.x / 2, 0.0f, 0.5f);
    } else {
        ADD_FAILURE() << "the standard font did not load: " << log;
    }
}

// A layout shown again after its whole tree and controller went (a screen fully unloaded and
// shown again) takes its sheet back from the idle textures: the same pixels, no file decoded.
// After a purge of the idle textures it decodes the sheet once more and still draws the same.
TEST_F(LayoutRender, ALayoutShownAgainDrawsTheSameWithoutDecodingItsSheetAgain)
{
    const auto show = [&] {
        controller = ZPNodeController::createNodeController();
        controller->setTransform(camera);
        outputOf([&] { controller->addDefaultClusterForBaseResourceID(kLayout); });
        const std::shared_ptr<ZPResourcePackage> package = controller->getCachedPackage(kLayout);
        EXPECT_NE(package, nullptr);
        if (package) {
            EXPECT_EQ(package->getLoadedSpriteResourceID(), "KaloMenu+LayoutTest+SpriteMap@ZP1X.png");
        }
        outputOf([&] { frame(); });
        return gl->readPixels();
    };
    const std::vector<uint8_t> first = show();
    ASSERT_FALSE(first.empty());
    std::size_t lit = 0;
    for (std::size_t i = 0; i + 3 < first.size(); i += 4)
        lit += (first[i] | first[i + 1] | first[i + 2]) != 0 ? 1 : 0;
    ASSERT_GT(lit, 1000u) << "the layout is drawn at all";

    struct Case {
        const char* what;
        bool purge;
        std::size_t decodes;
    };
    for (const Case& c : {Case{"shown again", false, 0}, Case{"shown again after a purge", true, 1},
                          Case{"shown once more", false, 0}}) {
        SCOPED_TRACE(c.what);
        controller.reset();
        if (c.purge)
            glManager->releaseIdleTextures();
        const std::size_t decoded = ZPTextureFile::filesDecoded();
        const std::vector<uint8_t> again = show();
        EXPECT_EQ(ZPTextureFile::filesDecoded() - decoded, c.decodes);
        EXPECT_TRUE(again == first) << "the layout draws other pixels";
    }
}

} // namespace
