#pragma once

// The device hardware the game uses for effects: the camera torch and the motion sensor.
// The torch is the registry's ITorch and vibration its IVibrator (HostServices.h). On Linux
// the torch is a recorder that writes to the journal, and device motion is worked out from
// the registry's IMotion accelerometer samples (zero until a sample arrives).

#include <memory>
#include <optional>

namespace zhost {

struct HostOptions;
struct IMotion;
struct MotionSample;

// Gravity and the user's own acceleration, in units of g, in the device's axes.
struct DeviceMotion {
    struct Axes {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    Axes gravity;
    Axes userAcceleration;
};

// A motion manager: between start() and stop() it follows the sensor; deviceMotion() is
// empty while it has nothing to report.
struct IDeviceMotion {
    virtual ~IDeviceMotion() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual std::optional<DeviceMotion> deviceMotion() const = 0;
};

class HostDevice {
public:
    // How often device motion is sampled when nothing else is asked for.
    static constexpr double kDefaultMotionInterval = 1.0 / 60.0;
    // The share of each new sample that moves the gravity estimate.
    static constexpr double kGravityFilter = 0.1;

    // Installs the run's torch as the registry's (services().torch): the recorder with
    // --torch, else a device without a torch, so the torch set-up fails.
    static void configure(const HostOptions& options);

    // A new motion manager over the registry's accelerometer (services().motion).
    static std::shared_ptr<IDeviceMotion> makeMotionManager();
    // The same over a given accelerometer.
    static std::shared_ptr<IDeviceMotion> makeMotionManager(std::shared_ptr<IMotion> source);
};

}  // namespace zhost
