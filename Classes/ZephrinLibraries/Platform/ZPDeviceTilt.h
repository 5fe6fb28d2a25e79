#pragma once

#include <functional>
#include <optional>

#include "Foundation/Core/Vec3.h"

// The device tilt that parallax drawing reads: forward tilt and sideways tilt in degrees, and
// the debounced side flag. The application delegate keeps it up to date once per frame and
// installs itself as the provider; until one is installed, the tilt is read straight from the
// accelerometer's gravity with the side flag off.
struct ZPDeviceTilt {
    float pitch = 0.0f;
    float roll = 0.0f;
    bool sideFlag = false;

    using Provider = std::function<ZPDeviceTilt()>;

    // The application delegate's tilt; an empty provider goes back to the accelerometer.
    static void installProvider(Provider provider);
    // No value without an application instance.
    static std::optional<ZPDeviceTilt> current();
    // Pitch = atan2(g.y, sqrt(g.x^2 + g.z^2)), roll = atan2(-g.x, sqrt(g.y^2 + g.z^2)), in degrees.
    static ZPDeviceTilt fromGravity(const zcore::Vec3& gravity);
};
