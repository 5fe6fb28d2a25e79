/*
 * Creates, hands over and deletes the GL objects behind a render target. An instance built from a
 * size makes a frame buffer and a colour texture and deletes both in its destructor; one built
 * over an existing name only records that name and leaves the object alone. Making and deleting
 * objects issues GL calls, so the owning context must be current then.
 */
#include "Rendering/ZPFrameBuffer.h"

#include <GLES2/gl2.h>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPTextureFile.h"

namespace {
// Releases never bring an external frame buffer down to zero.
constexpr int kExternalRetainCount = 100000;
}

ZPFrameBuffer::ZPFrameBuffer(unsigned framebufferName, zcore::Size size)
    : retainCount(kExternalRetainCount), isExternal(true), size(size), textureName(0),
      framebufferName(framebufferName)
{
}

ZPFrameBuffer::ZPFrameBuffer(zcore::Size size, bool nearest)
    : retainCount(1), isExternal(false), size(size), textureName(0), framebufferName(0)
{
    createAndAssignNewFramebuffer(nearest);
}

ZPFrameBuffer::~ZPFrameBuffer()
{
    if (!isExternal)
        deleteGLObjects();
}

void ZPFrameBuffer::deleteGLObjects()
{
    if (framebufferName != 0)
        glDeleteFramebuffers(1, &framebufferName);
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    // Zeroed names make a second call do nothing.
    framebufferName = 0;
    textureName = 0;
}

void ZPFrameBuffer::createAndAssignNewFramebuffer(bool nearest)
{
    GLuint fb = 0;
    GLuint tex = 0;
    glGenFramebuffers(1, &fb);
    glGenTextures(1, &tex);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The null pixel pointer only reserves storage, so the contents are undefined until something
    // is drawn or cleared. The casts drop fractions: a width of 100.7 gives 100 texels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    zcore::ScreenChange::mark();
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // No mipmaps are made and GL's default minifying filter needs them, so without this line the
    // texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    framebufferName = fb;
    textureName = tex;
}

std::shared_ptr<ZPTextureFile> ZPFrameBuffer::getTextureAndClearWithAssignedPath(const std::string& path)
{
    if (isExternal) {
        ZPAlertMessage("Attempted to get backing texture of external FrameBuffer. Aborting");
        return nullptr;
    }
    auto texture = std::make_shared<ZPTextureFile>(textureName, path, static_cast<int>(size.width),
                                                   static_cast<int>(size.height));
    // The texture file owns the colour texture now; only the frame buffer object goes.
    textureName = 0;
    deleteGLObjects();
    createAndAssignNewFramebuffer(false);
    return texture;
}
