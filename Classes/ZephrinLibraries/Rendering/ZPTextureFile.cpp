/*
 * Turns an image file or the current frame buffer into a GL texture and deletes that texture at
 * the end. A data-only load and a frame buffer read leave pixels in memory under the pending name
 * until finalizeOpenGLTexture uploads them; an immediate load gets its GL name at once. Filter and
 * wrap choices made before the upload are only remembered, then applied right after it, while
 * later changes go straight to the texture. Loading, uploading and deleting textures need a
 * current GL context, but decoding to memory is a separate step.
 */
#include "Rendering/ZPTextureFile.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureLoader.h"

namespace zptexturefile_detail {
// Atomic so that loads on several threads can count without a lock. Relaxed order is enough
// because no other data is published through this number.
std::atomic<std::size_t> filesDecoded{0};
}  // namespace zptexturefile_detail

std::size_t ZPTextureFile::filesDecoded()
{
    return zptexturefile_detail::filesDecoded.load(std::memory_order_relaxed);
}

ZPTextureFile::ZPTextureFile(const std::string& filePath, ZPTextureLoadType loadType, bool flip)
{
    // For a frame buffer read the path is only a key to store, and flip matters only there.
    switch (loadType) {
    case ZPTextureLoadType::LoadImmediately:
        loadFromFile(filePath, true);
        break;
    case ZPTextureLoadType::LoadDataOnly:
        loadFromFile(filePath, false);
        break;
    case ZPTextureLoadType::ReadCurrentFrameBuffer:
        readCurrentFrameBuffer(filePath, flip);
        break;
    }
}

// Takes over a texture made elsewhere: the destructor deletes the name, so the caller must not
// delete it too.
ZPTextureFile::ZPTextureFile(unsigned existingTextureName, const std::string& filePath, int pixelWidth,
                             int pixelHeight)
    : path(filePath), retainCount(1), textureName(existingTextureName), width(pixelWidth), height(pixelHeight),
      antialize(true), fileLoaded(true)
{
}

ZPTextureFile::~ZPTextureFile()
{
    // A texture still waiting for its upload has no GL name to delete; its pixels go with
    // pixelData.
    if (isUploaded()) {
        const GLuint name = textureName;
        glDeleteTextures(1, &name);
    }
}

void ZPTextureFile::loadFromFile(const std::string& filePath, bool upload)
{
    unsigned name = kPendingTextureName;
    int loadedWidth = 0;
    int loadedHeight = 0;
    // Counted before the result is known, so failed loads are included.
    zptexturefile_detail::filesDecoded.fetch_add(1, std::memory_order_relaxed);
    // Only the immediate route replaces the name. The data-only route fills pixelData and keeps
    // the pending name, which finalizeOpenGLTexture later checks for.
    loadResult = upload ? ZPTextureLoader::getTextureWithPath(filePath, name, loadedWidth, loadedHeight)
                        : ZPTextureLoader::loadTextureDataWithPath(filePath, pixelData, loadedWidth, loadedHeight);
    if (loadResult != ZPPNGSuccess) {
        // The two load types have always worded this differently (with and without a blank).
        ZPAlertMessage((upload ? "Failed to load texture at path" : "Failed to load texture at path ") + filePath);
        loadFailed = true;
        return;
    }
    takeLoaded(filePath, name, loadedWidth, loadedHeight);
}

void ZPTextureFile::takeLoaded(const std::string& filePath, unsigned name, int loadedWidth, int loadedHeight)
{
    path = filePath;
    retainCount = 1;
    textureName = name;
    width = loadedWidth;
    height = loadedHeight;
    // Matches the linear filter a fresh upload starts with, so applyOwnSettings has nothing to
    // change unless a setter is called.
    antialize = true;
    fileLoaded = true;
}

void ZPTextureFile::readCurrentFrameBuffer(const std::string& key, bool flip)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    const zcore::Size size = manager->getFramebufferSize(manager->getCurrentFramebufferName());
    const int readWidth = static_cast<int>(size.width);
    const int readHeight = static_cast<int>(size.height);
    if (readWidth <= 0 || readHeight <= 0) {
        ZPAlertMessage("ZPTextureFile::ZPTextureFile: no bound frame buffer to read");
        return;
    }
    // Four bytes per RGBA pixel, widened before multiplying so that a large buffer does not
    // overflow int. 1920 x 1080 gives rows of 7680 bytes and 8294400 bytes in all.
    const std::size_t rowBytes = static_cast<std::size_t>(readWidth) * 4;
    const std::size_t byteCount = rowBytes * static_cast<std::size_t>(readHeight);

    // Queued sprites and text belong in the picture.
    manager->flushSpriteBatch();
    glFinish();
    glFlush();
    // The nothrow form gives null when memory is short, so the load ends with an alert instead of
    // an exception.
    ZPPixelBuffer pixels(new (std::nothrow) unsigned char[byteCount]);
    if (!pixels) {
        ZPAlertMessage("ZPTextureFile::ZPTextureFile: no memory to read the frame buffer");
        return;
    }
    // Rows are stored without padding, as the rowBytes arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    if (flip) {
        // GL delivers the bottom row first; the rest of the engine wants the top row first.
        ZPPixelBuffer flipped(new (std::nothrow) unsigned char[byteCount]);
        if (!flipped) {
            ZPAlertMessage("ZPTextureFile::ZPTextureFile: no memory to read the frame buffer");
            return;
        }
        // Row 0 goes to the last place: with three rows, 0, 1, 2 land at 2, 1, 0. Copying to a
        // second buffer needs twice the memory for a moment.
        for (int row = 0; row < readHeight; ++row)
            std::memcpy(flipped.get() + rowBytes * static_cast<std::size_t>(readHeight - 1 - row),
                        pixels.get() + rowBytes * static_cast<std::size_t>(row), rowBytes);
        pixels = std::move(flipped);
    }
    pixelData = std::move(pixels);
    takeLoaded(key, kPendingTextureName, readWidth, readHeight);
}

