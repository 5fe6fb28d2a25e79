#pragma once

// The stand-in for the phone's audio session: the category, activation (whose failures tests
// can inject), whether another app plays audio, the audio route, and interruptions, which are
// posted on the main thread as kAudioSessionInterruptionNotification. Also the choice of the
// OpenAL output for a run.

#include <mutex>
#include <optional>
#include <string>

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
// unless ALSOFT_DRIVERS is set already; with --audio-wave <file> every frame mixed is written
// to that wave file, through an alsoft.conf the host writes beside it.
void configureAudioOutput(const HostOptions& options);

}  // namespace zhost
