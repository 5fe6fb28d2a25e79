// The sky nodes on a real headless GL context with the shipped "Skybox", "SkyboxBounds" and
// "Standard" programs: cube-map faces found through a package installed in the test's object
// store, pixels read back, uniforms read from the programs.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Foundation/Core/Mat4.h"
#include "Platform/Host/HostClock.h"
#include "Rendering/NodeSkybox.h"
#include "Rendering/NodeSkyboxBounds.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPPNG.h"
#include "Rendering/ZPTextureLoader.h"

namespace {

using namespace zptest::resourcepackage;
using RGBA = std::array<uint8_t, 4>;
using Mat3 = std::array<float, 9>;  // column by column, as GL takes it

constexpr float kPi = 3.14159265f;

struct Face {
    const char* name;
    RGBA color;
};
// Six distinct opaque colours.
const std::vector<Face> kFaces = {
    {"posx", {255, 0, 0, 255}},   {"negx", {0, 255, 255, 255}}, {"posy", {0, 255, 0, 255}},
    {"negy", {255, 0, 255, 255}}, {"posz", {0, 0, 255, 255}},   {"negz", {255, 255, 0, 255}},
};

RGBA faceColor(const std::string& name)
{
    for (const Face& face : kFaces)
        if (name == face.name)
            return face.color;
    ADD_FAILURE() << "no face " << name;
    return {};
}

// Rotations that turn the view direction (0, 0, -1) of the screen's centre to each face (the
// rays look down -Z, as the scene's camera does: the identity looks at the -Z face).
const Mat3 kLookPosZ = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
const Mat3 kLookNegZ = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Mat3 kLookPosX = {0, 0, 1, 0, 1, 0, -1, 0, 0};
const Mat3 kLookNegX = {0, 0, -1, 0, 1, 0, 1, 0, 0};
const Mat3 kLookPosY = {1, 0, 0, 0, 0, 1, 0, -1, 0};
const Mat3 kLookNegY = {1, 0, 0, 0, 0, -1, 0, 1, 0};

::testing::AssertionResult near(const RGBA& actual, const RGBA& expected, int tolerance = 2)
{
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]) << ","
                   << int(actual[3]) << ") is not (" << int(expected[0]) << "," << int(expected[1]) << ","
                   << int(expected[2]) << "," << int(expected[3]) << ")";
    return ::testing::AssertionSuccess();
}

bool isLiveTexture(unsigned name) { return name != 0 && glIsTexture(name) == GL_TRUE; }

class SkyboxTest : public ResourcePackageTest {
protected:
    void SetUp() override
    {
        ResourcePackageTest::SetUp();
        if (HasFatalFailure())
            return;
        // Frozen time: the bounds program's "time" is exact.
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        manager = ZPOpenGLManager::sharedManager();
        manager->setExternalFrameBuffer(0, "Front", zcore::Size(64.0f, 64.0f));
        outputOf([&] { manager->setStartThreadState(); });

        outputOf([&] {
            putStoredPackage("SkyTest", "{}\n");
            putStoredPackage("OtherSky", "{}\n");
            putStoredPackage("HoleSky", "{}\n");
        });
        writeFaces("KaloMenu+SkyTest", "stem", {"posx", "negx", "posy", "negy", "posz", "negz"});
        writeFaces("KaloMenu+OtherSky", "far", {"posx", "negx", "posy", "negy", "posz", "negz"});
        writeFaces("KaloMenu+HoleSky", "hole", {"posx", "negx", "posy", "posz", "negz"});
    }

    void TearDown() override
    {
        zhost::HostClock::setCurrent(nullptr);
        ResourcePackageTest::TearDown();
    }