void ZPTextureFile::finalizeOpenGLTexture()
{
    // Guards against a second upload, which would overwrite the name and leave the first texture
    // with no owner.
    if (textureName != kPendingTextureName) {
        ZPAlertMessage("Attempted to finalize openGL Texture that was already loaded. Don't do this");
        return;
    }
    unsigned name = 0;
    ZPTextureLoader::createOpenGLTextureFromData(pixelData.get(), width, height, name);
    textureName = name;
    // The pixels are dropped once GL has its copy, so calculateActiveArea works only before this
    // call.
    pixelData.reset();
    // Has to follow the upload directly, because it sets parameters on whichever texture is bound.
    applyOwnSettings();
}

zcore::Rect ZPTextureFile::calculateActiveArea() const
{
    if (!pixelData) {
        ZPAlertMessage("Attempted to calculate bounds of image when not in unfinalized state");
        return zcore::Rect(0, 0, 0, 0);
    }
    // The limits start at opposite ends, so the first visible pixel sets all four of them.
    int minColumn = width;
    int maxColumn = 0;
    int minRow = height;
    int maxRow = 0;
    const unsigned char* pixel = pixelData.get();
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column, pixel += 4) {
            // The fourth byte is alpha. Any value above 0 counts as visible, even 1.
            if (pixel[3] == 0)
                continue;
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
        }
    }
    return zcore::Rect(static_cast<float>(minColumn), static_cast<float>(minRow),
                       static_cast<float>(maxColumn - minColumn), static_cast<float>(maxRow - minRow));
}

bool ZPTextureFile::reloadTextureWithPath(const std::string& newPath)
{
    // Load first: deleting the old texture before a failed load would leave a dead name here
    // that GL may hand to another texture, which our destructor would then delete.
    unsigned name = 0;
    int loadedWidth = 0;
    int loadedHeight = 0;
    if (ZPTextureLoader::getTextureWithPath(newPath, name, loadedWidth, loadedHeight) != ZPPNGSuccess) {
        ZPAlertMessage("ZPTextureFile::reloadTextureWithPath: kept the old texture, failed to load " + newPath);
        return false;
    }
    if (isUploaded()) {
        const GLuint oldName = textureName;
        glDeleteTextures(1, &oldName);
        // The new texture may get the old one's name: its draws read the same inputs.
        zcore::ScreenChange::mark();
    }
    // Pixels still waiting from a data-only load belong to the old picture and must not be
    // uploaded later.
    pixelData.reset();
    textureName = name;
    width = loadedWidth;
    height = loadedHeight;
    // The new texture starts with the loader's defaults, so filter and wrap choices made for the
    // old one are put on again while it is bound.
    applyOwnSettings();
    return true;
}

void ZPTextureFile::applyOwnSettings()
{
    // A fresh upload (still bound) has the loader's defaults: linear and repeat.
    if (!isUploaded() || (antialize && !clamp))
        return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, antialize ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialize ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

void ZPTextureFile::changeParameters(unsigned parameterS, unsigned parameterT, int value)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // Queued quads may use this texture and were meant to be drawn with its old parameters, so
    // they go out first.
    manager->flushSpriteBatch();
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, parameterS, value);
    glTexParameteri(GL_TEXTURE_2D, parameterT, value);
    // The bind above went around the manager, whose record of the bound texture no longer holds.
    manager->invalidateTextureBinding();
}

void ZPTextureFile::setAntialize(bool on)
{
    if (on == antialize)
        return;
    // Before the upload there is no texture to change; the stored flag is enough, and
    // applyOwnSettings reads it later.
    if (isUploaded())
        changeParameters(GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, on ? GL_LINEAR : GL_NEAREST);
    antialize = on;
}

void ZPTextureFile::setClamp(bool on)
{
    if (on == clamp)
        return;
    // Both directions are set together, so the texture either repeats or clamps on both axes.
    if (isUploaded())
        changeParameters(GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, on ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    clamp = on;
}
