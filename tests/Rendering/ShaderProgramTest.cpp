#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "Foundation/ZPYAML.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "HeadlessGL.h"
#include "TempHome.h"
#include "TestPaths.h"

using nlohmann::json;

namespace {

// The bundle folder is fixed on its first use in a process; ctest runs every test in a
// process of its own, so each test can choose the bundle it reads shaders from.
void useBundle(const std::string& folder)
{
    setenv("KALOVEX_BUNDLE", folder.c_str(), 1);
    zcore::FileUtils::destroyInstance();
    ASSERT_EQ(ZPFileManager::getBundlePath(), std::filesystem::absolute(folder).string())
        << "the bundle was fixed earlier in this process: run this test in a process of its own (ctest)";
}

std::string fixtureBundle()
{
    return zptest::fixturesDir() + "/shaders";
}

class ShaderProgramTest : public zptest::HeadlessGLTest {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        HeadlessGLTest::SetUp();
    }

    // Loads the shaders of the main instance from the bundle and returns the log.
    std::string loadFrom(const std::string& bundle)
    {
        useBundle(bundle);
        manager = ZPOpenGLManager::sharedManager();
        testing::internal::CaptureStdout();
        manager->loadShaders();
        return testing::internal::GetCapturedStdout();
    }

    const json& entry(const std::string& name) const { return manager->getShaderConfig().at(name); }
    GLuint program(const std::string& name) const { return entry(name).at("Program").get<GLuint>(); }

    ZPOpenGLManager* manager = nullptr;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// The configuration shipped in the built bundle: every program compiles and links on GLES2,
// finds every uniform and sampler it lists, and can be selected.
TEST_F(ShaderProgramTest, ShippedConfigurationLinksEveryProgram)
{
    const std::string log = loadFrom(zptest::builtBundleDir());
    const json listed = ZPYAML::readYAMLFile("ZephrinEngineShaderConfig.yaml");
    ASSERT_TRUE(listed.is_object());

    EXPECT_FALSE(contains(log, "Failed")) << log;
    EXPECT_FALSE(contains(log, "not found")) << log;
    EXPECT_FALSE(contains(log, "Failed to access proper shader data")) << log;

    for (const char* name : {"Basic", "Standard", "Spectrum", "DualSpectrum", "SpectrumAccel", "DualSpectrumAccel",
                             "Holo", "Paralax", "Arc", "Skybox", "SkyboxBounds", "Textureless", "FBCombiner",
                             "SkinInfoRGBRender"})
        EXPECT_TRUE(listed.contains(name)) << name;

    for (auto& [name, original] : listed.items()) {
        SCOPED_TRACE(name);
        ASSERT_NE(program(name), 0u);
        const json& uniforms = entry(name).at("Uniforms");
        for (const json& uniform : original.at("Uniforms"))
            EXPECT_TRUE(uniforms.contains(uniform.get<std::string>())) << uniform;
        if (entry(name).contains("TexturesUsed")) {
            int slot = 0;
            for (const json& sampler : entry(name).at("TexturesUsed")) {
                EXPECT_EQ(sampler.at("TextureSlot"), slot++);
                EXPECT_GE(sampler.at("Offset").get<int>(), 0);
            }
        }
        manager->useShader(name);
        EXPECT_EQ(manager->getCurrentShader(), name);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), program(name));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Programs that share their sources are still programs of their own.
    EXPECT_NE(program("SpectrumAccel"), program("Spectrum"));
    EXPECT_EQ(entry("Skybox").at("TexturesUsed").at("SkyCubeMap").at("IsCube"), true);
    EXPECT_EQ(entry("Standard").at("TexturesUsed").at("NormalMap").at("TextureSlot"), 1);
}

