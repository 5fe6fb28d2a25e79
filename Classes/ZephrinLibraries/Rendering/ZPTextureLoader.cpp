#include "Rendering/ZPTextureLoader.h"

#include <GLES2/gl2.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"

namespace zptextureloaderdetail {

// Decoded pixels of files uploaded lately, so that a texture released when a screen unloads
// (a font page every screen shares) is uploaded again without decoding its PNG once more. An
// entry is used only while its file keeps the size and modification time it was decoded from.
struct DecodedImage {
    std::string path;
    zpfile::FileStamp stamp;
    int width = 0;
    int height = 0;
    std::shared_ptr<const unsigned char[]> pixels;
    std::size_t bytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }
};

struct DecodedImages {
    std::mutex mutex;
    std::list<DecodedImage> recent;  // most recently used first
    std::size_t bytes = 0;
    std::size_t limit = ZPTextureLoader::kDefaultDecodedImageCacheBytes;
};

DecodedImages& decodedImages()
{
    static DecodedImages images;
    return images;
}

void trimTo(DecodedImages& images, std::size_t limit)
{
    while (images.bytes > limit && !images.recent.empty()) {
        images.bytes -= images.recent.back().bytes();
        images.recent.pop_back();
    }
}

// The kept pixels of the file as it is now; a stale entry is dropped.
bool findDecoded(const std::string& path, DecodedImage& found)
{
    zpfile::FileStamp stamp;
    const bool stamped = zpfile::readFileStamp(path, stamp);
    DecodedImages& images = decodedImages();
    std::lock_guard<std::mutex> lock(images.mutex);
    for (auto entry = images.recent.begin(); entry != images.recent.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (!stamped || entry->stamp != stamp) {
            images.bytes -= entry->bytes();
            images.recent.erase(entry);
            return false;
        }
        images.recent.splice(images.recent.begin(), images.recent, entry);
        found = *entry;
        return true;
    }
    return false;
}

void registerLowMemoryRelease()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ZPPlatform::addLowMemoryRelease([] { ZPTextureLoader::releaseDecodedImages(); }); });
}

void keepDecoded(const std::string& path, std::shared_ptr<const unsigned char[]> pixels, int width, int height)
{
    DecodedImage image;
    if (!zpfile::readFileStamp(path, image.stamp))
        return;
    image.path = path;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    registerLowMemoryRelease();
    DecodedImages& images = decodedImages();
    std::lock_guard<std::mutex> lock(images.mutex);
    // One image may take at most a quarter of the room, so that a large sheet never pushes out
    // the shared small ones.
    if (image.bytes() > images.limit / 4)
        return;
    for (auto entry = images.recent.begin(); entry != images.recent.end(); ++entry) {
        if (entry->path == path) {
            images.bytes -= entry->bytes();
            images.recent.erase(entry);
            break;
        }
    }
    images.bytes += image.bytes();
    images.recent.push_front(std::move(image));
    trimTo(images, images.limit);
}

}  // namespace zptextureloaderdetail

namespace {

std::atomic<int> gMaxTextureDimension{kPNGDefaultMaxDimension};

// Reads GL_MAX_TEXTURE_SIZE of the current context into the shared limit, which never goes
// past the decoder's own cap.
void refreshMaxTextureDimension()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size > 0)
        gMaxTextureDimension.store(std::min<int>(size, kPNGDefaultMaxDimension), std::memory_order_relaxed);
}

// The path of the file when it may be deleted: a regular file (not a link) lying directly in
// the download storage folder and recorded there by the file table; "" otherwise, with the
// reason in why. Paths come from package data, so nothing else is ever deleted: not the
// store's database under "db/", not the bundle, the backed-up folder or the system.
std::string downloadedFileToRemove(const std::string& path, std::string& why)
{
    namespace fs = std::filesystem;
    why = "outside the download folder";
    std::error_code error;
    const fs::path file(path);
    const std::string name = file.filename().string();
    if (!ZPFileManager::isPlainFileName(name) || !fs::is_regular_file(fs::symlink_status(file, error)) || error)
        return std::string();
    const std::string storage = ZPPlatform::getNoBackupPath();
    if (storage.empty() || !file.has_parent_path())
        return std::string();
    const fs::path folder = fs::canonical(file.parent_path(), error);
    if (error)
        return std::string();
    const fs::path root = fs::canonical(storage, error);
    if (error || folder != root)
        return std::string();
    if (!ZPFileManager::isRecordedAt(name, "S")) {
        why = "the file table does not record";
        return std::string();
    }
    return (root / name).string();
}

// Deletes a file that failed to decode when it may be downloaded again; true when deleted.
bool removeUndecodableFile(const std::string& path)
{
    std::string why;
    const std::string removable = downloadedFileToRemove(path, why);
    if (removable.empty()) {
        ZPLogMessage("ZPTextureLoader::loadTextureDataWithPath: kept undecodable file " + why + " " + path);
        return false;
    }
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    if (utils == nullptr || !utils->removeFile(removable))
        return false;
    return true;
}

}  // namespace

