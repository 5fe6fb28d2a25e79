#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"

class ZPTextureGroup;
class ZPTextureFile;
class ZPFrameBuffer;

// Pixels read back from a frame buffer: the rectangle actually read (clipped to the buffer,
// GL window coordinates, origin bottom left) and its RGBA bytes, bottom row first.
struct ZPPixelBlock {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    // Bytes of the pixel at (column, row) of the block; null outside it.
    const unsigned char* pixel(int column, int row) const
    {
        if (column < 0 || row < 0 || column >= width || row >= height)
            return nullptr;
        return rgba.data() + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4;
    }
};

// The blend functions game code draws with, so that it needs no GL constants.
enum class ZPBlendMode {
    // Source over, alpha accumulated: the state every frame starts with.
    Normal,
    // Source and destination added (ONE, ONE).
    Additive,
};

// The OpenGL ES manager. There are two instances: the main thread uses the first, every
// other thread the second; each one lives in its own GL context with its own programs,
// texture groups, frame buffers, vertex data objects and bound-state memos. No locks: an
// instance is only used by its thread kind.
class ZPOpenGLManager {
public:
    // The instance of the calling thread's kind, made on the first call of that kind.
    static ZPOpenGLManager* sharedManager();

    ZPOpenGLManager(const ZPOpenGLManager&) = delete;
    ZPOpenGLManager& operator=(const ZPOpenGLManager&) = delete;

    // ---- shader programs (ZPOpenGLManager.cpp) ----
    // Compiles, links and indexes every entry of the shader configuration. Once per instance,
    // with that instance's GL context current.
    void loadShaders();
    // Reads, creates and compiles one shader; on failure the shader is deleted.
    bool compileShader(unsigned* shader, unsigned type, const std::string& path);
    bool linkProgram(unsigned program);
    bool validateProgram(unsigned program);

