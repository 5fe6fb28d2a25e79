#pragma once

#include <array>

// Easing curves of the actions, as tables of 16 evenly spaced samples over 0..1.
namespace ZPInterpolate {

using Table = std::array<float, 16>;

// t clamped to 0..1, scaled by 15, read with linear interpolation between neighbouring samples.
float GetInterpolatedValue(float t, const Table& table);

} // namespace ZPInterpolate

// Rises smoothly from 0 to 1 (slow start, slow end): the half-cosine curve sampled at 16
// points, to four places.
inline constexpr ZPInterpolate::Table IN_SSUp = {
    0.0f,    0.0109f, 0.0432f, 0.0955f, 0.1654f, 0.25f,   0.3455f, 0.4477f,
    0.5523f, 0.6545f, 0.75f,   0.8346f, 0.9045f, 0.9568f, 0.9891f, 1.0f};
