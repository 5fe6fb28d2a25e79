#pragma once

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"

namespace zcore {

class Mat4;

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

inline AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

inline AffineTransform AffineTransformMakeIdentity() { return AffineTransform::IDENTITY; }

// Evaluated in double precision and rounded once.
inline Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(double(t.a) * x + double(t.c) * y + double(t.tx)),
                static_cast<float>(double(t.b) * x + double(t.d) * y + double(t.ty)));
}

// The translation does not apply to a size.
inline Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    const double w = size.width;
    const double h = size.height;
    return Size(static_cast<float>(double(t.a) * w + double(t.c) * h),
                static_cast<float>(double(t.b) * w + double(t.d) * h));
}

// Bounding box of the four mapped corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);

// The translation (tx, ty) applied before t.
inline AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

inline AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy)
{
    return AffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);

// t1 followed by t2.
inline AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// Exact comparison of all six numbers.
inline bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

// A zero determinant gives infinities.
inline AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty)};
}

// The 4x4 counterparts.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// Fills 16 floats, column-major.
void CGAffineToGL(const AffineTransform& t, float* m);
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace zcore
