#pragma once

#include <cstdint>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"
#include "Foundation/ZPRegisteredHook.h"

namespace zcore {

class GLView;

// Why the Director asks the application for a new frame rate; the application ignores it.
enum class SetIntervalReason : int {
    BY_GAME = 0,            // the game or the engine asks for a rate
    BY_ENGINE = 1,          // start, resume or restart of the animation
    BY_DIRECTOR_PAUSE = 4,  // the Director's slow paused rate
};

// How the director and the console reach the platform's GL view and application, which sit a
// layer above them. The platform registers it when the engine library loads; without it the
// director logs one line and runs its frames without a view or an application.
class DirectorPlatformHook : public ZPRegisteredHook<DirectorPlatformHook> {
public:
    enum class TouchPhase { Begin, Move, End };

    virtual ~DirectorPlatformHook() = default;

    // The view's calls; view is never null.
    virtual void retainView(GLView* view) = 0;
    virtual void releaseView(GLView* view) = 0;
    // Ends the display link; the view gives back its own reference.
    virtual void endView(GLView* view) = 0;
    virtual void pollEvents(GLView* view) = 0;
    virtual void swapBuffers(GLView* view) = 0;
    virtual Size designResolutionSize(GLView* view) = 0;
    virtual Size visibleSize(GLView* view) = 0;
    virtual Vec2 visibleOrigin(GLView* view) = 0;
    virtual Rect visibleRect(GLView* view) = 0;
    // The view's ResolutionPolicy as its number.
    virtual int resolutionPolicy(GLView* view) = 0;
    virtual void setDesignResolutionSize(GLView* view, float width, float height, int policy) = 0;
    // One touch at a framebuffer position, as the platform view would report it.
    virtual void handleTouch(GLView* view, TouchPhase phase, intptr_t id, float x, float y) = 0;

    // The running application's calls; nothing happens when there is none.
    virtual void setAnimationInterval(float interval, SetIntervalReason reason) = 0;
    virtual void drawScreen() = 0;

    // The registered hook; logs one line (once per process) when none is.
    static std::shared_ptr<DirectorPlatformHook> registeredOrReport();
};

}  // namespace zcore
