#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Core/Geometry.h"
#include "Rendering/ZPPNG.h"

// How a ZPTextureFile is built from a path.
enum class ZPTextureLoadType : std::int32_t {
    // Decode the PNG and upload it as a GL texture at once.
    LoadImmediately = 0,
    // Decode into pixelData only, no GL call (loader threads); upload later with
    // finalizeOpenGLTexture.
    LoadDataOnly = 1,
    // Ignore the path's file; read the bound frame buffer's pixels into pixelData.
    ReadCurrentFrameBuffer = 2,
};

// One texture as the engine holds it (through shared_ptr). textureName tells its state:
// 0 empty or failed, kPendingTextureName pixels in pixelData not uploaded yet, anything else
// an uploaded GL texture that this object owns.
class ZPTextureFile {
public:
    static constexpr unsigned kPendingTextureName = 0xFFFFFFFFu;

    explicit ZPTextureFile(const std::string& path, ZPTextureLoadType loadType = ZPTextureLoadType::LoadImmediately,
                           bool flip = false);
    // Takes ownership of an existing GL texture.
    ZPTextureFile(unsigned textureName, const std::string& path, int width, int height);
    ~ZPTextureFile();
    // Image files this process has read and decoded into textures so far.
    static std::size_t filesDecoded();
    ZPTextureFile(const ZPTextureFile&) = delete;
    ZPTextureFile& operator=(const ZPTextureFile&) = delete;

    // Uploads pixelData and frees it; only in the pending state.
    void finalizeOpenGLTexture();
    // Bounding box of the pixels whose alpha is not 0 (pending state only).
    zcore::Rect calculateActiveArea() const;
    // Replaces the GL texture with the PNG at path; the old texture stays when that fails.
    // path (the cache key) is not changed. True on success.
    bool reloadTextureWithPath(const std::string& newPath);

    void setAntialize(bool on);
    void setClamp(bool on);
    bool isAntialize() const { return antialize; }
    bool didFileLoad() const { return fileLoaded; }

    std::string path;
    std::int32_t retainCount = 0;
    unsigned textureName = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool loadFailed = false;
    std::int32_t loadResult = 0;
    ZPPixelBuffer pixelData;
    bool antialize = true;
    bool clamp = false;
    bool fileLoaded = false;

private:
    // Decodes and uploads (upload true) or only decodes into pixelData.
    void loadFromFile(const std::string& filePath, bool upload);
    void readCurrentFrameBuffer(const std::string& key, bool flip);
    // The fields of a successful construction.
    void takeLoaded(const std::string& filePath, unsigned name, int loadedWidth, int loadedHeight);
    // Binds the texture and sets one parameter pair after drawing what is queued.
    void changeParameters(unsigned parameterS, unsigned parameterT, int value);
    // Filtering and wrapping of this file on the texture just uploaded (and still bound).
    void applyOwnSettings();
    bool isUploaded() const { return textureName != 0 && textureName != kPendingTextureName; }
};
