/*
 * Tests the engine's configuration dictionary, which is filled from three sources: build keys
 * present from the start, graphics keys read from the current OpenGL ES context, and keys merged
 * from a configuration file. Most of the checks are about which source wins: gathering overwrites
 * graphics keys, while a file merge leaves existing keys alone, so the order of the two calls
 * decides the result. The fixture creates a headless context before the singleton and destroys
 * both after each test, so no values carry over. Files are mostly built in memory as dictionaries;
 * the last loading tests go through a reader or a real property list.
 */
#include <gtest/gtest.h>
#include "Foundation/Core/FileUtils.h"
#include "TempHome.h"
#include <fstream>
#include <filesystem>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Configuration.h"
#include "HeadlessGL.h"

using zcore::Configuration;
using zcore::Value;
using zcore::ValueMap;

namespace {

// Gives each test a current 16 x 16 context and a fresh Configuration. The context is created
// first because gatherGPUInfo queries whatever context is current.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<zptest::HeadlessGL>(16, 16);
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // config_ without checking it.
        ASSERT_TRUE(gl_->ok()) << "no headless OpenGL ES 2 context";
        config_ = Configuration::getInstance();
        ASSERT_NE(config_, nullptr);
    }
    void TearDown() override
    {
        // The reader is set through a static function and is not tied to the instance, so it has
        // to be put back or the next test would read through it.
        Configuration::setFileReader(nullptr);
        // The instance goes before its context. One test has already reset gl_ by this point,
        // which is harmless because resetting an empty unique_ptr does nothing.
        Configuration::destroyInstance();
        gl_.reset();
    }

    static std::string driverExtensions()
    {
        const GLubyte* list = glGetString(GL_EXTENSIONS);
        // glGetString returns null when there is no current context or on an error, and a
        // std::string must not be built from null.
        return list ? reinterpret_cast<const char*>(list) : "";
    }

    // A configuration file's dictionary in the accepted layout.
    static ValueMap configFile(const ValueMap& data)
    {
        // The loader accepts a root with two dictionaries: "metadata", whose "format" must be 1,
        // and "data", which holds the keys to merge.
        ValueMap metadata;
        metadata["format"] = Value(1);
        ValueMap root;
        root["metadata"] = Value(metadata);
        root["data"] = Value(data);
        return root;
    }

    std::unique_ptr<zptest::HeadlessGL> gl_;
    Configuration* config_ = nullptr;
};


// A context exists here, but gatherGPUInfo has not been called, so the limits are still 0 and the
// capability flags false.
TEST_F(ConfigurationTest, BuildKeysAndInitialValuesBeforeAnyGLView)
{
    EXPECT_EQ(Configuration::sharedConfiguration(), config_);
    EXPECT_EQ(config_->getMaxTextureSize(), 0);
    EXPECT_EQ(config_->getMaxTextureUnits(), 0);
    EXPECT_EQ(config_->getMaxModelviewStackDepth(), 0);
    EXPECT_FALSE(config_->supportsNPOT());
    EXPECT_FALSE(config_->supportsDiscardFramebuffer());
    EXPECT_FALSE(config_->checkForGLExtension("GL_OES_depth24")) << "no list recorded yet";
    // The light limits start at 1, although the dictionary has no keys for them until a file has
    // been loaded.
    EXPECT_EQ(config_->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config_->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config_->getMaxSupportSpotLightInShader(), 1);

    EXPECT_EQ(config_->getValue("zcore.version"), Value("zcore-3.16"));
    EXPECT_EQ(config_->getValue("zcore.compiled_with_profiler"), Value(false));
    EXPECT_EQ(config_->getValue("zcore.compiled_with_gl_state_cache"), Value(true));
    EXPECT_EQ(config_->getValue("zcore.build_type"), Value("RELEASE"));
    // A missing key reads as a value of type None, which is how the tests below recognise that a
    // key was not written.
    EXPECT_EQ(config_->getValue("gl.vendor").getType(), Value::Type::None);
}

