#include "Foundation/Core/Vec2.h"

#include <algorithm>

namespace zcore {

float Vec2::angle(const Vec2& a, const Vec2& b)
{
    const float cross = a.x * b.y - a.y * b.x;
    return std::atan2(std::fabs(cross) + kMathAngleBias, dot(a, b));
}

float Vec2::getAngle(const Vec2& other) const
{
    const Vec2 a = getNormalized();
    const Vec2 b = other.getNormalized();
    const float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    if (std::fabs(angle) < kMathFloatEpsilon)
        return 0.0f;
    return angle;
}

void Vec2::rotate(const Vec2& point, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    if (point.x == 0.0f && point.y == 0.0f) {
        const float tx = x * c - y * s;
        y = y * c + x * s;
        x = tx;
    } else {
        const float dx = x - point.x;
        const float dy = y - point.y;
        x = dx * c - dy * s + point.x;
        y = dy * c + dx * s + point.y;
    }
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + (dx * c - dy * s), pivot.y + (dx * s + dy * c));
}

float crossProduct2Vector(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    return (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
}

bool isOneDimensionSegmentOverlap(float A, float B, float C, float D, float* S, float* E)
{
    const float abMin = std::min(A, B);
    const float abMax = std::max(A, B);
    const float cdMin = std::min(C, D);
    const float cdMax = std::max(C, D);

    if (abMax < cdMin || cdMax < abMin)
        return false;

    float start;
    float end;
    if (abMin >= cdMin && abMin <= cdMax) {
        start = abMin;
        end = std::min(abMax, cdMax);
    } else {
        start = cdMin;
        end = (abMax >= cdMin && abMax <= cdMax) ? abMax : cdMax;
    }
    if (S)
        *S = start;
    if (E)
        *E = end;
    return true;
}

namespace {

// A line through two equal points has no direction.
inline bool isUndefinedLine(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    return (A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y);
}

} // namespace

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T)
{
    if (isUndefinedLine(A, B, C, D))
        return false;

    const float denom = crossProduct2Vector(A, B, C, D);
    if (denom == 0.0f)
        return false;

    if (S)
        *S = crossProduct2Vector(C, D, C, A) / denom;
    if (T)
        *T = crossProduct2Vector(A, B, C, A) / denom;
    return true;
}

bool Vec2::isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (isUndefinedLine(A, B, C, D))
        return false;
    if (crossProduct2Vector(A, B, C, D) != 0.0f)
        return false;
    // Parallel but not on the same line.
    return crossProduct2Vector(C, D, C, A) != 0.0f && crossProduct2Vector(A, B, C, A) != 0.0f;
}

bool Vec2::isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (isUndefinedLine(A, B, C, D))
        return false;
    if (crossProduct2Vector(A, B, C, D) != 0.0f)
        return false;
    return crossProduct2Vector(C, D, C, A) == 0.0f || crossProduct2Vector(A, B, C, A) == 0.0f;
}

bool Vec2::isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f;
    float t = 0.0f;
    return isLineIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

bool Vec2::isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, Vec2* S, Vec2* E)
{
    if (!isLineOverlap(A, B, C, D))
        return false;
    return isOneDimensionSegmentOverlap(A.x, B.x, C.x, D.x, S ? &S->x : nullptr, E ? &E->x : nullptr) &&
           isOneDimensionSegmentOverlap(A.y, B.y, C.y, D.y, S ? &S->y : nullptr, E ? &E->y : nullptr);
}

Vec2 Vec2::getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f;
    float t = 0.0f;
    if (isLineIntersect(A, B, C, D, &s, &t))
        return Vec2(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y));
    return Vec2::ZERO;
}

} // namespace zcore
