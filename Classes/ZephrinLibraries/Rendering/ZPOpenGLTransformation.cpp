/*
 * Keeps a 2D view of the world as a centre, a visible size and a field of view, and turns it into
 * a perspective projection for the GL manager. At rest baseState is the view; during a transition
 * baseState is the start, targetState the end, and advanceTime moves the clock between them.
 * Readers call updateCurrentState first, which derives currentState from those fields, so reading
 * never alters the motion. Jumps clear the transition and replace baseState, while new transitions
 * first freeze the momentary view as their start. A changed view reaches the manager only through
 * applyOpenGLTransformation.
 */
#include "Rendering/ZPOpenGLTransformation.h"

#include <cmath>

#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"

namespace {

constexpr float kDefaultFieldOfView = 50.0f;
constexpr float kDistortedFieldOfView = 90.0f;
// The plane z = 0 must lie between these two distances to be drawn. At a field of view of 50
// degrees the camera stands about 1.072 times the view height away, so heights beyond roughly
// 18650 fall behind the far plane.
constexpr float kNearPlane = 2.0f;
constexpr float kFarPlane = 20000.0f;
constexpr double kTransformPi = 3.141592653589793;

// Grows the rect about its centre. Width 100 with margin 0.1 moves the origin by -10 and makes the
// width 120; the origin has to move first, while the size is still the ungrown one.
zcore::Rect grownByMargin(zcore::Rect rect, float margin)
{
    if (margin == 0.0f)
        return rect;
    rect.origin.x -= rect.size.width * margin;
    rect.origin.y -= rect.size.height * margin;
    rect.size.width += 2.0f * rect.size.width * margin;
    rect.size.height += 2.0f * rect.size.height * margin;
    return rect;
}

// The initialiser order must follow the field order of ZPTransformState. Weighting both ends gives
// exactly the target at t = 1, and t is not clamped, so an easing value outside 0..1 would
// overshoot.
ZPTransformState lerpState(const ZPTransformState& from, const ZPTransformState& to, float t)
{
    const auto mix = [t](float a, float b) { return a * (1.0f - t) + b * t; };
    return ZPTransformState{mix(from.height, to.height),           mix(from.width, to.width),
                            mix(from.fieldOfView, to.fieldOfView), mix(from.aspectRatio, to.aspectRatio),
                            mix(from.x, to.x),                     mix(from.y, to.y)};
}

// Takes width and height from the rect independently instead of fitting them, which is what
// stretches the picture. aspectRatio is only recorded here; makeProjection divides width by
// height.
ZPTransformState distortedState(const zcore::Rect& rect, float aspectRatio)
{
    return ZPTransformState{rect.size.height,
                            rect.size.width,
                            kDistortedFieldOfView,
                            aspectRatio,
                            rect.origin.x + rect.size.width * 0.5f,
                            rect.origin.y + rect.size.height * 0.5f};
}

}  // namespace

// The zero width makes the fit keep the height of 1500 and derive the width: a viewport twice as
// wide as high shows 3000 units across.
ZPOpenGLTransformation::ZPOpenGLTransformation() : ZPOpenGLTransformation(zcore::Rect(0, 0, 0, 1500), 0, 0, false, false)
{
}

ZPOpenGLTransformation::ZPOpenGLTransformation(zcore::Rect rect, float margin, float aspect, bool keepCenter,
                                               bool distorted)
{
    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    // Has to precede the fitting below, which falls back on viewportAspect when aspect is 0.
    setViewportSize(zcore::Size(manager->GetHardwareWidth(), manager->GetHardwareHeight()));

    if (distorted) {
        // margin, aspect and keepCenter have no effect on this path; the view stays centred on the
        // rect.
        baseState = distortedState(rect, 0.0f);
        return;
    }
    baseState = transformationWithRect(grownByMargin(rect, margin), aspect);
    // Only the centre is dropped; the size fitted to the rect stays.
    if (!keepCenter) {
        baseState.x = 0.0f;
        baseState.y = 0.0f;
    }
}

