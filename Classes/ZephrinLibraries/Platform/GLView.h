#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Ref.h"
#include "Foundation/Core/Vec2.h"

namespace zcore {

// How a design resolution is fitted into the frame.
enum class ResolutionPolicy : int {
    EXACT_FIT = 0,     // x and y scaled independently
    NO_BORDER = 1,     // the larger factor for both axes
    SHOW_ALL = 2,      // the smaller factor for both axes
    FIXED_HEIGHT = 3,  // height fits, width follows the frame
    FIXED_WIDTH = 4,   // width fits, height follows the frame
    UNKNOWN = 5,       // no design resolution set
};

// Colour, depth and stencil bits the game asks for.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The engine's abstract view: frame and design sizes, context attributes, and the
// touch bookkeeping that turns platform touch reports into Touch objects.
class GLView : public Ref {
public:
    GLView();
    virtual ~GLView();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose();
    virtual void pollInputEvents();
    virtual void pollEvents();

    virtual const Size& getFrameSize() const;
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor);
    virtual float getFrameZoomFactor() const;
    virtual void setCursorVisible(bool isVisible);
    virtual int getRetinaFactor() const;
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const;
    virtual bool isRetinaDisplay() const;
    // The platform view (a ZCEAGLView*), or null.
    virtual void* getEAGLView() const;

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const;
    virtual void setViewName(const std::string& viewname);

    // Touch reports from the platform view: num parallel entries of identifier and
    // location in framebuffer pixels (origin top left, y downwards).
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // fs and ms (force and maximum force) may be null.
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    // Cancelled touches reach the application as ended touches.
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    const Rect& getViewPortRect() const;
    float getScaleX() const;
    float getScaleY() const;
    const std::string& getViewName() const;
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

    // The attributes in force; 5, 6, 5, 0, 16, 0 until the game sets its own.
    static GLContextAttrs _glContextAttrs;

protected:
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int num, intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX;
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;
};

}  // namespace zcore
