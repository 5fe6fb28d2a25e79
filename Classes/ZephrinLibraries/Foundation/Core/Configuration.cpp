#include "Foundation/Core/Configuration.h"

#include "Foundation/Core/FileUtils.h"

#include <GLES2/gl2.h>

#include <new>

namespace zcore {

namespace {

// The engine version text the frame driver reports too.
constexpr const char* kEngineVersion = "zcore-3.16";

constexpr GLenum kMaxSamplesApple = 0x8D57;

Configuration* instance = nullptr;
Configuration::FileReader fileReader = nullptr;

std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

Configuration::Configuration() = default;

Configuration::~Configuration() = default;

Configuration* Configuration::getInstance()
{
    if (!instance) {
        instance = new (std::nothrow) Configuration();
        if (instance)
            instance->init();
    }
    return instance;
}

void Configuration::destroyInstance()
{
    if (instance) {
        instance->release();
        instance = nullptr;
    }
}

void Configuration::setFileReader(FileReader reader)
{
    fileReader = reader;
}

bool Configuration::init()
{
    valueDict["zcore.version"] = Value(kEngineVersion);
    valueDict["zcore.compiled_with_profiler"] = Value(false);
    valueDict["zcore.compiled_with_gl_state_cache"] = Value(true);
    valueDict["zcore.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    valueDict["gl.version"] = Value(glText(GL_VERSION));

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    hasGLExtensions = extensions != nullptr;
    glExtensions = extensions ? reinterpret_cast<const char*>(extensions) : "";

    maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    valueDict["gl.max_texture_size"] = Value(maxTextureSize);

    maxTextureUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxTextureUnits);
    valueDict["gl.max_texture_units"] = Value(maxTextureUnits);

    // A driver without the Apple multisample query rejects it; record 0 and take back the
    // error it raised, so it is not reported later as the caller's.
    GLint samples = 0;
    glGetIntegerv(kMaxSamplesApple, &samples);
    if (glGetError() != GL_NO_ERROR)
        samples = 0;
    maxSamplesAllowed = samples;
    valueDict["gl.max_samples_allowed"] = Value(maxSamplesAllowed);

    struct ExtensionKey {
        const char* key;
        const char* extension;
        bool Configuration::*field;
    };
    static const ExtensionKey kExtensions[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", &Configuration::etc1Supported},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &Configuration::s3tcSupported},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &Configuration::atitcSupported},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &Configuration::pvrtcSupported},
        {"gl.supports_NPOT", nullptr, &Configuration::npotSupported},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888", &Configuration::bgra8888Supported},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer",
         &Configuration::discardFramebufferSupported},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object", &Configuration::shareableVaoSupported},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer", &Configuration::oesMapBufferSupported},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &Configuration::oesDepth24Supported},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil",
         &Configuration::oesPackedDepthStencilSupported},
    };
    for (const auto& entry : kExtensions) {
        // Every ES 2 device samples non-power-of-two textures; nothing is asked.
        const bool supported = entry.extension ? checkForGLExtension(entry.extension) : true;
        this->*entry.field = supported;
        valueDict[entry.key] = Value(supported);
    }
}

bool Configuration::checkForGLExtension(const std::string& name) const
{
    return hasGLExtensions && glExtensions.find(name) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    const auto found = valueDict.find(key);
    return found != valueDict.end() ? found->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    return Value(valueDict).getDescription();
}

void Configuration::loadConfigFile(const std::string& filename)
{
    if (fileReader) {
        loadConfigDictionary(fileReader(filename));
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    loadConfigDictionary(files ? files->getValueMapFromFile(filename) : ValueMap());
}

void Configuration::loadConfigDictionary(const ValueMap& root)
{
    const auto metadata = root.find("metadata");
    if (metadata == root.end() || metadata->second.getType() != Value::Type::Map)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    const auto format = meta.find("format");
    if (format == meta.end() || format->second.asInt() != 1)
        return;

    const auto data = root.find("data");
    if (data == root.end() || data->second.getType() != Value::Type::Map)
        return;
    for (const auto& [key, value] : data->second.asValueMap())
        valueDict.emplace(key, value);  // keys already present win

    struct LightKey {
        const char* key;
        int Configuration::*field;
    };
    static const LightKey kLights[] = {
        {"zcore.3d.max_dir_light_in_shader", &Configuration::maxDirLightInShader},
        {"zcore.3d.max_point_light_in_shader", &Configuration::maxPointLightInShader},
        {"zcore.3d.max_spot_light_in_shader", &Configuration::maxSpotLightInShader},
    };
    for (const auto& light : kLights) {
        const auto found = valueDict.find(light.key);
        if (found != valueDict.end())
            this->*light.field = found->second.asInt();
        else
            valueDict[light.key] = Value(this->*light.field);
    }
}

}  // namespace zcore