void ZPOpenGLTransformation::setViewportSize(zcore::Size size)
{
    viewportWidth = static_cast<int>(size.width);
    viewportHeight = static_cast<int>(size.height);
    // A viewport without height has no aspect; 0 keeps the fitting finite.
    viewportAspect = viewportHeight != 0 ? static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight)
                                         : 0.0f;
}

zcore::Size ZPOpenGLTransformation::getViewportSize() const
{
    return zcore::Size(static_cast<float>(viewportWidth), static_cast<float>(viewportHeight));
}

// ---- jumps ----

void ZPOpenGLTransformation::clearTransition()
{
    // baseState is left alone, so callers either overwrite it next or have already frozen the
    // momentary view into it.
    inTransition = false;
    transitionDuration = 0.0f;
    transitionElapsed = 0.0f;
}

void ZPOpenGLTransformation::goToRect(zcore::Rect rect, float margin, float aspect)
{
    clearTransition();
    baseState = transformationWithRect(grownByMargin(rect, margin), aspect);
}

void ZPOpenGLTransformation::goToDistortedRect(zcore::Rect rect)
{
    clearTransition();
    // The aspect of the previous base view is carried over.
    baseState = distortedState(rect, baseState.aspectRatio);
}

void ZPOpenGLTransformation::setCurrentTransform(ZPTransformState state)
{
    clearTransition();
    baseState = state;
    // targetState is read only while a transition runs, so this merely keeps both ends equal.
    targetState = state;
}

// ---- transitions ----

void ZPOpenGLTransformation::restartFromCurrentView()
{
    if (!inTransition)
        return;
    // Must run while baseState still holds the old start and the elapsed time is intact, since the
    // momentary view is computed from both.
    updateCurrentState();
    baseState = currentState;
    // Without this the new transition would begin at the progress of the old one.
    transitionElapsed = 0.0f;
}

void ZPOpenGLTransformation::beginTransition(const ZPTransformState& target, float duration)
{
    restartFromCurrentView();
    targetState = target;
    // With a duration of 0 or less the target shows at once, though inTransition stays set until
    // the next advanceTime.
    transitionDuration = duration;
    inTransition = true;
}

void ZPOpenGLTransformation::transitionToRect(zcore::Rect rect, float margin, float duration)
{
    beginTransition(transformationWithRect(grownByMargin(rect, margin), viewportAspect), duration);
}

void ZPOpenGLTransformation::transitionToHeightMatch(float height, float duration)
{
    // Height and width matches have their centre at 0, 0, so this also pans the view to the
    // origin.
    beginTransition(transformationWithHeightMatch(height, viewportAspect), duration);
}

void ZPOpenGLTransformation::transitionToWidthMathch(float width, float duration)
{
    beginTransition(transformationWithWidthMatch(width, viewportAspect), duration);
}

void ZPOpenGLTransformation::stopCurrentTransition()
{
    // Freezing comes first; clearing first would snap the view back to the start of the
    // transition.
    restartFromCurrentView();
    clearTransition();
}

void ZPOpenGLTransformation::advanceTime(float seconds)
{
    if (!inTransition)
        return;
    transitionElapsed += seconds;
    // Time beyond the end is discarded: 0.45 s elapsed plus a step of 0.1 s ends a 0.5 s
    // transition exactly on the target.
    if (transitionElapsed >= transitionDuration) {
        baseState = targetState;
        inTransition = false;
        transitionElapsed = 0.0f;
    }
}

// ---- state makers ----

