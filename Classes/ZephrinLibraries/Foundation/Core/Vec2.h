#pragma once

#include <cmath>

#include "Foundation/Core/MathBase.h"

namespace zcore {

// Two floats x, y and nothing else: arrays of Vec2 are contiguous runs of floats.
class Vec2 {
public:
    float x;
    float y;

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    explicit Vec2(const float* array) : x(array[0]), y(array[1]) {}
    // The difference p2 - p1.
    constexpr Vec2(const Vec2& p1, const Vec2& p2) : x(p2.x - p1.x), y(p2.y - p1.y) {}
    constexpr Vec2(const Vec2&) = default;
    constexpr Vec2& operator=(const Vec2&) = default;
    ~Vec2() = default;

    void set(float xx, float yy) { x = xx; y = yy; }
    void set(const float* array) { x = array[0]; y = array[1]; }
    void set(const Vec2& v) { x = v.x; y = v.y; }
    void set(const Vec2& p1, const Vec2& p2) { x = p2.x - p1.x; y = p2.y - p1.y; }
    void setZero() { x = y = 0.0f; }

    bool isZero() const { return x == 0.0f && y == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f; }

    static void add(const Vec2& a, const Vec2& b, Vec2* dst) { dst->x = a.x + b.x; dst->y = a.y + b.y; }
    static void subtract(const Vec2& a, const Vec2& b, Vec2* dst) { dst->x = a.x - b.x; dst->y = a.y - b.y; }
    void add(const Vec2& v) { x += v.x; y += v.y; }
    void subtract(const Vec2& v) { x -= v.x; y -= v.y; }
    void scale(float s) { x *= s; y *= s; }
    void scale(const Vec2& s) { x *= s.x; y *= s.y; }
    void negate() { x = -x; y = -y; }

    static float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // The z component of the 3-D cross product of (this, 0) and (v, 0).
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }

    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const
    {
        const float dx = v.x - x;
        const float dy = v.y - y;
        return std::sqrt(dx * dx + dy * dy);
    }
    float distanceSquared(const Vec2& v) const
    {
        const float dx = v.x - x;
        const float dy = v.y - y;
        return dx * dx + dy * dy;
    }

    // Unit vector; a vector of length exactly 1 or below the normalisation floor is left as it is.
    void normalize()
    {
        float n = x * x + y * y;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        if (n < kMathNormalizeFloor)
            return;
        n = 1.0f / n;
        x *= n;
        y *= n;
    }
    Vec2 getNormalized() const
    {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Raised to min first, then lowered to max: with min above max the result is max.
    void clamp(const Vec2& min, const Vec2& max)
    {
        if (x < min.x) x = min.x;
        if (x > max.x) x = max.x;
        if (y < min.y) y = min.y;
        if (y > max.y) y = max.y;
    }
    static void clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* dst)
    {
        *dst = v;
        dst->clamp(min, max);
    }

    // Both components differ by strictly less than 2^-23.
    bool equals(const Vec2& v) const
    {
        return std::fabs(x - v.x) < kMathFloatEpsilon && std::fabs(y - v.y) < kMathFloatEpsilon;
    }
    // Bounds included: a tolerance of 0 is an exact comparison.
    bool fuzzyEquals(const Vec2& v, float tolerance) const
    {
        return x - tolerance <= v.x && v.x <= x + tolerance && y - tolerance <= v.y && v.y <= y + tolerance;
    }

    // Unsigned angle between a and b, in [0, pi].
    static float angle(const Vec2& a, const Vec2& b);
    // Signed angle from this to other; positive when other lies counter-clockwise.
    float getAngle(const Vec2& other) const;
    float getAngle() const { return std::atan2(y, x); }

    // Turns this vector in place about point.
    void rotate(const Vec2& point, float angle);
    // This point turned about pivot; this stays unchanged.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    Vec2 lerp(const Vec2& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }
    Vec2 getPerp() const { return Vec2(-y, x); }
    Vec2 getRPerp() const { return Vec2(y, -x); }

    // Lines and segments: A-B is the first, C-D the second.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);
    static bool isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                 Vec2* S = nullptr, Vec2* E = nullptr);
    static Vec2 getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    constexpr Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparisons; use equals or fuzzyEquals for a tolerance.
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Lexicographic, so Vec2 can key ordered containers.
    constexpr bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }
};

constexpr Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ONE{1.0f, 1.0f};
inline constexpr Vec2 Vec2::UNIT_X{1.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_Y{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

// (D.y - C.y)(B.x - A.x) - (D.x - C.x)(B.y - A.y).
float crossProduct2Vector(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
// Whether [min(A,B), max(A,B)] and [min(C,D), max(C,D)] meet; S and E receive the shared part.
bool isOneDimensionSegmentOverlap(float A, float B, float C, float D, float* S, float* E);

} // namespace zcore
