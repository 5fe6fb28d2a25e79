/*
 * Turns touches into aiming, shots, reloads and screen changes. Single-touch and multi-touch
 * events both reach multiTouchUpdated, which compares the fingers now down with activeTouches and
 * sends each a begin, move or end for the region it first landed in. Aim drags are measured as
 * screen fractions from the last touchFraction and added to aimX and aimY within the range rules.
 * The fire key bypasses this and calls tryFire directly.
 */
#include "Range/TargetRangeScreen.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Foundation/ZPMessages.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPMultiTouchManager.h"

// The touches: each finger held to the region it began in (aim, fire, reload, settings, back),
// the drag that aims, and the fire key.

bool TargetRangeScreen::touchBegin(float x, float y, long)
{
    ZPMultiTouchInformation info;
    info.currentPoints[singleTouchID] = zcore::Vec2(x, y);
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchMove(float x, float y)
{
    ZPMultiTouchInformation info;
    info.currentPoints[singleTouchID] = zcore::Vec2(x, y);
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchEnd(float, float)
{
    ZPMultiTouchInformation info;
    multiTouchUpdated(info);
    return true;
}

bool TargetRangeScreen::touchCancelled(float, float) { return true; }

bool TargetRangeScreen::multiTouchBegan(std::unordered_map<int, zcore::Vec2>) { return true; }

void TargetRangeScreen::multiTouchUpdated(ZPMultiTouchInformation& info)
{
    // Starts as a copy of the known fingers; the loop strikes out those still down, so what
    // remains has lifted. The info must list each finger that is down, not just those that moved.
    std::unordered_map<std::int32_t, TargetRangeTouchRegion> ending = activeTouches;
    for (const auto& [finger, point] : info.currentPoints) {
        ending.erase(finger);
        auto active = activeTouches.find(finger);
        if (active != activeTouches.end()) {
            if (active->second != TargetRangeTouchRegion::None)
                touchMovedInRegion(active->second, point.x, point.y);
            continue;
        }
        const TargetRangeTouchRegion region = regionForTouch(point.x, point.y);
        // Stored after the region is chosen, so the finger does not block itself. None is stored
        // too, or the finger would be tested again on the next update and could slide into a
        // button.
        activeTouches[finger] = region;
        if (region != TargetRangeTouchRegion::None)
            touchBeganInRegion(region, point.x, point.y);
    }
    for (const auto& [finger, region] : ending) {
        activeTouches.erase(finger);
        if (region != TargetRangeTouchRegion::None)
            touchEndedInRegion(region);
    }
}

TargetRangeTouchRegion TargetRangeScreen::regionForTouch(float x, float y)
{
    bool held[7] = {};
    for (const auto& [finger, region] : activeTouches)
        held[static_cast<int>(region)] = true;
    // Changes only the local x and y: the rects are tested with the transformed point, while
    // callers go on with the raw one.
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    for (const auto& [region, rect] : regionRects)
        if (!held[static_cast<int>(region)] && rect.containsPoint(zcore::Vec2(x, y)))
            return region;
    // With Fire held, a second finger on the fire button aims, unless another free region contains
    // it or a finger is already aiming.
    return held[static_cast<int>(TargetRangeTouchRegion::Aim)] ? TargetRangeTouchRegion::None : TargetRangeTouchRegion::Aim;
}

void TargetRangeScreen::touchBeganInRegion(TargetRangeTouchRegion region, float x, float y)
{
    switch (region) {
    case TargetRangeTouchRegion::Aim:
        setTouchFraction(x, y);
        break;
    case TargetRangeTouchRegion::Fire:
        burstCount = 1;
        autoFireTime = 0.0f;
        triggerHeld = true;
        tryFire();
        break;
    case TargetRangeTouchRegion::Reload:
        startReload();
        break;
    case TargetRangeTouchRegion::Settings:
        TargetRangeOptionsPopupScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        break;
    case TargetRangeTouchRegion::Back:
        hideWithTransition(ZPTransitionType::PickUp);
        break;
    case TargetRangeTouchRegion::None:
        break;
    }
}

void TargetRangeScreen::touchEndedInRegion(TargetRangeTouchRegion region)
{
    if (region != TargetRangeTouchRegion::Fire)
        return;
    triggerHeld = false;
    ZPLogMessage("Release Trigger");
}

void TargetRangeScreen::setTouchFraction(float x, float y)
{
    const ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const float width = gl->GetHardwareWidth();
    const float height = gl->GetHardwareHeight();
    touchFraction = {width > 0.0f ? x / width : 0.0f, height > 0.0f ? y / height : 0.0f};
}

void TargetRangeScreen::touchMovedInRegion(TargetRangeTouchRegion region, float x, float y)
{
    if (region != TargetRangeTouchRegion::Aim)
        return;
    const auto [fx0, fy0] = touchFraction;
    // Stored before the window tests, so a refused drag still uses up its movement and the view
    // answers as soon as the finger turns back.
    setTouchFraction(x, y);
    const auto [fx, fy] = touchFraction;
    const float oldX = aimX;
    const float oldY = aimY;
    // At sensitivity 1 a full screen width is one radian: 100 pixels of 1000 add 0.1, about 5.7
    // degrees.
    aimX = oldX + sensitivity * (fx - fx0) * (invertHorizontal ? -1.0f : 1.0f);
    aimY = std::clamp(oldY + sensitivity * (fy - fy0) * (invertVertical ? -1.0f : 1.0f), -kVerticalLimit, kVerticalLimit);
    // A drag may not leave the window from inside; a view already outside may come back.
    if (rules.rotationXSize != 360.0f) {
        const float p = windowValue(aimX, rules.rotationXStart, 360.0);
        const float pOld = windowValue(oldX, rules.rotationXStart, 360.0);
        // With a size of 90, going from 80 to 95 is undone, but 120 to 110 stands. Each axis is
        // restored alone, so a drag stopped sideways can still tilt the view.
        if ((p < 0.0f || p > rules.rotationXSize) && 0.0f < pOld && pOld < rules.rotationXSize)
            aimX = oldX;
    }
    if (rules.rotationYSize != 180.0f) {
        const float p = windowValue(aimY, rules.rotationYStart, 180.0);
        const float pOld = windowValue(oldY, rules.rotationYStart, 180.0);
        if ((p < 0.0f || p > rules.rotationYSize) && 0.0f < pOld && pOld < rules.rotationYSize)
            aimY = oldY;
    }
    char text[96];
    std::snprintf(text, sizeof text, "XRotation: %f\tYRotation: %f", static_cast<double>(aimX), static_cast<double>(aimY));
    ZPLogMessage(text);
}

void TargetRangeScreen::receiveNotification(std::string name, void*)
{
    if (name == kFirePressedNotification)
        tryFire();
}
