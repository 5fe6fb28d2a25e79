/*
 * Gives tests an off-screen OpenGL ES context and reads its pixels back with the top row first.
 * Both readers work on the framebuffer bound in the current context, so the right context must be
 * current before the call.
 */
#include "HeadlessGL.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace zptest {

HeadlessGL::HeadlessGL(int width, int height, zhost::SurfaceAttributes attrs) : width_(width), height_(height)
{
    attrs.kind = zhost::SurfaceKind::Pbuffer;
    attrs.width = width;
    attrs.height = height;
    // A null surface is how failure shows: ok() and makeCurrent() then return false.
    surface_ = zhost::HostSurface::create(attrs);
}

HeadlessGL::~HeadlessGL() = default;

bool HeadlessGL::makeCurrent()
{
    return surface_ && surface_->makeCurrent();
}

std::vector<uint8_t> HeadlessGL::readPixels() const
{
    return readFramebufferRGBA(width_, height_);
}

std::array<uint8_t, 4> HeadlessGL::pixel(int x, int y) const
{
    std::array<uint8_t, 4> rgba{};
    // Outside the surface the answer is four zeros, the same as a transparent black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return rgba;
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The row is flipped to GL's bottom-left origin: at height 64, y 0 reads GL row 63.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return rgba;
}

std::vector<uint8_t> readFramebufferRGBA(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // GL counts rows from the bottom; images and tests count from the top.
    std::vector<uint8_t> topDown(bottomUp.size());
    // At height 3 the rows are copied in the order 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&topDown[static_cast<size_t>(y) * row],
                    &bottomUp[static_cast<size_t>(height - 1 - y) * row], row);
    return topDown;
}

}  // namespace zptest
