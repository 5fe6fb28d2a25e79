/*
 * Compiles the GL programs listed in a YAML configuration and switches between them while keeping
 * their uniforms in step. The constructor reads the configuration, loadShaders rewrites its
 * entries in place with program names and uniform locations, and useShader and the uniform setters
 * then work from those entries through currentShader. A program therefore has to be loaded before
 * it can be used, and used before its uniforms can be set. Queued sprite quads are flushed before
 * a program or uniform changes, since they must be drawn with the state they were queued under.
 */
#include "Rendering/ZPOpenGLManager.h"

#include <GLES2/gl2.h>

#include <stdexcept>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPThreading.h"
#include "Foundation/ZPYAML.h"
#include "Networking/ZPCrashReportHelper.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/GLView.h"

using nlohmann::json;

namespace {

const char* const kShaderConfigFile = "ZephrinEngineShaderConfig.yaml";
// On this platform the bundle keeps the sources in a folder of their own.
const char* const kShaderFolder = "Shaders/";

// The bundle path of a shader source: the bundle's top level first, then its shader folder.
// Empty when neither has it, which then reads as an empty source.
std::string shaderSourcePath(const std::string& fileName)
{
    std::string path = ZPFileManager::getBundlePathForFile(fileName);
    if (path.empty())
        path = ZPFileManager::getBundlePathForFile(kShaderFolder + fileName);
    return path;
}

// A shader object's or program's info log, as the GL reports it.
template <typename GetIv, typename GetLog>
std::string infoLog(unsigned object, GetIv getIv, GetLog getLog)
{
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    // GL counts the terminating zero in the length, so a length of 1 is an empty log. The extra
    // zeroed byte ends the text even if a driver fills the whole buffer.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    getLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// One member of the named program's entry, or null when there is no such entry or member.
const json* memberOf(const json& config, const std::string& name, const char* key)
{
    if (name.empty() || !config.is_object())
        return nullptr;
    auto found = config.find(name);
    if (found == config.end() || !found->is_object())
        return nullptr;
    auto member = found->find(key);
    return member == found->end() ? nullptr : &*member;
}

// Vertex programs that move texture coordinates read an identity matrix unless a caller sets
// another: the sprite batch applies texture matrices to the vertices itself. An unset mat4 is
// all zeros and would sample one texel for every pixel, so each program starts at identity.
void setIdentityTextureMatrix(GLuint program)
{
    const GLint location = glGetUniformLocation(program, "textureMatrix");
    if (location < 0)
        return;
    // glUniform calls write to the program in use, so this one is made current and left so;
    // loadShaders puts the earlier program back after its loop.
    glUseProgram(program);
    glUniformMatrix4fv(location, 1, GL_FALSE, zcore::Mat4::IDENTITY.m);
}

}  // namespace

ZPOpenGLManager* ZPOpenGLManager::sharedManager()
{
    // Both live until the process ends: their GL objects belong to contexts that may be gone.
    if (ZPThreading::isMainThread()) {
        // Built on the first main-thread call, which is when the configuration is read and the
        // bound frame buffer is queried. All other threads share the second instance.
        static ZPOpenGLManager* const first = new ZPOpenGLManager();
        return first;
    }
    static ZPOpenGLManager* const second = new ZPOpenGLManager();
    return second;
}

ZPOpenGLManager::ZPOpenGLManager()
{
    try {
        shaderConfig = ZPYAML::readYAMLFile(kShaderConfigFile);
    } catch (const std::exception& error) {
        ZPLogMessage(std::string("ZPOpenGLManager ZPOpenGLManager: ") + kShaderConfigFile +
                     " could not be read: " + error.what());
        // A null document fails the object test below, so a read error and a missing file end in
        // the same flagged state: construction goes on and loadShaders throws later.
        shaderConfig = json();
    }
    if (!shaderConfig.is_object()) {
        // A missing file reads as an empty document; loadShaders refuses to start on it.
        shaderConfigUnusable = true;
        shaderConfig = json::object();
    }

    zcore::Size frameSize;
    if (zcore::Director* director = zcore::Director::getInstance()) {
        if (zcore::GLView* view = director->getOpenGLView())
            frameSize = view->getFrameSize();
    }

    // With no context current (the loader thread) the query writes nothing: "Front" is 0.
    GLint front = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &front);
    setExternalFrameBuffer(static_cast<unsigned>(front), "Front", frameSize);

