// The interactive surface: a fixed-size SDL2 window with an OpenGL ES 2.0 context on EGL.

#include "Platform/Host/HostSurface.h"

#include <SDL.h>

#include "Foundation/ZPMessages.h"

namespace zhost {

namespace sdl_window_detail {

// What every SDL video start of the host needs: EGL rather than GLX gives the same driver
// path as the headless surface, and the host application handles SIGINT and SIGTERM itself.
void setVideoHints()
{
    // Both hints are set before the video subsystem starts, so that they are already in place when
    // SDL brings up its driver.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// False for SDL's drivers that keep windows in memory only, which it picks when no display
// can be opened.
bool showsWindows(const char* driver)
{
    // A null name, which SDL gives while no video driver is running, counts as showing nothing; a
    // name such as "x11" passes.
    return driver != nullptr && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0
           && SDL_strcmp(driver, "evdev") != 0;
}

}  // namespace sdl_window_detail

namespace {

// The constructor only stores the attributes; open() then acquires the video subsystem, the window
// and the context in that order. Each member is set as soon as its resource exists, so the
// destructor can undo a surface that open() left half made.
class SdlWindowSurface final : public HostSurface {
public:
    explicit SdlWindowSurface(const SurfaceAttributes& attrs) : HostSurface(attrs) {}

