/*
 * Loads one sound file for OpenAL and tells waiting plays and loaders how that went. readDataTask
 * either fills three chunks for streaming or lets decodeWhole put the whole file in one buffer,
 * then publishes Ready or Failed. Play callbacks run on the thread that publishes the state, under
 * a lock; load callbacks are passed to the main thread through the scheduler. The destructor
 * raises the shared destroyed flag, waits for the task to leave, and only then releases the
 * memory.
 */
#include "Audio/AudioCache.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Audio/AudioDecoder.h"
#include "Audio/AudioEngineLog.h"
#include "Audio/ZSAudioData.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Platform/Host/HostAudioFile.h"

namespace zcore::experimental {

namespace audio_cache_detail {
constexpr const char* kCacheUnit = "AudioCache";
constexpr float kPcmReleaseDelay = 0.2f;
std::atomic<std::uint32_t> idIndex{0};
}  // namespace audio_cache_detail

using namespace audio_cache_detail;

// The serial given to the newest cache, or 0 before the first one, since the counter is raised
// before it is used.
std::uint32_t AudioCache::lastSerial()
{
    return idIndex.load();
}

// A tenth of a second: 44100 Hz gives 4410 frames. A rate below 10 gives 0, which readDataTask
// treats as a failure.
std::uint32_t AudioCache::streamingChunkFrames(std::uint32_t rate)
{
    return std::uint32_t(float(rate) * 0.1f);
}

// Three tenths of a second, but no more than the file declares: 13230 frames at 44100 Hz, or 1000
// for a file of 1000 frames. A file declaring no frames gives 0, and decodeWhole gives up.
std::uint32_t AudioCache::wholeFileChunkFrames(std::uint32_t rate, std::uint32_t frames)
{
    return std::min(frames, std::uint32_t(float(rate) * 0.1f * 3.0f));
}

// The flag has its own shared allocation, so a function still queued on the main thread can read
// it after the cache is gone.
AudioCache::AudioCache() : destroyed(std::make_shared<std::atomic<bool>>(false)), serial(++idIndex) {}

void AudioCache::readDataTask(unsigned int /*selfId*/)
{
    // Held for the whole task. The destructor takes the same lock, so the members outlive the
    // task's last use of them.
    std::lock_guard<std::mutex> taskGuard(readTaskLock);
    state = AudioCacheState::Loading;
    AudioDecoder decoder;
    // Runs once; the loop form lets each failure break out to the common clean-up below.
    do {
        if (!decoder.open(fullPath.c_str()))
            break;
        const std::uint32_t frames = decoder.getTotalFrames();
        const std::uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        format = decoder.getChannelCount() < 2 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        sampleRate = decoder.getSampleRate();
        duration = float(frames) / float(sampleRate);
        totalFrames = frames;
        // Multiplied in 64 bits: 1.2 billion frames of 4 bytes are 4.8 billion bytes, which would
        // wrap in 32 bits.
        const std::uint64_t dataSize = std::uint64_t(bytesPerFrame) * frames;

        if (dataSize > kWholeFileLimit) {
            _queBufferFrames = streamingChunkFrames(sampleRate);
            if (_queBufferFrames == 0) {
                ZC_AUDIO_LOG('E', kCacheUnit, "(_queBufferFrames == 0) failed, message: _queBufferFrames == 0");
                break;
            }
            for (int i = 0; i < 3; ++i) {
                // For 16-bit stereo at 44100 Hz this is 4 * 4410 = 17640 bytes per chunk, so the
                // three chunks hold the first 0.3 s.
                queueDataSize[i] = bytesPerFrame * _queBufferFrames;
                queueData[i] = static_cast<char*>(std::calloc(queueDataSize[i], 1));
                decoder.readFixedFrames(_queBufferFrames, queueData[i]);
            }
            invokingPlayCallbacks(AudioCacheState::Ready);
            break;
        }
        // The result can be ignored: success shows in state, which decodeWhole sets to Ready when
        // plays may start.
        decodeWhole(decoder, dataSize, frames);
    } while (false);

    decoder.close();
    // The final state is set together with the last run of the play callbacks, so a play
    // added meanwhile either runs here or finds the cache finished.
    if (state != AudioCacheState::Ready) {
        if (bufferId != kNoBuffer && alIsBuffer(bufferId)) {
            alDeleteBuffers(1, &bufferId);
        }
        bufferId = kNoBuffer;
        invokingPlayCallbacks(AudioCacheState::Failed);
    } else {
        invokingPlayCallbacks(AudioCacheState::Ready);
    }
    invokingLoadCallbacks();
    // Set last, because the destructor polls it to learn that loading is over.
    loadingFinished = true;
}

bool AudioCache::decodeWhole(AudioDecoder& decoder, std::uint64_t dataSize, std::uint32_t declaredFrames)
{
    const std::uint32_t bytesPerFrame = decoder.getBytesPerFrame();
    const std::uint32_t chunkFrames = wholeFileChunkFrames(sampleRate, declaredFrames);
    if (chunkFrames == 0)
        return false;

    // Starts at the declared end, so whatever the loop below reads is beyond the declared frames.
    if (!decoder.seek(declaredFrames)) {
        ZC_AUDIO_LOG('E', kCacheUnit, "(!decoder.seek(totalFrames)) failed, message: AudioDecoder::seek(%u) error\n",
                     declaredFrames);
        return false;
    }
    // Files may hold more frames than they declare: those are appended, within the cap on
    // what a cache may hold.
    std::vector<char> scratch(std::size_t(chunkFrames) * bytesPerFrame);
    std::vector<char> extraData;
    std::uint32_t extraFrames = 0;
    for (;;) {
        const std::uint32_t got = decoder.read(chunkFrames, scratch.data());
        if (got == 0)
            break;
        const std::uint64_t bytes = std::uint64_t(got) * bytesPerFrame;
        if (dataSize + extraData.size() + bytes > zhost::kMaxAudioDataBytes)
            break;
        extraData.insert(extraData.end(), scratch.begin(), scratch.begin() + std::ptrdiff_t(bytes));
        extraFrames += got;
    }
    if (extraFrames > 0) {
        totalFrames = declaredFrames + extraFrames;
        dataSize += extraData.size();
    }
    if (!decoder.seek(0)) {
        ZC_AUDIO_LOG('E', kCacheUnit, "(!decoder.seek(0)) failed, message: AudioDecoder::seek(0) failed!");
        return false;
    }
    // Sized once for declared and extra frames. It must not be resized later, as OpenAL may play
    // straight from this address.
    pcmData = std::make_shared<std::vector<char>>(std::size_t(dataSize), 0);
    char* pcm = pcmData->data();
    // The extra frames go to the tail: 1000 declared and 50 extra frames of 4 bytes make 4200
    // bytes, with the extra ones from byte 4000.
    if (extraFrames > 0)
        std::memcpy(pcm + dataSize - extraData.size(), extraData.data(), extraData.size());

    // Clears any older error, so the check below sees only the result of alGenBuffers.
    alGetError();
    alGenBuffers(1, &bufferId);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ZC_AUDIO_LOG('E', kCacheUnit, "%s: attaching audio to buffer fail: %x\n", __PRETTY_FUNCTION__, unsigned(error));
        return false;
    }
    if (*destroyed)
        return false;

