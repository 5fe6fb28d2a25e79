#pragma once

#include <unordered_map>

#include "Foundation/Core/Vec2.h"

// One multi-finger gesture as its owner sees it: the points by touch id, their movement,
// and the scale and rotation since the previous move.
class ZPMultiTouchInformation {
public:
    using Points = std::unordered_map<int, zcore::Vec2>;

    ZPMultiTouchInformation() { clearTouchInfo(); }

    void setPoints(Points points);
    // Some fingers lifted while others stay: only the ones still down remain, at their latest
    // positions, and the next move measures its scale and rotation from their own centre.
    void keepPoints(Points stillDown);
    void calculateTranslations();
    void calculateScaleAndRotation();
    void calculateAverageCenterPoint();
    // atan2(x, y) in degrees, 0 up to but not including 360.
    static float angleOfPoint(zcore::Vec2 v);
    void clearTouchInfo();

    Points currentPoints;
    Points previousPoints;
    Points pointTranslations;
    std::unordered_map<int, float> centerDistances;
    std::unordered_map<int, float> centerAngles;
    float deltaAngle = 0.0f;
    float deltaScale = 1.0f;
    int pointCountChange = 0;
    int pointCount = 0;
    zcore::Vec2 centerPoint{0.0f, 0.0f};
};

// A receiver of multi-finger gestures (screens that pinch, rotate or aim with two fingers).
class MultiTouchDelegate {
public:
    // True claims the gesture.
    virtual bool multiTouchBegan(std::unordered_map<int, zcore::Vec2> touches) = 0;
    virtual void multiTouchUpdated(ZPMultiTouchInformation& information) = 0;

protected:
    ~MultiTouchDelegate() = default;
};
