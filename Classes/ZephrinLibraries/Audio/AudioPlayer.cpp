/*
 * Plays one cached sound on one OpenAL source, either from the cache's single buffer or, when the
 * cache sets _queBufferFrames, as a stream. A stream starts with three buffers of cached data, and
 * its own thread then decodes the rest from the file and refills them in turn. The player never
 * deletes itself: it sets _removeByAudioEngine and leaves its owner to do so. destroy must have
 * joined the thread before the cache goes, because the thread reads it.
 */
#include "Audio/AudioPlayer.h"

#include <AL/al.h>

#include <chrono>
#include <vector>

#include "Audio/AudioCache.h"
#include "Audio/AudioDecoder.h"
#include "Audio/AudioEngineLog.h"

namespace zcore::experimental {

namespace audio_player_detail {
constexpr const char* kPlayerUnit = "AudioPlayer";
constexpr float kSecondsPerRefill = 0.1f;
constexpr auto kRotateSleep = std::chrono::milliseconds(75);
constexpr auto kDestroyPoll = std::chrono::milliseconds(5);
}  // namespace audio_player_detail

using namespace audio_player_detail;

AudioPlayer::AudioPlayer() = default;

// destroy comes first because OpenAL refuses to delete buffers still attached to a source. A
// non-streaming sound's buffer belongs to the cache and is left alone.
AudioPlayer::~AudioPlayer()
{
    destroy();
    if (_streamingSource)
        alDeleteBuffers(3, _bufferIds);
}

// Resets the source, which an earlier sound may have used, then attaches the data and starts it. A
// failed step breaks out to the shared exit, which marks the player for removal.
bool AudioPlayer::play2d()
{
    std::unique_lock<std::mutex> playGuard(_play2dMutex);
    bool ok = false;
    do {
        if (!_audioCache || _audioCache->state != AudioCacheState::Ready) {
            ZC_AUDIO_LOG('E', kPlayerUnit, "alBuffer isn't ready for play!");
            break;
        }
        alSourcei(_alSource, AL_BUFFER, 0);
        alSourcef(_alSource, AL_PITCH, 1.0f);
        alSourcef(_alSource, AL_GAIN, _volume.load());
        // Stays off for streams even if they loop, as it would repeat the queued buffers;
        // rotateBufferThread loops the data itself.
        alSourcei(_alSource, AL_LOOPING, AL_FALSE);

        if (_audioCache->_queBufferFrames != 0) {
            alGetError();
            alGenBuffers(3, _bufferIds);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                ZC_AUDIO_LOG('E', kPlayerUnit, "%s:alGenBuffers error code:%x\n", __PRETTY_FUNCTION__, unsigned(error));
                break;
            }
            for (int i = 0; i < 3; ++i)
                alBufferData(_bufferIds[i], ALenum(_audioCache->format), _audioCache->queueData[i],
                             ALsizei(_audioCache->queueDataSize[i]), ALsizei(_audioCache->sampleRate));
            _streamingSource = true;
        } else if (_loop) {
            alSourcei(_alSource, AL_LOOPING, AL_TRUE);
        }

        {
            std::lock_guard<std::mutex> sleepGuard(_sleepMutex);
            // Last chance to give up before a thread exists. If destroy is called after this test,
            // it waits on _play2dMutex and then finds the thread to join.
            if (_isDestroyed)
                break;
            if (_streamingSource) {
                alSourceQueueBuffers(_alSource, 3, _bufferIds);
                _rotateBufferThread = std::make_unique<std::thread>(
                    &AudioPlayer::rotateBufferThread, this, int(_audioCache->_queBufferFrames * 3));
            } else {
                alSourcei(_alSource, AL_BUFFER, ALint(_audioCache->bufferId));
            }
            alGetError();
            alSourcePlay(_alSource);
        }
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            ZC_AUDIO_LOG('E', kPlayerUnit, "%s:alSourcePlay error code:%x\n", __PRETTY_FUNCTION__, unsigned(error));
            break;
        }
        _ready = true;
        ok = true;
    } while (false);
    if (!ok)
        _removeByAudioEngine = true;
    return ok;
}

