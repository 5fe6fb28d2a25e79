// The headless surface (a pbuffer on Mesa's surfaceless EGL platform), the worker-thread
// context, and the parts of HostSurface shared by both surface kinds.

#include "Platform/Host/HostSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Foundation/ZPMessages.h"

namespace zhost {

namespace {

std::string eglErrorText()
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    return buffer;
}

// A whole-word search of a space-separated extension list.
bool listsExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// One surfaceless display serves every pbuffer and thread context of the process. EGL keeps
// one handle per platform and native display, and eglTerminate on it would pull the display
// from under every other user, so the users are counted and the last one terminates it.
class SurfacelessDisplay {
public:
    static EGLDisplay acquire()
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (users() == 0) {
            EGLDisplay display = open();
            if (display == EGL_NO_DISPLAY)
                return EGL_NO_DISPLAY;
            handle() = display;
        }
        ++users();
        return handle();
    }

    static void release()
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (users() == 0)
            return;
        if (--users() == 0) {
            eglTerminate(handle());
            handle() = EGL_NO_DISPLAY;
        }
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static int& users()
    {
        static int count = 0;
        return count;
    }
    static EGLDisplay& handle()
    {
        static EGLDisplay display = EGL_NO_DISPLAY;
        return display;
    }

    static EGLDisplay open()
    {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!listsExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            ZPLogMessage("HostSurface: no EGL display: EGL_MESA_platform_surfaceless is not available");
            return EGL_NO_DISPLAY;
        }
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            ZPLogMessage("HostSurface: no EGL display: eglGetPlatformDisplayEXT is missing");
            return EGL_NO_DISPLAY;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            ZPLogMessage("HostSurface: no surfaceless EGL display (" + eglErrorText() + ")");
            return EGL_NO_DISPLAY;
        }
        if (!eglInitialize(display, nullptr, nullptr)) {
            ZPLogMessage("HostSurface: the surfaceless EGL display does not initialise (" + eglErrorText() + ")");
            return EGL_NO_DISPLAY;
        }
        return display;
    }
};

struct ConfigWish {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
    int samples = 0;  // 0: no multisampling
};

ConfigWish wishFor(const SurfaceAttributes& attrs)
{
    ConfigWish wish;
    if (attrs.colorFormat == SurfaceColorFormat::RGB565) {
        wish.red = 5;
        wish.green = 6;
        wish.blue = 5;
        wish.alpha = 0;
    }
    switch (attrs.depthFormat) {
    case SurfaceAttributes::kDepth24Stencil8:
        wish.depth = 24;
        wish.stencil = 8;
        break;
    case SurfaceAttributes::kDepth16:
        wish.depth = 16;
        wish.stencil = 0;
        break;
    default:
        wish.depth = 0;
        wish.stencil = 0;
        break;
    }
    wish.samples = attrs.multiSampling ? static_cast<int>(attrs.samples) : 0;
    return wish;
}

int configAttrib(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// eglChooseConfig sorts deeper colour first, so a 565 wish would get an 8888 config;
// pick the exact colour and depth match out of the candidates instead. With samples,
// the largest count not above the wish is taken (the device-maximum rule).
EGLConfig chooseFrom(EGLDisplay display, const ConfigWish& wish, bool multisampled)
{
    std::vector<EGLint> query = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, wish.red, EGL_GREEN_SIZE, wish.green, EGL_BLUE_SIZE, wish.blue,
        EGL_ALPHA_SIZE, wish.alpha, EGL_DEPTH_SIZE, wish.depth, EGL_STENCIL_SIZE, wish.stencil,
    };
    if (multisampled) {
        query.insert(query.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, 1});
    }
    query.push_back(EGL_NONE);

    EGLint count = 0;
    if (!eglChooseConfig(display, query.data(), nullptr, 0, &count) || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, query.data(), configs.data(), count, &count) || count <= 0)
        return nullptr;
    configs.resize(static_cast<size_t>(count));

    EGLConfig best = nullptr;
    int bestScore = -1;
    for (EGLConfig config : configs) {
        const int samples = configAttrib(display, config, EGL_SAMPLES);
        if (multisampled && samples > wish.samples)
            continue;
        int score = 0;
        if (configAttrib(display, config, EGL_RED_SIZE) == wish.red
            && configAttrib(display, config, EGL_GREEN_SIZE) == wish.green
            && configAttrib(display, config, EGL_BLUE_SIZE) == wish.blue
            && configAttrib(display, config, EGL_ALPHA_SIZE) == wish.alpha)
            score += 4000;
        if (configAttrib(display, config, EGL_DEPTH_SIZE) == wish.depth)
            score += 2000;
        if (configAttrib(display, config, EGL_STENCIL_SIZE) == wish.stencil)
            score += 1000;
        score += multisampled ? samples : 0;
        if (score > bestScore) {
            bestScore = score;
            best = config;
        }
    }
    return best;
}

