/*
 * Feeds samples from the host's motion service into a single Acceleration object. Enabling starts
 * the service with a handler that calls accelerometer() on this object, which turns x and y by the
 * interface orientation in force at that moment. The interval is kept here as well as passed on,
 * so a later start uses the last one set.
 */
#include "Platform/ZCAccelerometerDispatcher.h"

#include <new>

#include "Platform/Host/HostServices.h"

namespace {
constexpr double kDefaultUpdateInterval = 0.02;
}  // namespace

ZCAccelerometerDispatcher* ZCAccelerometerDispatcher::s_pAccelerometerDispatcher = nullptr;

ZCAccelerometerDispatcher* ZCAccelerometerDispatcher::sharedAccelerometerDispatcher()
{
    if (s_pAccelerometerDispatcher == nullptr)
        s_pAccelerometerDispatcher = new ZCAccelerometerDispatcher();
    return s_pAccelerometerDispatcher;
}

// A failed allocation leaves _acceleration null instead of throwing; accelerometer() then drops
// its samples.
ZCAccelerometerDispatcher::ZCAccelerometerDispatcher()
    : _acceleration(new (std::nothrow) zcore::Acceleration()),
      _motionManager(zhost::services().motion),
      _updateInterval(kDefaultUpdateInterval)
{
    _motionManager->setInterval(_updateInterval);
}

ZCAccelerometerDispatcher::~ZCAccelerometerDispatcher()
{
    // The source's handler points at this object: stop it before the object goes.
    if (_updating)
        _motionManager->stop();
    if (s_pAccelerometerDispatcher == this)
        s_pAccelerometerDispatcher = nullptr;
    if (_acceleration != nullptr)
        _acceleration->release();
}

void ZCAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled)
{
    if (isEnabled) {
        _motionManager->start(_updateInterval, [this](const zhost::MotionSample& sample) { accelerometer(sample); });
        _updating = true;
    } else {
        _motionManager->stop();
        _updating = false;
    }
}

void ZCAccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    _updateInterval = interval;
    _motionManager->setInterval(_updateInterval);
}

void ZCAccelerometerDispatcher::accelerometer(const zhost::MotionSample& sample)
{
    if (_acceleration == nullptr)
        return;

    const double oldX = sample.x;
    const double oldY = sample.y;
    double x = oldX;
    double y = oldY;
    // Turn device axes into interface axes: each case is a rotation of the screen.
    switch (zhost::services().deviceInfo->interfaceOrientation()) {
    case zhost::kOrientationPortraitUpsideDown:
        x = -oldX;
        y = -oldY;
        break;
    case zhost::kOrientationLandscapeRight:
        // A quarter turn: a device sample of x 0.5, y -1 becomes x 1, y 0.5 here, and x -1, y -0.5
        // in the opposite landscape.
        x = -oldY;
        y = oldX;
        break;
    case zhost::kOrientationLandscapeLeft:
        x = oldY;
        y = -oldX;
        break;
    default:
        break;
    }
    // The same object is overwritten each time, so a pointer from getAcceleration() shows the
    // newest sample. The screen turns about z, which therefore stays as it is.
    _acceleration->x = x;
    _acceleration->y = y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;
}
