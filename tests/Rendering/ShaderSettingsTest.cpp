// The shader settings node on a real GLES2 context: the material uniforms of "Standard" at
// load and every frame. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/NodeLight.h"
#include "Rendering/NodeShaderSettings.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "GLStateFixture.h"

namespace {

using nlohmann::json;

// Reads the value back from GL rather than from the manager, so it shows what the program really
// holds. It leaves "Standard" selected, so a check of which shader the node selected has to come
// before the first call.
std::vector<float> standardUniform(ZPOpenGLManager* manager, const char* name, int count)
{
    manager->useShader("Standard");
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // glGetUniformfv writes as many floats as the uniform's type has, so the buffer has room for
    // the largest, a 4x4 matrix. If the name has no location, GL writes nothing and the -99 filler
    // fails the comparison.
    std::vector<float> values(16, -99.0f);
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), name),
                   values.data());
    values.resize(static_cast<size_t>(count));
    return values;
}

// The number of values picks the GL call: one, three, or else four. Any other count would be sent
// as a vec4, and glUniform4fv reads four floats, so pass exactly four in that case.
void setStandardUniform(ZPOpenGLManager* manager, const char* name, std::vector<float> values)
{
    manager->useShader("Standard");
    const int location = manager->getUniformLocation(name);
    if (values.size() == 1)
        glUniform1f(location, values[0]);
    else if (values.size() == 3)
        glUniform3fv(location, 1, values.data());
    else
        glUniform4fv(location, 1, values.data());
}

void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    // A size mismatch returns from this helper only, which keeps the loop from reading past the
    // end of expected; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " [" << i << "]";
}

// Counts the children that tell it they have loaded.
class CountingParent : public NodeBase {
public:
    using NodeBase::NodeBase;
    void onChildLoaded(NodeBase& child) override
    {
        ++loadedChildren;
        NodeBase::onChildLoaded(child);
    }
    int loadedChildren = 0;
};

class ShaderSettingsTest : public zptest::GLStateFixture {
protected:
    // The description is taken by value, so adding "Type" leaves the caller's JSON unchanged. The
    // parent is held weakly, so a test that passes one must keep its own shared_ptr.
    std::shared_ptr<NodeShaderSettings> make(json description, std::weak_ptr<NodeBase> parent = {})
    {
        description["Type"] = "ShaderSettings";
        return ZPNodeFactory::create<NodeShaderSettings>(description, "Material", nullptr, "", "", parent);
    }
};

} // namespace

// Load sets the channels, shine and a white colour change; each render sets the channels
// (ambient, diffuse, specular, in that order) and shine again but leaves the colour change.
TEST_F(ShaderSettingsTest, UniformsAtLoadAndEveryFrame)
{
    struct Case {
        const char* what;
        json description;
        std::vector<float> channels;
        float shine;
    };
    const std::vector<Case> cases = {
        {"defaults", json::object(), {1, 1, 1}, 17},
        {"given", {{"Ambient", 0.2}, {"Diffused", 0.3}, {"Specular", 0.4}, {"Shine", 5}}, {0.2f, 0.3f, 0.4f}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeros beforehand mean that the white found after loading must have been written by the
        // load.
        setStandardUniform(manager, "colorChange", {0, 0, 0, 0});
        auto settings = make(c.description);
        manager->useShader("Basic");
        settings->onClusterLoaded();
        // Has to come before the standardUniform calls, which select "Standard" themselves and
        // would hide a node that did not.
        EXPECT_EQ(manager->getCurrentShader(), "Standard");
        expectFloats(standardUniform(manager, "channelIntensities", 3), c.channels, "channels at load");
        expectFloats(standardUniform(manager, "shine", 1), {c.shine}, "shine at load");
        expectFloats(standardUniform(manager, "colorChange", 4), {1, 1, 1, 1}, "colour change at load");

        // The second pass overwrites the uniforms again, so it fails if the node sends its values
        // only on the first render.
        for (int frame = 0; frame < 2; ++frame) {
            setStandardUniform(manager, "channelIntensities", {9, 9, 9});
            setStandardUniform(manager, "shine", {9});
            setStandardUniform(manager, "colorChange", {0.5f, 0.25f, 0.125f, 1});
            manager->useShader("Textureless");
            settings->render();
            EXPECT_EQ(manager->getCurrentShader(), "Standard");
            expectFloats(standardUniform(manager, "channelIntensities", 3), c.channels, "channels at render");
            expectFloats(standardUniform(manager, "shine", 1), {c.shine}, "shine at render");
            expectFloats(standardUniform(manager, "colorChange", 4), {0.5f, 0.25f, 0.125f, 1}, "colour change kept");
        }
    }
}

TEST_F(ShaderSettingsTest, BadValuesAreReportedAndKept)
{
    auto settings = make({{"Shine", 8}});
    EXPECT_EQ(settings->getType(), "NodeShaderSettings");
    EXPECT_TRUE(settings->amIOfType("NodeShaderSettings"));
    EXPECT_TRUE(settings->amIOfType("NodeBase"));
    EXPECT_FALSE(settings->amIOfType("NodeLight"));
    EXPECT_EQ(settings->getLayerField(), -10000.0f);
    EXPECT_FALSE(settings->getIncludeInMaxBoundingRect());

    // Each value is refused with a log line, yet setNodeValue still returns true. 1e39 is a valid
    // double but is beyond the float maximum of about 3.4e38.
    for (const json& bad : {json("shiny"), json(nullptr), json::object(), json::array({1, 2}), json(1e39)}) {
        SCOPED_TRACE(bad.dump());
        std::string log;
        EXPECT_NO_THROW(log = logOf([&] { EXPECT_TRUE(settings->setNodeValue(bad, "Shine")); }));
        EXPECT_TRUE(contains(log, "NodeShaderSettings setNodeValue")) << log;
    }
    // onClusterLoaded is not called in this test, so the 8 read back was sent by this render from
    // the value the node kept.
    settings->render();
    expectFloats(standardUniform(manager, "shine", 1), {8}, "kept");
}

// Loading the settings does not tell the parent, unlike an ordinary node such as a light.
TEST_F(ShaderSettingsTest, ParentIsNotToldOfTheLoad)
{
    auto parent = std::make_shared<CountingParent>(json::object(), "Parent", nullptr, "", "");
    auto settings = make(json::object(), parent);
    settings->onClusterLoaded();
    EXPECT_EQ(parent->loadedChildren, 0);

    // The light is the control: with the same parent the count goes from 0 to 1, so the zero above
    // is not due to a parent that never counts.
    auto light = ZPNodeFactory::create<NodeLight>({{"Type", "Light"}}, "Lamp", nullptr, "", "", parent);
    light->onClusterLoaded();
    EXPECT_EQ(parent->loadedChildren, 1);
}
