#pragma once

#include "Foundation/Core/Ref.h"
#include "Foundation/Core/Vec2.h"

namespace zcore {

// One finger on the screen as the GL view tracks it. Locations are GL view pixels: origin
// at the top left, y downwards.
class Touch : public Ref {
public:
    Touch() = default;
    ~Touch() override = default;

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _prevPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return Vec2(_point.x - _prevPoint.x, _point.y - _prevPoint.y); }

    // Stores a new location; the first one also becomes the start and previous location.
    void setTouchInfo(int id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

    int getID() const { return _id; }
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

}  // namespace zcore
