#include "Foundation/Core/Geometry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Foundation/Core/ZCUtils.h"

namespace zcore {

bool Rect::intersectsCircle(const Vec2& center, float radius) const
{
    const float halfWidth = size.width * 0.5f;
    const float halfHeight = size.height * 0.5f;
    const float dx = std::fabs(center.x - (origin.x + halfWidth));
    const float dy = std::fabs(center.y - (origin.y + halfHeight));

    if (dx > halfWidth + radius || dy > halfHeight + radius) {
        return false;
    }
    if (dx <= halfWidth || dy <= halfHeight) {
        return true;
    }
    // Near a corner: the circle must reach the corner itself.
    const float cornerX = dx - halfWidth;
    const float cornerY = dy - halfHeight;
    return cornerX * cornerX + cornerY * cornerY <= radius * radius;
}

void Rect::merge(const Rect& rect)
{
    const float minX = std::min(getMinX(), rect.getMinX());
    const float minY = std::min(getMinY(), rect.getMinY());
    const float maxX = std::max(getMaxX(), rect.getMaxX());
    const float maxY = std::max(getMaxY(), rect.getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

Rect Rect::unionWithRect(const Rect& rect) const
{
    float thisLeft = origin.x;
    float thisRight = origin.x + size.width;
    float thisBottom = origin.y;
    float thisTop = origin.y + size.height;
    if (thisRight < thisLeft) {
        std::swap(thisLeft, thisRight);
    }
    if (thisTop < thisBottom) {
        std::swap(thisBottom, thisTop);
    }

    float otherLeft = rect.origin.x;
    float otherRight = rect.origin.x + rect.size.width;
    float otherBottom = rect.origin.y;
    float otherTop = rect.origin.y + rect.size.height;
    if (otherRight < otherLeft) {
        std::swap(otherLeft, otherRight);
    }
    if (otherTop < otherBottom) {
        std::swap(otherBottom, otherTop);
    }

    const float left = std::min(thisLeft, otherLeft);
    const float right = std::max(thisRight, otherRight);
    const float bottom = std::min(thisBottom, otherBottom);
    const float top = std::max(thisTop, otherTop);
    return Rect(left, bottom, right - left, top - bottom);
}

namespace {

// The pair test: "{a,b}" with exactly two non-empty pieces between the first '{' and the
// first '}'. Characters outside the braces are ignored.
bool splitWithForm(const std::string& text, std::vector<std::string>& pieces)
{
    pieces.clear();
    if (text.empty()) {
        return false;
    }
    const size_t left = text.find('{');
    const size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || left > right) {
        return false;
    }
    const std::string content = text.substr(left + 1, right - left - 1);
    if (content.empty() || content.find('{') != std::string::npos) {
        return false;
    }

    size_t start = 0;
    while (true) {
        const size_t comma = content.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(content.substr(start));
            break;
        }
        pieces.push_back(content.substr(start, comma - start));
        start = comma + 1;
    }

    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

} // namespace

Vec2 PointFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) {
        return Vec2::ZERO;
    }
    return Vec2(static_cast<float>(utils::atof(pieces[0].c_str())),
                static_cast<float>(utils::atof(pieces[1].c_str())));
}

Size SizeFromString(const std::string& text)
{
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) {
        return Size::ZERO;
    }
    return Size(static_cast<float>(utils::atof(pieces[0].c_str())),
                static_cast<float>(utils::atof(pieces[1].c_str())));
}

Rect RectFromString(const std::string& text)
{
    if (text.empty()) {
        return Rect::ZERO;
    }
    const size_t left = text.find('{');
    size_t right = text.find('}');
    for (int i = 1; i < 3 && right != std::string::npos; ++i) {
        right = text.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || left > right) {
        return Rect::ZERO;
    }

    const std::string content = text.substr(left + 1, right - left - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }

    std::vector<std::string> pointPieces;
    std::vector<std::string> sizePieces;
    if (!splitWithForm(content.substr(0, comma), pointPieces) ||
        !splitWithForm(content.substr(comma + 1), sizePieces)) {
        return Rect::ZERO;
    }
    return Rect(static_cast<float>(utils::atof(pointPieces[0].c_str())),
                static_cast<float>(utils::atof(pointPieces[1].c_str())),
                static_cast<float>(utils::atof(sizePieces[0].c_str())),
                static_cast<float>(utils::atof(sizePieces[1].c_str())));
}

bool zcVertexLineIntersect(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
                           float* t)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy)) {
        return false;
    }

    // A at the origin, B on the positive x axis.
    bx -= ax;
    by -= ay;
    cx -= ax;
    cy -= ay;
    dx -= ax;
    dy -= ay;

    const float distAB = std::sqrt(bx * bx + by * by);
    const float cosine = bx / distAB;
    const float sine = by / distAB;

    float rotated = cx * cosine + cy * sine;
    cy = cy * cosine - cx * sine;
    cx = rotated;
    rotated = dx * cosine + dy * sine;
    dy = dy * cosine - dx * sine;
    dx = rotated;

    if (cy == dy) {
        return false;
    }
    *t = (dx + (cx - dx) * dy / (dy - cy)) / distAB;
    return true;
}

void zcVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count)
{
    const unsigned int total = offset + count;
    if (total <= 1) {
        return;
    }
    const float half = stroke * 0.5f;
    const unsigned int last = total - 1;

    for (unsigned int i = offset; i < total; ++i) {
        const Vec2 p = points[i];
        Vec2 direction;
        if (i == 0) {
            direction = (p - points[1]).getNormalized().getPerp();
        } else if (i == last) {
            direction = (points[last - 1] - p).getNormalized().getPerp();
        } else {
            const Vec2 toNext = (points[i + 1] - p).getNormalized();
            const Vec2 toPrevious = (points[i - 1] - p).getNormalized();
            // Rounding can push the dot of two unit vectors just past 1, where acos has no value.
            const float cosine = std::clamp(toNext.dot(toPrevious), -1.0f, 1.0f);
            const float angle = std::acos(cosine);
            // Below 70 degrees, below 170 degrees, beyond.
            if (angle < 1.2217305f) {
                direction = ((toNext + toPrevious) * 0.5f).getNormalized().getPerp();
            } else if (angle < 2.9670596f) {
                direction = ((toNext + toPrevious) * 0.5f).getNormalized();
            } else {
                direction = (points[i + 1] - points[i - 1]).getNormalized().getPerp();
            }
        }
        vertices[2 * i] = p + direction * half;
        vertices[2 * i + 1] = p - direction * half;
    }

    // Keep the strip from twisting: the quad's diagonals must cross within their length.
    for (unsigned int i = (offset == 0) ? 0 : offset - 1; i < last; ++i) {
        const Vec2 p1 = vertices[2 * i];
        const Vec2 p2 = vertices[2 * i + 1];
        const Vec2 p3 = vertices[2 * i + 2];
        const Vec2 p4 = vertices[2 * i + 3];
        float t = 0.0f;
        const bool crosses = zcVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        if (!crosses || t < 0.0f || t > 1.0f) {
            std::swap(vertices[2 * i + 2], vertices[2 * i + 3]);
        }
    }
}

} // namespace zcore
