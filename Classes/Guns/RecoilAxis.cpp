#include "Guns/RecoilAxis.h"

#include <algorithm>
#include <cmath>

RecoilAxis::RecoilAxis(float max, float gradientDrag, float universalDrag, float correctiveForce)
    : max(max), gradientDrag(gradientDrag), universalDrag(universalDrag), correctiveForce(correctiveForce)
{
}

void RecoilAxis::addShotImpulse(float impulse)
{
    if (offset < max)
        velocity += impulse;
    else if (static_cast<double>(max) * 0.95 > static_cast<double>(velocity))
        velocity += impulse * 0.07f;
}

void RecoilAxis::advanceByTime(float dt)
{
    // A frame time that is not a positive finite number would never run down (or poison the spring).
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    float remaining = dt;
    while (remaining > 0.0f)
        step(remaining);
}

void RecoilAxis::step(float& remaining)
{
    const float t = std::min(remaining, kStepLimit);
    remaining = remaining > kStepLimit ? remaining - kStepLimit : 0.0f;
    const float moved = offset + velocity * t;
    const float v = moved < max ? velocity : velocity * 0.8f;
    float drag = std::max(std::fabs(moved * gradientDrag), universalDrag);
    // The damping may at most stop the motion within one step.
    if (t * drag > 1.0f)
        drag = 1.0f / t;
    velocity = v - v * t * drag - moved * correctiveForce * t;
    offset = moved;
}