    scale = 1.0f;
    hardwareWidth = frameSize.width;
    hardwareHeight = frameSize.height;
    aspectRatio = hardwareHeight > 0.0f ? hardwareWidth / hardwareHeight : 0.0f;
    getScreenSize();
}

void ZPOpenGLManager::reportBadShaderData(const std::exception& error) const
{
    ZPLogMessage("ZPOpenGLManager loadShaders: Failed to access proper shader data.\n" + shaderConfig.dump(4));
    json data = json::object();
    data["shaders"] = shaderConfig;
    data["exception"] = error.what();
    ZPCrashReportHelper::logCrashReportDataToFile("BadShaders", data);
}

// Leaves *shader at 0 on failure, with the object already deleted, so the caller cleans up only
// what it made before this call. The log is written on success too, as it may hold warnings.
bool ZPOpenGLManager::compileShader(unsigned* shader, unsigned type, const std::string& path)
{
    const std::string source = ZPString::readFromFile(path);
    const char* text = source.c_str();
    *shader = glCreateShader(type);
    glShaderSource(*shader, 1, &text, nullptr);
    glCompileShader(*shader);

    const std::string log = infoLog(*shader, glGetShaderiv, glGetShaderInfoLog);
    if (!log.empty())
        ZPLogMessage("Shader compile log:\n" + log);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // Some compilers accept an empty text; a missing source is a failure all the same.
    if (source.empty())
        status = 0;
    if (status == 0) {
        glDeleteShader(*shader);
        *shader = 0;
    }
    return status != 0;
}

bool ZPOpenGLManager::linkProgram(unsigned program)
{
    // Attribute locations are fixed at this point, so glBindAttribLocation has to come first;
    // uniform locations exist only afterwards.
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0;
}

// Checks whether the program can run in the GL state of this moment, so a program that linked may
// still fail here.
bool ZPOpenGLManager::validateProgram(unsigned program)
{
    glValidateProgram(program);
    const std::string log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
    if (!log.empty())
        ZPLogMessage("Program validate log:\n" + log);
    GLint status = 0;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
    return status != 0;
}

