/*
 * Provides a plain four-float value type with its arithmetic, used for both vectors and colours.
 * The in-place members change the object, the static forms write through dst, and the operators
 * build on one or the other: += calls add, while binary + returns a new value. Nothing is
 * allocated or cached, so length and normalisation are worked out from the components at each
 * call. The named constants are declared in the class and defined after it.
 */
#pragma once

#include <cmath>

#include "Foundation/Core/MathBase.h"

namespace zcore {

// Four floats x, y, z, w and nothing else. As a colour: x red, y green, z blue, w alpha, in 0..1.
class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    static const Vec4 ZERO;
    static const Vec4 ONE;
    static const Vec4 UNIT_X;
    static const Vec4 UNIT_Y;
    static const Vec4 UNIT_Z;
    static const Vec4 UNIT_W;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads array[0] to array[3] unchecked, so the pointer must refer to at least four floats.
    explicit Vec4(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    // The difference p2 - p1.
    constexpr Vec4(const Vec4& p1, const Vec4& p2)
        : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z), w(p2.w - p1.w)
    {
    }
    constexpr Vec4(const Vec4&) = default;
    constexpr Vec4& operator=(const Vec4&) = default;
    ~Vec4() = default;

    // Colour from 0xRRGGBBAA, each byte / 255.
    static Vec4 fromColor(unsigned int color);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const float* array) { x = array[0]; y = array[1]; z = array[2]; w = array[3]; }
    void set(const Vec4& v) { x = v.x; y = v.y; z = v.z; w = v.w; }
    // Either argument may be this vector, since a component is read before it is written and no
    // component depends on another.
    void set(const Vec4& p1, const Vec4& p2)
    {
        x = p2.x - p1.x;
        y = p2.y - p1.y;
        z = p2.z - p1.z;
        w = p2.w - p1.w;
    }
    void setZero() { x = y = z = w = 0.0f; }

    // Exact test without tolerance; negative zero counts as zero, a tiny rounding remainder does
    // not.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f; }

    // Works one component at a time, so dst may be the address of a or b.
    static void add(const Vec4& a, const Vec4& b, Vec4* dst)
    {
        dst->x = a.x + b.x;
        dst->y = a.y + b.y;
        dst->z = a.z + b.z;
        dst->w = a.w + b.w;
    }
    static void subtract(const Vec4& a, const Vec4& b, Vec4* dst)
    {
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
        dst->w = a.w - b.w;
    }
    void add(const Vec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; }
    void subtract(const Vec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; }
    void scale(float s) { x *= s; y *= s; z *= s; w *= s; }
    void negate() { x = -x; y = -y; z = -z; w = -w; }

    static float dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    float length() const { return std::sqrt(lengthSquared()); }
    // Leaves out the square root, which is enough for comparing lengths and cheaper than length().
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float distance(const Vec4& v) const { return std::sqrt(distanceSquared(v)); }
    float distanceSquared(const Vec4& v) const
    {
        const float dx = v.x - x;
        const float dy = v.y - y;
        const float dz = v.z - z;
        const float dw = v.w - w;
        return dx * dx + dy * dy + dz * dz + dw * dw;
    }

    // Unit vector; a vector of length exactly 1 or below the normalisation floor is left as it is.
    void normalize()
    {
        // Still the squared length here; since 1 is its own square root, the exact test can skip
        // the root and the division.
        float n = x * x + y * y + z * z + w * w;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        // The floor is compared with the length, not its square, and keeps the reciprocal below
        // from blowing up on a zero or tiny vector.
        if (n < kMathNormalizeFloor)
            return;
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
        w *= n;
    }
    Vec4 getNormalized() const
    {
        Vec4 v(*this);
        v.normalize();
        return v;
    }

    // Raised to min first, then lowered to max: with min above max the result is max.
    void clamp(const Vec4& min, const Vec4& max)
    {
        // Both comparisons are false for NaN, so a NaN component passes through unchanged.
        if (x < min.x) x = min.x;
        if (x > max.x) x = max.x;
        if (y < min.y) y = min.y;
        if (y > max.y) y = max.y;
        if (z < min.z) z = min.z;
        if (z > max.z) z = max.z;
        if (w < min.w) w = min.w;
        if (w > max.w) w = max.w;
    }
    // dst may be the address of v but not of min or max, because the copy would overwrite that
    // bound before it is used.
    static void clamp(const Vec4& v, const Vec4& min, const Vec4& max, Vec4* dst)
    {
        *dst = v;
        dst->clamp(min, max);
    }

    // Unsigned angle between a and b, in [0, pi].
    static float angle(const Vec4& a, const Vec4& b);

    // Alpha is not limited to 0..1, so values outside it extrapolate. From x = 2 to x = 10 with
    // alpha 0.25 the result is 2 * 0.75 + 10 * 0.25 = 4.
    Vec4 lerp(const Vec4& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    constexpr Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    constexpr Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    constexpr Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    constexpr Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    // A zero s is not caught and yields infinities or NaN.
    constexpr Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    Vec4& operator+=(const Vec4& v) { add(v); return *this; }
    Vec4& operator-=(const Vec4& v) { subtract(v); return *this; }
    Vec4& operator*=(float s) { scale(s); return *this; }
    Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    // Exact comparisons.
    constexpr bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    // A vector holding a NaN is unequal even to itself.
    constexpr bool operator!=(const Vec4& v) const { return !(*this == v); }
};

constexpr Vec4 operator*(float s, const Vec4& v) { return Vec4(v.x * s, v.y * s, v.z * s, v.w * s); }

// The constants are defined here because a constexpr object needs a complete type, which Vec4 is
// not inside its own body. Being inline, they can sit in a header that several sources include.
inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::ONE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vec4 Vec4::UNIT_X{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Y{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Z{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_W{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace zcore