TEST_F(ConfigurationTest, GatherReadsTheCurrentContext)
{
    config_->gatherGPUInfo();
    // Checked before the test makes its own GL queries, so an error found here can only come from
    // gathering or from before it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the samples query leaves no error behind";

    GLint maxTexture = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxTexture, 0);
    EXPECT_EQ(config_->getMaxTextureSize(), maxTexture);
    EXPECT_EQ(config_->getMaxTextureUnits(), maxUnits);
    EXPECT_EQ(config_->getValue("gl.max_texture_size"), Value(maxTexture));
    EXPECT_EQ(config_->getValue("gl.max_texture_units"), Value(maxUnits));
    const Value& samples = config_->getValue("gl.max_samples_allowed");
    // The sample count depends on the driver, so just the type and the sign are fixed. The key
    // must be an integer even where multisampling is not offered.
    EXPECT_EQ(samples.getType(), Value::Type::Integer);
    EXPECT_GE(samples.asInt(), 0);

    EXPECT_EQ(config_->getValue("gl.vendor"), Value(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));
    EXPECT_EQ(config_->getValue("gl.renderer"), Value(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    EXPECT_EQ(config_->getValue("gl.version"), Value(reinterpret_cast<const char*>(glGetString(GL_VERSION))));
    // llvmpipe is Mesa's software renderer. The test is bound to it and fails on a context from
    // another driver.
    EXPECT_NE(config_->getValue("gl.renderer").asString().find("llvmpipe"), std::string::npos);
    EXPECT_TRUE(config_->supportsNPOT());
    EXPECT_EQ(config_->getValue("gl.supports_NPOT"), Value(true));
}

TEST_F(ConfigurationTest, ExtensionKeysFollowTheDriverListButSomeGettersAreFixed)
{
    config_->gatherGPUInfo();
    const std::string list = driverExtensions();
    // The same plain substring search as checkForGLExtension, so both sides of the comparisons
    // treat a name that is part of a longer one alike.
    const auto listed = [&](const char* name) { return list.find(name) != std::string::npos; };

    // Ties a dictionary key to the driver's extension name and, where the getter follows the
    // driver, to that getter. ETC1, S3TC and map-buffer have null here because their getters give
    // fixed answers, checked after the loop.
    struct Case {
        const char* key;
        const char* extension;
        bool (Configuration::*getter)() const;  // null: no getter follows this key
    };
    const std::vector<Case> cases = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", nullptr},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", nullptr},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &Configuration::supportsATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &Configuration::supportsPVRTC},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888", &Configuration::supportsBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer",
         &Configuration::supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object", &Configuration::supportsShareableVAO},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer", nullptr},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &Configuration::supportsOESDepth24},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil",
         &Configuration::supportsOESPackedDepthStencil},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Value& value = config_->getValue(c.key);
        // The key must exist as a boolean even when the extension is missing: false is stored, not
        // left out.
        EXPECT_EQ(value.getType(), Value::Type::Boolean);
        EXPECT_EQ(value.asBool(), listed(c.extension));
        EXPECT_EQ(config_->checkForGLExtension(c.extension), listed(c.extension));
        if (c.getter) {
            EXPECT_EQ((config_->*c.getter)(), listed(c.extension));
        }
    }

    // Mesa lists ETC1, S3TC and map-buffer; the getters answer the same whatever it lists.
    ASSERT_TRUE(listed("GL_OES_compressed_ETC1_RGB8_texture"));
    // The key and the getter disagree on purpose in this check: the dictionary says true because
    // the driver lists ETC1, while supportsETC still answers false.
    EXPECT_EQ(config_->getValue("gl.supports_ETC1"), Value(true));
    EXPECT_FALSE(config_->supportsETC());
    EXPECT_FALSE(config_->supportsS3TC());
    EXPECT_TRUE(config_->supportsMapBuffer());
    // These two getters do follow the driver, as the loop has shown, so expecting true also
    // requires the driver to list both extensions.
    EXPECT_TRUE(config_->supportsDiscardFramebuffer());
    EXPECT_TRUE(config_->supportsOESPackedDepthStencil());
}

TEST_F(ConfigurationTest, ExtensionCheckIsASubstringSearchThatOutlivesTheContext)
{
    config_->gatherGPUInfo();
    // A prefix of a listed name matches: no word boundaries.
    EXPECT_TRUE(config_->checkForGLExtension("GL_OES_depth"));
    // Taken from the middle of GL_EXT_discard_framebuffer, so the match need not start at the
    // beginning of a name either.
    EXPECT_TRUE(config_->checkForGLExtension("discard_frame"));
    EXPECT_FALSE(config_->checkForGLExtension("GL_NOT_AN_EXTENSION"));

    // The view's context may go before the configuration does.
    gl_.reset();
    // glGetString cannot answer once the context is gone, so the extension list must have been
    // kept when it was gathered.
    EXPECT_TRUE(config_->checkForGLExtension("GL_OES_depth24"));
    EXPECT_TRUE(config_->supportsOESDepth24());
}

