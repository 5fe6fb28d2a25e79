#pragma once

#include "Foundation/Core/Geometry.h"

class NodeBase;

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

} // namespace ZPScrollMotion