    // With the static-data extension OpenAL plays from pcmData, so plays may start after the
    // first chunk while the rest is decoded in place. Without it OpenAL copies the data:
    // the copy is made once the decode has ended, before any play starts.
    const bool playsFromMemory = alBufferDataStaticAvailable();
    if (playsFromMemory)
        alBufferDataStaticProc(bufferId, int(format), pcm, int(dataSize), int(sampleRate));

    framesRead += decoder.readFixedFrames(std::min(declaredFrames, chunkFrames), pcm);
    if (*destroyed)
        return false;
    // The first chunk is in place by now, so a play started here has data while the loop below
    // decodes the rest.
    if (playsFromMemory)
        invokingPlayCallbacks(AudioCacheState::Ready);

    if (!*destroyed) {
        while (framesRead < declaredFrames) {
            const std::uint32_t want = std::min(declaredFrames - framesRead, chunkFrames);
            const std::uint32_t got =
                decoder.read(want, pcm + std::size_t(framesRead) * bytesPerFrame);
            if (got == 0)
                break;
            framesRead += got;
            if (*destroyed)
                break;
        }
    }
    // A file that ends before its declared length is filled up with silence.
    if (framesRead < declaredFrames)
        std::memset(pcm + std::size_t(framesRead) * bytesPerFrame, 0,
                    std::size_t(declaredFrames - framesRead) * bytesPerFrame);
    // Counted only now: added earlier, the extra frames would end the decode loop before all
    // declared frames were read.
    framesRead += extraFrames;