// One entry per way of failing; each leaves only itself unloaded.
TEST_F(ShaderProgramTest, EachEntryLoadsOrFailsOnItsOwn)
{
    const std::string log = loadFrom(fixtureBundle());

    // Bad data: reported with the configuration and a crash record, and loading goes on.
    EXPECT_TRUE(contains(log, "ZPOpenGLManager loadShaders: Failed to access proper shader data.\n")) << log;
    EXPECT_TRUE(contains(log, "Crash_BadShaders")) << log;
    EXPECT_EQ(program("BadAttributes"), 0u);

    EXPECT_TRUE(contains(log, "Failed to compile fragment shader Broken")) << log;
    EXPECT_TRUE(contains(log, "Shader compile log:\n")) << log;
    EXPECT_EQ(program("Broken"), 0u);
    EXPECT_TRUE(contains(log, "Failed to compile vertex shader Missing")) << log;
    EXPECT_EQ(program("Missing"), 0u);
    EXPECT_TRUE(contains(log, "Failed to link program: ")) << log;
    EXPECT_EQ(program("LinkFails"), 0u);
    // A program that did not link keeps its uniform list as written.
    EXPECT_TRUE(entry("LinkFails").at("Uniforms").is_array());

    // "Basic" has no FileName and was read from BasicShader.vsh/.fsh.
    ASSERT_NE(program("Basic"), 0u);
    EXPECT_NE(program("Plain"), 0u);
    // Nothing of Plain's list was found: the mapping becomes null.
    EXPECT_TRUE(entry("Plain").at("Uniforms").is_null());
    EXPECT_TRUE(contains(log, "Uniform nothingHere not found in shader Plain")) << log;

    // Samplers get units in key order, whatever their order in the file.
    const json& samplers = entry("Basic").at("TexturesUsed");
    EXPECT_EQ(samplers.at("Absent").at("TextureSlot"), 0);
    EXPECT_EQ(samplers.at("ColorMap").at("TextureSlot"), 1);
    EXPECT_EQ(samplers.at("NormalMap").at("TextureSlot"), 2);
    EXPECT_EQ(samplers.at("Absent").at("Offset"), -1);
    EXPECT_EQ(samplers.at("Absent").at("IgnoreSize"), true);
    EXPECT_TRUE(contains(log, "Uniform for texture Absent not found in shader Basic")) << log;

    // The uniform the compiler removed is left out and reported.
    EXPECT_TRUE(contains(log, "Uniform unusedScale not found in shader Basic")) << log;
    EXPECT_FALSE(entry("Basic").at("Uniforms").contains("unusedScale"));

    manager->useShader("Basic");
    EXPECT_EQ(manager->getCurrentShader(), "Basic");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, LocationsComeFromTheConfiguration)
{
    loadFrom(fixtureBundle());
    EXPECT_EQ(manager->getUniformLocation("tint"), -1) << "no program is current yet";
    EXPECT_EQ(manager->getAttributeLocation("position"), -1);

    manager->useShader("Basic");
    const GLuint basic = program("Basic");
    struct Case {
        const char* name;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"tint", glGetUniformLocation(basic, "tint")},
                                           {"projectionMatrix", glGetUniformLocation(basic, "projectionMatrix")},
                                           {"unusedScale", -1},
                                           {"hidden", -1},  // in the program, not in the configuration
                                           {"nonsense", -1}}) {
        EXPECT_EQ(manager->getUniformLocation(c.name), c.expected) << c.name;
    }
    EXPECT_GE(manager->getUniformLocation("tint"), 0);

    for (const Case& c : std::vector<Case>{{"position", 0}, {"texture", 1}, {"color", 2}, {"rotation", -1}}) {
        EXPECT_EQ(manager->getAttributeLocation(c.name), c.expected) << c.name;
        if (c.expected >= 0) {
            EXPECT_EQ(glGetAttribLocation(basic, c.name), c.expected) << "bound before linking: " << c.name;
        }
    }
}

