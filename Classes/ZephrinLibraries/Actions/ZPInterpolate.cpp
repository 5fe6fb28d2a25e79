/*
 * Stores the easing curves as constant sample tables, finds a table by its name and reads it at
 * any point between the samples. A caller can look a table up once, keep the pointer and evaluate
 * it as often as needed, since evaluation only reads constants.
 */
#include "Actions/ZPInterpolate.h"

#include "Foundation/ZPMessages.h"

// The stored samples are used as they stand: other code reads them directly and expects
// exactly these values.
const float IN_SSDown[17] = {1.0f, 0.989074f, 0.956773f, 0.904508f, 0.834565f, 0.75f, 0.654508f, 0.552264f, 0.447736f, 0.345492f, 0.25f, 0.165435f, 0.0954915f, 0.0432273f, 0.0109262f, 0.0f, 0.0f};
const float IN_SSUp[17] = {0.0f, 0.0109262f, 0.0432273f, 0.0954915f, 0.165435f, 0.25f, 0.345492f, 0.447736f, 0.552264f, 0.654508f, 0.75f, 0.834565f, 0.904508f, 0.956773f, 0.989074f, 1.0f, 1.0f};
const float IN_FSDown[17] = {1.0f, 0.895472f, 0.792088f, 0.690983f, 0.593263f, 0.5f, 0.412215f, 0.330869f, 0.256855f, 0.190983f, 0.133975f, 0.0864545f, 0.0489435f, 0.0218524f, 0.0054781f, 0.0f, 0.0f};
const float IN_SFDown[17] = {1.0f, 0.994522f, 0.978148f, 0.951057f, 0.913545f, 0.866025f, 0.809017f, 0.743145f, 0.669131f, 0.587785f, 0.5f, 0.406737f, 0.309017f, 0.207912f, 0.104528f, 0.0f, 0.0f};
const float IN_SFUp[17] = {0.0f, 0.0054781f, 0.0218524f, 0.0489435f, 0.0864545f, 0.133975f, 0.190983f, 0.256855f, 0.330869f, 0.412215f, 0.5f, 0.593263f, 0.690983f, 0.792088f, 0.895472f, 1.0f, 1.0f};
const float IN_FSUp[17] = {0.0f, 0.104528f, 0.207912f, 0.309017f, 0.406737f, 0.5f, 0.587785f, 0.669131f, 0.743145f, 0.809017f, 0.866025f, 0.913545f, 0.951057f, 0.978148f, 0.994522f, 1.0f, 1.0f};
// Peaks between samples 7 and 8, which are equal, so t = 0.5 gives 0.994522; this curve never
// quite reaches 1.
const float IN_FFLoop[17] = {0.0f, 0.207912f, 0.406737f, 0.587785f, 0.743145f, 0.866025f, 0.951057f, 0.994522f, 0.994522f, 0.951057f, 0.866025f, 0.743145f, 0.587785f, 0.406737f, 0.207912f, 0.0f, 0.0f};
const float IN_SSLoop[17] = {0.0f, 0.0432273f, 0.165435f, 0.345492f, 0.552264f, 0.75f, 0.904508f, 0.989074f, 0.989074f, 0.904508f, 0.75f, 0.552264f, 0.345492f, 0.165435f, 0.0432273f, 0.0f, 0.0f};
const float IN_GunFlash[17] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.47f, 0.55f, 0.62f, 0.69f, 0.75f, 0.79f, 0.86f, 0.92f, 0.94f, 0.96f, 1.0f, 1.0f};
// Starts at 0.1 rather than 0, so a value driven by it jumps at t = 0.
const float IN_GunFiringScreen[17] = {0.1f, 0.3f, 0.7f, 1.0f, 1.0f, 0.99f, 0.97f, 0.93f, 0.87f, 0.81f, 0.72f, 0.6f, 0.5f, 0.35f, 0.15f, 0.0f, 0.0f};
const float IN_GunNonFiringScreen[17] = {1.0f, 1.0f, 0.9f, 0.0f, 0.0f, 0.0f, 0.2f, 0.6f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
// Has two equal peaks of 0.951057, at samples 4 and 9, with a dip to 0.587785 between them.
const float IN_Explosion[17] = {0.0f, 0.207912f, 0.587785f, 0.826025f, 0.951057f, 0.866025f, 0.743145f, 0.587785f, 0.826025f, 0.951057f, 0.743145f, 0.587785f, 0.406737f, 0.207912f, 0.1f, 0.0f, 0.0f};

namespace zp_interpolate_detail {
struct NamedCurve {
    const char* name;
    const float* table;
};
// A curve can be found by name only through its entry here; without one the lookup logs the name
// and falls back to IN_SSUp.
const NamedCurve kCurves[] = {
    {"IN_SSDown", IN_SSDown},
    {"IN_SSUp", IN_SSUp},
    {"IN_FSDown", IN_FSDown},
    {"IN_SFDown", IN_SFDown},
    {"IN_SFUp", IN_SFUp},
    {"IN_FSUp", IN_FSUp},
    {"IN_FFLoop", IN_FFLoop},
    {"IN_SSLoop", IN_SSLoop},
    {"IN_GunFlash", IN_GunFlash},
    {"IN_GunFiringScreen", IN_GunFiringScreen},
    {"IN_GunNonFiringScreen", IN_GunNonFiringScreen},
    {"IN_Explosion", IN_Explosion},
};
} // namespace zp_interpolate_detail

float ZPInterpolate::GetInterpolatedValue(float t, const float* table)
{
    // NaN fails every comparison; taking it as the start keeps the index inside the table.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    // Sixteen distinct samples make 15 intervals. For t = 0.5 on IN_SSUp, x is 7.5, so i = 7 and f
    // = 0.5, and the result is halfway between 0.447736 and 0.552264, which is 0.5. For t = 1, i
    // is 15 and f is 0, yet table[16] is still read, hence the extra sample.
    const float x = t * 15.0f;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    return table[i] * (1.0f - f) + table[i + 1] * f;
}

// The result points to a constant table that lasts as long as the program, so the caller must not
// free it. The search compares strings one by one.
const float* ZPInterpolate::GetInterpolatorByName(const std::string& name)
{
    for (const zp_interpolate_detail::NamedCurve& curve : zp_interpolate_detail::kCurves)
        if (name == curve.name)
            return curve.table;
    ZPLogMessage("GetInterpolatorByName: the interpolator " + name + " is currently unsupported or unknown!");
    return IN_SSUp;
}