// Continues from where the cached data ends: with 4410 frames per buffer, decoding starts at frame
// 13230. Each processed buffer is refilled and queued again until the player is destroyed or the
// data ends.
void AudioPlayer::rotateBufferThread(int offsetFrame)
{
    AudioDecoder decoder;
    std::vector<char> scratch;
    if (decoder.open(_audioCache->fullPath.c_str())) {
        const unsigned int framesPerBuffer = _audioCache->_queBufferFrames;
        const unsigned int bytesPerFrame = decoder.getBytesPerFrame();
        scratch.assign(std::size_t(framesPerBuffer) * bytesPerFrame, 0);
        const float duration = _audioCache->duration;
        if (offsetFrame != 0)
            decoder.seek(unsigned(offsetFrame));

        bool reachedEnd = false;
        while (!_isDestroyed) {
            ALint sourceState = 0;
            alGetSourcei(_alSource, AL_SOURCE_STATE, &sourceState);
            // A source that ran dry (stopped with data still to come) is refilled and started
            // again, so an underrun never ends a stream. A paused one is left alone.
            const bool underrun = sourceState == AL_STOPPED;
            if (sourceState == AL_PLAYING || underrun) {
                ALint processed = 0;
                alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
                bool refilled = false;
                while (processed-- > 0) {
                    if (_timeDirty) {
                        _timeDirty = false;
                        // A new position takes effect at the next refill; 2.0 s at 44100 Hz seeks
                        // to frame 88200.
                        decoder.seek(unsigned(_currTime.load() * float(decoder.getSampleRate())));
                    } else {
                        float time = _currTime + kSecondsPerRefill;
                        // With a duration of 1.05 s, a step from 1.0 to 1.1 wraps to 0 when
                        // looping and otherwise stops at 1.05.
                        if (time > duration)
                            time = _loop ? 0.0f : duration;
                        _currTime = time;
                    }
                    unsigned int got = decoder.readFixedFrames(framesPerBuffer, scratch.data());
                    if (got == 0) {
                        if (_loop) {
                            decoder.seek(0);
                            got = decoder.readFixedFrames(framesPerBuffer, scratch.data());
                        } else {
                            // Nothing is unqueued here, so the buffers already filled still play
                            // out.
                            reachedEnd = true;
                            break;
                        }
                    }
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(_alSource, 1, &buffer);
                    alBufferData(buffer, ALenum(_audioCache->format), scratch.data(), ALsizei(got * bytesPerFrame),
                                 ALsizei(decoder.getSampleRate()));
                    alSourceQueueBuffers(_alSource, 1, &buffer);
                    refilled = true;
                }
                if (underrun && refilled && !_isDestroyed)
                    alSourcePlay(_alSource);
            }
            std::unique_lock<std::mutex> sleepGuard(_sleepMutex);
            if (_isDestroyed || reachedEnd)
                break;
            // Sleeps at most 75 ms, and not at all if a wake-up came during the refill.
            if (!_needWakeupRotateThread)
                _sleepCondition.wait_for(sleepGuard, kRotateSleep);
            _needWakeupRotateThread = false;
        }
    }
    decoder.close();
    // Set even if the file could not be opened, because destroy and the engine's update both wait
    // for it.
    _rotateThreadExited = true;
}

void AudioPlayer::wakeupRotateThread()
{
    _needWakeupRotateThread = true;
    _sleepCondition.notify_all();
}

bool AudioPlayer::setLoop(bool loop)
{
    if (_isDestroyed)
        return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::setTime(float seconds)
{
    if (seconds >= 0.0f && !_isDestroyed && _audioCache && seconds < _audioCache->duration) {
        _currTime = seconds;
        _timeDirty = true;
        return true;
    }
    return false;
}

// Stops playback and blocks until the cache load, a running play2d and the refill thread are done.
// Only the first call does the work.
void AudioPlayer::destroy()
{
    if (_isDestroyed.exchange(true))
        return;
    if (_audioCache && _audioCache->state != AudioCacheState::Initial) {
        while (!_audioCache->loadingFinished)
            std::this_thread::sleep_for(kDestroyPoll);
    }
    { std::lock_guard<std::mutex> waitForPlay(_play2dMutex); }

    if (_streamingSource && _rotateBufferThread) {
        while (!_rotateThreadExited) {
            // Repeated every 5 ms, since a notification sent while the thread is not waiting is
            // lost.
            _sleepCondition.notify_one();
            std::this_thread::sleep_for(kDestroyPoll);
        }
        if (_rotateBufferThread->joinable())
            _rotateBufferThread->join();
        _rotateBufferThread.reset();
    }
    alSourceStop(_alSource);
    alSourcei(_alSource, AL_BUFFER, 0);
    _removeByAudioEngine = true;
    _ready = false;
}

}  // namespace zcore::experimental
