#include "Actions/ZPInterpolate.h"

namespace ZPInterpolate {

float GetInterpolatedValue(float t, const Table& table)
{
    if (!(t > 0.0f))  // NaN counts as the start
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    const float scaled = t * 15.0f;
    int index = static_cast<int>(scaled);
    if (index >= 15)  // t == 1 lands exactly on the last sample
        return table[15];
    const float fraction = scaled - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

} // namespace ZPInterpolate
