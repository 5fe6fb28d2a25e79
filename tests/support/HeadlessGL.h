#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Host/HostSurface.h"

namespace zptest {

// A current OpenGL ES 2 context on an off-screen surface of the size the test chooses
// (Mesa's surfaceless EGL platform, llvmpipe in tests).
class HeadlessGL {
public:
    // RGBA8 with depth 24 / stencil 8 unless attrs say otherwise; attrs' size and kind are
    // replaced by the arguments.
    HeadlessGL(int width, int height, zhost::SurfaceAttributes attrs = {});
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    // False when no context could be made (the reason is in the log).
    bool ok() const { return surface_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    zhost::HostSurface& surface() { return *surface_; }

    bool makeCurrent();
    // The whole drawable as RGBA bytes, rows from top to bottom.
    std::vector<uint8_t> readPixels() const;
    // One pixel, x from the left and y from the top.
    std::array<uint8_t, 4> pixel(int x, int y) const;

private:
    int width_;
    int height_;
    std::unique_ptr<zhost::HostSurface> surface_;
};

// Reads the framebuffer bound in the current context: RGBA bytes, rows from top to bottom.
std::vector<uint8_t> readFramebufferRGBA(int width, int height);

// Fixture for a test that draws: a current 64x64 (or the size the subclass gives) context.
class HeadlessGLTest : public ::testing::Test {
protected:
    explicit HeadlessGLTest(int width = 64, int height = 64) : width_(width), height_(height) {}
    void SetUp() override
    {
        gl_ = std::make_unique<HeadlessGL>(width_, height_);
        ASSERT_TRUE(gl_->ok()) << "no headless OpenGL ES 2 context";
    }
    void TearDown() override { gl_.reset(); }
    HeadlessGL& gl() { return *gl_; }

private:
    int width_;
    int height_;
    std::unique_ptr<HeadlessGL> gl_;
};

}  // namespace zptest
