#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/ZPRegisteredHook.h"

namespace zhost {

// What the renderer keeps in a GL context beyond its users (the glyph textures of fonts)
// goes with the context: a surface or thread context calls this just before it destroys its
// context, with that context current on the calling thread.
class HostContextEndHook : public ZPRegisteredHook<HostContextEndHook> {
public:
    virtual ~HostContextEndHook() = default;
    // serial: the ending context's, as currentContextSerial() gave it while it was current.
    virtual void contextEnding(std::uint64_t serial) = 0;
};

// The context current on the calling thread as a number no other context of the process
// has had; 0 when none of ours is current.
std::uint64_t currentContextSerial();

// For the surface sources: a new context's number, what the thread has current, and the
// hook's call for an ending context (nothing when no hook is registered).
std::uint64_t makeContextSerial();
void noteCurrentContext(std::uint64_t serial);
void tellContextEnding(std::uint64_t serial);

// The drawable a GL view renders into, with its OpenGL ES 2 context.
enum class SurfaceKind {
    Pbuffer,  // headless: an off-screen buffer on Mesa's surfaceless EGL platform
    Window,   // interactive: an SDL2 window on EGL
};

enum class SurfaceColorFormat {
    RGBA8,   // 8/8/8/8
    RGB565,  // 5/6/5, no alpha
};

// Plain description of the drawable wanted; the GL view's own attributes convert into it.
struct SurfaceAttributes {
    static constexpr unsigned kDepthNone = 0;
    static constexpr unsigned kDepth16 = 0x81A5;          // GL_DEPTH_COMPONENT16
    static constexpr unsigned kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

    SurfaceKind kind = SurfaceKind::Pbuffer;
    SurfaceColorFormat colorFormat = SurfaceColorFormat::RGBA8;
    unsigned depthFormat = kDepth24Stencil8;  // kDepthNone, kDepth16 or kDepth24Stencil8
    bool multiSampling = false;
    unsigned samples = 0;                     // used when multiSampling is true
    int width = 0;                            // pixels (window: points, fixed size)
    int height = 0;
    std::string title = "Kalovex";            // window title
};

// A drawable with its context: the stand-in for the EAGL layer and context. Framebuffer 0
// is the drawable in both kinds. All calls belong to the thread that made the surface,
// except createThreadContext(), which serves any thread.
class HostSurface {
public:
    // A context of its own for a worker thread: surfaceless display, 1x1 pbuffer, no share
    // group, current on the thread that made it until destroyed.
    class ThreadContext {
    public:
        virtual ~ThreadContext() = default;
        // Makes the context current on the calling thread again.
        virtual bool makeCurrent() = 0;
    };

    // Makes a surface of the kind in attrs, with its context current on the calling
    // thread. A failure (no display, no matching config, no window) is logged and gives
    // null.
    static std::unique_ptr<HostSurface> create(const SurfaceAttributes& attrs);
    // Null, with a logged line, when no context can be made.
    static std::unique_ptr<ThreadContext> createThreadContext();
    // Pixels per point the display gives a window (a hidden probe window's pixels over its
    // size): 1 unless the display says otherwise, and 1 when there is no display to ask.
    static float windowPixelsPerPoint();

    virtual ~HostSurface() = default;

    virtual SurfaceKind kind() const = 0;
    const SurfaceAttributes& attributes() const { return attrs_; }

    virtual bool makeCurrent() = 0;
    // Presents the frame: first discards the depth (and stencil) contents when the driver
    // lists GL_EXT_discard_framebuffer and the surface has depth, then swaps.
    virtual bool present() = 0;
    // Drawable size in pixels.
    virtual void drawableSize(int& width, int& height) const = 0;
    // Pixels per point: drawable width over window width; 1 for a pbuffer.
    virtual float contentScale() const = 0;

    // Whether the driver lists GL_EXT_discard_framebuffer (read when the surface was made).
    bool discardFramebufferSupported() const { return discardSupported_; }

protected:
    explicit HostSurface(const SurfaceAttributes& attrs) : attrs_(attrs) {}

    // After the context is current: reads the extension list and looks up the discard call.
    void loadGLExtensions();
    // After the context is current: on a software rasterizer, keeps the heap it frees each frame.
    static void keepHeapForSoftwareRenderer();
    // The discard step of present(); the context must be current.
    void discardDepthBeforePresent();

    SurfaceAttributes attrs_;
    bool discardSupported_ = false;
    void (*discardFn_)() = nullptr;  // glDiscardFramebufferEXT, looked up at run time
};

// Creators of the two kinds, one per source file.
std::unique_ptr<HostSurface> createEglPbufferSurface(const SurfaceAttributes& attrs);
std::unique_ptr<HostSurface> createSdlWindowSurface(const SurfaceAttributes& attrs);

}  // namespace zhost
