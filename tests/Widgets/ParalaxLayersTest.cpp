// The "Paralax" layers: parsing an item row's "shaderData", the layer matrices, the tilt
// mapping, and the uniforms set in real GL with tilt samples from the motion source.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Application.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/ZPDeviceManager.h"
#include "WebImageTestKit.h"

using namespace zptest::webimage;

namespace paralax_layers_test {

// Holds only x and y, because the expectations compare positions in the picture plane; z and w are
// dropped.
struct LayerPoint {
    float x;
    float y;
};

// The matrix (column-major) applied to the texture point (x, y, 0, 1).
LayerPoint applyLayerMatrix(const std::array<float, 16>& m, float x, float y)
{
    // With z = 0 the third column drops out, and with w = 1 the translation in m[12] and m[13] is
    // added in full.
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
}

void expectLayerPoint(const LayerPoint& actual, float x, float y, const std::string& what)
{
    // The tolerance absorbs float rounding in the sine and cosine products, and the label tells
    // apart the several points checked within one test.
    EXPECT_NEAR(actual.x, x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what;
}

// Builds a bare node and hands a hand-made row straight to specialShaderSetup, so parsing is
// tested without a stored card or any drawing. An empty argument leaves its column out of the row
// altogether, which is not the same as a column holding empty text.
std::shared_ptr<NodeWebImage> parsedLayers(const std::string& shaderData, const std::string& width = "",
                                     const std::string& height = "")
{
    auto image = ZPNodeFactory::create<NodeWebImage>(json::object(), "Layers", nullptr, "", "", {});
    std::unordered_map<std::string, std::string> columns;
    if (!shaderData.empty())
        columns["shaderData"] = shaderData;
    if (!width.empty())
        columns["imageWidth"] = width;
    if (!height.empty())
        columns["imageHeight"] = height;
    image->specialShaderSetup("Paralax", ZPRow("KaloCard", columns));
    return image;
}

bool isIdentityMatrix(const std::array<float, 16>& m)
{
    // In a 4 x 4 matrix the diagonal sits at indexes 0, 5, 10 and 15, the multiples of 5, so only
    // those must be 1.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - ((i % 5 == 0) ? 1.0f : 0.0f)) > 1e-6f)
            return false;
    return true;
}

} // namespace paralax_layers_test

using namespace paralax_layers_test;

TEST(ParalaxLayers, WithoutShaderDataEveryLayerIsIdentityOverTheWholePicture)
{
    auto image = parsedLayers("");
    // The tilt passed in is not zero, so this also shows that tilt moves nothing unless the data
    // gives a layer a tilt factor.
    for (const auto& m : image->paralaxMatrices(0.7f, -0.3f))
        EXPECT_TRUE(isIdentityMatrix(m));
    for (const AnimationLayer& layer : image->getLayers()) {
        EXPECT_EQ(layer.clampLow, zcore::Vec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(layer.clampHigh, zcore::Vec3(1.0f, 1.0f, 0.0f));
    }
    // Another shader leaves the layers alone.
    auto other = ZPNodeFactory::create<NodeWebImage>(json::object(), "Other", nullptr, "", "", {});
    // The translation here is valid, so the unset flag shows that the shader name, not the data,
    // decides whether the row is parsed.
    other->specialShaderSetup("Basic", ZPRow("KaloCard", {{"shaderData", R"({"T": [[0.5, 0]]})"}}));
    EXPECT_FALSE(other->getLayers()[0].hasTranslation);
}

TEST(ParalaxLayers, MatricesTurnAboutTheOriginOrTheAnchorScaleAndTranslate)
{
    // "R" holds degrees and the factor turns them into radians: c is about 0.866 and s is 0.5.
    const float c = std::cos(30.0f * 0.017453289f);
    const float s = std::sin(30.0f * 0.017453289f);

    // No "A" is given, so the turn is about (0, 0) and the point (1, 0) lands on (0.866, 0.5). The
    // list has one entry, so layer 1 must stay untouched.
    const auto origin = parsedLayers(R"({"R": [[0, 0, 30]]})")->paralaxMatrices(0.0f, 0.0f);
    expectLayerPoint(applyLayerMatrix(origin[0], 1.0f, 0.0f), c, s, "about the origin");
    EXPECT_TRUE(isIdentityMatrix(origin[1]));

    // The anchor is the fixed point of the turn. The point (1, 0.5) lies 0.5 to its right and goes
    // to (0.5 + 0.433, 0.5 + 0.25) = (0.933, 0.75).
    const auto centred = parsedLayers(R"({"R": [[0, 0, 30]], "A": [[0.5, 0.5]]})")->paralaxMatrices(0.0f, 0.0f);
    expectLayerPoint(applyLayerMatrix(centred[0], 0.5f, 0.5f), 0.5f, 0.5f, "the centre stays");
    expectLayerPoint(applyLayerMatrix(centred[0], 1.0f, 0.5f), 0.5f + 0.5f * c, 0.5f + 0.5f * s, "about the centre");

    // A 2:1 picture keeps its proportions while it turns.
    const auto wide = parsedLayers(R"({"R": [[0, 0, 30]]})", "200", "100")->paralaxMatrices(0.0f, 0.0f);
    // Texture coordinates run from 0 to 1 on both axes, so at 2:1 a step in y covers half the
    // distance of the same step in x. The sine part is therefore doubled: y = 2 * 0.5 = 1.0, while
    // x stays at 0.866.
    expectLayerPoint(applyLayerMatrix(wide[0], 1.0f, 0.0f), c, 2.0f * s, "aspect");

    // List positions are layer numbers, so the empty first entry of "CH" is a placeholder that
    // lets the second one reach layer 1.
    const auto scaled = parsedLayers(R"({"S": [[2, 2, 1]], "CL": [[0.1, 0.2]], "CH": [[], [0.9, 0.8]]})");
    const auto scaledMatrices = scaled->paralaxMatrices(0.0f, 0.0f);
    expectLayerPoint(applyLayerMatrix(scaledMatrices[0], 1.0f, 1.0f), 2.0f, 2.0f, "scale about the origin");
    EXPECT_TRUE(isIdentityMatrix(scaledMatrices[1])) << "a window alone moves nothing";
    EXPECT_EQ(scaled->getLayers()[0].clampLow, zcore::Vec3(0.1f, 0.2f, 0.0f));
    EXPECT_EQ(scaled->getLayers()[1].clampHigh, zcore::Vec3(0.9f, 0.8f, 0.0f));

    // Time and tilt: layer 1 moves 0.02 plus 0.05 per unit of forward tilt plus 0.1 per second.
    auto moving = parsedLayers(R"({"T": [[0, 0], [0.02, 0]], "AXT": [[0, 0], [0.05, 0]], "TT": [[], [0.1, 0]], "ST": 3})");
    EXPECT_FLOAT_EQ(moving->getShaderTime(), 3.0f);
    // The first argument is the tilt that "AXT" multiplies and "ST" supplies the time, so layer 1
    // moves 0.02 + 0.05 * 0.5 + 0.1 * 3 = 0.345.
    const auto movingMatrices = moving->paralaxMatrices(0.5f, 0.0f);
    expectLayerPoint(applyLayerMatrix(movingMatrices[1], 0.0f, 0.0f), 0.02f + 0.025f + 0.3f, 0.0f, "time and tilt");
    expectLayerPoint(applyLayerMatrix(movingMatrices[0], 0.0f, 0.0f), 0.0f, 0.0f, "layer 0 at rest");
}

TEST(ParalaxLayers, UnusableDataIsReportedAndOnlyItsKeyIsSkipped)
{
    std::string log;
    std::shared_ptr<NodeWebImage> image;

    // Five entries for "T": no layer's translation changes; "S" is still read.
    testing::internal::CaptureStdout();
    image = parsedLayers(R"({"T": [[1], [1], [1], [1], [1]], "S": [[3, 3, 1]]})");
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Invalid transform in"), std::string::npos) << log;
    // Looks at every layer, so a list applied in part before being refused would show up here.
    for (const AnimationLayer& layer : image->getLayers()) {
        EXPECT_EQ(layer.translation, zcore::Vec3(0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(layer.hasTranslation);
    }
    EXPECT_TRUE(image->getLayers()[0].hasScale);
    EXPECT_EQ(image->getLayers()[0].scale, zcore::Vec3(3.0f, 3.0f, 1.0f));

    // Unusable entries keep their vector but still set the flag; a non-number component keeps its value.
    image = parsedLayers(R"({"R": ["x", [0, 0, 10]], "T": [[1, 2, 3, 4]], "A": [[0.25, "y"]]})");
    const auto& layers = image->getLayers();
    // The flag follows the presence of an entry, not its usefulness: "x" sets hasRotation although
    // the rotation stays zero. Code that reads the flag can't assume a non-zero vector.
    EXPECT_TRUE(layers[0].hasRotation);
    EXPECT_EQ(layers[0].rotation, zcore::Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(layers[1].rotation, zcore::Vec3(0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(layers[0].hasTranslation);
    EXPECT_EQ(layers[0].translation, zcore::Vec3(0.0f, 0.0f, 0.0f));
    // The unreadable y falls back to the anchor's default of 0.5. A layer without "A" still turns
    // about the origin, as the matrix test shows, so this default alone does not move the pivot.
    EXPECT_EQ(layers[0].anchor, zcore::Vec3(0.25f, 0.5f, 0.0f));

    // Text that is not JSON: every layer at its defaults, the aspect as read.
    testing::internal::CaptureStdout();
    image = parsedLayers("{not json", "300", "100");
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Invalid shader data in"), std::string::npos) << log;
    // The aspect is 300 / 100 = 3. It comes from the size columns, so the broken JSON does not
    // hold it back.
    EXPECT_FLOAT_EQ(image->getImageAspect(), 3.0f);
    EXPECT_FALSE(image->getLayers()[0].hasRotation);

    // Sizes and "ST" of the wrong kind are reported and change nothing.
    testing::internal::CaptureStdout();
    image = parsedLayers(R"({"ST": "soon"})", "wide", "100");
    log = testing::internal::GetCapturedStdout();
    // One bad size is enough to keep the aspect at 1; the valid height of 100 is not used alone.
    EXPECT_FLOAT_EQ(image->getImageAspect(), 1.0f);
    EXPECT_FLOAT_EQ(image->getShaderTime(), 0.0f);
    EXPECT_NE(log.find("unusable \"imageWidth\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"ST\" is not a number"), std::string::npos) << log;
}

TEST(ParalaxLayers, TiltMapsSidewaysAndForwardTilt)
{
    // One sample in degrees with its expected result. From the table, x is pitch / 90 and folds
    // back past 90 (135 gives 0.5), y is |roll| / 45 - 1 up to 90, and side flips the sign of x
    // only.
    struct Case {
        float pitch;
        float roll;
        bool side;
        float tiltX;
        float tiltY;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.0f, false, 0.0f, -1.0f},   // flat
        {0.0f, 45.0f, false, 0.0f, 0.0f},
        {0.0f, 90.0f, false, 0.0f, 1.0f},
        {0.0f, 100.0f, false, 0.0f, -35.0f / 45.0f},  // beyond 90 it starts again from -1
        {0.0f, -45.0f, false, 0.0f, 0.0f},
        {45.0f, 0.0f, false, 0.5f, -1.0f},
        {-45.0f, 0.0f, false, -0.5f, -1.0f},
        {135.0f, 0.0f, false, 0.5f, -1.0f},
        {45.0f, 0.0f, true, -0.5f, -1.0f},
    };
    for (const Case& c : cases) {
        float x = 0.0f;
        float y = 0.0f;
        NodeWebImage::paralaxTilt(c.pitch, c.roll, c.side, x, y);
        EXPECT_NEAR(x, c.tiltX, 1e-5f) << c.pitch << " " << c.roll;
        EXPECT_NEAR(y, c.tiltY, 1e-5f) << c.pitch << " " << c.roll;
    }
}

namespace paralax_layers_test {

// An application that does nothing. The drawing test needs one to exist before animateParalaxData
// moves anything.
class ParalaxTiltApp : public zcore::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A motion source that reports whatever the public field holds at the moment of the call, so a
// test can set the tilt directly; start and stop have no effect on it.
class ParalaxGravity : public zhost::IDeviceMotion {
public:
    void start() override {}
    void stop() override {}
    std::optional<zhost::DeviceMotion> deviceMotion() const override { return motion; }
    zhost::DeviceMotion motion;
};

} // namespace paralax_layers_test

using namespace paralax_layers_test;

TEST_F(WebImageTest, ParalaxDrawingSetsTheLayerUniformsFromTiltAndCappedTime)
{
    // Each effect gets its own layer: layer 0 moves with time only and layer 1 with tilt only, so
    // the two translations read back later can't mask each other.
    putCard("Deep", {{"versionAvailable", "1"}, {"shader", "Paralax"}, {"imageWidth", "100"}, {"imageHeight", "100"},
                     {"shaderData", R"({"TT": [[1, 0]], "AXT": [[], [0.5, 0]], "CL": [[0.1, 0.2]]})"}});
    Calls calls;
    std::shared_ptr<NodeWebImage> image = makeImage(R"({"ItemPreview": "KaloCard+Deep", "PPM": 8})", calls);
    ASSERT_EQ(image->getShaderName(), "Paralax");

    // No application: nothing moves.
    image->animateParalaxData();
    EXPECT_FLOAT_EQ(image->getShaderTime(), 0.0f);

    ParalaxTiltApp app;
    auto gravity = std::make_shared<ParalaxGravity>();
    // Held up by 30 degrees: pitch 30, roll 0.
    gravity->motion.gravity = {0.0, 0.5, std::sqrt(0.75)};
    ZPDeviceManager::sharedZPDeviceManager()->MotionManager = gravity;

    testing::internal::CaptureStdout();
    // This call adds no time and only sets the starting moment; the next one adds the capped 0.2,
    // which gives the total checked below.
    image->animateParalaxData();
    clock->advance(1.0);  // a one-second gap counts as 0.2
    image->animateParalaxData();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Device tilt: no application delegate publishes the tilt"), std::string::npos) << log;
    EXPECT_NEAR(image->getShaderTime(), 0.2f, 1e-5f);

    GLint program = 0;
    // Reads back from the program that the animation call left current. With no program the
    // uniform queries below would mean nothing, so the test stops here.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0) << log;
    GLfloat layer0[16];
    GLfloat layer1[16];
    GLfloat minimum0[2];
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "textureLayersMatrix[0]"),
                   layer0);
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "textureLayersMatrix[1]"),
                   layer1);
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "textureMinimums[0]"),
                   minimum0);
    // A uniform name missing from the program gives location -1, and querying that raises a GL
    // error, so this check also covers the three lookups.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Index 12 is the x translation of a column-major matrix.
    EXPECT_NEAR(layer0[12], 0.2f, 1e-4f) << "one unit per second for 0.2 s";
    EXPECT_NEAR(layer1[12], 0.5f / 3.0f, 1e-4f) << "0.5 per unit of forward tilt, 30 / 90";
    EXPECT_NEAR(minimum0[0], 0.1f, 1e-6f);
    EXPECT_NEAR(minimum0[1], 0.2f, 1e-6f);
    // The device manager is shared by the whole process, so the fake source is taken out again
    // before other tests run.
    ZPDeviceManager::sharedZPDeviceManager()->MotionManager = nullptr;
}
