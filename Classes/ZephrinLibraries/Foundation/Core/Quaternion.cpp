/*
 * Creates, multiplies, inverts and interpolates quaternions stored as x, y, z, w. Conversion from
 * a matrix is left to Mat4::getRotation, which writes nothing on failure, so its callers here
 * differ in what remains afterwards. lerp blends components, slerp uses a polynomial approximation
 * along the shorter arc, and squad combines three calls of the trigonometric slerpForSquad.
 */
#include "Foundation/Core/Quaternion.h"

#include <cmath>

#include "Foundation/Core/Mat4.h"

namespace zcore {

// The default constructor runs first, so the members are initialised even if getRotation fails and
// leaves them alone.
Quaternion::Quaternion(const Mat4& m) : Quaternion()
{
    m.getRotation(this);
}

Quaternion::Quaternion(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

const Quaternion& Quaternion::identity()
{
    // A function-local static is created on first use, so static initialisers elsewhere can call
    // this without depending on initialisation order.
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

// If m has no usable rotation, dst keeps its old contents, unlike with set(const Mat4&).
void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    m.getRotation(dst);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // A unit quaternion holds half the rotation angle: a quarter turn about z gives z = w =
    // 0.7071.
    const float halfAngle = angle * 0.5f;
    const float sinHalfAngle = std::sin(halfAngle);

    Vec3 normal(axis);
    normal.normalize();
    dst->x = normal.x * sinHalfAngle;
    dst->y = normal.y * sinHalfAngle;
    dst->z = normal.z * sinHalfAngle;
    dst->w = std::cos(halfAngle);
}

void Quaternion::set(const Mat4& m)
{
    // A matrix without a usable rotation gives the identity rather than stale values.
    setIdentity();
    m.getRotation(this);
}

bool Quaternion::inverse()
{
    const float n = x * x + y * y + z * z + w * w;
    // For unit length the conjugate already is the inverse, so the division is skipped.
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    // n is the squared length, so quaternions shorter than about 0.001 are refused and left
    // unchanged.
    if (n < kMathSmall)
        return false;

    // Conjugate over squared length: (0, 0, 0, 2) has n = 4 and becomes (0, 0, 0, 0.5).
    x = -x / n;
    y = -y / n;
    z = -z / n;
    w = w / n;
    return true;
}

// Hamilton product. For unit inputs the result rotates by q2 first and then by q1, the same order
// as the matrix product. The locals allow dst to be either input.
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst)
{
    const float x = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float y = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float z = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float w = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->x = x;
    dst->y = y;
    dst->z = z;
    dst->w = w;
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // This threshold applies to the length itself, not to its square as in inverse().
    if (n < kMathSmall)
        return;
    x /= n;
    y /= n;
    z /= n;
    w /= n;
}

float Quaternion::toAxisAngle(Vec3* axis) const
{
    const Quaternion q = getNormalized();
    axis->x = q.x;
    axis->y = q.y;
    axis->z = q.z;
    axis->normalize();
    // With w from 1 down to -1 the angle runs from 0 to a full turn. The identity gives 0 and has
    // no meaningful axis.
    return 2.0f * std::acos(q.w);
}

// Component-wise blend without renormalising or choosing the shorter arc. Halfway from the
// identity to (0, 0, 1, 0) it gives (0, 0, 0.5, 0.5), whose length is only 0.707.
void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    const float t1 = 1.0f - t;
    dst->x = t1 * q1.x + t * q2.x;
    dst->y = t1 * q1.y + t * q2.y;
    dst->z = t1 * q1.z + t * q2.z;
    dst->w = t1 * q1.w + t * q2.w;
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

namespace {

// Polynomial for the sine ratio of the folded interpolation, in terms of the half-angle versine.
inline float slerpSeries(float sq, float vers)
{
    const float k = 0.0000440917108f * vers;
    float r = -0.00158730159f + (sq - 16.0f) * k;
    r = 0.0333333333f + r * (sq - 9.0f) * vers;
    r = -0.333333333f + r * (sq - 4.0f) * vers;
    // For sq = 1 this term vanishes and the result is exactly 1.
    return 1.0f + r * (sq - 1.0f) * vers;
}

} // namespace

// Expects unit quaternions. The special cases first return exact end points instead of
// approximated ones.
void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z, float q2w,
                       float t, float* dstx, float* dsty, float* dstz, float* dstw)
{
    if (t == 0.0f) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x;
        *dsty = q2y;
        *dstz = q2z;
        *dstw = q2w;
        return;
    }
    if (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }

    const float cosTheta = q1x * q2x + q1y * q2y + q1z * q2z + q1w * q2w;
    // q and -q are the same rotation, so a negative dot product flips q1 to take the shorter arc.
    const float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    // Lies between 1 and 2 for unit inputs, and equals twice the squared cosine of the half angle.
    const float halfY = 1.0f + alpha * cosTheta;

    // Fold t about 0.5 so that each half interpolates towards the midpoint.
    float f2b = t - 0.5f;
    // For t = 0.25 the fold ends with f2a = 0.5, f2b = 0, u = 0.5 and f1 = 0.5: half the weight
    // goes to q1 and half to the midpoint.
    float u = std::fabs(f2b);
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // One Newton step for the secant of the half angle.
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h *= 1.5f - halfY * h * h;
    const float vers = 1.0f - halfY * h;

    const float r1 = slerpSeries(f1 * f1, vers);
    const float r2 = slerpSeries(u * u, vers);

    f1 *= r1 * h;
    f2a *= r2;
    f2b *= r2;
    // h turns q1 + q2 into the unit midpoint, so f1 counts for both ends. For a tiny angle h is
    // 0.5, and t = 0.25 gives weights of 0.75 and 0.25.
    const float a = alpha * (f1 + f2a);
    const float b = f1 + f2b;

    float x = a * q1x + b * q2x;
    float y = a * q1y + b * q2y;
    float z = a * q1z + b * q2z;
    float w = a * q1w + b * q2w;

    // One step of length correction.
    const float correction = 1.5f - 0.5f * (x * x + y * y + z * z + w * w);
    *dstx = x * correction;
    *dsty = y * correction;
    *dstz = z * correction;
    *dstw = w * correction;
}

// Plain sine-weighted slerp that does not flip signs, so it may follow the longer arc.
void Quaternion::slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    const float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // Keeps acos within its domain; parallel or opposite inputs simply give q1.
    if (std::fabs(c) >= 1.0f) {
        *dst = q1;
        return;
    }
    const float omega = std::acos(c);
    const float s = std::sqrt(1.0f - c * c);
    // s is the divisor below, so nearly parallel inputs also return q1.
    if (std::fabs(s) <= 0.00001f) {
        *dst = q1;
        return;
    }
    const float r1 = std::sin((1.0f - t) * omega) / s;
    const float r2 = std::sin(t * omega) / s;
    dst->x = q1.x * r1 + q2.x * r2;
    dst->y = q1.y * r1 + q2.y * r2;
    dst->z = q1.z * r1 + q2.z * r2;
    dst->w = q1.w * r1 + q2.w * r2;
}

void Quaternion::squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2,
                       float t, Quaternion* dst)
{
    Quaternion a;
    Quaternion b;
    slerpForSquad(q1, q2, t, &a);
    slerpForSquad(s1, s2, t, &b);
    // The blend weight is 0 at both ends and 0.5 at t = 0.5, so s1 and s2 bend the middle of the
    // curve while its ends stay on the q1 to q2 arc.
    slerpForSquad(a, b, 2.0f * t * (1.0f - t), dst);
}

} // namespace zcore
