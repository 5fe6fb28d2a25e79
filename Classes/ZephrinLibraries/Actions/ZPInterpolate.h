#pragma once

#include <string>

// The twelve easing curves. Each is 17 samples: sample i (0..15) is the curve at t = i / 15,
// and sample 16 repeats sample 15 so that reading t = 1 with weight 0 stays inside the table.
extern const float IN_SSDown[17];
extern const float IN_SSUp[17];
extern const float IN_FSDown[17];
extern const float IN_SFDown[17];
extern const float IN_SFUp[17];
extern const float IN_FSUp[17];
extern const float IN_FFLoop[17];
extern const float IN_SSLoop[17];
extern const float IN_GunFlash[17];
extern const float IN_GunFiringScreen[17];
extern const float IN_GunNonFiringScreen[17];
extern const float IN_Explosion[17];

// Evaluation of the easing curves; no state, any thread.
class ZPInterpolate {
public:
    ZPInterpolate() = delete;

    // The curve at t, clamped to 0..1 (NaN counts as 0), by straight-line interpolation between
    // the two neighbouring samples. table must hold at least 17 floats laid out as above.
    static float GetInterpolatedValue(float t, const float* table);
    // The curve of exactly that name (case-sensitive); an unknown name is logged and gives
    // IN_SSUp. Never null.
    static const float* GetInterpolatorByName(const std::string& name);
};