    void useShader(const std::string& name);
    std::string getCurrentShader() const { return currentShader; }
    // The next useShader binds in full, even for the same name. No flush.
    void invalidateShader() { currentShader.clear(); }
    void applyCameraAndProjectionToCurentShader();
    // From the configuration only (GL is not asked); -1 when absent or no program is current.
    int getUniformLocation(const std::string& name) const;
    int getAttributeLocation(const std::string& name) const;
    // The layout of a float uniform's values: one float, a vector, or a matrix (column major).
    enum class UniformShape { Float, Vec2, Vec3, Vec4, Mat3, Mat4 };
    // Every uniform is set here: count values of the shape go to the current program's uniform of
    // that name and into the frame's fingerprint (Foundation/Core/ScreenChange.h), so a changed
    // uniform is never taken for a still frame. Nothing when the program has no such uniform.
    // Flushes.
    void setUniform(const std::string& name, UniformShape shape, const float* values, int count = 1);
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value) { setUniform(name, UniformShape::Float, &value); }
    void setUniformVec2(const std::string& name, float x, float y)
    {
        const float values[2] = {x, y};
        setUniform(name, UniformShape::Vec2, values);
    }
    void setUniformVec3(const std::string& name, const zcore::Vec3& value)
    {
        const float values[3] = {value.x, value.y, value.z};
        setUniform(name, UniformShape::Vec3, values);
    }
    void setUniformVec4(const std::string& name, const zcore::Vec4& value)
    {
        const float values[4] = {value.x, value.y, value.z, value.w};
        setUniform(name, UniformShape::Vec4, values);
    }
    void destroyShaders();

    // The configuration as loaded (its "Uniforms" replaced by name -> location mappings).
    const nlohmann::json& getShaderConfig() const { return shaderConfig; }
    // ---- end shader programs ----

    // ---- textures and texture groups (ZPOpenGLManagerTextures.cpp) ----
    bool retainTextureGroupWithResourceID(const std::string& resourceID, const std::string& shaderName);
    void releaseTextureGroupWithResourceID(const std::string& resourceID);
    bool textureGroupExists(const std::string& resourceID) const;
    bool bindTextureGroupWithResourceID(const std::string& resourceID, const std::string& skinTag,
                                        const std::string& shaderName);
    bool bindTextureGroupWithResourceID(const std::string& resourceID, const std::string& skinTag);
    void bindRawTexture(unsigned textureName, const std::string& samplerName, unsigned target);
    void permanentlyBindRawTexture(unsigned textureName, const std::string& samplerName);
    std::shared_ptr<ZPTextureFile> retainTextureAtPath(const std::string& path);
    bool releaseTextureAtPath(const std::string& path);
    std::shared_ptr<ZPTextureFile> getCachedTextureWithPath(const std::string& path) const;
    std::vector<std::string> getTexturePostfixesForShaderName(const std::string& shaderName) const;

    // A texture that retainTextureAtPath read from a file stays uploaded after its last release
    // (idle, most recently released first, within a limit of bytes), so that a screen shown
    // again takes its pictures back without another upload. An idle texture is taken again
    // only while its file keeps the stamp it was read with; one over a quarter of the room is
    // not kept. A low-memory warning and the end of the GL context release them all.
    static constexpr std::size_t kDefaultIdleTextureBytes = 32u * 1024u * 1024u;
    void releaseIdleTextures();
    std::size_t idleTextureBytes() const;
    std::size_t idleTextureCount() const;
    void setIdleTextureLimit(std::size_t bytes);

    // Groups made without loading files, and groups moved between shaders (previews).
    void createEmptyTexturGroupWithResourceID(const std::string& resourceID, const std::string& shaderName,
                                              int width, int height);
    bool createTextureGroupFromExistingTextureKeys(const std::vector<std::string>& keys,
                                                   const std::string& resourceID, const std::string& shaderName);
    bool loadAdditionalTexturesForGroup(const std::string& resourceID, const std::string& shaderName);
    bool setPrimaryShaderForGroup(const std::string& resourceID, const std::string& shaderName);
    std::string getPrimaryShaderForGroup(const std::string& resourceID);
    void clearUnneededTexturesForGroup(const std::string& resourceID);
    void swapTextureInGroupResourceID(const std::string& resourceID, const std::string& slotName,
                                      const std::string& path);
    void reloadTextureForGroup(const std::string& resourceID, const std::string& slotName, const std::string& path);
    void setRedirectMapForGroup(const std::string& resourceID, const nlohmann::json& redirects);
    void removeRedirectMapForGroup(const std::string& resourceID);

    // Skin textures live in a group under tags made of digits only.
    void addSkinTextureToGroupResourceID(const std::string& resourceID, const std::string& skinTag,
                                         const std::string& path);
    void removeSkinTextureInGroupResourceID(const std::string& resourceID, const std::string& skinTag);
    void removeAllSkinTexturesInGroupResourceID(const std::string& resourceID);

    // Queries: no flush.
    zcore::Size getSizeForTextureGroup(const std::string& resourceID);
    unsigned getRawTextureForGroup(const std::string& resourceID, const std::string& slotName);
    std::shared_ptr<ZPTextureFile> getTextureForGroupResourceID(const std::string& resourceID,
                                                                const std::string& slotName);
    std::vector<std::string> textureGroupsContainingString(const std::string& text) const;
    // The group itself, or null; reports nothing.
    std::shared_ptr<ZPTextureGroup> getTextureGroup(const std::string& resourceID) const;

    // Caches a texture made elsewhere under path; its count is not changed.
    void addExternalTextureToCache(const std::shared_ptr<ZPTextureFile>& texture, const std::string& path);

    // File names of a group: the postfix goes before the resolution tag and the extension.
    static std::string addTexturePostfix(const std::string& postfix, const std::string& resourceID);
    static std::string getTexturePostfix(const std::string& name);
    // Full paths of the shader's files for the resource ID; empty when any is missing.
    std::vector<std::string> getFilePathsToLoadForResourceID(const std::string& resourceID,
                                                             const std::string& shaderName) const;
    // ---- end textures and texture groups ----

    // ---- GL state, vertex data, clipping, captures (ZPOpenGLManagerState.cpp) ----
    // The sprite manager of this thread kind installs the batch flush here; empty = nothing
    // can be queued. Every state change calls flushSpriteBatch() first.
    void setSpriteBatchFlush(std::function<void()> flush) { spriteBatchFlush = std::move(flush); }
    void flushSpriteBatch()
    {
        if (spriteBatchFlush) spriteBatchFlush();
    }

    void UpdateHardwareScreenScale(float newScale, float width, float height);
    float GetScale() const { return scale; }
    float GetAspectRatio() const { return aspectRatio; }
    float GetHardwareWidth() const { return hardwareWidth; }
    float GetHardwareHeight() const { return hardwareHeight; }
    zcore::Size getScreenSize();

    void setExternalFrameBuffer(unsigned frameBufferName, const std::string& name, zcore::Size size);
    void setProjectionMatrix(const zcore::Mat4& matrix, const zcore::Vec3& camera);
    void setStartThreadState();
    void invalidateTextureBinding();
    // Binds a texture and notes its name in the frame's fingerprint (Foundation/Core/ScreenChange.h).
    static void bindTexture(unsigned target, unsigned name);
    // Notes one draw in the frame's fingerprint: its vertices and indices and the state it
    // draws under (its program's uniforms, framebuffer, clipping, projection), before it is made or skipped.
    void noteDraw(const void* vertices, std::size_t vertexBytes, const void* indices = nullptr,
                  std::size_t indexBytes = 0) const;
    void bindFrameBuffer(const std::string& name);
    std::string getCurrentFramebufferName() const { return currentFramebufferName; }
    // A headless run sees only the frames it saves: the main render of any other frame skips
    // its draws to the screen (every state change still runs, so the next saved frame is drawn
    // the same). A pass that reads the screen's pixels back renders under ScreenPixelsWanted.
    void setUnseenFrame(bool unseen) { unseenFrame = unseen; }
    // The next frame drawn is unseen too: a buffer that only the next frame shows (drawn
    // again every frame, as the screen manager's transition buffer) skips its draws as well.
    void setNextFrameUnseen(bool unseen) { nextFrameUnseen = unseen; }
    void setDrawnForNextFrame(const std::string& name) { nextFrameBufferName = name; }
    bool skipsScreenDraws() const
    {
        return unseenFrame && screenPixelsWanted == 0 &&
               (frontFramebufferBound || (nextFrameUnseen && nextFrameBufferBound));
    }
    class ScreenPixelsWanted {
    public:
        explicit ScreenPixelsWanted(ZPOpenGLManager* manager) : gl(manager) { if (gl) ++gl->screenPixelsWanted; }
        ~ScreenPixelsWanted() { if (gl) --gl->screenPixelsWanted; }
        ScreenPixelsWanted(const ScreenPixelsWanted&) = delete;
        ScreenPixelsWanted& operator=(const ScreenPixelsWanted&) = delete;
    private:
        ZPOpenGLManager* gl;
    };
    void setFullScreenViewport();
    void setClippingFor(const zcore::Rect& rect);
    bool isClipping() const { return clipping; }
    unsigned checkForErrors();

    // Named vertex buffer objects (coloured vertex: 24 bytes, plain vertex: 16 bytes).
    // A second retain of a name only counts; its vertices are not uploaded.
    void retainVertexData(const void* vertices, const std::string& name, long count, bool hasColor);
    void releaseVertexData(const std::string& name);
    void bindVertexData(const std::string& name);
    // Unbinds GL_ARRAY_BUFFER but keeps the memo.
    void unbindVertexData();
    // Client-side sprite vertices (28 bytes each) for the current program.
    void bindVertexArrayWithData(const void* vertices);
    std::string getCurrentVertexData() const { return currentVertexData; }
    const nlohmann::json& getVertexDataObjects() const { return vertexDataObjects; }
    // Bytes 20..23 of each of the first count coloured vertices.
    static void setVertexColorforPointerData(void* vertices, int count, unsigned char r, unsigned char g,
                                             unsigned char b, unsigned char a);

    // While clipping: rect equals the rectangle in force; otherwise: rect's width is 0.
    bool isClippingFor(const zcore::Rect& rect) const;
    zcore::Rect getClippingRect() const { return clippingRect; }
    const zcore::Mat4& getProjectionMatrix() const { return projectionMatrix; }
    const zcore::Vec3& getCameraPosition() const { return cameraPosition; }

    // Reads rect of the bound frame buffer into a PNG (rows bottom first unless flip), with a
    // drop shadow when shadowOffset is not 0. The viewport stays set to rect. False when the
    // rectangle is empty or the file could not be written.
    bool writeCurrentFramebufferToPngAtPath(const std::string& path, bool flip, int shadowOffset,
                                            const zcore::Rect& rect);
    // The whole frame buffer named by getCurrentFramebufferName().
    bool writeCurrentFramebufferToPngAtPath(const std::string& path, bool flip, int shadowOffset);

    // Waits for the drawing so far, then reads the rectangle (GL window pixels, origin bottom
    // left) of the named frame buffer as RGBA bytes with pack alignment 1. The rectangle is
    // clipped to the buffer, so a block near an edge comes back smaller (possibly empty). False
    // for a negative width or height or an unknown name (logged); out then stays empty. The
    // frame buffer bound before is bound again.
    bool readPixels(const std::string& frameBufferName, int x, int y, int width, int height, ZPPixelBlock& out);
    // The clear colour, and clearing the bound frame buffer's colour with it.
    void setClearColor(const zcore::Vec4& color);
    void clearColorBuffer();
    // Current blend functions; setBlendMode flushes the batch first.
    void setBlendMode(ZPBlendMode mode);

    // Hue in degrees (x), saturation (y), value (z) -> red, green, blue on the value's scale.
    static zcore::Vec3 HSVtoRGB(const zcore::Vec3& hsv);
    // Four floats per corner, x and y first.
    static void GetWidthOfSpriteIndex(int index, const float* cornerTable, float* width, float* height);
    // ---- end GL state, vertex data, clipping, captures ----

    // ---- frame buffers and texture memory (ZPOpenGLManagerFrameBuffers.cpp) ----
    void retainFrameBuffer(const std::string& name, int width, int height, bool nearest);
    void releaseFrameBuffer(const std::string& name);
    bool doesFrameBufferExistWithName(const std::string& name) const;
    zcore::Size getFramebufferSize(const std::string& name) const;
    // Null when not registered. No flush.
    std::shared_ptr<ZPFrameBuffer> getFrameBuffer(const std::string& name) const;
    // The frame buffer's colour texture into the current shader's sampler.
    void bindFrameBufferTexture(const std::string& name, const std::string& samplerName);
    // The colour texture becomes the cached texture under key; the frame buffer goes.
    void convertFrameBufferWithKey(const std::string& name, const std::string& key);
    // One frame buffer per texture postfix of the shader (prefix + postfix) becomes a group.
    bool convertFrameBufferGroupToTextureGroupWithFrameBuffer(const std::string& prefix,
                                                              const std::string& resourceID,
                                                              const std::string& shaderName);
    // RGBA pixels of the texture, bottom row first unless flip; empty when there is none.
    // The bound frame buffer and the viewport are restored.
    std::vector<unsigned char> getRawTextureDataWithTextureFile(const std::shared_ptr<ZPTextureFile>& texture,
                                                                bool flip);
    float memoryMBUsedInTextureGroup(const std::string& resourceID) const;
    float memoryMBUsedInTextures() const;
    float memoryMBUsedInFrameBuffers() const;
    float memoryMBUsed() const;
    void printMemoryIfOverMax() const {}
    // ---- end frame buffers and texture memory ----

    // Set by the screen manager while a screen slides in or out.
    float viewportOffsetX = 0.0f;
    float viewportOffsetY = 0.0f;

