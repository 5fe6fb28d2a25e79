#pragma once

#include <memory>

#include "Foundation/Core/Vec3.h"

namespace zhost {
struct IDeviceMotion;
struct ITorch;
}  // namespace zhost

// The device hardware the game uses for effects: the camera torch (a flash when a gun
// fires), vibration and the motion sensor. The player's settings "ZP_Device_Flash" and
// "ZP_Device_Vibrate" switch torch and vibration. Hardware errors degrade to nothing.
// Main thread only.
class ZPDeviceManager {
public:
    // The one instance, made on first use and never destroyed.
    static ZPDeviceManager* sharedZPDeviceManager();

    ZPDeviceManager() = default;
    ~ZPDeviceManager();
    ZPDeviceManager(const ZPDeviceManager&) = delete;
    ZPDeviceManager& operator=(const ZPDeviceManager&) = delete;

    // Reads the torch setting and, when it allows the torch, sets the torch up once.
    void initializeDeviceFlash();
    void shutdownDeviceFlash();
    // Only while the setting allows it and the set-up succeeded; level from 0 to 1.
    void setFlashTorchOn(bool on, float level);

    // One vibration when "ZP_Device_Vibrate" is the boolean true.
    void vibrateDevice();

    // A new motion manager (replacing any earlier one), following the sensor.
    void initializeMotionManager();
    void shutdownMotionManager();
    // In units of g; zero without a motion manager or motion data.
    zcore::Vec3 getGravityData() const;
    zcore::Vec3 getUserAccelerationData() const;

    // The torch setting as read at the last initializeDeviceFlash.
    bool useDeviceFlash() const { return useDeviceFlash_; }

    std::shared_ptr<zhost::IDeviceMotion> MotionManager;
    // Set while the torch's capture pipeline is held.
    bool CaptureSession = false;
    // The camera whose torch is used; null when there is none fit for it.
    std::shared_ptr<zhost::ITorch> CaptureDevice;
    bool FlashInitialized = false;

private:
    bool useDeviceFlash_ = false;
};
