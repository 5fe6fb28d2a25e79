/*
 * Holds the two out-of-line Vec4 functions, unpacking a packed colour and measuring an angle.
 */
#include "Foundation/Core/Vec4.h"

namespace zcore {

Vec4 Vec4::fromColor(unsigned int color)
{
    return Vec4(static_cast<float>((color >> 24) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(color & 0xFFu) / 255.0f);
}

float Vec4::angle(const Vec4& a, const Vec4& b)
{
    // This term's length is |a||b|sin and the dot product is |a||b|cos, so atan2 needs no
    // unit-length inputs.
    const float dx = a.w * b.x - a.x * b.w - a.y * b.z + a.z * b.y;
    const float dy = a.w * b.y - a.y * b.w - a.z * b.x + a.x * b.z;
    const float dz = a.w * b.z - a.z * b.w - a.x * b.y + a.y * b.x;
    return std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz) + kMathAngleBias, dot(a, b));
}

} // namespace zcore
