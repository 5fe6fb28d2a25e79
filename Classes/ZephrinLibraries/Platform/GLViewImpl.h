#pragma once

#include <string>

#include "Platform/GLView.h"

namespace zcore {

// The GL view over one ZCEAGLView: forwards buffer swaps and keyboard requests to it and
// owns the choice of colour and depth formats.
class GLViewImpl : public GLView {
public:
    // Wraps an existing ZCEAGLView (not retained); frame and design size are its pixel size.
    static GLViewImpl* createWithEAGLView(void* eaglview);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    // Picks the colour and depth formats from the context attributes in force.
    static void convertAttrs();

    // Colour format name ("EAGLColorFormatRGBA8" or "EAGLColorFormat565").
    static const char* _pixelFormat;
    // Depth renderbuffer format: 0x88F0 (24/8), 0x81A5 (16) or 0 (none).
    static unsigned int _depthFormat;

    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override { return _eaglview; }

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;

    bool initWithEAGLView(void* eaglview);
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

protected:
    GLViewImpl();
    ~GLViewImpl() override;

    void* _eaglview;      // a ZCEAGLView
    bool _ownsEAGLView;   // made by initWithRect, so one reference is held here
};

}  // namespace zcore
