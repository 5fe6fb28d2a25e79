/*
 * Drives one OpenAL source by its name and keeps little state of its own: pitch, pan, looping and
 * play state are read back from OpenAL when asked for. Mute is the exception, since the source
 * then really has gain 0 while the wanted gain waits in preMuteGain_. Buffer changes and durations
 * go through the engine by source index and sound ID, and destruction reports the index back to
 * the engine.
 */
#include "Audio/ZSSoundSource.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "Audio/ZSSoundEngine.h"
#include "Platform/Host/HostNotificationCenter.h"

ZSSoundSource::ZSSoundSource(unsigned int sourceId, int sourceIndex, ZSSoundEngine* engine)
    : sourceId_(sourceId), sourceIndex_(sourceIndex), engine_(engine)
{
    ALfloat gain = 1.0f;
    alGetSourcef(sourceId_, AL_GAIN, &gain);
    lastError_ = alGetError();
    preMuteGain_ = gain;
}

ZSSoundSource::~ZSSoundSource()
{
    if (engine_)
        engine_->soundSourcePreRelease(sourceIndex_);
}

float ZSSoundSource::pitch()
{
    ALfloat value = 1.0f;
    alGetSourcef(sourceId_, AL_PITCH, &value);
    lastError_ = alGetError();
    return value;
}

void ZSSoundSource::setPitch(float pitch)
{
    alSourcef(sourceId_, AL_PITCH, pitch);
    lastError_ = alGetError();
}

float ZSSoundSource::gain()
{
    if (mute_)
        return preMuteGain_;
    ALfloat value = 0.0f;
    alGetSourcef(sourceId_, AL_GAIN, &value);
    lastError_ = alGetError();
    return value;
}

void ZSSoundSource::setGain(float gain)
{
    // While muted only the stored gain changes, so the source stays silent and the new value takes
    // effect on unmuting.
    if (mute_) {
        preMuteGain_ = gain;
        return;
    }
    alSourcef(sourceId_, AL_GAIN, gain);
    lastError_ = alGetError();
}

float ZSSoundSource::pan()
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(sourceId_, AL_POSITION, &x, &y, &z);
    lastError_ = alGetError();
    return x;
}

void ZSSoundSource::setPan(float pan)
{
    alSource3f(sourceId_, AL_POSITION, pan, 0.0f, 0.0f);
    lastError_ = alGetError();
}

bool ZSSoundSource::looping()
{
    ALint value = 0;
    alGetSourcei(sourceId_, AL_LOOPING, &value);
    lastError_ = alGetError();
    return value != 0;
}

void ZSSoundSource::setLooping(bool looping)
{
    alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    lastError_ = alGetError();
}

bool ZSSoundSource::isPlaying()
{
    ALint state = 0;
    alGetSourcei(sourceId_, AL_SOURCE_STATE, &state);
    lastError_ = alGetError();
    return state == AL_PLAYING;
}

bool ZSSoundSource::play()
{
    if (!enabled_)
        return false;
    alSourcePlay(sourceId_);
    lastError_ = alGetError();
    if (lastError_ == AL_NO_ERROR)
        return true;
    // Only a failed start without a current context is announced; other failures show just in the
    // result and lastError().
    if (!alcGetCurrentContext())
        zhost::HostNotificationCenter::defaultCenter().postNotification(kZSN_BadAlContext);
    return false;
}

bool ZSSoundSource::stop()
{
    alSourceStop(sourceId_);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool ZSSoundSource::pause()
{
    alSourcePause(sourceId_);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool ZSSoundSource::rewind()
{
    alSourceRewind(sourceId_);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

void ZSSoundSource::setSoundId(int soundId)
{
    // soundId_ changes only after the engine attached the buffer, so on failure
    // durationInSeconds() still describes the earlier sound.
    if (engine_ && engine_->attachBuffer(sourceIndex_, soundId))
        soundId_ = soundId;
}

float ZSSoundSource::durationInSeconds() const
{
    return engine_ ? engine_->bufferDurationInSeconds(soundId_) : -1.0f;
}

void ZSSoundSource::setMute(bool mute)
{
    if (mute == mute_)
        return;
    if (mute) {
        // gain() has to run before mute_ is set, or it would return the old preMuteGain_ instead
        // of asking OpenAL.
        preMuteGain_ = gain();
        alSourcef(sourceId_, AL_GAIN, 0.0f);
        lastError_ = alGetError();
        mute_ = true;
    } else {
        // Cleared first, because setGain() only stores the value while mute_ is set. Muting at
        // 0.6, then setGain(0.3), then unmuting sends 0.3.
        mute_ = false;
        setGain(preMuteGain_);
    }
}

void ZSSoundSource::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Enabling again does not restart the sound; that takes a new play().
    if (!enabled)
        stop();
}
