/*
 * Maps points and rectangles through affine or 4x4 transforms and converts between the two
 * layouts. Both rectangle functions map the four corners and pass them to one helper, which
 * returns the upright box around them. No state is kept between calls.
 */
#include "Foundation/Core/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"

namespace zcore {

namespace {

// All four points are compared on both axes, since a rotation or a negative scale can make any
// corner the outermost one.
Rect boundingBox(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4)
{
    const float minX = std::min({p1.x, p2.x, p3.x, p4.x});
    const float maxX = std::max({p1.x, p2.x, p3.x, p4.x});
    const float minY = std::min({p1.y, p2.y, p3.y, p4.y});
    const float maxY = std::max({p1.y, p2.y, p3.y, p4.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(__CCPointApplyAffineTransform(Vec2(left, bottom), t),
                       __CCPointApplyAffineTransform(Vec2(right, bottom), t),
                       __CCPointApplyAffineTransform(Vec2(left, top), t),
                       __CCPointApplyAffineTransform(Vec2(right, top), t));
}

// The rotation, in radians, applies before t. With t as identity and a quarter turn, s is 1 and k
// about 0, so (1, 0) maps to about (0, 1).
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle)
{
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    return AffineTransform{t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s,
                           t.d * k - t.b * s, t.tx,              t.ty};
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    Vec3 mapped;
    // The 1 for w lets the matrix translation take effect; the mapped z is then dropped.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &mapped);
    return Vec2(mapped.x, mapped.y);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingBox(PointApplyTransform(Vec2(left, bottom), transform),
                       PointApplyTransform(Vec2(right, bottom), transform),
                       PointApplyTransform(Vec2(left, top), transform),
                       PointApplyTransform(Vec2(right, top), transform));
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2)
{
    // Multiplies into a copy, so m1 keeps its value.
    Mat4 result = m1;
    result.multiply(m2);
    return result;
}

// Each column takes four floats, so c and d land at 4 and 5 and the translation at 12 and 13. The
// ones at 10 and 15 pass z and w through unchanged.
void CGAffineToGL(const AffineTransform& t, float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

// Reads just the six entries that CGAffineToGL takes from its transform, so a round trip returns
// the same numbers; whatever a general matrix holds elsewhere is lost.
void GLToCGAffine(const float* m, AffineTransform* t)
{
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

} // namespace zcore
