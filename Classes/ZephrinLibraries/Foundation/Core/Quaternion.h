#pragma once

#include "Foundation/Core/Vec3.h"

namespace zcore {

class Mat4;

// Rotation as four floats x, y, z, w: vector part first, scalar last.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    static const Quaternion ZERO;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    // The rotation of m; the identity when m has a zero-length scale axis.
    explicit Quaternion(const Mat4& m);
    Quaternion(const Vec3& axis, float angle);
    constexpr Quaternion(const Quaternion&) = default;
    constexpr Quaternion& operator=(const Quaternion&) = default;
    ~Quaternion() = default;

    // Constants initialised once on first use.
    static const Quaternion& identity();
    static const Quaternion& zero();

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const float* array) { x = array[0]; y = array[1]; z = array[2]; w = array[3]; }
    // The rotation of m; the identity when m has a zero-length scale axis.
    void set(const Mat4& m);
    void set(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }
    void set(const Quaternion& q) { *this = q; }
    void setIdentity() { x = y = z = 0.0f; w = 1.0f; }

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    void conjugate() { x = -x; y = -y; z = -z; }
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }

    // False, and unchanged, when the squared length is below 1e-6.
    bool inverse();
    Quaternion getInversed() const
    {
        Quaternion q(*this);
        q.inverse();
        return q;
    }

    // this = this * q (Hamilton product).
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    void normalize();
    Quaternion getNormalized() const
    {
        Quaternion q(*this);
        q.normalize();
        return q;
    }

    // Writes the unit rotation axis and returns the angle in radians.
    float toAxisAngle(Vec3* axis) const;

    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Fast approximation without trigonometry, square roots or divisions.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z, float q2w,
                      float t, float* dstx, float* dsty, float* dstz, float* dstw);
    static void squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2,
                      float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const
    {
        Quaternion result;
        multiply(*this, q, &result);
        return result;
    }
    Quaternion& operator*=(const Quaternion& q)
    {
        multiply(q);
        return *this;
    }
    // The same rotation with every component's sign flipped.
    Quaternion operator-() const { return Quaternion(-x, -y, -z, -w); }
    // Exact comparisons.
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

private:
    // Exact spherical interpolation without choosing the shorter arc.
    static void slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
};

inline constexpr Quaternion Quaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace zcore
