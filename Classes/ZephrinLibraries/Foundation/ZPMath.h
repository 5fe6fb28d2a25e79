#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Core/Vec3.h"

// Number texts for the screens, a small reproducible random generator, the HSP colour
// model and 3x3 matrix routines on plain float arrays (row-major, column vectors).
class ZPMath {
public:
    ZPMath() = delete;

    // Multiply-with-carry generator state: w and z.
    static uint32_t UValue;
    static uint32_t VValue;

    // HSP: hue 0..1 (wrapping), saturation 1 - min/max, perceived brightness.
    static void RGBtoHSP(float r, float g, float b, float* h, float* s, float* p);
    // Each channel clamped into [0, 1].
    static void HSPtoRGB(float h, float s, float p, float* r, float* g, float* b);

    // 1st, 2nd, 3rd, 4th, 11th, 112th ...; negatives always take "th".
    static std::string numberToOrdinal(long n);
    // 1234567 -> "1,234,567".
    static std::string numberToCommaSeperated(long n);
    // Compact count: 999, 9,999, 12.3k, 999k, 1.99M (digits cut, not rounded).
    static std::string numberTo5Digits(long n);
    // Every character an ASCII digit (true for the empty text).
    static bool stringIsInteger(std::string text);
    // |a - b| <= tolerance; false when any argument is NaN.
    static bool lessPreciseEquals(float a, float b, float tolerance);
    // Smallest of 2, 4, 8 ... that is >= n; 0 when that does not fit an int.
    static int lowestPowerOfTwoGreaterThan(int n);
    // Bits 0..7, 8..15, 16..23 as x, y, z, each / 255.
    static zcore::Vec3 getColorFromLong(unsigned long v);

    // Next value in [0, 1). Main thread only.
    static double randFloat();
    static void randSeed(int seed);
    // The first randFloat() after randSeed(seed), without touching the global state.
    static double randSeededFloat(unsigned int seed);

    // Stable number from the first 32 bits of the text's MD5.
    static int getIntegerFromString(std::string text);

    static void mat3RotationX(float* m, float angle);
    static void mat3RotationY(float* m, float angle);
    // out = b * a: applying out applies a first, then b.
    static void mat3Multiply(const float* a, const float* b, float* out);
    // v = m * v in place.
    static void mat3MultiplyVector(const float* m, float* v);
};
