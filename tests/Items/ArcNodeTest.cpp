// Arc nodes on a headless surface: their geometry (steps, radii, names), the gradient stops,
// the selection pulse and scale actions on the controller's clock, completions reaching the
// delegate and the tutorial, the colour, gradient and pattern passes read back as pixels,
// and what an arc gives back when it goes.

#include <cmath>

#include "EditorNodeTestKit.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneFrame.h"
#include "Skinning/ZPTexturePatternSkinner.h"
#include "TextCount.h"

using namespace editornodetest;

namespace arc_node_test {

struct HeardCompletion final : ArcDelegate {
    void arcActionComplete(std::shared_ptr<NodeArc> arc, std::shared_ptr<const ZPAction> action) override
    {
        heard.push_back(arc->getName() + " " + action->getActionName());
    }
    std::vector<std::string> heard;
};

class ArcNodeTest : public EditorNodeTest {
protected:
    // An arc under the root as the orb makes one, its zone given after loading.
    std::shared_ptr<NodeArc> arcOf(const std::string& geometry, const char* zone)
    {
        auto arc = ZPNodeFactory::createAndLoad<NodeArc>("Arc", controller->getRootNode(), json::parse(geometry));
        if (zone)
            arc->zoneSkin = zoneOf(zone);
        return arc;
    }

    void drawFrame() { zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *camera, *controller); }

    // The pixel at angle degrees and radius r (world units = pixels) from the surface's middle.
    std::array<uint8_t, 4> pixelAt(float degrees, float r) const
    {
        const double a = degrees * 3.14159265358979 / 180.0;
        return gl->pixel(static_cast<int>(std::lround(editorWidth / 2.0 + r * std::cos(a))),
                         static_cast<int>(std::lround(editorHeight / 2.0 - r * std::sin(a))));
    }
};

// A surface wide enough for an arc more than 512 pixels across.
class WideArcTest : public ArcNodeTest {
protected:
    void SetUp() override
    {
        editorWidth = 1200;
        editorHeight = 900;
        ArcNodeTest::SetUp();
    }
    // A shipped pattern, so the pattern arc has colours to show.
    void addToBundle(const std::string& bundleDir) override
    {
        ArcNodeTest::addToBundle(bundleDir);
        const fs::path built = fs::path(zptest::builtBundleDir()) / "Packages";
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().filename().string().rfind("KaloPattern+DesertCamo+", 0) == 0)
                fs::copy_file(entry.path(), fs::path(bundleDir) / "Packages" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
    }
};

}  // namespace arc_node_test

using namespace arc_node_test;

TEST_F(ArcNodeTest, StepsRadiiAndNames)
{
    struct Case {
        float minAngle;
        float maxAngle;
        int steps;
    };
    const Case cases[] = {{0, 360, 100}, {0, 90, 25}, {0, 1.7f, 0}, {45, 47, 1}, {30, 10, 0}};
    std::string log;
    for (const Case& c : cases) {
        json geometry = {{"MinRadius", 100}, {"MaxRadius", 120}, {"MinAngle", c.minAngle}, {"MaxAngle", c.maxAngle}};
        auto arc = arcOf(geometry.dump(), "[255, 0, 0]");
        log += zptest::resourcepackage::outputOf([&] { arc->generateArcSegment(); });
        EXPECT_EQ(arc->getStepCount(), c.steps) << c.minAngle << " to " << c.maxAngle;
        EXPECT_FLOAT_EQ(arc->getMinRadius(), 80.0f) << "MinRadius 100 becomes 80";
        EXPECT_EQ(ZPOpenGLManager::sharedManager()->getVertexDataObjects().contains(arc->getAssetName()), c.steps > 0);
    }
    EXPECT_EQ(zptest::countOf(log, "is below MinAngle"), 1u) << "a reversed span is reported and draws nothing";

    NodeArc::resetArcCounter();
    auto first = arcOf(R"({"MinRadius": 120, "MaxRadius": 150, "MaxAngle": 90})", "[0, 0, 255]");
    auto second = arcOf(R"({"MaxAngle": 90})", nullptr);
    EXPECT_EQ(first->getName(), "ArcAsset_1");
    EXPECT_EQ(second->getName(), "ArcAsset_2");
    EXPECT_EQ(second->getAssetName(), "ArcAsset_2") << "the node's name is its asset name";

    // Twice as many hardware pixels as world units: vertex radii double, pixel radii quadruple.
    camera->goToRect(zcore::Rect(-64.0f, -48.0f, 128.0f, 96.0f), 0.0f, 0.0f);
    first->generateArcSegment();
    EXPECT_FLOAT_EQ(first->getPixelMinRadius(), 400.0f);
    EXPECT_FLOAT_EQ(first->getPixelMaxRadius(), 600.0f);
    EXPECT_EQ(first->getShaderName(), "Arc");
    EXPECT_EQ(first->getDrawMode(), 0);
}

