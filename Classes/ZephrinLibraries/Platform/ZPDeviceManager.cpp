#include "Platform/ZPDeviceManager.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPEnvironmentManager.h"

namespace {

// The setting's value when it is a boolean; empty for a missing key or any other type.
std::optional<bool> booleanSetting(const char* key)
{
    const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

// One part of the latest motion; zero without a motion manager or motion data.
zcore::Vec3 motionAxes(const zhost::IDeviceMotion* manager, zhost::DeviceMotion::Axes zhost::DeviceMotion::*part)
{
    const std::optional<zhost::DeviceMotion> motion = manager ? manager->deviceMotion() : std::nullopt;
    if (!motion)
        return zcore::Vec3();
    const zhost::DeviceMotion::Axes& axes = (*motion).*part;
    return zcore::Vec3(static_cast<float>(axes.x), static_cast<float>(axes.y), static_cast<float>(axes.z));
}

}  // namespace

ZPDeviceManager* ZPDeviceManager::sharedZPDeviceManager()
{
    static ZPDeviceManager* const instance = new ZPDeviceManager();
    return instance;
}

ZPDeviceManager::~ZPDeviceManager()
{
    shutdownDeviceFlash();
    shutdownMotionManager();
}

void ZPDeviceManager::initializeDeviceFlash()
{
    const std::optional<bool> setting = booleanSetting("ZP_Device_Flash");
    if (!setting) {
        useDeviceFlash_ = false;
        return;
    }
    useDeviceFlash_ = *setting;
    if (!useDeviceFlash_ || FlashInitialized)
        return;
    CaptureDevice = zhost::services().torch;
    if (CaptureDevice && !CaptureDevice->supportsTorch())
        CaptureDevice.reset();
    if (!CaptureDevice)
        return;  // nothing to light; the next set-up tries again
    if (!CaptureDevice->start()) {
        CaptureDevice.reset();
        return;
    }
    CaptureSession = true;
    FlashInitialized = true;
}

void ZPDeviceManager::setFlashTorchOn(bool on, float level)
{
    if (!useDeviceFlash_ || !FlashInitialized || !CaptureDevice)
        return;
    // Levels outside (0, 1] are refused by camera hardware; a bad one must not stop the game.
    if (on && !(level > 0.0f))
        on = false;
    CaptureDevice->setTorch(on, on ? std::fmin(level, 1.0f) : 0.0f);
}

void ZPDeviceManager::shutdownDeviceFlash()
{
    if (!FlashInitialized)
        return;
    if (CaptureDevice) {
        CaptureDevice->setTorch(false, 0.0f);
        CaptureDevice->stop();
    }
    CaptureDevice.reset();
    CaptureSession = false;
    FlashInitialized = false;
}

void ZPDeviceManager::vibrateDevice()
{
    const std::optional<bool> setting = booleanSetting("ZP_Device_Vibrate");
    if (!setting || !*setting)
        return;
    if (const std::shared_ptr<zhost::IVibrator> vibrator = zhost::services().vibrator)
        vibrator->playSystemSound(zhost::kSystemSoundVibrate);
}

void ZPDeviceManager::initializeMotionManager()
{
    if (MotionManager)
        MotionManager->stop();
    MotionManager = zhost::HostDevice::makeMotionManager();
    MotionManager->start();
}

void ZPDeviceManager::shutdownMotionManager()
{
    if (MotionManager)
        MotionManager->stop();
    MotionManager.reset();
}

zcore::Vec3 ZPDeviceManager::getGravityData() const
{
    return motionAxes(MotionManager.get(), &zhost::DeviceMotion::gravity);
}

zcore::Vec3 ZPDeviceManager::getUserAccelerationData() const
{
    return motionAxes(MotionManager.get(), &zhost::DeviceMotion::userAcceleration);
}
