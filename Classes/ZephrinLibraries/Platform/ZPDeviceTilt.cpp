#include "Platform/ZPDeviceTilt.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "Foundation/ZPMessages.h"
#include "Platform/Application.h"
#include "Platform/ZPPlatform.h"

namespace zp_device_tilt_detail {
std::mutex providerMutex;
ZPDeviceTilt::Provider provider;
std::atomic<bool> fallbackLogged{false};
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace zp_device_tilt_detail

void ZPDeviceTilt::installProvider(Provider newProvider)
{
    std::lock_guard<std::mutex> lock(zp_device_tilt_detail::providerMutex);
    zp_device_tilt_detail::provider = std::move(newProvider);
}

std::optional<ZPDeviceTilt> ZPDeviceTilt::current()
{
    if (!zcore::Application::getInstance())
        return std::nullopt;
    Provider installed;
    {
        std::lock_guard<std::mutex> lock(zp_device_tilt_detail::providerMutex);
        installed = zp_device_tilt_detail::provider;
    }
    if (installed)
        return installed();
    if (!zp_device_tilt_detail::fallbackLogged.exchange(true))
        ZPLogMessage("Device tilt: no application delegate publishes the tilt; reading the accelerometer without "
                     "the side flag");
    return fromGravity(ZPPlatform::getAccelerometerGravity());
}

ZPDeviceTilt ZPDeviceTilt::fromGravity(const zcore::Vec3& g)
{
    const double x = g.x;
    const double y = g.y;
    const double z = g.z;
    ZPDeviceTilt tilt;
    tilt.pitch = static_cast<float>(std::atan2(y, std::sqrt(x * x + z * z)) * zp_device_tilt_detail::kDegreesPerRadian);
    tilt.roll = static_cast<float>(std::atan2(-x, std::sqrt(y * y + z * z)) * zp_device_tilt_detail::kDegreesPerRadian);
    return tilt;
}
