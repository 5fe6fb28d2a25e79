// The light node on a real GLES2 context: its movement, the uniforms it hands to a program,
// the clear colour and its properties. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/NodeLight.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "GLStateFixture.h"

namespace {

using nlohmann::json;

std::shared_ptr<NodeLight> makeLight(json description, std::weak_ptr<NodeBase> parent = {})
{
    description["Type"] = "Light";
    return ZPNodeFactory::create<NodeLight>(description, "Lamp", nullptr, "", "", parent);
}

// Values of a uniform of the named program.
std::vector<float> uniform(ZPOpenGLManager* manager, const std::string& program, const char* name, int count)
{
    manager->useShader(program);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    std::vector<float> values(16, -99.0f);
    glGetUniformfv(static_cast<GLuint>(current), glGetUniformLocation(static_cast<GLuint>(current), name),
                   values.data());
    values.resize(static_cast<size_t>(count));
    return values;
}

void setUniform3(ZPOpenGLManager* manager, const char* name, float x, float y, float z)
{
    manager->useShader("Standard");
    glUniform3f(manager->getUniformLocation(name), x, y, z);
}

void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << what << " [" << i << "]";
}

class LightTest : public zptest::GLStateFixture {};

} // namespace

// The light swings around its node position by amplitude x sin(t x frequency) on each axis,
// with its own clock starting at 1 s; render hands the world position and the intensity to
// the named uniforms and leaves the program current.
TEST_F(LightTest, RenderHandsWorldPositionAndIntensityToTheProgram)
{
    struct Case {
        const char* what;
        json description;
        float step;
        std::array<float, 3> offset;
    };
    const std::vector<Case> cases = {
        {"still", {{"Intensity", 0.7}}, 0.5f, {0, 0, 0}},
        {"swinging",
         {{"Intensity", 0.25}, {"XMoveAmplitude", 2}, {"YMoveAmplitude", 3}, {"ZMoveAmplitude", 4},
          {"XMoveFrequency", 1}, {"YMoveFrequency", 0.5}, {"ZMoveFrequency", 2}},
         0.5f,
         {2 * std::sin(1.5f), 3 * std::sin(0.75f), 4 * std::sin(3.0f)}},
        {"own clock", {{"XMoveAmplitude", 1}, {"LightAnimationTime", 0}}, 0.25f, {std::sin(0.25f), 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json description = c.description;
        description["PositionShaderName"] = "light1Position";
        description["IntensityShaderName"] = "light1Intensity";
        // World matrices are computed against a parent.
        auto parent = std::make_shared<NodeBase>(json::object(), "Room", nullptr, "", "");
        auto light = makeLight(description, parent);
        light->getTransformation().position = zcore::Vec3(10, 20, 30);
        light->getTransformation().offset = zcore::Vec3(7, 7, 7);
        light->advanceByTime(c.step);
        const zcore::Vec3 offset = light->getTransformation().offset;
        expectFloats({offset.x, offset.y, offset.z}, {c.offset[0], c.offset[1], c.offset[2]}, "offset");
        const zcore::Vec3 position = light->getTransformation().position;
        expectFloats({position.x, position.y, position.z}, {10, 20, 30}, "position untouched");
        light->updatePosition();

        manager->useShader("Basic");
        light->render();
        EXPECT_EQ(manager->getCurrentShader(), "Standard");
        expectFloats(uniform(manager, "Standard", "light1Position", 3),
                     {10 + c.offset[0], 20 + c.offset[1], 30 + c.offset[2]}, "light1Position");
        expectFloats(uniform(manager, "Standard", "light1Intensity", 1),
                     {light->getJSONValueForKey("Intensity").get<float>()}, "light1Intensity");
    }
}

// A uniform name the program does not declare, an empty one included, is ignored by GL; a
// shader name without a program leaves the current program's lights alone.
TEST_F(LightTest, UnknownNamesChangeNothing)
{
    setUniform3(manager, "light1Position", 1, 2, 3);
    auto unnamed = makeLight({{"PositionShaderName", "noSuchUniform"}});
    unnamed->render();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectFloats(uniform(manager, "Standard", "light1Position", 3), {1, 2, 3}, "unknown uniform");

    auto parent = std::make_shared<NodeBase>(json::object(), "Room", nullptr, "", "");
    auto elsewhere = makeLight({{"ShaderName", "NoSuchProgram"}, {"PositionShaderName", "light1Position"},
                                {"IntensityShaderName", "light1Intensity"}},
                               parent);
    elsewhere->getTransformation().position = zcore::Vec3(50, 50, 50);
    elsewhere->updatePosition();
    manager->useShader("Standard");
    testing::internal::CaptureStdout();
    elsewhere->render();
    testing::internal::GetCapturedStdout();
    expectFloats(uniform(manager, "Standard", "light1Position", 3), {1, 2, 3}, "unknown program");
}

// When not 0, BackgroundMultiplier (capped at 1, and the member keeps the cap) times the
// intensity becomes a grey clear colour with alpha 0.
TEST_F(LightTest, BackgroundMultiplierTintsTheClearColour)
{
    struct Case {
        float multiplier, intensity;
        std::array<float, 4> clear;
        float memberAfter;
    };
    const std::vector<Case> cases = {
        {2.0f, 0.5f, {0.5f, 0.5f, 0.5f, 0.0f}, 1.0f},
        {0.5f, 0.8f, {0.4f, 0.4f, 0.4f, 0.0f}, 0.5f},
        {0.0f, 0.8f, {0.1f, 0.2f, 0.3f, 0.4f}, 0.0f}, // 0 leaves the clear colour alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplier);
        glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
        auto light = makeLight({{"BackgroundMultiplier", c.multiplier}, {"Intensity", c.intensity}});
        light->advanceByTime(0.016f);
        std::array<float, 4> clear{};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
        expectFloats({clear.begin(), clear.end()}, {c.clear.begin(), c.clear.end()}, "clear colour");
        EXPECT_FLOAT_EQ(light->getJSONValueForKey("BackgroundMultiplier").get<float>(), c.memberAfter);

        // The next clear uses it.
        glClear(GL_COLOR_BUFFER_BIT);
        const auto pixel = glPixel(8, 8);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.clear[i] * 255.0f, 1.0f) << i;
    }
}

TEST_F(LightTest, PropertiesDefaultsPointersAndBadValues)
{
    auto light = makeLight(json::object());
    EXPECT_EQ(light->getType(), "NodeLight");
    EXPECT_TRUE(light->amIOfType("NodeLight"));
    EXPECT_TRUE(light->amIOfType("NodeBase"));
    EXPECT_FALSE(light->amIOfType("NodeShaderSettings"));
    EXPECT_EQ(light->getLayerField(), -10000.0f);
    EXPECT_FALSE(light->getIncludeInMaxBoundingRect());

    const std::vector<std::pair<const char*, float>> defaults = {
        {"Intensity", 1}, {"XMoveFrequency", 1}, {"YMoveFrequency", 1}, {"ZMoveFrequency", 1},
        {"XMoveAmplitude", 0}, {"YMoveAmplitude", 0}, {"ZMoveAmplitude", 0}, {"BackgroundMultiplier", 0},
        {"LightAnimationTime", 1},
    };
    for (const auto& [key, value] : defaults) {
        SCOPED_TRACE(key);
        EXPECT_EQ(light->getJSONValueForKey(key).get<float>(), value);
        void* storage = nullptr;
        NodeBase::ValueTypes type = NodeBase::ValueTypeNone;
        ASSERT_TRUE(light->getPointerForKey(key, &storage, &type));
        EXPECT_EQ(type, NodeBase::ValueTypeFloat);
        // What a property animation writes there is what the key reads.
        *static_cast<float*>(storage) = 4.5f;
        EXPECT_EQ(light->getJSONValueForKey(key).get<float>(), 4.5f);

        // Plain numbers only; anything else is reported and the value kept.
        // A number beyond float range would become an infinite float.
        for (const json& bad : {json("2"), json("50%PW"), json(nullptr), json::array({1}), json(1e39), json(-1e39)}) {
            std::string log;
            EXPECT_NO_THROW(log = logOf([&, &key = key] { EXPECT_TRUE(light->setNodeValue(bad, key)); }));
            EXPECT_TRUE(contains(log, "NodeLight setNodeValue")) << log;
            EXPECT_EQ(light->getJSONValueForKey(key).get<float>(), 4.5f);
        }
    }

    // The shader names are the light's, but reading them back is NodeBase's business.
    auto plain = std::make_shared<NodeBase>(json::object(), "Plain", nullptr, "", "");
    for (const char* key : {"ShaderName", "PositionShaderName", "IntensityShaderName"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(light->setNodeValue("light2Position", key));
        std::string log;
        json read, base;
        log = logOf([&] {
            read = light->getJSONValueForKey(key);
            base = plain->getJSONValueForKey(key);
        });
        EXPECT_EQ(read, base);
        EXPECT_NE(read, json("light2Position"));
        log = logOf([&] { EXPECT_TRUE(light->setNodeValue(3, key)); });
        EXPECT_TRUE(contains(log, "NodeLight setNodeValue")) << log;
    }
    // Other keys still go to NodeBase.
    EXPECT_TRUE(light->setNodeValue(0.25, "GlowPercent"));
    EXPECT_EQ(light->getGlowPercent(), 0.25f);
}
