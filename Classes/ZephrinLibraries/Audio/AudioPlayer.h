#pragma once

// Plays one audio instance of the audio engine on one OpenAL source. Over a whole-file cache
// it attaches the cache's buffer; over a streamed cache it queues three buffers from the
// cache's first chunks and runs a rotation thread that decodes the rest and refills each
// buffer OpenAL has finished with, keeping the play position, seeking and looping.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zcore::experimental {

class AudioCache;

class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setCache(AudioCache* cache) { _audioCache = cache; }
    AudioCache* cache() const { return _audioCache; }
    // Starts the source once the cache is ready; on failure marks the player for removal.
    bool play2d();
    // Main thread: stops the player for good, after a running play2d and the rotation thread.
    void destroy();
    // OpenAL's notification thread: buffers have been processed.
    void wakeupRotateThread();
    bool setLoop(bool loop);
    bool setTime(float seconds);
    float getTime() const { return _currTime; }

    // Set by the back end before play2d.
    std::atomic<float> _volume{1.0f};
    std::atomic<bool> _loop{false};
    unsigned int _alSource = 0;
    std::function<void(int, const std::string&)> _finishCallback;

    std::atomic<bool> _isDestroyed{false};
    std::atomic<bool> _removeByAudioEngine{false};
    std::atomic<bool> _ready{false};
    std::atomic<bool> _streamingSource{false};
    std::atomic<bool> _rotateThreadExited{false};

private:
    void rotateBufferThread(int offsetFrame);

    AudioCache* _audioCache = nullptr;
    std::atomic<float> _currTime{0.0f};
    unsigned int _bufferIds[3] = {0, 0, 0};
    std::unique_ptr<std::thread> _rotateBufferThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _timeDirty{false};
    std::atomic<bool> _needWakeupRotateThread{false};
    std::mutex _play2dMutex;
};

}  // namespace zcore::experimental