TEST_F(ArcNodeTest, GradientStops)
{
    struct Case {
        const char* what;
        const char* zone;
        std::vector<zcore::Vec4> stops;
        const char* report;
    };
    const zcore::Vec4 white(1, 1, 1, 1);
    const Case cases[] = {
        {"closing stop", R"({"T": 1, "sT": 1, "L": 1, "Z": {"0": [255, 0, 0, 255], "1": [0, 255, 0, 0], "2": [0, 0, 255, 255]}})",
         {{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}}, nullptr},
        {"gap", R"({"T": 1, "sT": 1, "Z": {"0": [255, 0, 0], "2": [0, 0, 255]}})", {{1, 0, 0, 1}, white},
         "Invalid Gradient with non sequential zone names detected"},
        {"pattern stop", R"({"T": 1, "sT": 1, "Z": {"0": [255, 0, 0], "1": {"T": 1, "P": "Camo"}}})", {{1, 0, 0, 1}, white},
         "Invalid Gradient. Children can only be of type color"},
        {"too many", R"({"T": 1, "sT": 1, "L": 1, "Z": {"0": [0,0,0], "1": [0,0,0], "2": [0,0,0], "3": [0,0,0],
             "4": [0,0,0], "5": [0,0,0], "6": [0,0,0], "7": [0,0,0], "8": [0,0,0]}})",
         std::vector<zcore::Vec4>(8, zcore::Vec4(0, 0, 0, 1)), "only the first 8 are drawn"},
    };
    for (const Case& c : cases) {
        auto arc = arcOf(R"({"MaxAngle": 90})", c.zone);
        std::vector<zcore::Vec4> stops;
        const std::string log = zptest::resourcepackage::outputOf([&] { stops = arc->gradientStops(); });
        ASSERT_EQ(stops.size(), c.stops.size()) << c.what;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            EXPECT_NEAR(stops[i].x, c.stops[i].x, 1e-6) << c.what << " stop " << i;
            EXPECT_NEAR(stops[i].y, c.stops[i].y, 1e-6) << c.what << " stop " << i;
            EXPECT_NEAR(stops[i].z, c.stops[i].z, 1e-6) << c.what << " stop " << i;
            EXPECT_NEAR(stops[i].w, c.stops[i].w, 1e-6) << c.what << " stop " << i;
        }
        if (c.report) {
            EXPECT_NE(log.find(c.report), std::string::npos) << c.what << ": " << log;
        }
    }
}

