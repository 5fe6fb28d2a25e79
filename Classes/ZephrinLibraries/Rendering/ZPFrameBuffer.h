#pragma once

#include <memory>
#include <string>

#include "Foundation/Core/Geometry.h"

class ZPTextureFile;

// A named render target: a GL frame buffer object with one RGBA colour texture, or a frame
// buffer that belongs to the view or the context (external: no texture, never removed).
class ZPFrameBuffer {
public:
    // External frame buffer over an existing GL frame buffer.
    ZPFrameBuffer(unsigned framebufferName, zcore::Size size);
    // A frame buffer of our own; making it leaves it bound to GL_FRAMEBUFFER.
    ZPFrameBuffer(zcore::Size size, bool nearest);
    ~ZPFrameBuffer();
    ZPFrameBuffer(const ZPFrameBuffer&) = delete;
    ZPFrameBuffer& operator=(const ZPFrameBuffer&) = delete;

    void createAndAssignNewFramebuffer(bool nearest);
    // The colour texture moves into a new texture file (which then owns it) and this frame
    // buffer gets fresh, linear-filtered GL objects of the same size. Null for an external one.
    std::shared_ptr<ZPTextureFile> getTextureAndClearWithAssignedPath(const std::string& path);

    int retainCount;
    bool isExternal;
    zcore::Size size;
    unsigned textureName;
    unsigned framebufferName;

private:
    void deleteGLObjects();
};