// Turns the configuration entries into GL programs one at a time. A compile or link failure is
// logged and skipped, and a malformed entry is caught, so one bad program does not stop the rest;
// an unusable configuration throws. On success "Program" holds the GL name and "Uniforms" maps
// names to locations. It does its work once per instance.
void ZPOpenGLManager::loadShaders()
{
    if (shaderConfigUnusable) {
        const std::string message = std::string("ZPOpenGLManager loadShaders: the shader configuration ") +
                                    kShaderConfigFile + " is missing or is not a mapping of programs";
        ZPLogMessage(message);
        throw std::runtime_error(message);
    }
    if (shadersLoaded) {
        // The uniform lists have become location tables; a second pass would break every entry.
        ZPLogMessage("ZPOpenGLManager loadShaders: the shaders of this instance are already loaded");
        return;
    }
    shadersLoaded = true;
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);

    for (auto item = shaderConfig.begin(); item != shaderConfig.end(); ++item) {
        const std::string key = item.key();
        json& entry = item.value();
        unsigned program = 0;
        unsigned vertexShader = 0;
        unsigned fragmentShader = 0;
        try {
            // Written first so that each early continue leaves an entry that useShader refuses. An
            // entry that is plain text or a list throws here and lands in the catch below.
            entry["Program"] = 0;
            // Without "FileName" the entry's key names the sources: "Basic" reads BasicShader.vsh
            // and BasicShader.fsh. With it, several entries can share one pair of files.
            std::string base = key + "Shader";
            if (entry.contains("FileName"))
                base = entry["FileName"].get<std::string>();

            program = glCreateProgram();
            if (!compileShader(&vertexShader, GL_VERTEX_SHADER, shaderSourcePath(base + ".vsh"))) {
                ZPLogMessage("Failed to compile vertex shader " + key);
                glDeleteProgram(program);
                continue;
            }
            if (!compileShader(&fragmentShader, GL_FRAGMENT_SHADER, shaderSourcePath(base + ".fsh"))) {
                ZPLogMessage("Failed to compile fragment shader " + key);
                glDeleteShader(vertexShader);
                glDeleteProgram(program);
                continue;
            }
            glAttachShader(program, vertexShader);
            glAttachShader(program, fragmentShader);

            const json attributes = entry.value("Attributes", json::array());
            // Locations follow the list order, the first name getting 0 and the second 1.
            // getAttributeLocation returns the list index without asking GL, so the two must keep
            // the same numbering.
            GLuint location = 0;
            for (const json& name : attributes)
                glBindAttribLocation(program, location++, name.get<std::string>().c_str());

            if (!linkProgram(program)) {
                ZPLogMessage("Failed to link program: " + std::to_string(program));
                glDeleteShader(vertexShader);
                glDeleteShader(fragmentShader);
                glDeleteProgram(program);
                continue;
            }

            // Only uniforms GL finds in the linked program get an entry; one the compiler dropped
            // is logged, and setting it later does nothing. With none found this stays null, for
            // which getUniformLocation returns -1.
            json uniforms;
            for (const json& name : entry.value("Uniforms", json::array())) {
                const std::string text = name.get<std::string>();
                const GLint found = glGetUniformLocation(program, text.c_str());
                if (found >= 0)
                    uniforms[text] = found;
                else
                    ZPLogMessage("Uniform " + text + " not found in shader " + key);
            }

            if (entry.contains("TexturesUsed")) {
                int slot = 0;
                json& samplers = entry["TexturesUsed"];
                // The json object iterates in key order, not file order, so texture slots go by
                // sorted name: samplers "a" and "b" get 0 and 1. A sampler that is not found still
                // takes up its slot, and its offset of -1 makes glUniform1i ignore it.
                for (auto sampler = samplers.begin(); sampler != samplers.end(); ++sampler, ++slot) {
                    GLint offset = glGetUniformLocation(program, sampler.key().c_str());
                    if (offset < 0) {
                        ZPLogMessage("Uniform for texture " + sampler.key() + " not found in shader " + key);
                        offset = -1;
                    }
                    sampler.value()["Offset"] = offset;
                    sampler.value()["TextureSlot"] = slot;
                }
            }

            entry["Uniforms"] = uniforms;
            setIdentityTextureMatrix(program);
            // The linked program keeps its executable, so the shader objects can go; detaching
            // first lets them be freed now rather than with the program.
            glDetachShader(program, vertexShader);
            glDetachShader(program, fragmentShader);
            glDeleteShader(vertexShader);
            glDeleteShader(fragmentShader);
            entry["Program"] = program;
        } catch (const json::exception& error) {
            // Bad data in one entry leaves that entry unloaded; the others still load.
            if (vertexShader != 0)
                glDeleteShader(vertexShader);
            if (fragmentShader != 0)
                glDeleteShader(fragmentShader);
            if (program != 0)
                glDeleteProgram(program);
            if (entry.is_object())
                entry["Program"] = 0;
            reportBadShaderData(error);
        }
    }
    glUseProgram(static_cast<GLuint>(previousProgram));
}

void ZPOpenGLManager::useShader(const std::string& name)
{
    // A repeated name does not flush, so quads queued under this program stay batched.
    if (name == currentShader)
        return;
    flushSpriteBatch();
    currentVertexData.clear();
    lastBoundGroupID.clear();

    auto found = shaderConfig.find(name);
    if (found == shaderConfig.end()) {
        ZPLogMessage("Attempted to bind a non-existant shader.");
        return;
    }
    const json& entry = *found;
    const auto program = entry.is_object() ? entry.find("Program") : entry.end();
    if (!entry.is_object() || program == entry.end() || !program->is_number_integer() || program->get<long long>() <= 0) {
        // Entries with bad data were reported when they were loaded and never got a program.
        ZPLogMessage("Attempted to bind an uninitialized shader.");
        return;
    }

    glUseProgram(program->get<unsigned>());
    zcore::ScreenChange::useProgram(program->get<unsigned>());
    // Has to precede the calls below, as the uniform setters look locations up under
    // currentShader.
    currentShader = name;

    if (auto samplers = entry.find("TexturesUsed"); samplers != entry.end()) {
        try {
            for (const json& sampler : *samplers)
                glUniform1i(sampler.at("Offset").get<GLint>(), sampler.at("TextureSlot").get<GLint>());
        } catch (const std::exception&) {
            ZPAlertMessage("Error when binding textures");
        }
    }
    // Uniform values belong to each program, so one that was not in use during a camera change
    // holds the old values until this uploads the current ones.
    applyCameraAndProjectionToCurentShader();
}

