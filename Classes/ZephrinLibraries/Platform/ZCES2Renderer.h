#pragma once

#include <memory>
#include <string>

#include "Platform/Host/HostSurface.h"

// Owns the GL context and the drawable of one ZCEAGLView. On the host the drawable is the
// surface's own framebuffer 0, with the colour, depth and stencil buffers of its config, so
// every framebuffer and renderbuffer name stays 0 and resizing only reads the size back.
class ZCES2Renderer {
public:
    // Creates the context over a drawable described by layer and makes it current; null
    // when that fails. The share group is not supported on the host and must be null.
    static std::unique_ptr<ZCES2Renderer> create(unsigned int depthFormat, unsigned int pixelFormat,
                                                 void* sharegroup, bool multiSampling,
                                                 unsigned int requestedSamples,
                                                 const zhost::SurfaceAttributes& layer);
    ~ZCES2Renderer();

    ZCES2Renderer(const ZCES2Renderer&) = delete;
    ZCES2Renderer& operator=(const ZCES2Renderer&) = delete;

    // Reads the drawable size back; false when the drawable framebuffer is not complete.
    bool resizeFromLayer();

    // (width, height) of the drawable in pixels after the last resize.
    void backingSize(int& width, int& height) const
    {
        width = backingWidth_;
        height = backingHeight_;
    }
    zhost::HostSurface* context() const { return context_.get(); }

    unsigned int defaultFramebuffer() const { return defaultFramebuffer_; }
    unsigned int defaultFrameBuffer() const { return defaultFramebuffer_; }
    unsigned int colorRenderbuffer() const { return colorRenderbuffer_; }
    unsigned int colorRenderBuffer() const { return colorRenderbuffer_; }
    unsigned int msaaFramebuffer() const { return msaaFramebuffer_; }
    unsigned int msaaFrameBuffer() const { return msaaFramebuffer_; }
    unsigned int msaaColorbuffer() const { return msaaColorbuffer_; }
    unsigned int msaaColorBuffer() const { return msaaColorbuffer_; }

    unsigned int samplesToUse() const { return samplesToUse_; }
    bool multiSampling() const { return multiSampling_; }
    unsigned int depthFormat() const { return depthFormat_; }
    unsigned int pixelFormat() const { return pixelFormat_; }

    // "<ZCES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;

    // Samples actually used: the request, capped by the device's maximum when it tells one
    // (a maximum of 0 or less means the device does not say).
    static unsigned int samplesFor(unsigned int requested, int deviceMaximum);

private:
    ZCES2Renderer() = default;

    int backingWidth_ = 0;
    int backingHeight_ = 0;
    unsigned int samplesToUse_ = 0;
    bool multiSampling_ = false;
    unsigned int depthFormat_ = 0;
    unsigned int pixelFormat_ = 0;
    unsigned int defaultFramebuffer_ = 0;
    unsigned int colorRenderbuffer_ = 0;
    // The host surface brings its own depth buffer: this name stays 0 on this host.
    [[maybe_unused]] unsigned int depthBuffer_ = 0;
    unsigned int msaaFramebuffer_ = 0;
    unsigned int msaaColorbuffer_ = 0;
    std::unique_ptr<zhost::HostSurface> context_;
};

// Prints "OpenGL error 0x%04X in %s %d" when the current context has an error pending.
void ZCPrintPendingGLError(const char* where, int line);
