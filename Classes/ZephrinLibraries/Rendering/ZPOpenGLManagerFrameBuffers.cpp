// Named frame buffers, their hand-over to the texture cache, read-back and texture memory.
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "Foundation/ZPMessages.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"

using zcore::Size;

namespace {

// Binary megabytes: the factor is 1 / (1024 * 1024), so every size below is multiplied by it
// instead of divided.
constexpr float kBytesToMB = 1.0f / 1048576.0f;

// Assumes four bytes per pixel and counts the base level only. A 1024 x 1024 texture is 4194304
// bytes and gives 4.0.
float textureMB(const ZPTextureFile& texture)
{
    // The cast applies to the first factor, so the whole product is computed in 64 bits. 32768 x
    // 32768 x 4 is 4294967296, which a 32-bit int cannot hold.
    const int64_t bytes = static_cast<int64_t>(texture.width) * texture.height * 4;
    return static_cast<float>(bytes) * kBytesToMB;
}

}  // namespace

// A name already registered only gains a count: width, height and nearest are then ignored and the
// buffer keeps the size it was made with. Each call needs a matching releaseFrameBuffer.
void ZPOpenGLManager::retainFrameBuffer(const std::string& name, int width, int height, bool nearest)
{
    flushSpriteBatch();
    auto found = frameBuffers.find(name);
    if (found != frameBuffers.end()) {
        ++found->second->retainCount;
        return;
    }
    frameBuffers[name] = std::make_shared<ZPFrameBuffer>(
        Size(static_cast<float>(width), static_cast<float>(height)), nearest);
}

// With a count of 2 the first release leaves 1 and the second removes the entry. A caller that
// still holds the pointer from getFrameBuffer keeps the object alive, but the name is free for a
// new buffer.
void ZPOpenGLManager::releaseFrameBuffer(const std::string& name)
{
    flushSpriteBatch();
    auto found = frameBuffers.find(name);
    if (found == frameBuffers.end()) {
        ZPAlertMessage("Attempted to release frame buffer " + name + " which does not exist");
        return;
    }
    if (found->second->retainCount <= 1)
        frameBuffers.erase(found);
    else
        --found->second->retainCount;
}

bool ZPOpenGLManager::doesFrameBufferExistWithName(const std::string& name) const
{
    return frameBuffers.count(name) != 0;
}

// An unknown name raises an alert and gives a zero size, which makes the whole-buffer form of
// writeCurrentFramebufferToPngAtPath return false.
zcore::Size ZPOpenGLManager::getFramebufferSize(const std::string& name) const
{
    auto found = frameBuffers.find(name);
    if (found == frameBuffers.end()) {
        ZPAlertMessage("Attempted to get size of non-existant frame buffer");
        return Size::ZERO;
    }
    return found->second->size;
}

// Returns null for an unknown name without an alert. The pointer shares ownership but does not
// raise retainCount, so releaseFrameBuffer can still unregister the buffer meanwhile.
std::shared_ptr<ZPFrameBuffer> ZPOpenGLManager::getFrameBuffer(const std::string& name) const
{
    auto found = frameBuffers.find(name);
    return found == frameBuffers.end() ? nullptr : found->second;
}

void ZPOpenGLManager::bindFrameBufferTexture(const std::string& name, const std::string& samplerName)
{
    flushSpriteBatch();
    // The sampler's unit is about to hold another texture. With the old group ID kept, the next
    // bind of that group would be skipped as already done.
    lastBoundGroupID.clear();
    auto found = frameBuffers.find(name);
    if (found == frameBuffers.end()) {
        ZPAlertMessage("You attempted to bind non existing texture " + name);
        return;
    }
    bindRawTexture(found->second->textureName, samplerName, GL_TEXTURE_2D);
}

// Moves the buffer's texture into the texture cache under the key and drops the frame buffer
// whatever its retain count. When the buffer yields no texture, both maps stay as they were.
void ZPOpenGLManager::convertFrameBufferWithKey(const std::string& name, const std::string& key)
{
    flushSpriteBatch();
    auto found = frameBuffers.find(name);
    if (found == frameBuffers.end()) {
        ZPAlertMessage("Attempted to convert a Frame Buffer that does not exist");
        return;
    }
    std::shared_ptr<ZPTextureFile> texture = found->second->getTextureAndClearWithAssignedPath(key);
    if (!texture)
        return;
    // An idle texture or a read record may exist for the same key. Left there, the old idle
    // texture could be handed out once this one has left the cache.
    forgetFileTexture(key);
    textureCache[key] = std::move(texture);
    frameBuffers.erase(found);
}