    // 4x4 faces of one colour each, stored and recorded in the file table as the package's.
    static void writeFaces(const std::string& package, const std::string& stem, const std::vector<std::string>& faces)
    {
        for (const std::string& face : faces) {
            const std::string fullName = package + "+" + stem + "_" + face + ".png";
            const RGBA color = faceColor(face);
            std::vector<uint8_t> pixels;
            for (int i = 0; i < 16; ++i)
                pixels.insert(pixels.end(), color.begin(), color.end());
            ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), ZPFileManager::getStoragePathForFile(fullName), 4, 4));
            ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(package, false, fullName));
        }
    }

    template <class T>
    std::shared_ptr<T> make(const nlohmann::json& description, const std::string& baseResourceID)
    {
        const auto info = baseResourceID.empty() ? nullptr : std::make_shared<ZPBaseResourceInfo>(baseResourceID);
        std::shared_ptr<T> node = ZPNodeFactory::create<T>(description, "Sky", info, "", baseResourceID + "+Main", {});
        node->setController(controller);
        return node;
    }

    // The screen that turns the view sets this on the program every frame.
    void setNormalMatrix(const std::string& shader, const Mat3& matrix)
    {
        manager->useShader(shader);
        glUniformMatrix3fv(manager->getUniformLocation("normalMatrix"), 1, GL_FALSE, matrix.data());
    }

    GLuint programOf(const std::string& shader)
    {
        manager->useShader(shader);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return static_cast<GLuint>(program);
    }

    std::vector<float> uniform(const std::string& shader, const char* name, size_t count)
    {
        const GLuint program = programOf(shader);
        std::vector<float> values(count, -99.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        return values;
    }

    // After a sky node: "Standard" is current and the projection is the tree's camera again.
    void expectTreeStateRestored()
    {
        EXPECT_EQ(manager->getCurrentShader(), "Standard");
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(static_cast<GLuint>(program), programOf("Standard"));
        zcore::Vec3 cameraPosition;
        const zcore::Mat4 projection = camera->makeProjection(cameraPosition);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(manager->getProjectionMatrix().m[i], projection.m[i]) << i;
        EXPECT_EQ(manager->getCameraPosition(), cameraPosition);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    ZPOpenGLManager* manager = nullptr;
};

// Each face shows at the centre when the view is turned towards it, whatever the node's own
// placement and any clip rectangle in force; the node's colour tints it.
TEST_F(SkyboxTest, CentreShowsTheFaceLookedAt)
{
    std::shared_ptr<NodeSkybox> sky;
    const std::string log = outputOf([&] {
        sky = make<NodeSkybox>({{"SkyboxTextureName", "stem"}, {"Position", {{"X", 700}, {"Y", -300}}},
                                {"Scale", {0.1, 0.1, 1}}},
                               "KaloMenu+SkyTest");
        sky->onClusterLoaded();
    });
    ASSERT_TRUE(isLiveTexture(sky->getCubeMapTexture())) << log;
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    EXPECT_EQ(sky->getLayerField(), -10000.0f);

    struct Case {
        const char* face;
        Mat3 view;
        zcore::Vec4 color;
        RGBA expected;
    };
    const zcore::Vec4 white(1, 1, 1, 1);
    const std::vector<Case> cases = {
        {"posz", kLookPosZ, white, faceColor("posz")}, {"negz", kLookNegZ, white, faceColor("negz")},
        {"posx", kLookPosX, white, faceColor("posx")}, {"negx", kLookNegX, white, faceColor("negx")},
        {"posy", kLookPosY, white, faceColor("posy")}, {"negy", kLookNegY, white, faceColor("negy")},
        {"negx tinted", kLookNegX, zcore::Vec4(1, 0.5f, 1, 1), {0, 128, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        setNormalMatrix("Skybox", c.view);
        sky->setColor(c.color);
        manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, -2));
        manager->setClippingFor(zcore::Rect(0, 0, 8, 8));
        manager->useShader("Textureless");
        glViewport(0, 0, 8, 8);

        sky->render();

        EXPECT_TRUE(near(gl->pixel(32, 32), c.expected));
        EXPECT_TRUE(near(gl->pixel(44, 40), c.expected)) << "outside the old clip and viewport";
        EXPECT_FALSE(manager->isClipping());
        expectTreeStateRestored();
    }
}

// A headless frame that nothing saves skips the sky's whole-screen draw and nothing else: the
// state after it is a drawn frame's.
TEST_F(SkyboxTest, AnUnseenFrameSkipsOnlyTheSkysDraw)
{
    std::shared_ptr<NodeSkybox> sky;
    outputOf([&] {
        sky = make<NodeSkybox>({{"SkyboxTextureName", "stem"}}, "KaloMenu+SkyTest");
        sky->onClusterLoaded();
    });
    ASSERT_TRUE(isLiveTexture(sky->getCubeMapTexture()));
    manager->bindFrameBuffer("Front");
    for (const bool unseen : {true, false}) {
        SCOPED_TRACE(unseen ? "unseen" : "seen");
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setNormalMatrix("Skybox", kLookPosZ);
        manager->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, -2));
        manager->setUnseenFrame(unseen);
        sky->render();
        manager->setUnseenFrame(false);
        EXPECT_TRUE(near(gl->pixel(32, 32), unseen ? RGBA{0, 0, 0, 255} : faceColor("posz")));
        expectTreeStateRestored();
    }
}

