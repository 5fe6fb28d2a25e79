#pragma once

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"
#include "Foundation/Core/Vec3.h"

namespace zcore {
class Mat4;
}

// One view of a node tree: visible height and width in world units, the vertical field of
// view in degrees, the aspect it was fitted to and the world position of its centre.
struct ZPTransformState {
    float height = 0.0f;
    float width = 0.0f;
    float fieldOfView = 0.0f;
    float aspectRatio = 0.0f;
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const ZPTransformState&) const = default;
};

// The camera of one node tree. World y points up; the camera looks down -z at the plane
// z = 0 from the distance at which exactly the view's height is visible.
// Belongs to the thread that uses it; nothing is locked. The reading operations are const
// but bring the momentary view up to date first.
class ZPOpenGLTransformation {
public:
    // A view 1500 units high centred on the origin.
    ZPOpenGLTransformation();
    // Fits rect grown by margin (a fraction of its size per side) to aspect (0: the
    // viewport's). Unless keepCenter, the view is centred on the origin. distorted shows rect
    // stretched to the viewport with a 90 degree field of view.
    ZPOpenGLTransformation(zcore::Rect rect, float margin, float aspect, bool keepCenter, bool distorted);

    // Viewport in pixels (cut to integers); the views are not refitted.
    void setViewportSize(zcore::Size size);
    zcore::Size getViewportSize() const;

    // Jumps: each ends any running transition.
    void goToRect(zcore::Rect rect, float margin, float aspect);
    void goToDistortedRect(zcore::Rect rect);
    void setCurrentTransform(ZPTransformState state);

    // Eased transitions over duration seconds of advanceTime; a new one starts from the
    // momentary view.
    void transitionToRect(zcore::Rect rect, float margin, float duration);
    void transitionToHeightMatch(float height, float duration);
    void transitionToWidthMathch(float width, float duration);
    void stopCurrentTransition();
    void advanceTime(float seconds);
    bool isInTransition() const { return inTransition; }

    // State makers; aspect 0 stands for the viewport's aspect.
    ZPTransformState transformationWithRect(zcore::Rect rect, float aspect) const;
    ZPTransformState transformationWithHeightMatch(float height, float aspect) const;
    ZPTransformState transformationWithWidthMatch(float width, float aspect) const;

    ZPTransformState getCurrentTransform() const;
    float getWidth() const;
    float getHeight() const;
    // World units per hardware pixel of the calling thread's GL manager.
    float getScreenScaleFactor() const;
    // Pixels per world unit; during a transition the value of its end.
    float getCurrentPPM() const;
    void setPPMOverride(float ppm) { ppmOverride = ppm; }
    float getPPMOverride() const { return ppmOverride; }

    // Positions along the edges of the momentary view: units in world units, percents as
    // fractions 0..1.
    float positionForUnitsFromLeftSide(float units) const;
    float positionForUnitsFromRightSide(float units) const;
    float positionForUnitsFromTopSide(float units) const;
    float positionForUnitsFromBottomSide(float units) const;
    float positionForPercentFromLeftSide(float percent) const;
    float positionForPercentFromRightSide(float percent) const;
    float positionForPercentFromTopSide(float percent) const;
    float positionForPercentFromBottomSide(float percent) const;
    zcore::Vec2 pointFromPercentX(float px, float py) const;
    zcore::Vec2 pointFromPercent(zcore::Vec2 percent) const;
    zcore::Vec2 percentFromPointX(float x, float y) const;

    // Screen pixels (origin top left, y down) to world coordinates, in place, and back.
    void transformTouchPoints(float& x, float& y) const;
    void inverseTransformTouchPoints(float& x, float& y) const;
    // Unfinished: alerts and returns rect's origin in screen pixels with a zero size.
    zcore::Rect boundingRectToViewport(zcore::Rect rect) const;

    // Makes this view the projection of the calling thread's GL manager.
    void applyOpenGLTransformation();
    // The perspective projection and camera translation of the momentary view, and the
    // camera position above its centre, as applyOpenGLTransformation hands them over.
    zcore::Mat4 makeProjection(zcore::Vec3& camera) const;
    // Camera position of the last applyOpenGLTransformation.
    zcore::Vec3 getCameraPosition() const { return cameraPosition; }

private:
    // Brings currentState to the view of this moment.
    void updateCurrentState() const;
    // Ends any running transition without moving the view.
    void clearTransition();
    // When a transition runs, its momentary view becomes the start of the next one.
    void restartFromCurrentView();
    void beginTransition(const ZPTransformState& target, float duration);

    float ppmOverride = 0.0f;
    ZPTransformState baseState;
    mutable ZPTransformState currentState;
    ZPTransformState targetState;
    float transitionDuration = 0.0f;
    float transitionElapsed = 0.0f;
    int viewportWidth = 0;
    int viewportHeight = 0;
    float viewportAspect = 0.0f;
    zcore::Vec3 cameraPosition;
    bool inTransition = false;
};
