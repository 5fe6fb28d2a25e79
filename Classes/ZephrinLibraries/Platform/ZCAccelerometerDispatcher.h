#pragma once

#include <memory>

#include "Foundation/Core/Ref.h"

namespace zhost {
struct IMotion;
struct MotionSample;
}  // namespace zhost

namespace zcore {

// One accelerometer sample in interface coordinates: acceleration in units of gravity,
// time stamp in seconds.
class Acceleration : public Ref {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

}  // namespace zcore

// Drives the device's accelerometer and keeps its latest sample, turned to the interface
// orientation. Nobody is notified of a sample; readers look at getAcceleration().
class ZCAccelerometerDispatcher {
public:
    // The shared dispatcher, made on the first call.
    static ZCAccelerometerDispatcher* sharedAccelerometerDispatcher();

    // Stops the updates and clears the shared dispatcher when it is this one.
    ~ZCAccelerometerDispatcher();
    ZCAccelerometerDispatcher(const ZCAccelerometerDispatcher&) = delete;
    ZCAccelerometerDispatcher& operator=(const ZCAccelerometerDispatcher&) = delete;

    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);

    // Takes one sample from the motion source.
    void accelerometer(const zhost::MotionSample& sample);

    // The latest sample; null only when it could not be allocated.
    const zcore::Acceleration* getAcceleration() const { return _acceleration; }

private:
    ZCAccelerometerDispatcher();

    static ZCAccelerometerDispatcher* s_pAccelerometerDispatcher;

    zcore::Acceleration* _acceleration = nullptr;
    std::shared_ptr<zhost::IMotion> _motionManager;
    double _updateInterval;
    bool _updating = false;
};
