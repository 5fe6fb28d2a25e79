#pragma once

#include <cmath>
#include <string>

#include "Foundation/Core/MathBase.h"
#include "Foundation/Core/Vec2.h"

namespace zcore {

// Width then height.
class Size {
public:
    float width;
    float height;

    static const Size ZERO;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size(const Size&) = default;
    // width = x, height = y.
    explicit constexpr Size(const Vec2& point) : width(point.x), height(point.y) {}

    constexpr Size& operator=(const Size&) = default;
    Size& operator=(const Vec2& point)
    {
        width = point.x;
        height = point.y;
        return *this;
    }

    constexpr Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    constexpr Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }
    // A divisor of 0 gives infinities.
    constexpr Size operator/(float a) const { return Size(width / a, height / a); }

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }

    // Both differences strictly below 2^-23.
    bool equals(const Size& target) const
    {
        return std::fabs(width - target.width) < kMathFloatEpsilon &&
               std::fabs(height - target.height) < kMathFloatEpsilon;
    }
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

// Origin (the minimum corner) and size; spans [x, x + width] x [y, y + height].
// A negative width or height is kept as it is.
class Rect {
public:
    Vec2 origin;
    Size size;

    static const Rect ZERO;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    constexpr Rect(const Rect&) = default;
    constexpr Rect& operator=(const Rect&) = default;

    void setRect(float x, float y, float width, float height)
    {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

    // All four edges belong to the rectangle.
    bool containsPoint(const Vec2& point) const
    {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }

    // Rectangles that only share an edge or a corner intersect.
    bool intersectsRect(const Rect& rect) const
    {
        return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
                 rect.getMaxY() < getMinY());
    }

    bool intersectsCircle(const Vec2& center, float radius) const;

    // This becomes the bounding box of both, sizes taken as they are.
    void merge(const Rect& rect);

    // Bounding box of both with each rectangle's edges ordered first; this is unchanged.
    Rect unionWithRect(const Rect& rect) const;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

// Text forms: "{x,y}" and "{{x,y},{w,h}}"; numbers keep at most seven decimals.
// Malformed text gives zero.
Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);
Rect RectFromString(const std::string& text);

// Writes two vertices per point (vertices[2i] and [2i + 1]) for points offset .. offset + count - 1,
// a band of width stroke around the line, untwisted.
void zcVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count);

// Where line C-D crosses line A-B, as a fraction t of A->B; false for an undefined or a parallel line.
bool zcVertexLineIntersect(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
                           float* t);

} // namespace zcore