void ZPOpenGLManager::applyCameraAndProjectionToCurentShader()
{
    // Needed even though the setters flush, as they return before flushing when the program lacks
    // the uniform.
    flushSpriteBatch();
    setUniformVec3("cameraPosition", cameraPosition);
    setUniform("projectionMatrix", UniformShape::Mat4, projectionMatrix.m);
}

// Reads the table loadShaders stored, with no GL query. The result is -1 for an unknown name, and
// also before loading, when "Uniforms" is still a list of names.
int ZPOpenGLManager::getUniformLocation(const std::string& name) const
{
    const json* uniforms = memberOf(shaderConfig, currentShader, "Uniforms");
    if (!uniforms || !uniforms->is_object())
        return -1;
    auto location = uniforms->find(name);
    if (location == uniforms->end() || !location->is_number_integer())
        return -1;
    return location->get<int>();
}

int ZPOpenGLManager::uniformToSet(const std::string& name)
{
    const int location = getUniformLocation(name);
    // Returning before the flush means a uniform the program lacks does not break up the batch.
    if (location < 0)
        return -1;
    // Queued quads keep the values they were queued under; drawing them may bind their own
    // program (or the text's), so the caller's program is made current again.
    const std::string shader = currentShader;
    flushSpriteBatch();
    // The location is valid only in the program it was looked up in; writing it while another is
    // current would hit an unrelated uniform or raise a GL error.
    if (currentShader != shader)
        useShader(shader);
    return location;
}

void ZPOpenGLManager::setUniform(const std::string& name, UniformShape shape, const float* values, int count)
{
    if (count < 1 || !values)
        return;
    const int location = uniformToSet(name);
    if (location < 0)
        return;
    // Floats in one element, used to count the bytes noted below: two Vec3 values make 3 * 2 * 4 =
    // 24 bytes.
    std::size_t floats = 1;
    switch (shape) {
    case UniformShape::Float: glUniform1fv(location, count, values); break;
    case UniformShape::Vec2: glUniform2fv(location, count, values); floats = 2; break;
    case UniformShape::Vec3: glUniform3fv(location, count, values); floats = 3; break;
    case UniformShape::Vec4: glUniform4fv(location, count, values); floats = 4; break;
    case UniformShape::Mat3: glUniformMatrix3fv(location, count, GL_FALSE, values); floats = 9; break;
    case UniformShape::Mat4: glUniformMatrix4fv(location, count, GL_FALSE, values); floats = 16; break;
    }
    // The location too: the same values in another uniform draw something else.
    zcore::ScreenChange::noteUniformValue(location);
    zcore::ScreenChange::noteUniformInput(values, floats * static_cast<std::size_t>(count) * sizeof(float));
}

void ZPOpenGLManager::setUniformInt(const std::string& name, int value)
{
    const int location = uniformToSet(name);
    if (location < 0)
        return;
    glUniform1i(location, value);
    zcore::ScreenChange::noteUniformValue(location);
    zcore::ScreenChange::noteUniformValue(value);
}

int ZPOpenGLManager::getAttributeLocation(const std::string& name) const
{
    const json* attributes = memberOf(shaderConfig, currentShader, "Attributes");
    if (!attributes || !attributes->is_array())
        return -1;
    for (size_t i = 0; i < attributes->size(); ++i) {
        const json& attribute = (*attributes)[i];
        if (attribute.is_string() && attribute.get_ref<const std::string&>() == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Zeroing the name makes useShader refuse the entry and lets a second call skip it. GL keeps a
// deleted program that is in use until another replaces it.
void ZPOpenGLManager::destroyShaders()
{
    for (json& entry : shaderConfig) {
        if (!entry.is_object())
            continue;
        auto program = entry.find("Program");
        if (program == entry.end() || !program->is_number_integer() || program->get<long long>() <= 0)
            continue;
        glDeleteProgram(program->get<unsigned>());
        *program = 0;
    }
}