TEST_F(ShaderProgramTest, SelectingAProgramAndItsMemo)
{
    loadFrom(fixtureBundle());
    manager->useShader("Basic");
    const GLuint basic = program("Basic");
    const GLint colorMap = glGetUniformLocation(basic, "ColorMap");
    const GLint normalMap = glGetUniformLocation(basic, "NormalMap");
    const GLint projection = glGetUniformLocation(basic, "projectionMatrix");
    GLint unit = -1;
    glGetUniformiv(basic, normalMap, &unit);
    EXPECT_EQ(unit, 2);
    glGetUniformiv(basic, colorMap, &unit);
    EXPECT_EQ(unit, 1);

    // Changed behind the manager's back: selecting the same name again sends nothing.
    glUniform1i(normalMap, 7);
    const GLfloat zeros[16] = {};
    glUniformMatrix4fv(projection, 1, GL_FALSE, zeros);
    manager->useShader("Basic");
    glGetUniformiv(basic, normalMap, &unit);
    EXPECT_EQ(unit, 7);

    // After invalidating, the full sequence: sampler units, then camera and projection.
    manager->invalidateShader();
    EXPECT_EQ(manager->getCurrentShader(), "");
    manager->useShader("Basic");
    glGetUniformiv(basic, normalMap, &unit);
    EXPECT_EQ(unit, 2);
    GLfloat matrix[16] = {};
    glGetUniformfv(basic, projection, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(matrix[15], 1.0f);
    EXPECT_FLOAT_EQ(matrix[1], 0.0f);

    // Unknown and unloaded names: logged, and the previous program stays in GL and in the memo.
    struct Case {
        const char* name;
        const char* line;
    };
    for (const Case& c : std::vector<Case>{{"NoSuchProgram", "Attempted to bind a non-existant shader."},
                                           {"Broken", "Attempted to bind an uninitialized shader."},
                                           {"BadAttributes", "Attempted to bind an uninitialized shader."}}) {
        testing::internal::CaptureStdout();
        manager->useShader(c.name);
        EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), c.line)) << c.name;
        EXPECT_EQ(manager->getCurrentShader(), "Basic") << c.name;
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), basic) << c.name;
    }

    // Every real switch flushes the queued sprites first; a repeat does not.
    int flushes = 0;
    manager->setSpriteBatchFlush([&flushes] { ++flushes; });
    manager->useShader("Basic");
    EXPECT_EQ(flushes, 0);
    manager->useShader("Plain");
    EXPECT_GE(flushes, 1);
    manager->setSpriteBatchFlush(nullptr);
}

TEST_F(ShaderProgramTest, DestroyAndLoadAgain)
{
    loadFrom(fixtureBundle());
    manager->useShader("Plain");
    const GLuint basic = program("Basic");
    const GLuint plain = program("Plain");

    // A second load would read the location tables as name lists: refused, programs kept.
    testing::internal::CaptureStdout();
    manager->loadShaders();
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "already loaded"));
    EXPECT_EQ(program("Basic"), basic);
    EXPECT_TRUE(entry("Basic").at("Uniforms").is_object());

    manager->destroyShaders();
    EXPECT_EQ(program("Basic"), 0u);
    EXPECT_EQ(program("Plain"), 0u);
    EXPECT_EQ(glIsProgram(basic), GL_FALSE);
    EXPECT_EQ(manager->getCurrentShader(), "Plain");
    testing::internal::CaptureStdout();
    manager->useShader("Basic");
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "Attempted to bind an uninitialized shader."));
    (void)plain;
}

// No configuration in the bundle, or one that is not a mapping of programs: loading stops
// the start-up with a clear message instead of running with no programs.
TEST(ShaderConfiguration, MissingOrMalformedConfigurationFailsClearly)
{
    ZPThreading::setMainThreadToCurrentThread();
    const std::string bundle = zptest::processHome().file("shader-bundle");
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle + "/ZephrinEngineShaderConfig.yaml") << "- just\n- a list\n";
    useBundle(bundle);

    testing::internal::CaptureStdout();
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    ASSERT_NE(manager, nullptr);
    try {
        manager->loadShaders();
        ADD_FAILURE() << "loadShaders accepted a configuration that is not a mapping";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(contains(error.what(), "ZephrinEngineShaderConfig.yaml")) << error.what();
    }
    manager->useShader("Basic");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(log, "is missing or is not a mapping")) << log;
    EXPECT_TRUE(contains(log, "Attempted to bind a non-existant shader.")) << log;
    EXPECT_TRUE(manager->getShaderConfig().is_object());
}