private:
    ZPOpenGLManager();
    ~ZPOpenGLManager() = default;

    // Logs the configuration, records the "BadShaders" crash report; the caller rethrows.
    void reportBadShaderData(const std::exception& error) const;
    // The location of the current program's uniform to set, the sprite batch flushed before it;
    // -1 when the program has none.
    int uniformToSet(const std::string& name);
    // The configuration file was missing, unreadable or not a mapping.
    bool shaderConfigUnusable = false;
    bool shadersLoaded = false;

    float scale = 1.0f;
    float aspectRatio = 0.0f;
    float hardwareWidth = 0.0f;
    float hardwareHeight = 0.0f;
    bool startStateReady = false;

    std::unordered_map<std::string, std::shared_ptr<ZPTextureGroup>> textureGroups;
    std::unordered_map<std::string, std::shared_ptr<ZPTextureFile>> textureCache;
    std::unordered_map<std::string, std::shared_ptr<ZPFrameBuffer>> frameBuffers;
    nlohmann::json vertexDataObjects = nlohmann::json::object();
    nlohmann::json shaderConfig;
    std::string lastBoundGroupID;
    std::string lastBoundSkinTag;
    std::string currentShader;
    std::string currentVertexData;
    std::string currentFramebufferName;
    // Kept by bindFrameBuffer: every batch flush asks, and comparing the name each time costs.
    bool frontFramebufferBound = false;
    std::string nextFrameBufferName;
    bool nextFrameBufferBound = false;
    bool unseenFrame = false;
    bool nextFrameUnseen = false;
    int screenPixelsWanted = 0;
    zcore::Rect clippingRect;
    bool clipping = false;
    zcore::Mat4 projectionMatrix;
    zcore::Vec3 cameraPosition;

    std::function<void()> spriteBatchFlush;

    // What retainTextureAtPath read from files and the idle textures (ZPOpenGLManagerTextures.cpp).
    struct FileTextures;
    std::shared_ptr<FileTextures> fileTextures;

    // ---- textures and texture groups (ZPOpenGLManagerTextures.cpp), private ----
    // The configuration entry of a shader, or null when it has none (or it is not a mapping).
    const nlohmann::json* shaderEntryNamed(const std::string& shaderName) const;
    // The same, alerting the message when there is none.
    const nlohmann::json* shaderEntryOrAlert(const std::string& shaderName, const std::string& message) const;
    // (full path, slot) of every mapped file of the shader that the group does not hold yet;
    // false with the missing file's path (or "" for an unusable ID) in missingPath.
    bool collectGroupFiles(const nlohmann::json& shaderEntry, const std::string& resourceID,
                           const ZPTextureGroup* held, std::vector<std::pair<std::string, std::string>>& files,
                           std::string& missingPath) const;
    // Fills the slots from the cache; false at the first file that does not load.
    bool retainGroupFiles(ZPTextureGroup& group, const nlohmann::json& shaderEntry,
                          const std::vector<std::pair<std::string, std::string>>& files, bool growSize);
    // The group of the resource ID, or null after alerting the message.
    ZPTextureGroup* groupOrAlert(const std::string& resourceID, const std::string& message) const;
    void releaseSlotTexture(const std::shared_ptr<ZPTextureFile>& texture);
    // The idle texture of path when its file is unchanged, back in the cache with one count.
    std::shared_ptr<ZPTextureFile> takeIdleTexture(const std::string& path);
    // A texture whose last count went: idle when retainTextureAtPath read it from path.
    void keepIdleTexture(const std::string& path, std::shared_ptr<ZPTextureFile> texture);
    // path names something else from now on (or must be read again): nothing kept for it.
    void forgetFileTexture(const std::string& path);
    // The idle textures that the cache does not hold as well, for the memory figure.
    std::vector<const ZPTextureFile*> idleTexturesOutsideCache() const;
    // A bind memo of this group is stale once the group's textures change.
    void forgetBindingOfGroup(const std::string& resourceID);
    void bindSampler(const ZPTextureGroup& group, const std::string& resourceID, const std::string& skinTag,
                     const std::string& samplerName, const nlohmann::json& sampler);
    // ---- end textures and texture groups, private ----

    // ---- GL state, vertex data, clipping, captures (ZPOpenGLManagerState.cpp), private ----
    // ---- end GL state, vertex data, clipping, captures, private ----

    // ---- frame buffers and texture memory (ZPOpenGLManagerFrameBuffers.cpp), private ----
    // ---- end frame buffers and texture memory, private ----
};

// Sets a blend mode for the life of the scope and puts back the blend functions that were in
// force before (whatever set them). Main thread or the thread that owns the current context.
class ZPScopedBlendMode {
public:
    explicit ZPScopedBlendMode(ZPBlendMode mode);
    ~ZPScopedBlendMode();
    ZPScopedBlendMode(const ZPScopedBlendMode&) = delete;
    ZPScopedBlendMode& operator=(const ZPScopedBlendMode&) = delete;

private:
    // Source RGB, destination RGB, source alpha, destination alpha as GL had them.
    int saved[4] = {0, 0, 0, 0};
    bool blendWasOn = true;
};