TEST_F(ArcNodeTest, PulseScaleAndCompletions)
{
    auto listener = std::make_shared<HeardCompletion>();
    auto arc = arcOf(R"({"MinRadius": 60, "MaxRadius": 70, "MaxAngle": 360})", "[255, 0, 0]");
    arc->delegate = listener;
    arc->setIsSelected(true);
    EXPECT_NEAR(arc->selectPercent, 0.0f, 0.01f) << "from 0 (its first frame already stepped)";
    step(0.25f);
    EXPECT_NEAR(arc->selectPercent, 0.5f, 0.02f);
    step(0.25f);
    EXPECT_NEAR(arc->selectPercent, 0.2f, 0.02f);
    ASSERT_FALSE(listener->heard.empty()) << "the pulse's completions reach the delegate too";
    EXPECT_TRUE(triggerReached("PatternApplied") || tutorials->getTutorialStates().dump().find("Applied") != std::string::npos);

    // Selecting again starts no pulse; deselecting resets at once while a pulse runs on.
    step(0.1f);
    arc->setIsSelected(true);
    EXPECT_NEAR(arc->selectPercent, 0.2f, 0.02f);
    arc->highlightMode = 3;
    arc->setIsSelected(false);
    EXPECT_FLOAT_EQ(arc->selectPercent, 0.1f);
    EXPECT_EQ(arc->highlightMode, 0);

    listener->heard.clear();
    arc->getTransformation().scale = zcore::Vec3(0.1f, 0.1f, 1.0f);
    arc->runScaleToActiveActionWithDuration(0.3f);
    step(0.35f);
    EXPECT_NEAR(arc->getTransformation().scale.x, 1.0f, 1e-4);
    arc->runScaleToInActiveActionWithDuration(0.3f);
    step(0.35f);
    EXPECT_NEAR(arc->getTransformation().scale.y, 0.1f, 1e-4);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"ArcAsset_1 ArcScaleToActive", "ArcAsset_1 ArcScaleToInActive"}));

    // A delegate that has gone hears nothing, and nothing breaks.
    listener.reset();
    arc->runScaleToActiveActionWithDuration(0.1f);
    step(0.2f);
}

TEST_F(ArcNodeTest, ColourBandWithHighlightBackdrop)
{
    auto arc = arcOf(R"({"MinRadius": 60, "MaxRadius": 70, "MaxAngle": 360})", "[255, 0, 0, 0, 255]");
    drawFrame();
    ASSERT_TRUE(arc->isVertexDataGenerated());
    for (float angle : {0.0f, 90.0f, 200.0f, 300.0f}) {
        const auto inside = pixelAt(angle, 55.0f);
        EXPECT_GT(inside[0], 200) << angle;
        EXPECT_LT(inside[1], 40) << angle;
        const auto outside = pixelAt(angle, 75.0f);
        EXPECT_LT(outside[0], 40) << "outside the band at " << angle;
        EXPECT_LT(pixelAt(angle, 30.0f)[0], 40) << "inside the inner radius at " << angle;
    }
    // Both edges move in by a quarter of the band; the grey backdrop shows where it narrowed.
    arc->highlightMode = 3;
    arc->selectPercent = 0.25f;
    drawFrame();
    const auto middle = pixelAt(45.0f, 55.0f);
    EXPECT_GT(middle[0], 200);
    EXPECT_LT(middle[1], 40);
    const auto edge = pixelAt(45.0f, 43.0f);
    EXPECT_EQ(edge[1], 153) << "grey backdrop of 0.6 + 0.4 x shine at the inner edge, opaque";
    EXPECT_EQ(edge[0], 153);
}

TEST_F(ArcNodeTest, GradientAndPatternPasses)
{
    auto gradient = arcOf(R"({"MinRadius": 60, "MaxRadius": 70, "MaxAngle": 180})",
                          R"({"T": 1, "sT": 1, "Z": {"0": [0, 255, 0], "1": [0, 255, 0]}})");
    auto pattern = arcOf(R"({"MinRadius": 60, "MaxRadius": 70, "MinAngle": 180, "MaxAngle": 360})",
                         R"({"T": 1, "P": "Camo", "Z": {"1": [255, 255, 0], "2": [255, 255, 0]}})");
    drawFrame();
    EXPECT_EQ(gradient->getShaderName(), "ArcGradient");
    const auto green = pixelAt(90.0f, 55.0f);
    EXPECT_GT(green[1], 200);
    EXPECT_LT(green[0], 40);
    EXPECT_EQ(pattern->getShaderName(), "ArcTexture");
    EXPECT_EQ(pattern->getDrawMode(), 1);
    EXPECT_TRUE(pattern->getPatternSkinner()) << "texture arcs render their pattern through the pattern skinner";
    EXPECT_TRUE(ZPOpenGLManager::sharedManager()->textureGroupExists(pattern->getAssetName()));
    EXPECT_LT(int(pixelAt(270.0f, 80.0f)[0]), 40) << "nothing beyond the band";
}