ZPTransformState ZPOpenGLTransformation::transformationWithRect(zcore::Rect rect, float aspect) const
{
    // Negative sizes are fitted by magnitude, while the centre below uses the signed size: origin
    // 10 with width -4 has its centre at 8.
    const float w = std::fabs(rect.size.width);
    const float h = std::fabs(rect.size.height);
    const float a = aspect != 0.0f ? aspect : viewportAspect;

    // The whole rect stays visible and the other dimension is enlarged. For aspect 2, a 400 x 100
    // rect becomes 400 x 200 and a 100 x 100 rect becomes 200 x 100.
    ZPTransformState state;
    // Without an aspect (no viewport yet) the height is kept rather than dividing by 0.
    if (a > 0.0f && w / h > a) {
        state.width = w;
        state.height = w / a;
    } else {
        state.height = h;
        state.width = h * a;
    }
    state.fieldOfView = kDefaultFieldOfView;
    state.aspectRatio = a;
    state.x = rect.origin.x + rect.size.width * 0.5f;
    state.y = rect.origin.y + rect.size.height * 0.5f;
    return state;
}

ZPTransformState ZPOpenGLTransformation::transformationWithHeightMatch(float height, float aspect) const
{
    const float a = aspect != 0.0f ? aspect : viewportAspect;
    return ZPTransformState{height, a * height, kDefaultFieldOfView, a, 0.0f, 0.0f};
}

ZPTransformState ZPOpenGLTransformation::transformationWithWidthMatch(float width, float aspect) const
{
    const float a = aspect != 0.0f ? aspect : viewportAspect;
    return ZPTransformState{width / a, width, kDefaultFieldOfView, a, 0.0f, 0.0f};
}

// ---- reading ----

void ZPOpenGLTransformation::updateCurrentState() const
{
    if (!inTransition) {
        currentState = baseState;
        return;
    }
    // The duration test also avoids dividing by zero. Easing shapes the time fraction only; both
    // end states stay untouched.
    const float t = transitionDuration <= 0.0f ? 1.0f : ZPInterpolate::GetInterpolatedValue(transitionElapsed / transitionDuration, IN_SSUp);
    currentState = lerpState(baseState, targetState, t);
}

ZPTransformState ZPOpenGLTransformation::getCurrentTransform() const
{
    updateCurrentState();
    return currentState;
}

float ZPOpenGLTransformation::getWidth() const
{
    updateCurrentState();
    return currentState.width;
}

float ZPOpenGLTransformation::getHeight() const
{
    updateCurrentState();
    return currentState.height;
}

float ZPOpenGLTransformation::getScreenScaleFactor() const
{
    updateCurrentState();
    // Uses the manager's width, not viewportWidth, so setViewportSize does not influence the
    // scale.
    const float hardwareWidth = ZPOpenGLManager::sharedManager()->GetHardwareWidth();
    // No hardware size yet: no meaningful scale rather than an infinity.
    return hardwareWidth > 0.0f ? currentState.width / hardwareWidth : 0.0f;
}

float ZPOpenGLTransformation::getCurrentPPM() const
{
    // An override of 0 means none is set.
    if (ppmOverride != 0.0f)
        return ppmOverride;
    updateCurrentState();
    // Using the end state keeps the value constant while the view zooms: 900 pixels over a target
    // height of 1500 give 0.6 throughout.
    const ZPTransformState& settled = inTransition ? targetState : baseState;
    return static_cast<float>(viewportHeight) / settled.height;
}

// The side functions start at the centre, go half the size to the edge and then inwards by units.
// With centre 100 and width 400, 30 units from the left is -70.
float ZPOpenGLTransformation::positionForUnitsFromLeftSide(float units) const
{
    updateCurrentState();
    return currentState.x - currentState.width / 2.0f + units;
}

float ZPOpenGLTransformation::positionForUnitsFromRightSide(float units) const
{
    updateCurrentState();
    return currentState.x + currentState.width / 2.0f - units;
}

float ZPOpenGLTransformation::positionForUnitsFromTopSide(float units) const
{
    updateCurrentState();
    return currentState.y + currentState.height / 2.0f - units;
}

float ZPOpenGLTransformation::positionForUnitsFromBottomSide(float units) const
{
    updateCurrentState();
    return currentState.y - currentState.height / 2.0f + units;
}

float ZPOpenGLTransformation::positionForPercentFromLeftSide(float percent) const
{
    updateCurrentState();
    return currentState.x + (percent - 0.5f) * currentState.width;
}

