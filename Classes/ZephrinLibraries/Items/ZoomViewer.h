#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"

class ZPNodeController;
class ZPOpenGLTransformation;
class ZPResourcePackage;

// A magnifier for the editing screens: while a finger rests on the screen, a square window
// opens just above it and shows the scene under the finger enlarged 2.5 times, with a
// crosshair in its middle. The owner shows, hides and locks it, advances it every frame and
// asks it to draw after its own rendering, passing a callable that draws the scene again.
class ZoomViewer {
public:
    enum State : int32_t { Shown = 0, Hidden = 1, Hiding = 2, Waiting = 3, Showing = 4 };

    explicit ZoomViewer(std::shared_ptr<ZPOpenGLTransformation> screenTransform);

    void show();
    void hide();
    // Locked or unlocked, the viewer is hidden at once.
    void setLocked(bool flag);
    int32_t getCurrentState() const { return currentState; }
    void advanceByTime(float seconds);
    // point: the touch in the screen's touch coordinates (hardware pixels, origin top left).
    void drawZoomAtScreenPoint(zcore::Vec2 point, const std::function<void()>& draw);

    // The window in screen pixels (left, bottom, side, side) for a touch point, as drawn.
    zcore::Rect windowRectForScreenPoint(zcore::Vec2 point) const;

    float getZoomProgress() const { return zoomProgress; }
    float getStateTime() const { return stateTime; }
    bool isLocked() const { return locked; }
    std::shared_ptr<ZPResourcePackage> getControlPackage() const { return controlPackage; }

private:
    std::shared_ptr<ZPNodeController> nodeController;
    std::shared_ptr<ZPOpenGLTransformation> screenTransform;
    std::shared_ptr<ZPResourcePackage> controlPackage;
    std::shared_ptr<ZPResourcePackage> defaultPackage;
    zcore::Size screenSize{0.0f, 0.0f};
    int32_t currentState = Hidden;
    float stateTime = 0.0f;
    float zoomProgress = 0.0f;
    bool locked = false;
    float windowSizeFraction = 0.25f;
    float windowRaiseFraction = 0.14f;
    float magnification = 2.5f;
    float showDuration = 0.14f;
    float hideDuration = 0.14f;
    float showDelay = 0.39f;
};
