#pragma once

// The device hardware the game uses for effects: the camera torch and the motion sensor.
// Vibration is the registry's IVibrator (HostServices.h). On Linux the torch is a recorder
// that writes to the journal, and device motion is worked out from the registry's IMotion
// accelerometer samples (zero until a sample arrives).

#include <memory>
#include <optional>

namespace zhost {

struct IMotion;
struct MotionSample;

// The camera torch and the capture pipeline it needs while it is used.
struct ITorch {
    virtual ~ITorch() = default;
    // Whether the camera has a torch and a flash, and the torch switches both on and off.
    virtual bool supportsTorch() const = 0;
    // Starts the capture pipeline; false when it cannot run.
    virtual bool start() = 0;
    // On at a level from 0 (exclusive) to 1, or off.
    virtual void setTorch(bool on, float level) = 0;
    // Lets the pipeline go.
    virtual void stop() = 0;
};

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

    // The default camera's torch; null when the device has none. On Linux a recorder that
    // journals {"event": "torch", "on", "level"} and {"event": "torch.session", "running"}.
    static std::shared_ptr<ITorch> torch();
    // Replaces the torch (null: a device without one).
    static void installTorch(std::shared_ptr<ITorch> torch);
    static std::shared_ptr<ITorch> makeRecordingTorch();

    // A new motion manager over the registry's accelerometer (services().motion).
    static std::shared_ptr<IDeviceMotion> makeMotionManager();
    // The same over a given accelerometer.
    static std::shared_ptr<IDeviceMotion> makeMotionManager(std::shared_ptr<IMotion> source);
};

}  // namespace zhost
