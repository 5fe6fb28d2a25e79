#pragma once

// The OpenAL back end of the audio engine: the device and context, 24 sources handed out in
// order, one cache per file path and one player per live audio ID, and an update every
// 0.05 s on the scheduler that finds finished instances, runs their finish callbacks and
// gives their sources back. Beside it, the session handler that takes the OpenAL context away
// during an audio-session interruption and gives it back afterwards.

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Foundation/Core/Ref.h"

namespace zcore {
class Scheduler;
}

namespace zcore::experimental {

class AudioCache;
class AudioPlayer;

// What the audio session and the application report to the engine.
enum class AudioEngineSessionEvent {
    InterruptionBegan,
    InterruptionEnded,
    InterruptionOther,
    WillResignActive,
    DidBecomeActive,
};

// Observes the platform's interruption and activation notifications.
class AudioEngineSessionHandler {
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    // appActive: whether the application is active as the event arrives.
    void handleInterruption(AudioEngineSessionEvent event, bool appActive);

    static bool isAudioSessionInterrupted();
    static bool resumeOnBecomingActive();
    static bool pauseOnResignActive();
};

// The listener of the older session interface: 1 an interruption begins, 0 it ends.
void AudioEngineInterruptionListenerCallback(void* userData, unsigned int interruptionState);

class AudioEngineImpl : public zcore::Ref {
public:
    static constexpr int kSourceCount = 24;
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    AudioCache* preload(const std::string& filePath, std::function<void(bool)> callback);
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float seconds);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    void update(float dt);

    static void myAlSourceNotificationCallback(unsigned int sid, unsigned int notificationID, void* userData);

    // Diagnostics for tests.
    std::size_t cacheCount() const { return _audioCaches.size(); }
    std::size_t playerCount() const { return _audioPlayers.size(); }
    const std::list<unsigned int>& freeSources() const { return _unusedSourcesPool; }
    unsigned int sourceAt(int index) const { return _alSources[index]; }
    bool updateScheduled() const { return !_lazyInitLoop; }
    AudioCache* cacheFor(const std::string& filePath);
    AudioPlayer* playerFor(int audioID);

private:
    int findValidSource();
    void _play2d(AudioCache* cache, int audioID);

    unsigned int _alSources[kSourceCount] = {};
    std::list<unsigned int> _unusedSourcesPool;
    std::unordered_map<std::string, AudioCache> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    std::mutex _threadMutex;
    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    zcore::Scheduler* _scheduler = nullptr;
    // Tells this back end's posted functions from those of an earlier one, whose IDs the
    // new one hands out again.
    unsigned int _generation = 0;
};

}  // namespace zcore::experimental