EGLConfig chooseConfig(EGLDisplay display, const SurfaceAttributes& attrs)
{
    const ConfigWish wish = wishFor(attrs);
    if (wish.samples > 0) {
        if (EGLConfig config = chooseFrom(display, wish, true))
            return config;
        ZPLogMessage("HostSurface: no multisampled EGL config; rendering without multisampling");
    }
    return chooseFrom(display, wish, false);
}

EGLContext createES2Context(EGLDisplay display, EGLConfig config)
{
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
}

// A pbuffer with an ES 2 context on the shared surfaceless display: what the headless
// surface and a worker thread's context both are.
class PbufferContext {
public:
    PbufferContext() = default;
    PbufferContext(const PbufferContext&) = delete;
    PbufferContext& operator=(const PbufferContext&) = delete;

    ~PbufferContext()
    {
        if (display_ == EGL_NO_DISPLAY)
            return;
        if (context_ != EGL_NO_CONTEXT)
            tellEndingWhileCurrent();
        if (context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            noteCurrentContext(0);
            if (releaseThreadOnClose_)
                eglReleaseThread();
        }
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        SurfacelessDisplay::release();
    }

    // Makes the pbuffer and its context and makes it current; `what` names it in the log.
    bool open(const SurfaceAttributes& attrs, int width, int height, const std::string& what)
    {
        display_ = SurfacelessDisplay::acquire();
        if (display_ == EGL_NO_DISPLAY)
            return false;
        EGLConfig config = chooseConfig(display_, attrs);
        if (!config) {
            ZPLogMessage("HostSurface: no EGL config for " + what);
            return false;
        }
        const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, surfaceAttribs);
        if (surface_ == EGL_NO_SURFACE) {
            ZPLogMessage("HostSurface: no pbuffer of " + std::to_string(width) + "x" + std::to_string(height)
                         + " for " + what + " (" + eglErrorText() + ")");
            return false;
        }
        context_ = createES2Context(display_, config);
        serial_ = makeContextSerial();
        if (context_ == EGL_NO_CONTEXT) {
            ZPLogMessage("HostSurface: no OpenGL ES 2 context for " + what + " (" + eglErrorText() + ")");
            return false;
        }
        if (!makeCurrent()) {
            ZPLogMessage("HostSurface: the OpenGL ES 2 context of " + what + " cannot be made current ("
                         + eglErrorText() + ")");
            return false;
        }
        return true;
    }

    bool makeCurrent()
    {
        eglBindAPI(EGL_OPENGL_ES_API);
        if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE)
            return false;
        noteCurrentContext(serial_);
        return true;
    }

    // The hook releases GL names, which must be those of this context: it is made current for
    // the call when another one is, and the other one is current again afterwards.
    void tellEndingWhileCurrent()
    {
        const EGLContext previous = eglGetCurrentContext();
        if (previous == context_) {
            tellContextEnding(serial_);
            return;
        }
        const EGLDisplay previousDisplay = eglGetCurrentDisplay();
        const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
        const std::uint64_t previousSerial = currentContextSerial();
        if (!makeCurrent())
            return;
        tellContextEnding(serial_);
        if (previous != EGL_NO_CONTEXT)
            eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
        else
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        noteCurrentContext(previous != EGL_NO_CONTEXT ? previousSerial : 0);
    }

    // A worker thread gives its EGL thread state back when its context goes.
    void releaseThreadOnClose() { releaseThreadOnClose_ = true; }

    EGLDisplay display() const { return display_; }
    EGLSurface surface() const { return surface_; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::uint64_t serial_ = 0;
    bool releaseThreadOnClose_ = false;
};

class EglPbufferSurface final : public HostSurface {
public:
    explicit EglPbufferSurface(const SurfaceAttributes& attrs) : HostSurface(attrs) {}

    bool open()
    {
        if (attrs_.width <= 0 || attrs_.height <= 0) {
            ZPLogMessage("HostSurface: bad pbuffer size " + std::to_string(attrs_.width) + "x"
                         + std::to_string(attrs_.height));
            return false;
        }
        if (!pbuffer_.open(attrs_, attrs_.width, attrs_.height, "the requested colour and depth formats"))
            return false;
        loadGLExtensions();
        keepHeapForSoftwareRenderer();
        return true;
    }