int ZPTextureLoader::maxTextureDimension()
{
    return gMaxTextureDimension.load(std::memory_order_relaxed);
}

namespace zptextureloaderdetail {

// What loadTextureDataWithPath says (and does) about a decode that did not succeed.
void reportDecodeResult(const std::string& path, int result)
{
    if (result == ZPPNGDecodeError && removeUndecodableFile(path)) {
        const std::string message = "Had error loading texture " + path + " but deleted it so it would reload";
        // Deleting a file is worth a line in the log, not only the developer alert.
        ZPLogMessage(message);
        ZPAlertMessage(message);
    } else if (result != ZPPNGSuccess) {
        ZPAlertMessage("Had error loading texture " + path);
    }
}

// A new GL_TEXTURE_2D of the loader's parameters, left bound; pixels may be null (filled later).
GLuint newTexture(const unsigned char* pixels, int width, int height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // A texture's pixels are not in any draw's inputs: what shows it is drawn again.
    zcore::ScreenChange::mark();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

// A file at least this large is decoded on a helper thread while the calling (GL) thread
// uploads its bands; a smaller one decodes faster than a thread starts.
constexpr std::uintmax_t kOverlappedDecodeFileBytes = 64 * 1024;

// Decodes the file and uploads each band of rows as soon as the decoder has finished it, so
// that the upload costs little beyond the decode. The texture holds exactly the decoded
// pixels; on failure no texture is left. GL thread only.
int decodeAndUpload(const std::string& path, ZPPixelBuffer& buffer, int& width, int& height, GLuint& texture)
{
    texture = 0;
    int uploaded = 0;
    // Rows [uploaded, ready) of the buffer are final and not yet in the texture.
    const auto upload = [&](const unsigned char* pixels, int imageWidth, int imageHeight, int ready) {
        if (texture == 0)
            texture = newTexture(nullptr, imageWidth, imageHeight);
        if (ready > uploaded) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, uploaded, imageWidth, ready - uploaded, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels + std::size_t(uploaded) * std::size_t(imageWidth) * 4);
            uploaded = ready;
        }
    };
    const int limit = ZPTextureLoader::maxTextureDimension();
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
    int result = ZPPNGNoData;
    const auto decodeHere = [&] {
        return LoadPNG24InBands(buffer, path, &width, &height, limit,
                                [&](const unsigned char* pixels, int w, int h, int first, int count) {
                                    upload(pixels, w, h, first + count);
                                });
    };
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        const unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        int ready = -1;  // rows final so far; -1 until the buffer exists
        bool done = false;
    } progress;
    std::thread decoder;
    if (!error && fileBytes >= kOverlappedDecodeFileBytes) {
        try {
            decoder = std::thread([&] {
                const int decoded =
                    LoadPNG24InBands(buffer, path, &width, &height, limit,
                                     [&](const unsigned char* pixels, int w, int h, int first, int count) {
                                         std::lock_guard<std::mutex> lock(progress.mutex);
                                         progress.pixels = pixels;
                                         progress.width = w;
                                         progress.height = h;
                                         progress.ready = first + count;
                                         progress.changed.notify_one();
                                     });
                std::lock_guard<std::mutex> lock(progress.mutex);
                result = decoded;
                progress.done = true;
                progress.changed.notify_one();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the file decodes here, as a small one does.
        }
    }
    if (!decoder.joinable()) {
        result = decodeHere();
    } else {
        bool populated = false;
        std::unique_lock<std::mutex> lock(progress.mutex);
        for (;;) {
            progress.changed.wait(lock, [&] {
                return progress.done || progress.ready > uploaded || (progress.ready >= 0 && !populated);
            });
            if (progress.done && result != ZPPNGSuccess)
                break;
            const unsigned char* pixels = progress.pixels;
            const int w = progress.width;
            const int h = progress.height;
            const int ready = progress.ready;
            const bool done = progress.done;
            lock.unlock();
            if (!populated && pixels) {
                populated = true;
                // The decoder's pages are made on this otherwise idle thread rather than one
                // by one as the decoder first writes them; their contents are not touched.
                const std::uintptr_t page = 4096;
                const auto first = reinterpret_cast<std::uintptr_t>(pixels);
                const std::uintptr_t start = (first + page - 1) & ~(page - 1);
                const std::uintptr_t end = (first + std::size_t(w) * std::size_t(h) * 4) & ~(page - 1);
                if (end > start)
                    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
            }
            if (pixels)
                upload(pixels, w, h, ready);
            if (done)
                break;
            lock.lock();
        }
        if (lock.owns_lock())
            lock.unlock();
        decoder.join();
    }
    if (result != ZPPNGSuccess && texture != 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    return result;
}

}  // namespace zptextureloaderdetail

int ZPTextureLoader::loadTextureDataWithPath(const std::string& path, ZPPixelBuffer& buffer, int& width,
                                             int& height)
{
    const int result = LoadPNG24(buffer, path, &width, &height, maxTextureDimension());
    zptextureloaderdetail::reportDecodeResult(path, result);
    return result;
}

int ZPTextureLoader::getTextureWithPath(const std::string& path, unsigned& textureName, int& width, int& height)
{
    namespace detail = zptextureloaderdetail;
    refreshMaxTextureDimension();
    detail::DecodedImage kept;
    int decodedWidth = 0;
    int decodedHeight = 0;
    unsigned name = 0;
    // Pixels decoded under a larger limit than this context's are decoded again, as a new file.
    const int limit = maxTextureDimension();
    if (detail::findDecoded(path, kept) && kept.width <= limit && kept.height <= limit) {
        decodedWidth = kept.width;
        decodedHeight = kept.height;
        createOpenGLTextureFromData(kept.pixels.get(), decodedWidth, decodedHeight, name);
    } else {
        ZPPixelBuffer buffer;
        GLuint texture = 0;
        const int result = detail::decodeAndUpload(path, buffer, decodedWidth, decodedHeight, texture);
        detail::reportDecodeResult(path, result);
        if (result != ZPPNGSuccess)
            return result;
        name = texture;
        detail::keepDecoded(path, std::shared_ptr<const unsigned char[]>(std::move(buffer)), decodedWidth,
                            decodedHeight);
    }
    if (name == 0)
        return ZPPNGNoMemory;
    textureName = name;
    width = decodedWidth;
    height = decodedHeight;
    return ZPPNGSuccess;
}

void ZPTextureLoader::releaseDecodedImages()
{
    auto& images = zptextureloaderdetail::decodedImages();
    std::lock_guard<std::mutex> lock(images.mutex);
    images.recent.clear();
    images.bytes = 0;
}

std::size_t ZPTextureLoader::decodedImageBytes()
{
    auto& images = zptextureloaderdetail::decodedImages();
    std::lock_guard<std::mutex> lock(images.mutex);
    return images.bytes;
}

void ZPTextureLoader::setDecodedImageCacheLimit(std::size_t bytes)
{
    auto& images = zptextureloaderdetail::decodedImages();
    std::lock_guard<std::mutex> lock(images.mutex);
    images.limit = bytes;
    zptextureloaderdetail::trimTo(images, bytes);
}

int ZPTextureLoader::getTextureWithBundleFile(const std::string& fileName, unsigned& textureName, int& width,
                                              int& height)
{
    return getTextureWithPath(ZPFileManager::getBundlePathForFile(fileName), textureName, width, height);
}

void ZPTextureLoader::createOpenGLTextureFromData(const unsigned char* buffer, int width, int height,
                                                  unsigned& textureName)
{
    refreshMaxTextureDimension();
    const int limit = maxTextureDimension();
    if (buffer == nullptr || width <= 0 || height <= 0 || width > limit || height > limit) {
        ZPAlertMessage("ZPTextureLoader::createOpenGLTextureFromData: refused a texture of " + std::to_string(width) +
                       " x " + std::to_string(height));
        textureName = 0;
        return;
    }
    textureName = zptextureloaderdetail::newTexture(buffer, width, height);
}

int ZPTextureLoader::getTextureCube(const std::string& basePath, unsigned& textureName, int levelCount, int& width,
                                    int& height)
{
    struct Face {
        const char* name;
        GLenum target;
    };
    static const Face faces[] = {
        {"posx", GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {"negx", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
        {"posy", GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {"negy", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
        {"posz", GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {"negz", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
    };
    textureName = 0;
    if (levelCount != 0) {
        ZPAlertMessage("ZPTextureLoader::getTextureCube: only level count 0 is supported");
        return ZPPNGNoData;
    }
    refreshMaxTextureDimension();

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const Face& face : faces) {
        ZPPixelBuffer buffer;
        int faceWidth = 0;
        int faceHeight = 0;
        const int result =
            loadTextureDataWithPath(basePath + "_" + face.name + ".png", buffer, faceWidth, faceHeight);
        if (result != ZPPNGSuccess) {
            ZPAlertMessage("Failed to load CubeMap!");
            // A cube map with missing faces is incomplete and would only sample black.
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glDeleteTextures(1, &name);
            return result;
        }
        glTexImage2D(face.target, 0, GL_RGBA, faceWidth, faceHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());
        width = faceWidth;
        height = faceHeight;
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    zcore::ScreenChange::mark();
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textureName = name;
    return ZPPNGSuccess;
}
