#include "Platform/ZCES2Renderer.h"

#include <GLES2/gl2.h>

#include <cinttypes>
#include <cstdio>
#include <new>

#include "Platform/ZPPlatform.h"

namespace {

constexpr GLenum kMaxSamples = 0x8D57;  // GL_MAX_SAMPLES_APPLE / GL_MAX_SAMPLES

int queryDeviceMaxSamples()
{
    GLint maxSamples = 0;
    glGetIntegerv(kMaxSamples, &maxSamples);
    if (glGetError() != GL_NO_ERROR) {
        return 0;  // not known to this driver; its error must not leak into the next print
    }
    return maxSamples;
}

}  // namespace

void ZCPrintPendingGLError(const char* where, int line)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "OpenGL error 0x%04X in %s %d", static_cast<unsigned int>(error), where, line);
    ZPPlatform::printLine(text);
}

unsigned int ZCES2Renderer::samplesFor(unsigned int requested, int deviceMaximum)
{
    if (deviceMaximum <= 0) {
        return requested;
    }
    const auto maximum = static_cast<unsigned int>(deviceMaximum);
    return requested < maximum ? requested : maximum;
}

std::unique_ptr<ZCES2Renderer> ZCES2Renderer::create(unsigned int depthFormat, unsigned int pixelFormat,
                                                     void* sharegroup, bool multiSampling,
                                                     unsigned int requestedSamples,
                                                     const zhost::SurfaceAttributes& layer)
{
    if (sharegroup != nullptr) {
        ZPPlatform::printLine("ZCES2Renderer: share groups are not supported; no context made");
        return nullptr;
    }
    std::unique_ptr<ZCES2Renderer> renderer(new (std::nothrow) ZCES2Renderer());
    if (!renderer) {
        return nullptr;
    }

    zhost::SurfaceAttributes attrs = layer;
    attrs.depthFormat = depthFormat;
    attrs.multiSampling = multiSampling;
    attrs.samples = multiSampling ? requestedSamples : 0;
    renderer->context_ = zhost::HostSurface::create(attrs);
    if (!renderer->context_ || !renderer->context_->makeCurrent()) {
        return nullptr;
    }

    renderer->depthFormat_ = depthFormat;
    renderer->pixelFormat_ = pixelFormat;
    renderer->multiSampling_ = multiSampling;
    if (multiSampling) {
        // The surface's config carries the samples and resolves on present.
        renderer->samplesToUse_ = samplesFor(requestedSamples, queryDeviceMaxSamples());
    }
    // The drawable is framebuffer 0: keep it bound for the engine's first frame.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFramebuffer_);
    ZCPrintPendingGLError("-[ZCES2Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]", __LINE__);
    return renderer;
}

ZCES2Renderer::~ZCES2Renderer() = default;

bool ZCES2Renderer::resizeFromLayer()
{
    if (!context_) {
        return false;
    }
    context_->drawableSize(backingWidth_, backingHeight_);
    ZCPrintPendingGLError("-[ZCES2Renderer resizeFromLayer:]", __LINE__);

    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    ZCPrintPendingGLError("-[ZCES2Renderer resizeFromLayer:]", __LINE__);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

std::string ZCES2Renderer::description() const
{
    char text[128];
    std::snprintf(text, sizeof text, "<ZCES2Renderer = %08" PRIXPTR " | size = %ix%i>",
                  reinterpret_cast<uintptr_t>(this), backingWidth_, backingHeight_);
    return text;
}