TEST_F(ConfigurationTest, GatherAgainRefreshesGraphicsKeysAndKeepsBuildKeys)
{
    config_->gatherGPUInfo();
    // A copy, not a reference: getValue returns a reference, and the next line overwrites the
    // entry it would refer to.
    const Value vendor = config_->getValue("gl.vendor");
    // Two graphics keys and one build key are falsified. The second gathering must repair the
    // first two and leave the third as it was set.
    config_->setValue("gl.vendor", Value("stale"));
    config_->setValue("gl.supports_NPOT", Value(false));
    config_->setValue("zcore.build_type", Value("DEBUG"));
    config_->gatherGPUInfo();
    EXPECT_EQ(config_->getValue("gl.vendor"), vendor);
    EXPECT_EQ(config_->getValue("gl.supports_NPOT"), Value(true));
    EXPECT_EQ(config_->getValue("zcore.build_type"), Value("DEBUG")) << "gathering writes only graphics keys";
    EXPECT_EQ(config_->getValue("zcore.version"), Value("zcore-3.16"));
}

TEST_F(ConfigurationTest, GetValueOfAnAbsentKeyReturnsTheVeryDefault)
{
    const Value fallback(42);
    // The addresses are compared because getValue returns the caller's default itself, not a copy.
    // A reference kept from a temporary default would therefore dangle after the statement.
    EXPECT_EQ(&config_->getValue("no.such.key", fallback), &fallback);
    EXPECT_EQ(&config_->getValue("no.such.key"), &Value::Null);
    EXPECT_NE(&config_->getValue("zcore.version", fallback), &fallback);

    config_->setValue("game.key", Value(7));
    // Setting a key again replaces its value, even with one of another type.
    config_->setValue("game.key", Value("seven"));
    EXPECT_EQ(config_->getValue("game.key", fallback), Value("seven"));
}

TEST_F(ConfigurationTest, MalformedConfigFilesChangeNothing)
{
    // Valid content that would show if a broken file were accepted: one ordinary key and one light
    // limit, which would raise a getter from 1 to 4.
    ValueMap data;
    data["game.extra"] = Value(5);
    data["zcore.3d.max_dir_light_in_shader"] = Value(4);

    ValueMap format2;
    format2["format"] = Value(2);
    ValueMap noFormat;
    noFormat["version"] = Value(1);

    // Each row starts from a good file and breaks one thing, so a failure points at the check that
    // let it through.
    struct Case {
        const char* what;
        ValueMap root;
    };
    std::vector<Case> cases;
    cases.push_back({"empty (unreadable file)", ValueMap()});
    {
        ValueMap root = configFile(data);
        root.erase("metadata");
        cases.push_back({"no metadata", root});
    }
    {
        ValueMap root = configFile(data);
        root["metadata"] = Value(format2);
        cases.push_back({"format 2", root});
    }
    {
        ValueMap root = configFile(data);
        root["metadata"] = Value(noFormat);
        cases.push_back({"no format", root});
    }
    {
        ValueMap root = configFile(data);
        root["metadata"] = Value(1);
        cases.push_back({"metadata not a dictionary", root});
    }
    {
        ValueMap root = configFile(data);
        root.erase("data");
        cases.push_back({"no data", root});
    }
    {
        ValueMap root = configFile(data);
        root["data"] = Value(zcore::ValueVector{Value(1)});
        cases.push_back({"data not a dictionary", root});
    }

    // The description covers the whole dictionary, so comparing it also catches added or changed
    // keys that are not checked by name below.
    const std::string before = config_->getInfo();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config_->loadConfigDictionary(c.root);
        EXPECT_EQ(config_->getInfo(), before);
        EXPECT_EQ(config_->getValue("game.extra").getType(), Value::Type::None);
        // An accepted file leaves light-limit keys in the dictionary even when it names none; a
        // rejected one must stop before that step.
        EXPECT_EQ(config_->getValue("zcore.3d.max_dir_light_in_shader").getType(), Value::Type::None);
        EXPECT_EQ(config_->getMaxSupportDirLightInShader(), 1);
    }

    // The format is read as a number, so a text "1" is accepted.
    ValueMap textFormat = configFile(data);
    ValueMap metadata;
    metadata["format"] = Value("1");
    textFormat["metadata"] = Value(metadata);
    config_->loadConfigDictionary(textFormat);
    // Also proves that the data used in the rejected rows was itself good: with an accepted format
    // the same key arrives.
    EXPECT_EQ(config_->getValue("game.extra"), Value(5));
}

