#pragma once

// The stand-in for the phone's audio session: the category, activation (whose failures tests
// can inject), whether another app plays audio, the audio route, and interruptions, which are
// posted on the main thread as kAudioSessionInterruptionNotification. Also the choice of the
// OpenAL output for a run.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zhost {

struct HostOptions;

// Posted through HostNotificationCenter on the main thread; userInfo is an AudioInterruption.
constexpr const char* kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
struct AudioInterruption {
    // 1 began, 0 ended (the phone's numbering).
    int type = 0;
};
constexpr int kAudioInterruptionBegan = 1;
constexpr int kAudioInterruptionEnded = 0;

// The category names the phone uses.
constexpr const char* kAudioCategoryAmbient = "AVAudioSessionCategoryAmbient";
constexpr const char* kAudioCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
constexpr const char* kAudioCategoryPlayback = "AVAudioSessionCategoryPlayback";
constexpr const char* kAudioCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

class HostAudioSession {
public:
    static HostAudioSession& shared();

    // Stores the category; always succeeds on this host.
    bool setCategory(const std::string& category);
    std::string category() const;

    // Succeeds unless a failure was injected for this request.
    bool setActive(bool active);
    bool isActive() const;
    // The next `count` activation or deactivation requests fail.
    void failNextActivations(int count);
    // Requests made so far, successful or not.
    int activationRequests() const;

    bool isOtherAudioPlaying() const;
    void setOtherAudioPlaying(bool playing);

    // The OpenAL output device's name while a context is current; none otherwise.
    std::optional<std::string> currentRoute() const;

    // Posts an interruption on the main thread (HostRunLoop::main()); any thread.
    void postInterruption(int type);

private:
    mutable std::mutex mutex_;
    std::string category_;
    bool active_ = false;
    int failuresLeft_ = 0;
    int requests_ = 0;
    bool otherAudio_ = false;
};

// Chooses the OpenAL output before the first device opens. Headless runs get the null output
// unless ALSOFT_DRIVERS is set already. With --audio-wave <file> every frame mixed is written
// to that wave file: a window run through OpenAL Soft's wave output (an alsoft.conf the host
// writes beside it, real time); a headless run through a HostAudioRecording, on the virtual clock.
void configureAudioOutput(const HostOptions& options);

// The output device the mixers open: the recording's device while one runs, else the default
// device (an ALCdevice*; OpenAL's headers stay out of here). Close it with
// closeAudioOutputDevice, never alcCloseDevice.
void* openAudioOutputDevice();
void closeAudioOutputDevice(void* device);
// The context attributes a device needs (zero-terminated pairs): the recording's format for
// its device, none (empty) for any other.
std::vector<int> audioOutputContextAttributes(void* device);

// The mix of a headless run, written to a wave file (44100 Hz, stereo, 16 bit) on the virtual
// clock: a loopback device that mixes only when told, so each refresh adds exactly the samples
// of the time it stands for and a sound started at a refresh sits at that refresh's time in
// the file. The header is right after every append, so the file is a valid wave at any moment.
class HostAudioRecording {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    // Starts the recording into the file (truncated); false, with a logged line, when the file
    // or the loopback device cannot be had. A recording already running is stopped first.
    static bool start(const std::string& path);
    static bool isRunning();
    // Mixes and appends the frames from where the file ends to the given time (seconds since
    // the start); a time already written adds nothing.
    static void renderUntil(double seconds);
    // Frames written so far.
    static std::int64_t framesWritten();
    // Ends the file. The device stays open while a mixer still holds it.
    static void stop();
};

}  // namespace zhost