// Turns one frame buffer per postfix of the shader's mapping into a texture group. With the prefix
// "Tmp", the postfix "-SkinInfo" takes the buffer "Tmp-SkinInfo" and stores its texture under the
// name addTexturePostfix builds from resourceID.
bool ZPOpenGLManager::convertFrameBufferGroupToTextureGroupWithFrameBuffer(const std::string& prefix,
                                                                           const std::string& resourceID,
                                                                           const std::string& shaderName)
{
    flushSpriteBatch();
    const auto shader = shaderConfig.find(shaderName);
    if (!shaderConfig.is_object() || shader == shaderConfig.end() || !shader->is_object()) {
        ZPAlertMessage("Attempted to get postfixes of non-existant shader type");
        return false;
    }
    // Postfix -> slot name, in sorted order ("REDIRECT" included: it names a frame buffer too).
    std::vector<std::pair<std::string, std::string>> mapping;
    const auto fileMapping = shader->find("TextureFileMapping");
    if (fileMapping != shader->end() && fileMapping->is_object())
        for (const auto& [postfix, slot] : fileMapping->items())
            mapping.emplace_back(postfix, slot.is_string() ? slot.get<std::string>() : std::string());

    // This pass only checks. The next one takes buffers apart and erases them, so a missing or
    // external buffer has to be found while all of them are still whole.
    for (const auto& entry : mapping) {
        const auto buffer = frameBuffers.find(prefix + entry.first);
        if (buffer == frameBuffers.end() || buffer->second->isExternal) {
            ZPAlertMessage("Attempted to get convert FrameBuffer group to TextureGroup but at least one FB (" +
                           prefix + entry.first + ") was not present");
            return false;
        }
    }

    if (textureGroups.count(resourceID) != 0)
        ZPAlertMessage("Overwriting texture group with frame buffers. This could cause retention issues in the "
                       "SpriteManager. Continuing");
    auto group = std::make_shared<ZPTextureGroup>(shaderName);
    textureGroups[resourceID] = group;

    for (const auto& [postfix, slot] : mapping) {
        const std::string path = addTexturePostfix(postfix, resourceID);
        auto buffer = frameBuffers.find(prefix + postfix);
        std::shared_ptr<ZPTextureFile> texture = buffer->second->getTextureAndClearWithAssignedPath(path);
        // Overwritten on each round, so the group ends with the size of the last postfix in sorted
        // order.
        group->width = texture->width;
        group->height = texture->height;
        forgetFileTexture(path);
        // Cache key and assigned path are the same string because releasing a group looks its
        // textures up in the cache by their path.
        textureCache[path] = texture;
        if (postfix == "-SkinInfo")
            texture->setAntialize(false);
        frameBuffers.erase(buffer);
        group->textures[slot] = std::move(texture);
    }
    return true;
}

// OpenGL ES 2.0 cannot read a texture directly, so it is attached to a temporary frame buffer and
// read from there. The result is width * height * 4 bytes of RGBA, bottom row first unless flip is
// set; an empty vector means there was nothing to read.
std::vector<unsigned char> ZPOpenGLManager::getRawTextureDataWithTextureFile(
    const std::shared_ptr<ZPTextureFile>& texture, bool flip)
{
    flushSpriteBatch();
    if (!texture || texture->textureName == 0 || texture->textureName == ZPTextureFile::kPendingTextureName ||
        texture->width <= 0 || texture->height <= 0) {
        ZPLogMessage("ZPOpenGLManager getRawTextureDataWithTextureFile: the texture has no GL texture to read");
        return {};
    }
    GLint savedViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    GLint savedBinding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedBinding);
    const std::string savedName = currentFramebufferName;

    GLuint temporary = 0;
    glGenFramebuffers(1, &temporary);
    glBindFramebuffer(GL_FRAMEBUFFER, temporary);
    bindTexture(GL_TEXTURE_2D, texture->textureName);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->textureName, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, temporary);
    glViewport(0, 0, texture->width, texture->height);

    const size_t rowBytes = static_cast<size_t>(texture->width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(texture->height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (flip) {
        std::vector<unsigned char> flipped(pixels.size());
        // With a height of 3, row 0 goes to row 2, row 1 stays in place and row 2 goes to row 0.
        for (int32_t row = 0; row < texture->height; ++row)
            std::memcpy(flipped.data() + rowBytes * static_cast<size_t>(texture->height - 1 - row),
                        pixels.data() + rowBytes * static_cast<size_t>(row), rowBytes);
        pixels.swap(flipped);
    }

    // Back to the frame buffer in use before; one that was never registered is rebound as GL had it.
    if (frameBuffers.count(savedName) != 0)
        bindFrameBuffer(savedName);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedBinding));
    // Deleted only after another frame buffer is bound, since deleting the bound one would make GL
    // fall back to frame buffer 0.
    glDeleteFramebuffers(1, &temporary);
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    return pixels;
}

// An unknown group counts as 0 without an alert. A texture that fills two slots of the group is
// counted twice.
float ZPOpenGLManager::memoryMBUsedInTextureGroup(const std::string& resourceID) const
{
    auto found = textureGroups.find(resourceID);
    if (found == textureGroups.end())
        return 0.0f;
    float total = 0.0f;
    for (const auto& slot : found->second->textures)
        if (slot.second)
            total += textureMB(*slot.second);
    return total;
}

float ZPOpenGLManager::memoryMBUsedInTextures() const
{
    float total = 0.0f;
    for (const auto& entry : textureCache)
        if (entry.second)
            total += textureMB(*entry.second);
    // Idle textures stay uploaded until taken again or given back, so they hold memory too.
    for (const ZPTextureFile* idle : idleTexturesOutsideCache())
        total += textureMB(*idle);
    return total;
}

// Works from the registered size at four bytes per pixel, so external buffers count with the size
// they were given.
float ZPOpenGLManager::memoryMBUsedInFrameBuffers() const
{
    float total = 0.0f;
    for (const auto& entry : frameBuffers)
        total += entry.second->size.width * entry.second->size.height * 4.0f * kBytesToMB;
    return total;
}

// A converted frame buffer leaves its map as its texture enters the cache, so the sum does not
// count it twice.
float ZPOpenGLManager::memoryMBUsed() const
{
    return memoryMBUsedInTextures() + memoryMBUsedInFrameBuffers();
}