TEST_F(ConfigurationTest, ConfigMergeLetsExistingKeysWin)
{
    config_->gatherGPUInfo();
    const Value vendor = config_->getValue("gl.vendor");
    // A value set by the program counts as existing, just like gathered and build keys, so the
    // file's "file" must lose to "mine".
    config_->setValue("game.set_earlier", Value("mine"));

    ValueMap data;
    data["gl.vendor"] = Value("File Vendor");
    data["zcore.version"] = Value("file-version");
    data["game.set_earlier"] = Value("file");
    // The one key here that nothing has set before, and so the one that the merge takes over.
    data["game.extra"] = Value(2.5);
    config_->loadConfigDictionary(configFile(data));

    EXPECT_EQ(config_->getValue("gl.vendor"), vendor);
    EXPECT_EQ(config_->getValue("zcore.version"), Value("zcore-3.16"));
    EXPECT_EQ(config_->getValue("game.set_earlier"), Value("mine"));
    EXPECT_EQ(config_->getValue("game.extra"), Value(2.5));

    // An earlier file wins over a later one.
    ValueMap later;
    later["game.extra"] = Value(9);
    // The merge has no memory of where a value came from: 2.5 is simply present by now, so 9 is
    // ignored.
    config_->loadConfigDictionary(configFile(later));
    EXPECT_EQ(config_->getValue("game.extra"), Value(2.5));
}

// The reverse order of the merge test. The file's vendor is accepted while the key is absent, then
// gathering writes over it without looking. A file can therefore not keep a graphics value past a
// later gathering.
TEST_F(ConfigurationTest, FileLoadedBeforeTheGLViewIsOverwrittenByGathering)
{
    ValueMap data;
    data["gl.vendor"] = Value("File Vendor");
    config_->loadConfigDictionary(configFile(data));
    EXPECT_EQ(config_->getValue("gl.vendor"), Value("File Vendor"));
    config_->gatherGPUInfo();
    EXPECT_EQ(config_->getValue("gl.vendor"), Value(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));
}

