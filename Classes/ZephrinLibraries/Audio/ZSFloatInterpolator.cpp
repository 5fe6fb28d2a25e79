/*
 * Computes a value between two floats along a linear, smooth-step or exponential curve.
 */
#include "Audio/ZSFloatInterpolator.h"

#include <cmath>

ZSFloatInterpolator::ZSFloatInterpolator(ZSInterpolationKind kind, float startVal, float endVal)
    : start_(startVal), end_(endVal), interpolationType_(kind)
{
}

float ZSFloatInterpolator::interpolate(float t) const
{
    // Negated because comparisons with NaN are false, so NaN ends here too.
    if (!(t < 1.0f))
        return end_;
    const float s = start_;
    const float e = end_;
    switch (interpolationType_) {
    case InterpolationLinear:
        return s + (e - s) * t;
    case InterpolationSmoothStep: {
        const double td = t;
        return float(s + (e - s) * (td * td * (3.0 - 2.0 * td)));
    }
    case InterpolationExponential:
        // Rising starts slowly, falling quickly: at t = 0.5 a rise has covered 0.03125 - 0.001 =
        // 0.03025 of the way, a fall 0.96875.
        if (e > s) {
            if (t == 0.0f)
                return s;
            // Starts 0.001 below the curve, so it dips just under the start right after 0.
            return s + (e - s) * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        return s + (e - s) * (1.0f - std::pow(2.0f, -10.0f * t));
    }
    return 0.0f;
}