    ~SdlWindowSurface() override
    {
        if (context_) {
            // What the renderer keeps in this context is released in this context; another
            // context current here is current again afterwards.
            SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
            SDL_GLContext previous = SDL_GL_GetCurrentContext();
            // Taken together with the previous window and context, because the three are put back
            // together below.
            const std::uint64_t previousSerial = currentContextSerial();
            if (previous == context_) {
                tellContextEnding(serial_);
                SDL_GL_MakeCurrent(window_, nullptr);
                // Nothing is current on the thread any more, and 0 is the serial that says so.
                noteCurrentContext(0);
            } else if (SDL_GL_MakeCurrent(window_, context_) == 0) {
                tellContextEnding(serial_);
                SDL_GL_MakeCurrent(previousWindow, previous);
                // When no context was current before, previous is null and the thread goes back to
                // serial 0.
                noteCurrentContext(previous ? previousSerial : 0);
            }
            SDL_GL_DeleteContext(context_);
        }
        // The context went first because it was made for this window; the video subsystem goes
        // last, the reverse of open().
        if (window_)
            SDL_DestroyWindow(window_);
        // SDL counts the starts of a subsystem, so this gives back only this surface's own start
        // and other users of video keep theirs.
        if (videoStarted_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open()
    {
        // Checked before SDL is touched, so a refused size leaves nothing to undo. The default
        // attributes, 0 by 0, are refused here.
        if (attrs_.width <= 0 || attrs_.height <= 0) {
            ZPLogMessage("HostSurface: bad window size " + std::to_string(attrs_.width) + "x"
                         + std::to_string(attrs_.height));
            return false;
        }
        sdl_window_detail::setVideoHints();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ZPLogMessage(std::string("HostSurface: SDL video does not start: ") + SDL_GetError());
            return false;
        }
        // Set only after a successful start, so the destructor's quit is paired with it on the
        // failing returns below too.
        videoStarted_ = true;
        // When no display answers, SDL falls back to a driver that draws nowhere; a run that
        // asked for a window must not carry on unseen.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!sdl_window_detail::showsWindows(driver)) {
            const char* display = SDL_getenv("DISPLAY");
            ZPLogMessage(std::string("HostSurface: no display to open a window on (DISPLAY is ")
                         + (display != nullptr ? std::string("\"") + display + "\"" : std::string("not set"))
                         + "; SDL fell back to its \"" + (driver != nullptr ? driver : "") + "\" video driver)");
            return false;
        }

        // Multisampling asked for with 0 samples counts as none, and there is then no second
        // attempt below.
        bool multisampled = attrs_.multiSampling && attrs_.samples > 0;
        window_ = createWindow(multisampled);
        if (!window_ && multisampled) {
            // The message is built before the second attempt, which could replace the text
            // SDL_GetError() gives.
            ZPLogMessage(std::string("HostSurface: no multisampled window (") + SDL_GetError()
                         + "); rendering without multisampling");
            window_ = createWindow(false);
        }
        if (!window_) {
            ZPLogMessage(std::string("HostSurface: no window: ") + SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        // The number must exist before makeCurrent() below, which records it as the thread's
        // current context.
        serial_ = makeContextSerial();
        if (!context_) {
            ZPLogMessage(std::string("HostSurface: no OpenGL ES 2 context: ") + SDL_GetError());
            return false;
        }
        if (!makeCurrent()) {
            ZPLogMessage(std::string("HostSurface: the OpenGL ES 2 context cannot be made current: ")
                         + SDL_GetError());
            return false;
        }
        // Frames are paced by the run loop's clock; a display without vsync refuses this.
        SDL_GL_SetSwapInterval(1);
        // Both calls need the context current, so they come after makeCurrent() has succeeded.
        loadGLExtensions();
        keepHeapForSoftwareRenderer();
        return true;
    }

    SurfaceKind kind() const override { return SurfaceKind::Window; }

    bool makeCurrent() override
    {
        if (SDL_GL_MakeCurrent(window_, context_) != 0)
            return false;
        // Recorded only once SDL has switched; after a failed switch the thread's serial is left
        // as it was.
        noteCurrentContext(serial_);
        return true;
    }

    bool present() override
    {
        // The discard comes before the swap, while the finished frame's depth contents are still
        // attached. SDL_GL_SwapWindow returns no status, so the result is true whatever happened.
        discardDepthBeforePresent();
        SDL_GL_SwapWindow(window_);
        return true;
    }

    void drawableSize(int& width, int& height) const override
    {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }

    float contentScale() const override
    {
        int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
        // Guards the division and gives 1 when SDL reports no size. A window 800 points wide with
        // a drawable of 1600 pixels gives 2.
        if (windowWidth <= 0 || drawableWidth <= 0)
            return 1.0f;
        return static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
    }

private:
    SDL_Window* createWindow(bool multisampled)
    {
        // SDL keeps the GL attributes globally and reads them when a window or context is made.
        // Resetting them first means the second attempt without multisampling inherits nothing
        // from the first, and the values set here also shape the context open() creates
        // afterwards.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        const bool rgb565 = attrs_.colorFormat == SurfaceColorFormat::RGB565;
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
        // kDepth24Stencil8 asks for 24 and 8 bits, kDepth16 for 16 and 0; any other value,
        // kDepthNone included, asks for 0 and 0.
        int depth = 0, stencil = 0;
        if (attrs_.depthFormat == SurfaceAttributes::kDepth24Stencil8) {
            depth = 24;
            stencil = 8;
        } else if (attrs_.depthFormat == SurfaceAttributes::kDepth16) {
            depth = 16;
        }
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampled ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampled ? static_cast<int>(attrs_.samples) : 0);
        // Without the resizable flag the user cannot change the size. The high-DPI flag lets the
        // drawable have more pixels than the window has points, which contentScale() then reports.
        return SDL_CreateWindow(attrs_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                attrs_.width, attrs_.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::uint64_t serial_ = 0;
    // Whether this surface still owes SDL a quit of the video subsystem.
    bool videoStarted_ = false;
};

}  // namespace

// Makes its own paired start and quit of the video subsystem, so it needs no surface and can be
// asked before one is made. A failed start or probe window leaves the answer at 1.
float HostSurface::windowPixelsPerPoint()
{
    sdl_window_detail::setVideoHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1.0f;
    float scale = 1.0f;
    if (SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI)) {
        int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(probe, &width, &height);
        SDL_GetWindowSizeInPixels(probe, &pixelWidth, &pixelHeight);
        if (width > 0 && pixelWidth > 0)
            scale = static_cast<float>(pixelWidth) / static_cast<float>(width);
        SDL_DestroyWindow(probe);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A probe 64 points wide that measures 128 pixels gives 2. A ratio outside 1 to 4 is not
    // believed: 32 pixels would give 0.5, so the answer is 1.
    return scale >= 1.0f && scale <= 4.0f ? scale : 1.0f;
}

std::unique_ptr<HostSurface> createSdlWindowSurface(const SurfaceAttributes& attrs)
{
    auto surface = std::make_unique<SdlWindowSurface>(attrs);
    // On failure the surface is destroyed here, and its destructor releases whatever open() had
    // already acquired.
    if (!surface->open())
        return nullptr;
    return surface;
}

}  // namespace zhost