TEST_F(ConfigurationTest, LightLimitsComeFromTheMergedDictionary)
{
    struct Case {
        const char* what;
        ValueMap data;
        int setBefore;  // a point-light limit set before the file, or 0 for none
        int dir, point, spot;
    };
    // The point limit is given as text to show that it is converted: "2" yields a limit of 2. The
    // spot limit is left out and stays at 1.
    ValueMap dirAndPoint;
    dirAndPoint["zcore.3d.max_dir_light_in_shader"] = Value(3);
    dirAndPoint["zcore.3d.max_point_light_in_shader"] = Value("2");
    ValueMap pointOnly;
    pointOnly["zcore.3d.max_point_light_in_shader"] = Value(6);
    // In the last row the program sets 5 before a file that says 6 is loaded. The existing key
    // wins, so the limit becomes 5, and the other two stay at 1.
    const std::vector<Case> cases = {
        {"no light keys", ValueMap(), 0, 1, 1, 1},
        {"dir and point from the file", dirAndPoint, 0, 3, 2, 1},
        {"a key set earlier wins over the file", pointOnly, 5, 1, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh instance, or the limits stored by the row before would count as
        // existing keys and win. The pointer must be fetched again because the old object is gone.
        Configuration::destroyInstance();
        config_ = Configuration::getInstance();
        if (c.setBefore)
            config_->setValue("zcore.3d.max_point_light_in_shader", Value(c.setBefore));
        config_->loadConfigDictionary(configFile(c.data));
        EXPECT_EQ(config_->getMaxSupportDirLightInShader(), c.dir);
        EXPECT_EQ(config_->getMaxSupportPointLightInShader(), c.point);
        EXPECT_EQ(config_->getMaxSupportSpotLightInShader(), c.spot);
        // Loading leaves all three limits in the dictionary, including those the file did not
        // name. The values are compared as numbers here because the point limit may be stored as
        // the text "2".
        EXPECT_EQ(config_->getValue("zcore.3d.max_dir_light_in_shader").asInt(), c.dir);
        EXPECT_EQ(config_->getValue("zcore.3d.max_point_light_in_shader").asInt(), c.point);
        EXPECT_EQ(config_->getValue("zcore.3d.max_spot_light_in_shader"), Value(c.spot));
    }
}

TEST_F(ConfigurationTest, LoadConfigFileReadsThroughTheInstalledReader)
{
    // A file the file utilities cannot find reads as empty: nothing changes.
    const std::string before = config_->getInfo();
    // No reader is installed yet, so the name goes to the file utilities. Even the light-limit
    // keys are not added, since the unchanged description would show them.
    config_->loadConfigFile("config.plist");
    EXPECT_EQ(config_->getInfo(), before);

    // Static, so that the lambda below can reach it without capturing anything.
    static std::string askedFor;
    Configuration::setFileReader([](const std::string& filename) {
        askedFor = filename;
        ValueMap data;
        data["game.from_file"] = Value(true);
        ValueMap metadata;
        metadata["format"] = Value(1);
        ValueMap root;
        root["metadata"] = Value(metadata);
        root["data"] = Value(data);
        return root;
    });
    config_->loadConfigFile("config.plist");
    EXPECT_EQ(askedFor, "config.plist");
    EXPECT_EQ(config_->getValue("game.from_file"), Value(true));
    // The file names no light limit; this key appears because a successful load stores the default
    // of 1.
    EXPECT_EQ(config_->getValue("zcore.3d.max_spot_light_in_shader"), Value(1));
}

TEST_F(ConfigurationTest, LoadConfigFileReadsAPropertyListFromTheBundle)
{
    const std::string bundle = zptest::processHome().file("bundle");
    std::filesystem::create_directories(bundle);
    {
        // The stream lives in its own block, so its destructor has flushed and closed the file
        // before the configuration reads it.
        std::ofstream plist(bundle + "/engine.plist");
        plist << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer></dict>
  <key>data</key><dict><key>game.bundled</key><string>yes</string></dict>
</dict></plist>
)";
    }
    // The search path is what lets the bare name "engine.plist" be found in the bundle directory.
    // No reader is installed, so the load runs through the real file utilities and their property
    // list parser.
    zcore::FileUtils::getInstance()->addSearchPath(bundle + "/", true);
    config_->loadConfigFile("engine.plist");
    EXPECT_EQ(config_->getValue("game.bundled").asString(), "yes");
}

TEST_F(ConfigurationTest, InfoIsTheDictionaryDescription)
{
    config_->gatherGPUInfo();
    const std::string info = config_->getInfo();
    ASSERT_GE(info.size(), 3u);
    // The text starts with a newline before the brace, which the line count below has to include.
    EXPECT_EQ(info.substr(0, 3), "\n{\n");
    EXPECT_EQ(info.substr(info.size() - 2), "}\n");
    EXPECT_NE(info.find("\n\tzcore.version: zcore-3.16\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\n\tgl.max_texture_size: " + config_->getValue("gl.max_texture_size").asString() + "\n"),
              std::string::npos);
    // One line per key between the braces: 4 build keys, 6 driver values, 11 extension flags.
    size_t lines = 0;
    // Counts newlines, so the check relies on no value containing one.
    for (char ch : info)
        lines += ch == '\n';
    // The leading newline, the "{" line, 4 + 6 + 11 = 21 keys and the "}" line make 24. A key
    // added to the dictionary changes this sum.
    EXPECT_EQ(lines, 1u + 1u + 21u + 1u);
}

TEST_F(ConfigurationTest, DestroyInstanceStartsAfresh)
{
    config_->gatherGPUInfo();
    config_->setValue("game.key", Value(1));
    // purgeConfiguration is checked to have the same effect as destroyInstance: the next
    // getInstance builds a new object with the build keys alone. Until it is fetched again,
    // config_ points to a released object.
    Configuration::purgeConfiguration();
    config_ = Configuration::getInstance();
    EXPECT_EQ(config_->getMaxTextureSize(), 0);
    EXPECT_FALSE(config_->supportsNPOT());
    EXPECT_EQ(config_->getValue("game.key").getType(), Value::Type::None);
    EXPECT_EQ(config_->getValue("zcore.build_type"), Value("RELEASE"));
    Configuration::destroyInstance();
    Configuration::destroyInstance();  // a second call finds nothing to release
    config_ = Configuration::getInstance();
    EXPECT_NE(config_, nullptr);
}

// The tests share the fixtures' unnamed namespace: in a unity batch a test class outside it
// would derive from a type with internal linkage.
}  // namespace
