/*
 * Runs a magnifier as a timed state machine and draws its window over a finished frame. After
 * show(), advanceByTime carries the state from Waiting through Showing to Shown, and after hide()
 * from Hiding to Hidden, setting zoomProgress on the way. drawZoomAtScreenPoint sizes and places
 * the window from zoomProgress, points viewport and projection at it, has the caller draw the
 * scene again through a tighter transformation, and ends by restoring the full-screen viewport.
 */
#include "Items/ZoomViewer.h"

#include <GLES2/gl2.h>

#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPResourcePackage.h"

ZoomViewer::ZoomViewer(std::shared_ptr<ZPOpenGLTransformation> transform) : screenTransform(std::move(transform))
{
    nodeController = ZPNodeController::createNodeController();
    nodeController->setTransform(
        std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0.0f, 0.0f, 0.0f, 1500.0f), 0.0f, 0.0f, false, false));
    const std::string menu = ZPProductManager::sharedManager()->menuPackageType;
    controlPackage = nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(menu + "+ZoomWindowControl");
    defaultPackage = nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(menu + "+Default");
    if (!controlPackage)
        ZPLogMessage("ZoomViewer: the package " + menu + "+ZoomWindowControl cannot be had; the window has no crosshair");
    screenSize = ZPOpenGLManager::sharedManager()->getScreenSize();
}

// Starts only from Hidden, so repeated calls during the delay or the opening do not restart the
// clock.
void ZoomViewer::show()
{
    if (currentState != Hidden)
        return;
    currentState = Waiting;
    stateTime = 0.0f;
}

// Only a fully open window closes with an animation. From Waiting, Showing or Hiding the viewer
// drops to Hidden at once, so a tap that ends within the delay opens nothing.
void ZoomViewer::hide()
{
    if (currentState == Shown) {
        currentState = Hiding;
        stateTime = 0.0f;
        return;
    }
    currentState = Hidden;
}

void ZoomViewer::setLocked(bool flag)
{
    locked = flag;
    currentState = Hidden;
}

void ZoomViewer::advanceByTime(float seconds)
{
    switch (currentState) {
    case Showing:
        // Progress comes from the time before this step, and the last step overrides it. With
        // steps of 0.05 s and a duration of 0.14, three calls use 0, 0.05 and 0.1; the third
        // brings stateTime to 0.15, so progress becomes 1 and the state Shown.
        zoomProgress = ZPInterpolate::GetInterpolatedValue(stateTime / showDuration, IN_FSUp);
        stateTime += seconds;
        if (stateTime > showDuration) {
            currentState = Shown;
            stateTime = 0.0f;
            zoomProgress = 1.0f;
        }
        break;
    case Hiding:
        zoomProgress = ZPInterpolate::GetInterpolatedValue(stateTime / hideDuration, IN_SFDown);
        stateTime += seconds;
        if (stateTime > hideDuration) {
            currentState = Hidden;
            stateTime = 0.0f;
        }
        break;
    case Waiting:
        stateTime += seconds;
        if (stateTime > showDelay) {
            currentState = Showing;
            stateTime = 0.0f;
        }
        break;
    default:
        break;
    }
}

zcore::Rect ZoomViewer::windowRectForScreenPoint(zcore::Vec2 point) const
{
    const auto* gl = ZPOpenGLManager::sharedManager();
    const float W = screenSize.width;
    const float H = screenSize.height;
    const float hw = gl->GetHardwareWidth();
    const float hh = gl->GetHardwareHeight();
    const float side = H * windowSizeFraction * zoomProgress;
    const float fingerHeight = hh != 0.0f ? (1.0f - point.y / hh) * H : 0.0f;
    // Moves from centred on the finger to raised above it as progress goes from 0 to 1. Fully open
    // on a screen 1000 high, side is 250: a finger at height 500 gives bottom 640, while one at
    // 700 gives 840, which would pass the top edge, so bottom becomes 750.
    float bottom = (1.0f - zoomProgress) * (fingerHeight - side / 2.0f) + zoomProgress * (fingerHeight + H * windowRaiseFraction);
    if (bottom + side > H)
        bottom = H - side;
    const float left = (hw != 0.0f ? point.x / hw : 0.0f) * W - side / 2.0f;
    return zcore::Rect(left, bottom, side, side);
}

void ZoomViewer::drawZoomAtScreenPoint(zcore::Vec2 point, const std::function<void()>& draw)
{
    if (currentState == Hidden || currentState == Waiting || locked || !screenTransform)
        return;
    float px = point.x;
    float py = point.y;
    screenTransform->transformTouchPoints(px, py);
    const zcore::Rect window = windowRectForScreenPoint(point);
    auto* gl = ZPOpenGLManager::sharedManager();
    auto* sprites = ZPSpriteManager::sharedManager();
    sprites->executeDraw();
    glViewport(static_cast<GLint>(window.origin.x), static_cast<GLint>(window.origin.y),
               static_cast<GLsizei>(window.size.width), static_cast<GLsizei>(window.size.height));

    const float side = window.size.width;
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
    zcore::Mat4 fill = zcore::Mat4::IDENTITY;
    fill.scale(side, side, 1.0f);
    sprites->drawSpriteNamed(ZPSpriteManager::BlankSpriteKey, "", "", 0, 0.0f, fill, zcore::Vec4(0.0f, 0.0f, 0.0f, 1.0f),
                             nullptr, zcore::Rect::ZERO);

    // The side of the scene area shown: with a transformation height of 1500 it is 1500 * 0.25 /
    // 2.5 = 150. It does not depend on zoomProgress, so the opening window scales up one picture
    // instead of revealing more of it.
    const float d = screenTransform->getHeight() * windowSizeFraction / magnification;
    ZPOpenGLTransformation magnified(zcore::Rect(px - d / 2.0f, py - d / 2.0f, d, d), 0.0f, 0.0f, true, true);
    sprites->executeDraw();
    magnified.applyOpenGLTransformation();
    if (draw)
        draw();

    sprites->executeDraw();
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
    zcore::Mat4 cross = zcore::Mat4::IDENTITY;
    cross.scale(0.125f, 0.125f, 1.0f);
    if (controlPackage)
        sprites->drawSpriteNamed("zoomCrosshair", controlPackage->getLoadedSpriteResourceID(), "", 0, 0.0f, cross,
                                 zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f), nullptr, zcore::Rect::ZERO);
    sprites->executeDraw();
    gl->setFullScreenViewport();
}
