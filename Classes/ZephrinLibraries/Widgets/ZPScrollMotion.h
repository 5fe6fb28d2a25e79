#pragma once

#include <memory>
#include <string>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"

class NodeBase;
class NodeTouch;
class TouchInformation;

// What the scrolling widgets (collection viewer, scroll container, table view) share: how a
// fling slows down, and how a clipping rectangle goes from world units to screen pixels.
namespace ZPScrollMotion {

// One step of t seconds of a coasting displacement d (units per step): v = d / t,
// A = 0.5 * (-900 * sign(v) - 2 * v) when |v| > 0.1 (else 0), d' = v * t + A * t * t, and 0
// once the sign would flip, so a fling never drifts backwards. Worked in double precision. A
// step of no time (t <= 0, or not finite) leaves d as it is.
float decayStep(float displacement, float seconds);

// The world rectangle r in hardware pixels of the screen (origin lower left): W and H the
// hardware size, tW and tH the visible size of the camera of node's controller (1 without one).
zcore::Rect worldToHardwarePixels(const NodeBase& node, const zcore::Rect& r);

// Shifts value by whole multiples of length (> 0) into [low, low + length]: what "add the
// loop length while below, subtract it while above" does, without stepping. A length that is
// not positive and finite leaves the value as it is.
float foldUpInto(float value, float low, float length);
float foldDownInto(float value, float high, float length);

// World units per screen pixel of the camera of node's controller; 1 without one.
float screenScaleFactor(const NodeBase& node);
// The touch's location turned into world coordinates by that camera.
zcore::Vec2 touchPointInWorld(const NodeBase& node, const TouchInformation& touch);
// The scrolling widget's touch child: reports "touchEvent" for every short touch state, sized
// like the parent's render rectangle; "Sensitivity" only when sensitivity is above 0.
std::shared_ptr<NodeTouch> addTouchChild(NodeBase& parent, const std::string& childName, float sensitivity);

} // namespace ZPScrollMotion