float ZPOpenGLTransformation::positionForPercentFromRightSide(float percent) const
{
    updateCurrentState();
    return currentState.x + (0.5f - percent) * currentState.width;
}

float ZPOpenGLTransformation::positionForPercentFromTopSide(float percent) const
{
    updateCurrentState();
    return currentState.y + (0.5f - percent) * currentState.height;
}

float ZPOpenGLTransformation::positionForPercentFromBottomSide(float percent) const
{
    updateCurrentState();
    return currentState.y + (percent - 0.5f) * currentState.height;
}

// Fractions count from the left and bottom edges, and values outside 0..1 give points outside the
// view. percentFromPointX is the inverse.
zcore::Vec2 ZPOpenGLTransformation::pointFromPercentX(float px, float py) const
{
    updateCurrentState();
    return zcore::Vec2(currentState.x + (px - 0.5f) * currentState.width,
                       currentState.y + (py - 0.5f) * currentState.height);
}

zcore::Vec2 ZPOpenGLTransformation::pointFromPercent(zcore::Vec2 percent) const
{
    return pointFromPercentX(percent.x, percent.y);
}

zcore::Vec2 ZPOpenGLTransformation::percentFromPointX(float x, float y) const
{
    updateCurrentState();
    return zcore::Vec2((x - currentState.x) / currentState.width + 0.5f,
                       (y - currentState.y) / currentState.height + 0.5f);
}

// ---- touches ----

void ZPOpenGLTransformation::transformTouchPoints(float& x, float& y) const
{
    updateCurrentState();
    x = currentState.width * (x / static_cast<float>(viewportWidth) - 0.5f) + currentState.x;
    // Subtracting flips the axis, as pixels run down and world y runs up. In an 800 x 600 viewport
    // showing 400 x 300 units around the origin, pixel (200, 150) becomes (-100, 75).
    y = currentState.y - currentState.height * (y / static_cast<float>(viewportHeight) - 0.5f);
}

void ZPOpenGLTransformation::inverseTransformTouchPoints(float& x, float& y) const
{
    updateCurrentState();
    x = ((x - currentState.x) / currentState.width + 0.5f) * static_cast<float>(viewportWidth);
    y = (0.5f - (y - currentState.y) / currentState.height) * static_cast<float>(viewportHeight);
}

zcore::Rect ZPOpenGLTransformation::boundingRectToViewport(zcore::Rect rect) const
{
    ZPAlertMessage("Unfinished bounding conversion function used");
    float x = rect.origin.x;
    float y = rect.origin.y;
    inverseTransformTouchPoints(x, y);
    return zcore::Rect(x, y, 0.0f, 0.0f);
}

// ---- drawing ----

zcore::Mat4 ZPOpenGLTransformation::makeProjection(zcore::Vec3& camera) const
{
    updateCurrentState();
    const float w = currentState.width;
    const float h = currentState.height;
    const float fov = currentState.fieldOfView;

    zcore::Mat4 projection;
    // Takes w / h rather than aspectRatio, so a distorted view fills the viewport stretched.
    zcore::Mat4::createPerspective(fov, w / h, kNearPlane, kFarPlane, &projection);
    // The distance at which the visible height at z = 0 is exactly h.
    const float distance = static_cast<float>((h * 0.5) / std::tan(fov * 0.5 / 180.0 * kTransformPi));
    // Shifts the world opposite to the camera position. A height of 1500 gives a distance of about
    // 1608 at 50 degrees and 750 at 90.
    projection.translate(-currentState.x, -currentState.y, -distance);
    camera = zcore::Vec3(currentState.x, currentState.y, distance);
    return projection;
}

void ZPOpenGLTransformation::applyOpenGLTransformation()
{
    // Fills cameraPosition through the reference parameter, so it must come before the manager
    // receives both values.
    const zcore::Mat4 projection = makeProjection(cameraPosition);
    ZPOpenGLManager::sharedManager()->setProjectionMatrix(projection, cameraPosition);
}