    SurfaceKind kind() const override { return SurfaceKind::Pbuffer; }

    bool makeCurrent() override { return pbuffer_.makeCurrent(); }

    bool present() override
    {
        discardDepthBeforePresent();
        // Swapping a pbuffer does nothing, not even a flush: without one the software
        // rasterizer keeps every frame's queued work (and what it holds) until something reads
        // the pixels back, so a run that saves no frames grows without bound.
        glFlush();
        return eglSwapBuffers(pbuffer_.display(), pbuffer_.surface()) == EGL_TRUE;
    }

    void drawableSize(int& width, int& height) const override
    {
        EGLint w = 0, h = 0;
        eglQuerySurface(pbuffer_.display(), pbuffer_.surface(), EGL_WIDTH, &w);
        eglQuerySurface(pbuffer_.display(), pbuffer_.surface(), EGL_HEIGHT, &h);
        width = w;
        height = h;
    }

    float contentScale() const override { return 1.0f; }

private:
    PbufferContext pbuffer_;
};

class EglThreadContext final : public HostSurface::ThreadContext {
public:
    bool open()
    {
        pbuffer_.releaseThreadOnClose();
        SurfaceAttributes attrs;
        attrs.depthFormat = SurfaceAttributes::kDepthNone;
        return pbuffer_.open(attrs, 1, 1, "a thread context");
    }

    bool makeCurrent() override { return pbuffer_.makeCurrent(); }

private:
    PbufferContext pbuffer_;
};

}  // namespace

std::unique_ptr<HostSurface> createEglPbufferSurface(const SurfaceAttributes& attrs)
{
    auto surface = std::make_unique<EglPbufferSurface>(attrs);
    if (!surface->open())
        return nullptr;
    return surface;
}

std::unique_ptr<HostSurface> HostSurface::create(const SurfaceAttributes& attrs)
{
    switch (attrs.kind) {
    case SurfaceKind::Window:
        return createSdlWindowSurface(attrs);
    case SurfaceKind::Pbuffer:
        return createEglPbufferSurface(attrs);
    }
    ZPLogMessage("HostSurface: unknown surface kind");
    return nullptr;
}

std::unique_ptr<HostSurface::ThreadContext> HostSurface::createThreadContext()
{
    auto context = std::make_unique<EglThreadContext>();
    if (!context->open())
        return nullptr;
    return context;
}

namespace {
std::atomic<std::uint64_t> lastContextSerial{0};
thread_local std::uint64_t currentSerialOfThread = 0;
}  // namespace

std::uint64_t currentContextSerial()
{
    return currentSerialOfThread;
}

std::uint64_t makeContextSerial()
{
    return ++lastContextSerial;
}

void noteCurrentContext(std::uint64_t serial)
{
    currentSerialOfThread = serial;
}

void tellContextEnding(std::uint64_t serial)
{
    if (const std::shared_ptr<HostContextEndHook> hook = HostContextEndHook::registeredHook())
        hook->contextEnding(serial);
}

void HostSurface::loadGLExtensions()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    discardSupported_ = listsExtension(extensions, "GL_EXT_discard_framebuffer");
    discardFn_ = discardSupported_ ? eglGetProcAddress("glDiscardFramebufferEXT") : nullptr;
    if (!discardFn_)
        discardSupported_ = false;
}

void HostSurface::keepHeapForSoftwareRenderer()
{
    // llvmpipe copies its fragment state (about 33 KB) into a fresh heap block for every draw whose
    // uniforms or textures differ from the previous draw's, and frees those blocks once the frame is
    // rasterized. With glibc's default trim threshold the freed top of the heap goes back to the
    // kernel every frame and the next frame faults it in again, page by page, with TLB shootdowns
    // across the rasterizer threads: that cost ten times the drawing itself. Keeping up to 64 MB of
    // freed heap lets each frame reuse the last one's blocks.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe")))
        return;
    static std::once_flag kept;
    std::call_once(kept, [] { mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024); });
}

void HostSurface::discardDepthBeforePresent()
{
    if (!discardSupported_ || attrs_.depthFormat == SurfaceAttributes::kDepthNone)
        return;
    // The window-system drawable is framebuffer 0, whose buffers are named GL_DEPTH_EXT;
    // an application framebuffer names its attachment point instead.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const GLenum depth = framebuffer == 0 ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
    reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(discardFn_)(GL_FRAMEBUFFER, 1, &depth);
}

}  // namespace zhost
