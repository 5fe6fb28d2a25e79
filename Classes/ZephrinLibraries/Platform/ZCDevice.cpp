/*
 * Answers small device requests by passing them on: accelerometer calls go to the shared
 * dispatcher, while screen, vibration and alert calls go to the host services. Just the density is
 * worked out here, once, and then kept for the rest of the run. Alerts have two ways in,
 * MessageBox() itself and a hook object registered during static initialisation, and both end at
 * the same host service.
 */
#include "Platform/ZCDevice.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Foundation/ZPMessageBoxHook.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZCAccelerometerDispatcher.h"
#include "Platform/ZPPlatform.h"

namespace zcore {

namespace {

constexpr int kTabletDensity = 132;
constexpr int kPhoneDensity = 163;
constexpr int kOtherDensity = 160;

// A missing idiom counts as a phone, while one that is neither phone nor tablet takes 160. The
// product is truncated: a phone at scale 2 gives 326, a tablet 264, and a phone at 1.5 gives 244
// from 244.5.
int densityFor(const zhost::IDeviceInfo& info)
{
    const std::optional<int> idiom = info.interfaceIdiom();
    int base = kOtherDensity;
    if (idiom && *idiom == zhost::kIdiomTablet)
        base = kTabletDensity;
    else if (!idiom || *idiom == zhost::kIdiomPhone)
        base = kPhoneDensity;

    double scale = info.screenScale().value_or(1.0);
    // A scale that is no scale at all (or would overflow the result) counts as 1.
    if (!std::isfinite(scale) || scale <= 0.0 || scale * base > std::numeric_limits<int>::max())
        scale = 1.0;
    return static_cast<int>(scale * base);
}

std::optional<std::string> optionalText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

}  // namespace

int Device::getDPI()
{
    // -1 means not yet computed; densityFor() cannot return it, since its scale is positive. A
    // scale that changes later is not picked up.
    static int dpi = -1;
    if (dpi == -1)
        dpi = densityFor(*zhost::services().deviceInfo);
    return dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    ZCAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    ZCAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value)
{
    zhost::services().deviceInfo->setKeepScreenOn(value);
}

void Device::vibrate(float)
{
    // The duration cannot be chosen on the device; only the sound id differs by model.
    if (zhost::services().deviceInfo->model() == "iPhone")
        zhost::services().vibrator->playSystemSound(zhost::kSystemSoundPhoneVibrate);
    else
        zhost::services().vibrator->playAlertSound(zhost::kSystemSoundVibrate);
}

void MessageBox(const char* message, const char* title)
{
    // The service takes the title first, the reverse of this function. A null stays absent instead
    // of becoming an empty text.
    zhost::services().messageBox->show(optionalText(title), optionalText(message));
}

namespace device_detail {
// The engine's messages reach the device's alert through this hook, registered at load.
class DeviceMessageBox : public ZPMessageBoxHook {
public:
    void show(const char* message, const char* title) override { MessageBox(message, title); }
};

const bool kMessageBoxRegistered = [] {
    ZPMessageBoxHook::registerHook(std::make_shared<DeviceMessageBox>());
    return true;
}();
} // namespace device_detail

void LuaLog(const char* text)
{
    ZPPlatform::printLine(text != nullptr ? text : "");
}

}  // namespace zcore
