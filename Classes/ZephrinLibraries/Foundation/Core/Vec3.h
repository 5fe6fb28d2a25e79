#pragma once

#include <cmath>

#include "Foundation/Core/MathBase.h"

namespace zcore {

// Three floats x, y, z and nothing else.
class Vec3 {
public:
    float x;
    float y;
    float z;

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}
    // The difference p2 - p1.
    constexpr Vec3(const Vec3& p1, const Vec3& p2) : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}
    constexpr Vec3(const Vec3&) = default;
    constexpr Vec3& operator=(const Vec3&) = default;
    ~Vec3() = default;

    // Colour from 0xRRGGBB, each byte / 255; bits 24..31 are ignored.
    static Vec3 fromColor(unsigned int color);

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    void set(const float* array) { x = array[0]; y = array[1]; z = array[2]; }
    void set(const Vec3& v) { x = v.x; y = v.y; z = v.z; }
    void set(const Vec3& p1, const Vec3& p2) { x = p2.x - p1.x; y = p2.y - p1.y; z = p2.z - p1.z; }
    void setZero() { x = y = z = 0.0f; }

    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f; }

    static void add(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        dst->x = a.x + b.x;
        dst->y = a.y + b.y;
        dst->z = a.z + b.z;
    }
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
    }
    void add(const Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void add(float xx, float yy, float zz) { x += xx; y += yy; z += zz; }
    void subtract(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void scale(float s) { x *= s; y *= s; z *= s; }
    void negate() { x = -x; y = -y; z = -z; }

    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }

    // Right-handed cross product; the in-place form replaces this by this x v.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        dst->x = cx;
        dst->y = cy;
        dst->z = cz;
    }
    void cross(const Vec3& v) { cross(*this, v, this); }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }
    float distanceSquared(const Vec3& v) const
    {
        const float dx = v.x - x;
        const float dy = v.y - y;
        const float dz = v.z - z;
        return dx * dx + dy * dy + dz * dz;
    }

    // Unit vector; a vector of length exactly 1 or below the normalisation floor is left as it is.
    void normalize()
    {
        float n = x * x + y * y + z * z;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        if (n < kMathNormalizeFloor)
            return;
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
    }
    Vec3 getNormalized() const
    {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    // Raised to min first, then lowered to max: with min above max the result is max.
    void clamp(const Vec3& min, const Vec3& max)
    {
        if (x < min.x) x = min.x;
        if (x > max.x) x = max.x;
        if (y < min.y) y = min.y;
        if (y > max.y) y = max.y;
        if (z < min.z) z = min.z;
        if (z > max.z) z = max.z;
    }
    static void clamp(const Vec3& v, const Vec3& min, const Vec3& max, Vec3* dst)
    {
        *dst = v;
        dst->clamp(min, max);
    }

    // Unsigned angle between a and b, in [0, pi].
    static float angle(const Vec3& a, const Vec3& b);

    // Eases towards target; nothing happens unless elapsedTime > 0.
    void smooth(const Vec3& target, float elapsedTime, float responseTime)
    {
        if (elapsedTime > 0.0f)
            *this += (target - *this) * (elapsedTime / (elapsedTime + responseTime));
    }

    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    constexpr Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparisons.
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }
};

constexpr Vec3 operator*(float s, const Vec3& v) { return Vec3(v.x * s, v.y * s, v.z * s); }

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

} // namespace zcore
