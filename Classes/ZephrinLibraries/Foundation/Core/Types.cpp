#include "Foundation/Core/Types.h"

#include <cmath>

namespace zcore {

const std::string STD_STRING_EMPTY;

uint8_t colorChannelToByte(float channel)
{
    const float scaled = channel * 255.0f;
    if (scaled > -2147483648.0f && scaled < 2147483648.0f) {
        return static_cast<uint8_t>(static_cast<int32_t>(scaled) & 0xFF);
    }
    // Too large for an int (or NaN): wrap the truncated value without undefined conversions.
    if (!std::isfinite(scaled)) {
        return 0;
    }
    const double wrapped = std::fmod(std::trunc(static_cast<double>(scaled)), 256.0);
    return static_cast<uint8_t>(static_cast<int32_t>(wrapped) & 0xFF);
}

} // namespace zcore
