#include "Platform/Host/HostAudio.h"

#include <AL/alc.h>

#include <cstdlib>
#include <fstream>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostNotificationCenter.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostRunLoop.h"

namespace zhost {

HostAudioSession& HostAudioSession::shared()
{
    // Never destroyed: interruptions may be posted from other threads at exit.
    static HostAudioSession* const session = new HostAudioSession();
    return *session;
}

bool HostAudioSession::setCategory(const std::string& category)
{
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    return true;
}

std::string HostAudioSession::category() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

bool HostAudioSession::setActive(bool active)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_;
    if (failuresLeft_ > 0) {
        --failuresLeft_;
        return false;
    }
    active_ = active;
    return true;
}

bool HostAudioSession::isActive() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void HostAudioSession::failNextActivations(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failuresLeft_ = count > 0 ? count : 0;
}

int HostAudioSession::activationRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool HostAudioSession::isOtherAudioPlaying() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return otherAudio_;
}

void HostAudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    otherAudio_ = playing;
}

std::optional<std::string> HostAudioSession::currentRoute() const
{
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device)
        return std::nullopt;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    // A device without a name still is an output: the route is never empty while one is open.
    return std::string(name && *name ? name : "default");
}

void HostAudioSession::postInterruption(int type)
{
    HostRunLoop::main().post([type] {
        const AudioInterruption info{type};
        HostNotificationCenter::defaultCenter().postNotification(kAudioSessionInterruptionNotification, &info);
    });
}

void configureAudioOutput(const HostOptions& options)
{
    const std::string waveFile = options.value("audio-wave");
    if (!waveFile.empty()) {
        const std::string conf = waveFile + ".alsoft.conf";
        std::ofstream out(conf, std::ios::trunc);
        out << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << waveFile << "\n";
        if (!out) {
            ZPLogMessage("HostAudio configureAudioOutput: cannot write " + conf);
            return;
        }
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return;
    }
    if (options.headless)
        setenv("ALSOFT_DRIVERS", "null", 0);
}

}  // namespace zhost
