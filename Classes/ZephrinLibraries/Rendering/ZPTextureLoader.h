#pragma once

#include <cstddef>
#include <string>

#include "Rendering/ZPPNG.h"

// Turns PNG files into GL textures. Results are ZPPNGResult codes (0 = success). Everything
// but loadTextureDataWithPath needs the GL context of the calling thread.
class ZPTextureLoader {
public:
    // Decodes the PNG at the full path. A damaged file is deleted (so that it downloads again)
    // only when it lies inside the app's download storage; files elsewhere are kept.
    static int loadTextureDataWithPath(const std::string& path, ZPPixelBuffer& buffer, int& width, int& height);
    static int getTextureWithPath(const std::string& path, unsigned& textureName, int& width, int& height);
    static int getTextureWithBundleFile(const std::string& fileName, unsigned& textureName, int& width,
                                        int& height);
    // Uploads RGBA8888 pixels as a new GL_TEXTURE_2D (repeat, linear), left bound on the
    // active unit; textureName 0 when the size is refused. The buffer stays the caller's.
    static void createOpenGLTextureFromData(const unsigned char* buffer, int width, int height,
                                            unsigned& textureName);
    // A cube map from basePath + "_" + face + ".png" for the six faces. Only level count 0 is
    // supported. On failure the partial texture is deleted and textureName is 0.
    static int getTextureCube(const std::string& basePath, unsigned& textureName, int levelCount, int& width,
                              int& height);

    // getTextureWithPath keeps the decoded pixels of the files it uploaded lately (most recent
    // first, within a limit of bytes), so that a texture released and loaded again is not
    // decoded again while its file is unchanged. A low-memory warning releases them all.
    static constexpr std::size_t kDefaultDecodedImageCacheBytes = 16u * 1024u * 1024u;
    static void releaseDecodedImages();
    static std::size_t decodedImageBytes();
    static void setDecodedImageCacheLimit(std::size_t bytes);

    // The largest texture side decoded: GL_MAX_TEXTURE_SIZE as last read on a GL thread, at
    // most kPNGDefaultMaxDimension.
    static int maxTextureDimension();
};