// A node that is not in a tree has no camera to restore; "Standard" is still left current.
TEST_F(SkyboxTest, WithoutControllerOnlyTheShaderIsRestored)
{
    std::shared_ptr<NodeSkybox> sky;
    outputOf([&] {
        sky = make<NodeSkybox>({{"SkyboxTextureName", "stem"}}, "KaloMenu+SkyTest");
        sky->onClusterLoaded();
    });
    sky->setController({});
    setNormalMatrix("Skybox", kLookPosY);
    sky->render();
    EXPECT_TRUE(near(gl->pixel(32, 32), faceColor("posy")));
    EXPECT_EQ(manager->getCurrentShader(), "Standard");
    EXPECT_TRUE(manager->getProjectionMatrix().isIdentity());
    EXPECT_EQ(manager->getCameraPosition(), zcore::Vec3(0, 0, -2));
}

// Where the faces are looked for, and what is reported when they are not found.
TEST_F(SkyboxTest, FacesAreFoundThroughThePackage)
{
    struct Case {
        const char* what;
        nlohmann::json description;
        std::string nodeResource;
        bool loads;
        std::string resource;  // "SkyboxTextureBaseResource" after the load
        std::string message;   // expected in the log ("" = no failure at all)
    };
    const std::string notFound = "Failed to find Skybox texture at ";
    const std::vector<Case> cases = {
        {"own package, from a cluster's resource ID", {{"SkyboxTextureName", "stem"}}, "KaloMenu+SkyTest+Main", true,
         "KaloMenu+SkyTest", ""},
        {"another package named", {{"SkyboxTextureName", "far"}, {"SkyboxTextureBaseResource", "KaloMenu+OtherSky"}},
         "KaloMenu+SkyTest", true, "KaloMenu+OtherSky", ""},
        {"faces of another package are not the node's", {{"SkyboxTextureName", "far"}}, "KaloMenu+SkyTest", false,
         "KaloMenu+SkyTest", notFound + "KaloMenu+SkyTest+far_posx.png"},
        {"a path in the name", {{"SkyboxTextureName", "../KaloMenu+SkyTest+stem"}}, "KaloMenu+SkyTest", false,
         "KaloMenu+SkyTest", notFound + "KaloMenu+SkyTest+../KaloMenu+SkyTest+stem_posx.png"},
        {"a node without a package of its own", {{"SkyboxTextureName", "stem"}}, "", false, "ZPDefault+Default",
         notFound + "ZPDefault+Default+stem_posx.png"},
        {"a name that is not text", {{"SkyboxTextureName", 5}}, "KaloMenu+SkyTest", false, "KaloMenu+SkyTest",
         "Invalid value for key SkyboxTextureName"},
        {"a resource that is not text", {{"SkyboxTextureName", "stem"}, {"SkyboxTextureBaseResource", {"x"}}},
         "KaloMenu+SkyTest", true, "KaloMenu+SkyTest", "Invalid value for key SkyboxTextureBaseResource"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<NodeSkybox> sky;
        const std::string log = outputOf([&] {
            sky = make<NodeSkybox>(c.description, c.nodeResource);
            sky->onClusterLoaded();
        });
        EXPECT_EQ(isLiveTexture(sky->getCubeMapTexture()), c.loads) << log;
        EXPECT_EQ(sky->getSkyboxTextureBaseResource(), c.resource);
        if (c.message.empty()) {
            EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        // Nothing found means nothing loaded: no stem is made up from an empty path.
        if (!c.loads) {
            EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
        }
    }
}

// A package whose "negy" face is missing: the loader's code, the node's report, and
// the node still draws (the unit samples no texture) and restores the tree's state.
TEST_F(SkyboxTest, MissingFaceIsReportedAndDrawingGoesOn)
{
    const std::string firstFace = ZPFileManager::getStoragePathForFile("KaloMenu+HoleSky+hole_posx.png");
    std::shared_ptr<NodeSkybox> sky;
    const std::string log = outputOf([&] {
        sky = make<NodeSkybox>({{"SkyboxTextureName", "hole"}}, "KaloMenu+HoleSky");
        sky->onClusterLoaded();
    });
    EXPECT_NE(log.find("Failed to load Skybox texture at " + firstFace), std::string::npos) << log;
    EXPECT_EQ(sky->getCubeMapTexture(), 0u);

    unsigned name = 77;
    int width = 0, height = 0;
    outputOf([&] {
        const std::string stem = firstFace.substr(0, firstFace.size() - std::string("_posx.png").size());
        EXPECT_EQ(ZPTextureLoader::getTextureCube(stem, name, 0, width, height), ZPPNGNoData);
    });

    setNormalMatrix("Skybox", kLookPosX);
    sky->render();
    EXPECT_TRUE(near(gl->pixel(32, 32), RGBA{0, 0, 0, 255}));
    expectTreeStateRestored();
}

// The cube map is the node's: a second load replaces it and the node's end deletes it.
TEST_F(SkyboxTest, CubeMapIsDeletedWithTheNode)
{
    std::shared_ptr<NodeSkybox> sky;
    outputOf([&] {
        sky = make<NodeSkybox>({{"SkyboxTextureName", "stem"}}, "KaloMenu+SkyTest");
        sky->onClusterLoaded();
    });
    const unsigned first = sky->getCubeMapTexture();
    ASSERT_TRUE(isLiveTexture(first));

    outputOf([&] { sky->onClusterLoaded(); });
    const unsigned second = sky->getCubeMapTexture();
    ASSERT_TRUE(isLiveTexture(second));
    EXPECT_NE(second, first);
    EXPECT_FALSE(isLiveTexture(first)) << "the replaced cube map leaks";

    sky.reset();
    EXPECT_FALSE(isLiveTexture(second)) << "the node's cube map outlives it";
}

// A hidden sky node draws nothing and touches no GL state, not even the batch.
TEST_F(SkyboxTest, HiddenNodesLeaveEverythingAlone)
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    outputOf([&] {
        auto sky = make<NodeSkybox>({{"SkyboxTextureName", "stem"}}, "KaloMenu+SkyTest");
        sky->onClusterLoaded();
        nodes = {sky, make<NodeSkyboxBounds>({{"XRotationStart", -90}, {"XRotationSize", 180}}, "KaloMenu+SkyTest")};
    });
    for (const std::shared_ptr<NodeBase>& node : nodes) {
        SCOPED_TRACE(node->getType());
        setNormalMatrix("Skybox", kLookPosZ);
        setNormalMatrix("SkyboxBounds", kLookPosZ);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        manager->useShader("Textureless");
        manager->setClippingFor(zcore::Rect(1, 2, 40, 30));
        glViewport(3, 4, 50, 40);
        int flushes = 0;
        manager->setSpriteBatchFlush([&] { ++flushes; });
        auto state = [] {
            std::vector<GLint> values;
            for (GLenum what : {GL_CURRENT_PROGRAM, GL_ARRAY_BUFFER_BINDING, GL_TEXTURE_BINDING_CUBE_MAP,
                                GL_ACTIVE_TEXTURE, GL_SCISSOR_TEST}) {
                GLint value = -1;
                glGetIntegerv(what, &value);
                values.push_back(value);
            }
            for (GLenum what : {GL_VIEWPORT, GL_SCISSOR_BOX}) {
                GLint box[4] = {-1, -1, -1, -1};
                glGetIntegerv(what, box);
                values.insert(values.end(), box, box + 4);
            }
            return values;
        };
        const std::vector<GLint> before = state();

        node->setRenderEnabled(false);
        node->render();

        EXPECT_EQ(state(), before);
        EXPECT_EQ(flushes, 0);
        EXPECT_EQ(manager->getCurrentShader(), "Textureless");
        EXPECT_TRUE(manager->isClippingFor(zcore::Rect(1, 2, 40, 30)));
        EXPECT_TRUE(near(gl->pixel(32, 32), RGBA{128, 128, 128, 255}));
        manager->setSpriteBatchFlush({});
        manager->setClippingFor(zcore::Rect::ZERO);
    }
}

// The bounds overlay's defaults reach the program in radians; "time" runs from the node's
// construction and is never restarted by drawing.
TEST_F(SkyboxTest, BoundsSendsItsBandInRadiansAndItsAge)
{
    const auto bounds = make<NodeSkyboxBounds>(nlohmann::json::object(), "KaloMenu+SkyTest");
    EXPECT_EQ(bounds->getLayerField(), 10000.0f);
    setNormalMatrix("SkyboxBounds", kLookPosZ);
    zhost::HostClock::current()->advance(0.5);
    bounds->render();
    expectTreeStateRestored();

    const float tolerance = 1e-5f;
    const std::vector<float> start = uniform("SkyboxBounds", "rotationStart", 2);
    const std::vector<float> size = uniform("SkyboxBounds", "rotationSize", 2);
    EXPECT_NEAR(start[0], 0.0f, tolerance);
    EXPECT_NEAR(start[1], 2 * kPi, tolerance);
    EXPECT_NEAR(size[0], 0.0f, tolerance);
    EXPECT_NEAR(size[1], kPi, tolerance);
    EXPECT_FLOAT_EQ(uniform("SkyboxBounds", "time", 1)[0], 0.5f);

    zhost::HostClock::current()->advance(1.25);
    bounds->render();
    EXPECT_FLOAT_EQ(uniform("SkyboxBounds", "time", 1)[0], 1.75f);
}

// A 20 degree band around the view's centre: the centre is covered in the node's colour (the
// program's pulse at time 0 is 0.75), directions 26.6 degrees off in either angle are not.
TEST_F(SkyboxTest, BoundsCoverOnlyTheirBand)
{
    std::shared_ptr<NodeSkyboxBounds> bounds;
    const std::string log = outputOf([&] {
        bounds = make<NodeSkyboxBounds>({{"XRotationStart", -10},
                                         {"XRotationSize", 20},
                                         {"YRotationStart", -10},
                                         {"YRotationSize", 20},
                                         {"Color", {{"R", 1}, {"G", 0}, {"B", 1}, {"A", 1}}}},
                                        "KaloMenu+SkyTest");
    });
    EXPECT_FLOAT_EQ(bounds->getYRotationSize(), 20.0f) << log;
    setNormalMatrix("SkyboxBounds", kLookPosZ);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    bounds->render();

    EXPECT_TRUE(near(gl->pixel(32, 32), RGBA{191, 0, 191, 191}));
    EXPECT_TRUE(near(gl->pixel(48, 32), RGBA{0, 0, 0, 0})) << "26.6 degrees about Y";
    EXPECT_TRUE(near(gl->pixel(32, 16), RGBA{0, 0, 0, 0})) << "26.6 degrees about X";
}

// Band values of the wrong kind are reported and leave the defaults.
TEST_F(SkyboxTest, BoundsRefuseValuesThatAreNotNumbers)
{
    struct Case {
        const char* key;
        nlohmann::json value;
    };
    for (const Case& c : std::vector<Case>{{"XRotationStart", "wide"},
                                           {"YRotationStart", nlohmann::json::array()},
                                           {"XRotationSize", nullptr},
                                           {"YRotationSize", {{"A", 1}}},
                                           {"XRotationSize", 1e39}}) {
        SCOPED_TRACE(c.key);
        std::shared_ptr<NodeSkyboxBounds> bounds;
        const std::string log =
            outputOf([&] { bounds = make<NodeSkyboxBounds>({{c.key, c.value}}, "KaloMenu+SkyTest"); });
        EXPECT_NE(log.find(std::string("Invalid value for key ") + c.key), std::string::npos) << log;
        EXPECT_EQ((std::array<float, 4>{bounds->getXRotationStart(), bounds->getYRotationStart(),
                                        bounds->getXRotationSize(), bounds->getYRotationSize()}),
                  (std::array<float, 4>{0, 360, 0, 180}));
    }
}

}  // namespace
