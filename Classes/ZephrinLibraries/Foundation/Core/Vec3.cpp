#include "Foundation/Core/Vec3.h"

namespace zcore {

Vec3 Vec3::fromColor(unsigned int color)
{
    return Vec3(static_cast<float>((color >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(color & 0xFFu) / 255.0f);
}

float Vec3::angle(const Vec3& a, const Vec3& b)
{
    Vec3 c;
    cross(a, b, &c);
    return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) + kMathAngleBias, dot(a, b));
}

} // namespace zcore
