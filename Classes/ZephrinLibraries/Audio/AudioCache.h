#pragma once

// The sound data of one audio file for the audio engine's back end: the whole file decoded
// into one OpenAL buffer, or, for a file of more than 1 MiB of PCM, the first three chunks of
// 0.1 s from which a player streams the rest. Plays (play callbacks) and preloads (load
// callbacks) wait for the data; the destructor waits for a running load.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zcore::experimental {

enum class AudioCacheState : std::int32_t {
    Initial = 0,  // no read task has started
    Loading = 1,
    Ready = 2,    // plays may start
    Failed = 3,
};

class AudioCache {
public:
    static constexpr unsigned int kNoBuffer = 0xFFFFFFFFu;
    // PCM data above this many bytes is streamed.
    static constexpr std::uint32_t kWholeFileLimit = 0x100000;

    // Frames per streaming chunk (0.1 s) and per decoding step of a whole file (0.3 s, at
    // most the file), both truncated from single precision.
    static std::uint32_t streamingChunkFrames(std::uint32_t sampleRate);
    static std::uint32_t wholeFileChunkFrames(std::uint32_t sampleRate, std::uint32_t frames);

    AudioCache();
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // On a loading worker; selfId is the cache's serial number.
    void readDataTask(unsigned int selfId);
    // The loading task found the cache destroyed (or was dropped) and will never read.
    void markReadTaskSkipped() { readTaskSkipped = true; }

    // Runs at once on this thread when the data is ready or has failed, else when it is.
    void addPlayCallback(const std::function<void()>& callback);
    // Runs at once (true when ready) when loading has ended, else later on the main thread.
    void addLoadCallback(const std::function<void(bool)>& callback);

    // Read by the back end and the players.
    std::uint32_t format = 0xFFFFFFFFu;
    std::uint32_t sampleRate = 0;
    float duration = 0.0f;
    std::uint32_t totalFrames = 0;
    std::atomic<std::uint32_t> framesRead{0};
    unsigned int bufferId = kNoBuffer;
    std::uint32_t _queBufferFrames = 0;
    char* queueData[3] = {nullptr, nullptr, nullptr};
    std::uint32_t queueDataSize[3] = {0, 0, 0};
    std::atomic<AudioCacheState> state{AudioCacheState::Initial};
    std::shared_ptr<std::atomic<bool>> destroyed;
    std::string fullPath;
    const std::uint32_t serial;
    std::atomic<bool> loadingFinished{false};
    std::atomic<bool> readTaskSkipped{false};

    // The process-wide counter behind serial numbers (the first cache gets 1).
    static std::uint32_t lastSerial();

private:
    // Sets the state and runs the waiting plays under one hold of the lock.
    void invokingPlayCallbacks(AudioCacheState newState);
    void invokingLoadCallbacks();
    bool decodeWhole(class AudioDecoder& decoder, std::uint64_t dataSize, std::uint32_t declaredFrames);

    std::shared_ptr<std::vector<char>> pcmData;
    std::mutex playCallbacksLock;
    std::vector<std::function<void()>> playCallbacks;
    std::vector<std::function<void(bool)>> loadCallbacks;
    std::mutex readTaskLock;
};

}  // namespace zcore::experimental
