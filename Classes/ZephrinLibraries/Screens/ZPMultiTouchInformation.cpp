/*
 * Turns the positions of a gesture's fingers into movement, centre, scale and rotation. setPoints
 * shifts the current positions to the previous ones and merges the new ones in;
 * calculateScaleAndRotation then compares each finger's distance and angle from the centre with
 * those kept by its last run. It therefore has to follow setPoints, once per move.
 */
#include "Screens/ZPMultiTouchInformation.h"

#include <cmath>

#include "Foundation/ZPMessages.h"

// Points are merged, not replaced: a finger missing from the argument keeps its position and gets
// a translation of zero. A finger seen for the first time has no previous position and so no
// translation yet.
void ZPMultiTouchInformation::setPoints(Points points)
{
    for (const auto& [id, position] : currentPoints)
        previousPoints[id] = position;
    for (const auto& [id, position] : points)
        currentPoints[id] = position;
    const int count = static_cast<int>(currentPoints.size());
    pointCountChange = count - pointCount;
    pointCount = count;
    calculateTranslations();
}

void ZPMultiTouchInformation::keepPoints(Points stillDown)
{
    // setPoints only adds or overwrites ids, so lifted fingers have to be erased first.
    for (Points* points : {&currentPoints, &previousPoints, &pointTranslations})
        std::erase_if(*points, [&](const auto& entry) { return stillDown.count(entry.first) == 0; });
    setPoints(std::move(stillDown));
    // Needed for the distances and angles it stores around the new centre; without them the next
    // move would be compared with the old centre.
    calculateScaleAndRotation();
    // The lift itself is no pinch or turn.
    deltaAngle = 0.0f;
    deltaScale = 1.0f;
}

void ZPMultiTouchInformation::calculateTranslations()
{
    pointTranslations.clear();
    for (const auto& [id, current] : currentPoints) {
        auto previous = previousPoints.find(id);
        // The y difference is flipped: a finger going from (10, 100) to (15, 80) gives (5, 20).
        if (previous != previousPoints.end())
            pointTranslations[id] = zcore::Vec2(current.x - previous->second.x, previous->second.y - current.y);
    }
}

void ZPMultiTouchInformation::calculateAverageCenterPoint()
{
    zcore::Vec2 sum(0.0f, 0.0f);
    for (const auto& entry : currentPoints) {
        sum.x += entry.second.x;
        sum.y += entry.second.y;
    }
    const float count = static_cast<float>(currentPoints.size());
    centerPoint = count > 0 ? zcore::Vec2(sum.x / count, sum.y / count) : zcore::Vec2(0.0f, 0.0f);
}

float ZPMultiTouchInformation::angleOfPoint(zcore::Vec2 v)
{
    // With x as the first argument, 0 degrees lies along +y and 90 along +x; (-1, 0) gives -90,
    // which becomes 270.
    float angle = static_cast<float>(std::atan2(v.x, v.y) * 180.0 / M_PI);
    if (angle < 0)
        angle += 360.0f;
    return angle;
}

void ZPMultiTouchInformation::calculateScaleAndRotation()
{
    calculateAverageCenterPoint();
    const std::unordered_map<int, float> oldDistances = std::move(centerDistances);
    const std::unordered_map<int, float> oldAngles = std::move(centerAngles);
    centerDistances.clear();
    centerAngles.clear();
    float ratioSum = 0.0f;
    float angleSum = 0.0f;
    for (const auto& [id, p] : currentPoints) {
        const float dx = p.x - centerPoint.x;
        const float dy = p.y - centerPoint.y;
        const float distance
            = static_cast<float>(std::fabs(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy)));
        centerDistances[id] = distance;
        float angle = static_cast<float>(static_cast<double>(std::atan2(dx, dy) * 180.0f) / M_PI);
        if (angle < 0)
            angle += 360.0f;
        centerAngles[id] = angle;
        // A finger without a previous position adds to neither sum, which matches the divisor, the
        // size of previousPoints.
        if (previousPoints.count(id) == 0)
            continue;
        auto oldDistance = oldDistances.find(id);
        // A finger with no stored distance counts as unchanged. A stored distance of 0 makes the
        // ratio infinite or NaN, which the check after the loop turns into no change.
        ratioSum += oldDistance != oldDistances.end() ? distance / oldDistance->second : 1.0f;
        auto oldAngle = oldAngles.find(id);
        if (oldAngle != oldAngles.end()) {
            // Takes the short way round the circle: from 350 to 10 degrees the difference is -340,
            // corrected to +20.
            float d = angle - oldAngle->second;
            if (d > 180.0f)
                d -= 360.0f;
            else if (d < -180.0f)
                d += 360.0f;
            angleSum += d;
        }
    }
    const float n = static_cast<float>(previousPoints.size());
    deltaAngle = angleSum / n;
    // The scale is the inverse of the mean ratio: two fingers going from 100 to 200 units from the
    // centre give 0.5, so spreading yields values below 1.
    deltaScale = 1.0f / (ratioSum / n);
    const double magnitude = std::fabs(static_cast<double>(deltaScale));
    // With no previous points both means are 0 / 0, and the NaN scale ends here as no scale and no
    // turn. Scales outside 0.001 to 10 are dropped the same way, together with their angle.
    if (!std::isfinite(deltaScale) || magnitude > 10.0 || magnitude < 0.001) {
        deltaAngle = 0.0f;
        deltaScale = 1.0f;
    } else if (!std::isfinite(deltaAngle)) {
        deltaAngle = 0.0f;
        ZPLogMessage("ZPMultiTouchInformation calculateScaleAndRotation: Numerical error in calculating DeltaAngle!");
    }
}

void ZPMultiTouchInformation::clearTouchInfo()
{
    currentPoints.clear();
    previousPoints.clear();
    pointTranslations.clear();
    centerDistances.clear();
    centerAngles.clear();
    deltaAngle = 0.0f;
    deltaScale = 1.0f;
    pointCountChange = 0;
    pointCount = 0;
    centerPoint = zcore::Vec2(0.0f, 0.0f);
}