// Another thread with its own context gets the second instance, which reads its own copy
// of the configuration and links its own programs there.
TEST_F(ShaderProgramTest, SecondThreadUsesTheSecondInstance)
{
    loadFrom(fixtureBundle());
    const GLuint mainBasic = program("Basic");
    manager->useShader("Basic");

    ZPOpenGLManager* second = nullptr;
    GLuint secondBasic = 0;
    std::string secondCurrent;
    GLint secondBound = 0;
    bool contextMade = false;
    std::thread preview([&] {
        zptest::HeadlessGL context(32, 32);
        contextMade = context.ok();
        if (!contextMade)
            return;
        second = ZPOpenGLManager::sharedManager();
        testing::internal::CaptureStdout();
        second->loadShaders();
        testing::internal::GetCapturedStdout();
        secondBasic = second->getShaderConfig().at("Basic").at("Program").get<GLuint>();
        second->useShader("Basic");
        secondCurrent = second->getCurrentShader();
        glGetIntegerv(GL_CURRENT_PROGRAM, &secondBound);
    });
    preview.join();

    ASSERT_TRUE(contextMade);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, manager);
    EXPECT_EQ(ZPOpenGLManager::sharedManager(), manager);
    EXPECT_NE(secondBasic, 0u);
    EXPECT_EQ(secondCurrent, "Basic");
    EXPECT_EQ(static_cast<GLuint>(secondBound), secondBasic);
    // The main instance is untouched by the other thread's loading and selecting.
    EXPECT_EQ(program("Basic"), mainBasic);
    EXPECT_EQ(manager->getCurrentShader(), "Basic");
}

// The loader thread may make the second instance with no context current: it still reads
// the configuration and registers "Front" as the default frame buffer.
TEST(ShaderConfiguration, SecondInstanceWithoutAContext)
{
    ZPThreading::setMainThreadToCurrentThread();
    useBundle(fixtureBundle());
    ZPOpenGLManager* second = nullptr;
    std::thread loader([&] { second = ZPOpenGLManager::sharedManager(); });
    loader.join();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->getShaderConfig().contains("Basic"));
    EXPECT_TRUE(second->doesFrameBufferExistWithName("Front"));
}

namespace {

// Every program of the manager that has a "textureMatrix" uniform, with its value.
std::vector<std::pair<std::string, std::vector<GLfloat>>> textureMatricesOf(const ZPOpenGLManager& gl)
{
    std::vector<std::pair<std::string, std::vector<GLfloat>>> found;
    for (auto& [name, entry] : gl.getShaderConfig().items()) {
        const GLuint program = entry.value("Program", 0u);
        if (program == 0)
            continue;
        const GLint location = glGetUniformLocation(program, "textureMatrix");
        if (location < 0)
            continue;
        std::vector<GLfloat> matrix(16, -1.0f);
        glGetUniformfv(program, location, matrix.data());
        found.emplace_back(name, matrix);
    }
    return found;
}

}  // namespace

// Programs that move texture coordinates are usable from their first draw on both instances:
// their texture matrix is the identity as soon as they are loaded, and loading leaves no
// program selected behind the manager's back.
TEST_F(ShaderProgramTest, TextureMatricesStartAtIdentityOnBothInstances)
{
    loadFrom(zptest::builtBundleDir());
    const std::vector<GLfloat> identity(zcore::Mat4::IDENTITY.m, zcore::Mat4::IDENTITY.m + 16);
    const auto onMain = textureMatricesOf(*manager);
    EXPECT_GE(onMain.size(), 3u) << "Basic, Standard and Holo read it";
    for (const auto& [name, matrix] : onMain)
        EXPECT_EQ(matrix, identity) << name;
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    std::vector<std::pair<std::string, std::vector<GLfloat>>> onSecond;
    bool contextMade = false;
    std::thread preview([&] {
        zptest::HeadlessGL context(32, 32);
        contextMade = context.ok();
        if (!contextMade)
            return;
        ZPOpenGLManager* second = ZPOpenGLManager::sharedManager();
        testing::internal::CaptureStdout();
        second->loadShaders();
        testing::internal::GetCapturedStdout();
        onSecond = textureMatricesOf(*second);
    });
    preview.join();
    ASSERT_TRUE(contextMade);
    EXPECT_EQ(onSecond.size(), onMain.size());
    for (const auto& [name, matrix] : onSecond)
        EXPECT_EQ(matrix, identity) << "second instance: " << name;
}