TEST_F(ArcNodeTest, GoingArcGivesBackItsData)
{
    auto* gl = ZPOpenGLManager::sharedManager();
    auto arc = arcOf(R"({"MinRadius": 60, "MaxRadius": 70, "MaxAngle": 360})", R"({"T": 1, "P": "Camo", "Z": {"1": [255, 0, 0]}})");
    drawFrame();
    const std::string name = arc->getAssetName();
    ASSERT_TRUE(gl->getVertexDataObjects().contains(name));
    ASSERT_TRUE(gl->textureGroupExists(name));
    controller->removeNode(arc);
    arc.reset();
    drawFrame();  // the draw list lets go of the removed arc
    EXPECT_FALSE(gl->getVertexDataObjects().contains(name));
    EXPECT_FALSE(gl->textureGroupExists(name)) << "the texture group goes with the arc";
}

// The band is cut out by each pixel's distance from the centre. At medium precision (half floats
// on phones and on Mesa) the squared distance overflows past about 256 pixels, so a wide arc
// lost its band; all three arc shaders keep it.
TEST_F(WideArcTest, AnArcWiderThan512PixelsKeepsItsBandInEveryShader)
{
    auto colour = arcOf(R"({"MinRadius": 420, "MaxRadius": 440, "MaxAngle": 120})", "[255, 0, 0]");
    auto gradient = arcOf(R"({"MinRadius": 420, "MaxRadius": 440, "MinAngle": 120, "MaxAngle": 240})",
                          R"({"T": 1, "sT": 1, "Z": {"0": [0, 255, 0], "1": [0, 255, 0]}})");
    auto pattern = arcOf(R"({"MinRadius": 420, "MaxRadius": 440, "MinAngle": 240, "MaxAngle": 360})",
                         R"({"T": 1, "P": "DesertCamo", "Z": {"1": [255, 255, 0], "2": [255, 255, 0], "3": [255, 255, 0], "4": [255, 255, 0]}})");
    // The pattern is painted in the background: a few frames bring it.
    for (int i = 0; i < 10; ++i) {
        drawFrame();
        step(0.1f);
    }
    ASSERT_EQ(gradient->getShaderName(), "ArcGradient");
    ASSERT_EQ(pattern->getShaderName(), "ArcTexture");
    const float inner = colour->getPixelMinRadius();
    const float outer = colour->getPixelMaxRadius();
    ASSERT_GT(2.0f * outer, 512.0f) << "the arc is more than 512 pixels across";
    const float middle = (inner + outer) / 2.0f;

    struct Sample {
        float degrees;
        int channel;  // the one that is bright in the band
    };
    for (const Sample& s : {Sample{60, 0}, Sample{30, 0}, Sample{180, 1}, Sample{150, 1}, Sample{270, 0}, Sample{300, 1}}) {
        SCOPED_TRACE(s.degrees);
        EXPECT_GT(int(pixelAt(s.degrees, middle)[s.channel]), 200) << "inside the band";
        EXPECT_LT(int(pixelAt(s.degrees, outer + 6.0f)[s.channel]), 40) << "beyond the band";
        EXPECT_LT(int(pixelAt(s.degrees, inner - 6.0f)[s.channel]), 40) << "inside the inner radius";
    }
}
