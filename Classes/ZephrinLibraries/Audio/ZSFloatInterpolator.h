#pragma once

#include <cstdint>

// The curve a property change follows.
enum ZSInterpolationKind : std::int32_t {
    InterpolationLinear = 0,
    InterpolationSmoothStep = 1,
    InterpolationExponential = 2,
};

// A float moving from start to end as t goes from 0 to 1.
class ZSFloatInterpolator {
public:
    ZSFloatInterpolator(ZSInterpolationKind kind, float startVal, float endVal);

    // t >= 1 (or not a number) gives the end value.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    ZSInterpolationKind interpolationType() const { return interpolationType_; }
    void setInterpolationType(ZSInterpolationKind kind) { interpolationType_ = kind; }

private:
    float start_;
    float end_;
    ZSInterpolationKind interpolationType_;
};