    if (!playsFromMemory) {
        if (*destroyed)
            return false;
        alGetError();
        alBufferDataStaticProc(bufferId, int(format), pcm, int(dataSize), int(sampleRate));
        const ALenum dataError = alGetError();
        if (dataError != AL_NO_ERROR) {
            ZC_AUDIO_LOG('E', kCacheUnit, "%s: attaching audio to buffer fail: %x\n", __PRETTY_FUNCTION__, unsigned(dataError));
            return false;
        }
        invokingPlayCallbacks(AudioCacheState::Ready);
    }
    return true;
}

// State and list change under one lock, so a callback is either run here or sees the new state in
// addPlayCallback. Callbacks run with the lock held and must not call addPlayCallback on the same
// cache, which would deadlock.
void AudioCache::invokingPlayCallbacks(AudioCacheState newState)
{
    std::lock_guard<std::mutex> guard(playCallbacksLock);
    state = newState;
    for (const auto& callback : playCallbacks)
        callback();
    // readDataTask may publish Ready twice; emptying the list keeps a callback from running again.
    playCallbacks.clear();
}

void AudioCache::invokingLoadCallbacks()
{
    if (*destroyed)
        return;
    std::shared_ptr<std::atomic<bool>> flag = destroyed;
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, flag] {
        if (*flag)
            return;
        const bool ready = state == AudioCacheState::Ready;
        std::vector<std::function<void(bool)>> callbacks;
        // Moved to a local list first, so a callback that registers another one does not disturb
        // the loop.
        callbacks.swap(loadCallbacks);
        for (const auto& callback : callbacks)
            callback(ready);
    });
}

void AudioCache::addPlayCallback(const std::function<void()>& callback)
{
    std::lock_guard<std::mutex> guard(playCallbacksLock);
    switch (state.load()) {
    case AudioCacheState::Initial:
    case AudioCacheState::Loading:
        playCallbacks.push_back(callback);
        break;
    case AudioCacheState::Ready:
    case AudioCacheState::Failed:
        callback();
        break;
    default:
        ZC_AUDIO_LOG('E', kCacheUnit, "Invalid state: %d\n", int(state.load()));
        break;
    }
}

// Unlike the play callbacks, loadCallbacks has no lock and is emptied on the main thread, so this
// must be called there too. Once the state is final the callback runs at once.
void AudioCache::addLoadCallback(const std::function<void(bool)>& callback)
{
    switch (state.load()) {
    case AudioCacheState::Initial:
    case AudioCacheState::Loading:
        loadCallbacks.push_back(callback);
        break;
    case AudioCacheState::Ready:
        callback(true);
        break;
    case AudioCacheState::Failed:
        callback(false);
        break;
    default:
        ZC_AUDIO_LOG('E', kCacheUnit, "Invalid state: %d\n", int(state.load()));
        break;
    }
}

AudioCache::~AudioCache()
{
    *destroyed = true;
    // A task that is still queued also holds the destructor here, unless it was marked as skipped
    // and will never run.
    while (!loadingFinished && !readTaskSkipped)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    { std::lock_guard<std::mutex> waitForTask(readTaskLock); }

    if (pcmData) {
        if (state == AudioCacheState::Ready) {
            if (bufferId != kNoBuffer && alIsBuffer(bufferId))
                alDeleteBuffers(1, &bufferId);
            bufferId = kNoBuffer;
        } else {
            ZC_AUDIO_LOG('W', kCacheUnit, "AudioCache (%p), id=%u, buffer isn't ready, state=%d\n", static_cast<void*>(this),
                         serial, int(state.load()));
        }
        // OpenAL may still read the memory for a moment after the buffer went: it is freed
        // 0.2 s later by the scheduler (or with the scheduler, if that goes first).
        std::shared_ptr<std::vector<char>> held = std::move(pcmData);
        // The vector stays alive in the scheduled function, so no other pending release can have
        // the same address as its key.
        void* key = held.get();
        Director::getInstance()->getScheduler()->schedule(
            [held](float) mutable { held.reset(); }, key, 0.0f, 0, kPcmReleaseDelay, false, "AudioCache.releasePcm");
    }
    // Only streaming caches have chunks; they came from calloc, so they go back through free.
    if (_queBufferFrames > 0)
        for (char*& chunk : queueData) {
            std::free(chunk);
            chunk = nullptr;
        }
}

}  // namespace zcore::experimental
