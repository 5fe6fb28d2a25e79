#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Ref.h"
#include "Foundation/Core/Vec2.h"
#include "Platform/Host/HostSurface.h"
#include "Platform/Host/HostView.h"

class ZCES2Renderer;

// Colour format names of the drawable.
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";

// The platform view carrying the engine's OpenGL ES 2 drawable: owns the renderer (and so
// the context), presents frames, turns platform touches into the GL view's touch reports
// (in pixels) and takes the keyboard focus.
class ZCEAGLView : public zcore::Ref, public zhost::HostTouchView {
public:
    // At most this many touches of one platform event reach the GL view.
    static constexpr int kMaxTouchesPerEvent = zhost::HostTouchView::kMaxTouchesPerEvent;

    // Autoreleased views; null when the surface cannot be made.
    static ZCEAGLView* viewWithFrame(const zcore::Rect& frame);
    static ZCEAGLView* viewWithFrame(const zcore::Rect& frame, const char* format);
    static ZCEAGLView* viewWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth);
    static ZCEAGLView* viewWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth,
                                     bool retained, void* sharegroup, bool multisampling,
                                     unsigned int samples);

    // Host settings, made by the host's options before any view exists.
    // Which drawable new views get: a window (interactive) or a pbuffer (headless, the default).
    static void setDefaultSurfaceKind(zhost::SurfaceKind kind);
    static zhost::SurfaceKind getDefaultSurfaceKind();
    // The main screen: bounds in points and pixels per point (896 x 414 at 2 by default).
    static void setMainScreen(const zcore::Rect& boundsInPoints, float scale);
    static zcore::Rect getMainScreenBounds();
    static float getMainScreenScale();
    // Runs inside swapBuffers just before the frame is presented (frame capture); empty by default.
    static void setBeforePresentHook(std::function<void(ZCEAGLView&)> hook);
    // Runs at the end of the full initialiser (the keyboard's accessory bar); empty by default.
    static void setCustomAccessoryViewInitializer(std::function<void(ZCEAGLView&)> initializer);

    // Colour format name -> GL internal format: 0x8D62 for "EAGLColorFormat565", else 0x8058.
    static unsigned int convertPixelFormat(const char* pixelFormat);

    // Size in pixels: the bounds size times the content scale factor.
    int getWidth() const;
    int getHeight() const;
    // Backing size in pixels after the last layout.
    zcore::Size surfaceSize() const { return size_; }
    zcore::Vec2 convertPointFromViewToSurface(const zcore::Vec2& point) const;
    zcore::Rect convertRectFromViewToSurface(const zcore::Rect& rect) const;

    const char* pixelFormat() const { return pixelformat_; }
    unsigned int depthFormat() const { return depthFormat_; }
    // The GL context with its drawable; made current by the frame tick.
    zhost::HostSurface* context() const { return context_; }
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool multiSampling) { multiSampling_ = multiSampling; }
    bool isPreserveBackbuffer() const { return preserveBackbuffer_; }
    bool isDiscardFramebufferSupported() const { return discardFramebufferSupported_; }
    ZCES2Renderer* renderer() const { return renderer_.get(); }

    // View geometry, in points.
    const zcore::Rect& frame() const override { return frame_; }
    // A new frame (a resized window); the next layout pass reads the drawable again.
    void setFrame(const zcore::Rect& frame)
    {
        frame_ = frame;
        needsLayout_ = true;
    }
    zcore::Rect bounds() const { return zcore::Rect(0.0f, 0.0f, frame_.size.width, frame_.size.height); }
    const zcore::Rect& originalRect() const { return originalRect_; }
    float contentScaleFactor() const override { return contentScaleFactor_; }
    void setContentScaleFactor(float scale) { contentScaleFactor_ = scale; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }

    // Resizes the backing to the drawable and, while the animation runs, draws one frame.
    void layoutSubviews();
    // Asks for a layout pass; layoutIfNeeded() runs it.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();

    // Presents the frame (the before-present hook first).
    void swapBuffers();

    // Platform touch events; at most the first ten touches of each reach the GL view.
    void touchesBegan(const std::vector<ZCTouchPoint>& touches) override;
    void touchesMoved(const std::vector<ZCTouchPoint>& touches) override;
    void touchesEnded(const std::vector<ZCTouchPoint>& touches) override;
    void touchesCancelled(const std::vector<ZCTouchPoint>& touches) override;

    // Keyboard focus.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_; }
    bool isUseUITextField() const { return isUseUITextField_; }
    void setUseUITextField(bool value) { isUseUITextField_ = value; }
    bool isKeyboardShown() const { return isKeyboardShown_; }
    void setKeyboardShown(bool shown) { isKeyboardShown_ = shown; }
    // Runs before a touch begins while the keyboard is shown (resigns the text field).
    void setTouchesAfterKeyboardShowHandler(std::function<void()> handler);
    // The keyboard connection made for this view (ZCEAGLViewTextInput sets and clears it);
    // null while there is none. Not owned.
    void setHostTextInput(zhost::HostTextInput* input) { hostTextInput_ = input; }
    zhost::HostTextInput* hostTextInput() const { return hostTextInput_; }
    void handleTouchesAfterKeyboardShow();
    int keyboardType() const { return keyboardType_; }
    int autocorrectionType() const { return autocorrectionType_; }
    int spellCheckingType() const { return spellCheckingType_; }

    // The window holds one reference while the view is in it.
    void addToWindow();
    void removeFromSuperview();
    bool isInWindow() const { return inWindow_; }

protected:
    ZCEAGLView();
    ~ZCEAGLView() override;

    bool initWithFrame(const zcore::Rect& frame, const char* format, unsigned int depth, bool retained,
                       void* sharegroup, bool multisampling, unsigned int samples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    // The drawable the surface is made for: kind, colour format and size in pixels.
    zhost::SurfaceAttributes layerAttributes() const;

private:
    // One event's touches as the GL view takes them: parallel arrays in pixels.
    struct TouchReport {
        int count = 0;
        intptr_t ids[kMaxTouchesPerEvent] = {};
        float xs[kMaxTouchesPerEvent] = {};
        float ys[kMaxTouchesPerEvent] = {};
        float fs[kMaxTouchesPerEvent] = {};
        float ms[kMaxTouchesPerEvent] = {};
    };
    TouchReport collectTouches(const std::vector<ZCTouchPoint>& touches, bool withForce) const;

    const char* pixelformat_ = kEAGLColorFormatRGB565;
    unsigned int depthFormat_ = 0;
    bool multiSampling_ = false;
    unsigned int requestedSamples_ = 0;
    bool preserveBackbuffer_ = false;
    zcore::Rect originalRect_;
    zcore::Size size_;
    std::unique_ptr<ZCES2Renderer> renderer_;
    zhost::HostSurface* context_ = nullptr;
    bool discardFramebufferSupported_ = false;

    zcore::Rect frame_;
    float contentScaleFactor_ = 1.0f;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = false;
    bool inWindow_ = false;

    bool firstResponder_ = false;
    bool isUseUITextField_ = true;
    bool isKeyboardShown_ = false;
    int keyboardType_ = 0;
    int autocorrectionType_ = 0;
    int spellCheckingType_ = 0;
    std::function<void()> touchesAfterKeyboardShow_;
    zhost::HostTextInput* hostTextInput_ = nullptr;
};
