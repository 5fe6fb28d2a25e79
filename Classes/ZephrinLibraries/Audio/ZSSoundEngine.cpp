/*
 * Plays sound effects through OpenAL with one context, a table of buffers indexed by sound ID and
 * a fixed set of sources shared out to groups. The constructor starts OpenAL, and loading a buffer
 * tries again if that failed. playSound takes a source from its group in turn, binds the buffer
 * and returns the OpenAL source name as the handle for stopping, pausing and resuming.
 * soundSourceForSound instead locks a source for one object until its release. Device factory,
 * context attributes and mixer rate are shared by the process and read when the device is opened,
 * so they must be set before that.
 */
#include "Audio/ZSSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "Audio/ZSAudioData.h"
#include "Audio/ZSSoundSource.h"
#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostNotificationCenter.h"

namespace zs_sound_engine_detail {

// A static inside the function is built on first use, so it can be set even while other globals
// are still being initialised.
ZSSoundEngine::DeviceFactory& deviceFactory()
{
    static ZSSoundEngine::DeviceFactory factory;
    return factory;
}

std::vector<int>& contextAttributes()
{
    static std::vector<int> attributes;
    return attributes;
}

float g_mixerSampleRate = ZSSoundEngine::kDefaultMixerSampleRate;
bool g_mixerRateSet = false;

// Tells a lost context from an ordinary playing error: the notification goes out only when no
// context is current.
void postBadContextIfNoneCurrent()
{
    if (!alcGetCurrentContext())
        zhost::HostNotificationCenter::defaultCenter().postNotification(kZSN_BadAlContext);
}

}  // namespace zs_sound_engine_detail

using namespace zs_sound_engine_detail;

void ZSSoundEngine::setDeviceFactory(DeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

void ZSSoundEngine::setContextAttributes(std::vector<int> attributes)
{
    contextAttributes() = std::move(attributes);
}

void ZSSoundEngine::setMixerSampleRate(float rate)
{
    g_mixerSampleRate = rate;
    g_mixerRateSet = true;
}

ZSSoundEngine::ZSSoundEngine()
{
    asynchLoadProgress_ = 0.0f;
    // The table must have its size before OpenAL starts, because initOpenAL makes one buffer name
    // for each record.
    buffers_.resize(kInitialBufferTotal);
    lazyInitOpenAL();
}

ZSSoundEngine::~ZSSoundEngine()
{
    // Without a context the start failed, and initOpenAL has already closed whatever it opened.
    if (!context_)
        return;
    ALCcontext* context = static_cast<ALCcontext*>(context_);
    // OpenAL calls act on the current context, so this one is made current before anything is
    // deleted.
    alcMakeContextCurrent(context);
    stopAllSounds();
    sourceGroups_.clear();
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached
    // to a source.
    for (int i = 0; i < sourceTotal_; ++i) {
        alSourcei(sources_[i].alSource, AL_BUFFER, 0);
        alDeleteSources(1, &sources_[i].alSource);
    }
    for (BufferRecord& buffer : buffers_)
        if (buffer.alBuffer != 0)
            alDeleteBuffers(1, &buffer.alBuffer);
    buffers_.clear();
    // The device is asked for while the context still exists, and closed only after the context is
    // destroyed.
    ALCdevice* device = alcGetContextsDevice(context);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    zhost::closeAudioOutputDevice(device);
}

// ---------------------------------------------------------------------------------------
// Start

void ZSSoundEngine::lazyInitOpenAL()
{
    // Does nothing once started. After a failure functioning_ stays false, so the next load tries
    // again.
    if (functioning_)
        return;
    if (!initOpenAL())
        return;
    // Until defineSourceGroups is called, group 0 holds all the sources.
    std::vector<int> sizes{sourceTotal_};
    setUpSourceGroups(sizes);
    functioning_ = true;
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    preMuteGain_ = gain;
    mute_ = false;
    enabled_ = true;
    testGetGain();
}

bool ZSSoundEngine::initOpenAL()
{
    context_ = nullptr;
    if (!g_mixerRateSet)
        g_mixerSampleRate = kDefaultMixerSampleRate;
    // Absent on OpenAL Soft: the mixer keeps its own rate there.
    alcMacOSXMixerOutputRateProc(g_mixerSampleRate);

    ALCdevice* device = deviceFactory() ? static_cast<ALCdevice*>(deviceFactory()())
                                        : static_cast<ALCdevice*>(zhost::openAudioOutputDevice());
    if (!device)
        return false;
    // Configured attributes win; the host's own are used only when none were set.
    std::vector<int> attributes = contextAttributes();
    if (attributes.empty())
        attributes = zhost::audioOutputContextAttributes(device);
    ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
    if (!context) {
        zhost::closeAudioOutputDevice(device);
        return false;
    }
    alcMakeContextCurrent(context);
    context_ = context;
    generateBuffers(0, buffers_.size());
    generateSources();
    // Running out of sources ends generateSources with an error, which is dropped here so that it
    // is not blamed on a later call.
    alGetError();
    return true;
}

// Covers the records from from up to, but not including, to. A failure marks its record with state
// 2 and the loop goes on; the result is true only when all names were made.
bool ZSSoundEngine::generateBuffers(std::size_t from, std::size_t to)
{
    bool all = true;
    for (std::size_t i = from; i < to; ++i) {
        BufferRecord& record = buffers_[i];
        // OpenAL keeps an error until it is read, so an old one is cleared to make the check below
        // speak of this name alone.
        alGetError();
        alGenBuffers(1, &record.alBuffer);
        record.retainedData = nullptr;
        const bool failed = alGetError() != AL_NO_ERROR;
        record.loadState = failed ? 2 : 0;
        all = all && !failed;
    }
    return all;
}

void ZSSoundEngine::generateSources()
{
    // The number of sources is found by asking until OpenAL refuses or kMaxSources is reached;
    // sourceTotal_ then bounds the loops over sources.
    while (sourceTotal_ < kMaxSources) {
        SourceRecord& record = sources_[sourceTotal_];
        alGetError();
        alGenSources(1, &record.alSource);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(record.alSource, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR)
            break;
        record.available = true;
        ++sourceTotal_;
    }
    for (int i = sourceTotal_; i < kMaxSources; ++i)
        sources_[i].available = false;
}

void ZSSoundEngine::testGetGain()
{
    if (sourceTotal_ == 0)
        return;
    const ALuint source = sources_[0].alSource;
    // Writes two different gains and reads the second back. The exact comparison holds because the
    // same float should return unchanged; a query that writes nothing leaves 0 and fails it.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat value = 0.0f;
    alGetSourcef(source, AL_GAIN, &value);
    getGainWorks_ = value == 0.7f;
    alGetError();
}

// ---------------------------------------------------------------------------------------
// Buffers

bool ZSSoundEngine::growBufferTable(int soundId)
{
    // Expects soundId >= 0, since a negative one would become huge in the cast. Growth is in whole
    // steps: if the table had 100 records and kBufferGrowth were 50, ID 160 would lack 61 records,
    // take 2 steps and give 200.
    const std::size_t total = buffers_.size();
    if (std::size_t(soundId) < total)
        return true;
    const std::size_t missing = std::size_t(soundId) - total + 1;
    const std::size_t steps = (missing + kBufferGrowth - 1) / kBufferGrowth;
    buffers_.resize(total + steps * kBufferGrowth);
    return generateBuffers(total, buffers_.size());
}

bool ZSSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq)
{
    std::lock_guard<std::recursive_mutex> lock(mutexBufferLoad_);
    lazyInitOpenAL();
    if (soundId < 0 || !functioning_)
        return false;
    if (!growBufferTable(soundId))
        return false;
    // Taken only after the table has grown, because resizing may move the records and leave a
    // reference dangling.
    BufferRecord& record = buffers_[std::size_t(soundId)];
    if (!soundData || size < 0) {
        record.loadState = 2;
        return false;
    }
    // A record that was loaded or has failed gets a fresh buffer name first; only state 0 can be
    // filled directly.
    if (record.loadState != 0 && !unloadBufferLocked(soundId))
        return false;
    alGetError();
    // OpenAL copies the samples, so the caller may free its data after this call.
    alBufferData(record.alBuffer, ALenum(format), soundData, ALsizei(size), ALsizei(freq));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        record.loadState = 2;
        return false;
    }
    record.alFormat = format;
    record.byteCount = size;
    record.sampleRate = freq;
    record.loadState = 1;
    return true;
}

bool ZSSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(mutexBufferLoad_);
    return unloadBufferLocked(soundId);
}

// The caller holds the load mutex. The record ends empty with a new name, ready for another load,
// or in state 2 when OpenAL fails.
bool ZSSoundEngine::unloadBufferLocked(int soundId)
{
    if (soundId < 0 || std::size_t(soundId) >= buffers_.size())
        return false;
    BufferRecord& record = buffers_[std::size_t(soundId)];
    // A buffer in use cannot be deleted, so each source bound to it is stopped and detached. Name
    // 0 is skipped because it also marks a source with nothing bound.
    for (int i = 0; i < sourceTotal_; ++i) {
        SourceRecord& source = sources_[i];
        if (source.boundBuffer != record.alBuffer || record.alBuffer == 0)
            continue;
        alGetError();
        alSourceStop(source.alSource);
        alSourcei(source.alSource, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR)
            source.boundBuffer = 0;
    }
    // The new name is made before the old one goes, so it differs from it: nothing that
    // still holds the old name can mistake the new sound for the old one.
    alGetError();
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    if ((lastErrorCode_ = alGetError()) != AL_NO_ERROR) {
        record.loadState = 2;
        return false;
    }
    alDeleteBuffers(1, &record.alBuffer);
    if ((lastErrorCode_ = alGetError()) != AL_NO_ERROR) {
        // The old name stays in the record, so the unused new one is given back.
        alDeleteBuffers(1, &fresh);
        record.loadState = 2;
        return false;
    }
    record.alBuffer = fresh;
    record.loadState = 0;
    record.byteCount = 0;
    return true;
}

bool ZSSoundEngine::validateBufferId(int soundId) const
{
    return soundId >= 0 && std::size_t(soundId) < buffers_.size() && buffers_[std::size_t(soundId)].loadState == 1;
}

float ZSSoundEngine::bufferDurationInSeconds(int soundId) const
{
    if (!validateBufferId(soundId))
        return -1.0f;
    const BufferRecord& record = buffers_[std::size_t(soundId)];
    // The factor is sample frames per byte: 176400 bytes of 16-bit stereo at 44100 Hz give 0.25 *
    // 176400 / 44100 = 1 second. An unknown format gives 0, a sound that is not loaded -1.
    float factor = 0.0f;
    switch (record.alFormat) {
    case AL_FORMAT_MONO8: factor = 1.0f; break;
    case AL_FORMAT_MONO16: factor = 0.5f; break;
    case AL_FORMAT_STEREO8: factor = 0.5f; break;
    case AL_FORMAT_STEREO16: factor = 0.25f; break;
    default: break;
    }
    if (record.sampleRate == 0)
        return 0.0f;
    return factor * float(record.byteCount) / float(record.sampleRate);
}

int ZSSoundEngine::bufferSizeInBytes(int soundId) const
{
    return validateBufferId(soundId) ? buffers_[std::size_t(soundId)].byteCount : -1;
}

int ZSSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    return validateBufferId(soundId) ? buffers_[std::size_t(soundId)].sampleRate : -1;
}

// Unlike the queries above, this answers for any ID in the table, loaded or not; 0 means out of
// range.
unsigned int ZSSoundEngine::alBufferName(int soundId) const
{
    if (soundId < 0 || std::size_t(soundId) >= buffers_.size())
        return 0;
    return buffers_[std::size_t(soundId)].alBuffer;
}

// ---------------------------------------------------------------------------------------
// Source groups

void ZSSoundEngine::setUpSourceGroups(const std::vector<int>& sizes)
{
    // Groups take consecutive sources, and an entry is the source index shifted left by one, with
    // bit 0 as its lock. With 4 sources, sizes 2 and 3 give entries 0, 2 and 4, 6; the fifth
    // source asked for is left out. Rebuilding drops old locks and group flags.
    sourceGroups_.clear();
    sourceGroups_.resize(sizes.size());
    int first = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The sizes must fit the sources made; whatever does not is left out.
        const int count = std::clamp(sizes[i], 0, std::max(0, sourceTotal_ - first));
        for (int k = 0; k < count; ++k)
            sourceGroups_[i].entries.push_back((first + k) << 1);
        first += count;
    }
}

void ZSSoundEngine::defineSourceGroups(const std::vector<int>& sizes)
{
    stopAllSounds();
    setUpSourceGroups(sizes);
}

void ZSSoundEngine::setSourceGroupNonInterruptible(int group, bool nonInterruptible)
{
    if (group >= 0 && std::size_t(group) < sourceGroups_.size())
        sourceGroups_[std::size_t(group)].protectPlaying = nonInterruptible;
}

void ZSSoundEngine::setSourceGroupEnabled(int group, bool enabled)
{
    if (group < 0 || std::size_t(group) >= sourceGroups_.size())
        return;
    // Passing true blocks the group: its sounds are stopped here and playSound answers
    // ZSMuteSoundID for it.
    sourceGroups_[std::size_t(group)].blocked = enabled;
    if (enabled)
        stopSourceGroup(group);
}

bool ZSSoundEngine::sourceGroupEnabled(int group) const
{
    if (group < 0 || std::size_t(group) >= sourceGroups_.size())
        return false;
    return sourceGroups_[std::size_t(group)].blocked;
}

// Searches in turn from nextPosition, skipping locked entries and, in a protected group, playing
// ones. Of 4 entries with nextPosition 2 and entry 2 locked, it returns the source at 3 and goes
// on from 0 next time. In an unprotected group the source returned may still be playing, and the
// caller has to stop it. -1 means that no entry was usable.
int ZSSoundEngine::findSourceInGroup(int group)
{
    if (group < 0 || std::size_t(group) >= sourceGroups_.size())
        return -1;
    SourceGroup& g = sourceGroups_[std::size_t(group)];
    const int count = int(g.entries.size());
    if (count == 0)
        return -1;
    if (g.nextPosition >= count)
        g.nextPosition = 0;
    int position = g.nextPosition;
    do {
        g.lastPosition = position;
        const int entry = g.entries[std::size_t(position)];
        if ((entry & 1) == 0) {
            const int index = entry >> 1;
            if (!g.protectPlaying || !isSourcePlaying(sources_[index].alSource)) {
                g.nextPosition = (position + 1) % count;
                return index;
            }
        }
        // nextPosition does not change during the search, so coming back to it means that every
        // entry was tried once.
        position = (position + 1) % count;
    } while (position != g.nextPosition);
    return -1;
}

// ---------------------------------------------------------------------------------------
// Playing

unsigned int ZSSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // ZSMuteSoundID stands for a sound that was not attempted: engine disabled or not started,
    // buffer not loaded or group blocked. A group that does not exist gives ZSNoSourceSoundID
    // below.
    const bool groupBlocked = sourceGroupId >= 0 && std::size_t(sourceGroupId) < sourceGroups_.size()
                              && sourceGroups_[std::size_t(sourceGroupId)].blocked;
    if (!enabled_ || !functioning_ || !validateBufferId(soundId) || groupBlocked)
        return ZSMuteSoundID;
    const int index = findSourceInGroup(sourceGroupId);
    if (index < 0)
        return ZSNoSourceSoundID;
    SourceRecord& source = sources_[index];
    const ALuint buffer = buffers_[std::size_t(soundId)].alBuffer;

    alGetError();
    // OpenAL does not accept another buffer on a playing source.
    if (isSourcePlaying(source.alSource))
        alSourceStop(source.alSource);
    alSourcei(source.alSource, AL_BUFFER, ALint(buffer));
    alSourcef(source.alSource, AL_PITCH, pitch);
    alSourcei(source.alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.alSource, AL_GAIN, gain);
    // Pan is the x position of the source; OpenAL places only mono buffers in space, so stereo
    // sounds ignore it.
    alSource3f(source.alSource, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors of the settings are dropped here, so alSourcePlay alone decides the result.
    alGetError();
    alSourcePlay(source.alSource);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ == AL_NO_ERROR) {
        source.boundBuffer = buffer;
        // The handle names the source, not this playing: once the source is reused, an old handle
        // acts on the newer sound.
        return source.alSource;
    }
    postBadContextIfNoneCurrent();
    return ZSNoSourceSoundID;
}

int ZSSoundEngine::sourceIndexOf(unsigned int handle) const
{
    for (int i = 0; i < sourceTotal_; ++i)
        if (sources_[i].alSource == handle)
            return i;
    return -1;
}

// An invalid handle leaves state at 0 and counts as not playing. The call also uses up any pending
// OpenAL error, so callers must read theirs first.
bool ZSSoundEngine::isSourcePlaying(unsigned int handle) const
{
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    alGetError();
    return state == AL_PLAYING;
}

bool ZSSoundEngine::isSourceActive(unsigned int handle) const
{
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    alGetError();
    return state == AL_PLAYING || state == AL_PAUSED;
}

unsigned int ZSSoundEngine::boundBufferOfSource(unsigned int handle) const
{
    const int index = sourceIndexOf(handle);
    // The name remains after the sound has ended, since stopping does not clear it; 0 means an
    // unknown handle or nothing bound.
    return index < 0 ? 0 : sources_[index].boundBuffer;
}

void ZSSoundEngine::stopSound(unsigned int handle)
{
    if (!functioning_)
        return;
    alSourceStop(handle);
    lastErrorCode_ = alGetError();
}

void ZSSoundEngine::pauseSound(unsigned int handle)
{
    if (!functioning_)
        return;
    alSourcePause(handle);
    lastErrorCode_ = alGetError();
}

void ZSSoundEngine::resumeSound(unsigned int handle)
{
    if (!functioning_)
        return;
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    // Playing a source that already plays would restart it, and a stopped one would sound again,
    // so only a paused one is continued.
    if (state == AL_PAUSED)
        alSourcePlay(handle);
    lastErrorCode_ = alGetError();
}

void ZSSoundEngine::stopAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i)
        stopSound(sources_[i].alSource);
}

void ZSSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i)
        pauseSound(sources_[i].alSource);
}

void ZSSoundEngine::resumeAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i)
        resumeSound(sources_[i].alSource);
}

void ZSSoundEngine::stopSourceGroup(int group)
{
    if (!functioning_ || group < 0 || std::size_t(group) >= sourceGroups_.size())
        return;
    // The shift drops the lock bit, so sources locked for a sound object are stopped as well.
    for (int entry : sourceGroups_[std::size_t(group)].entries)
        stopSound(sources_[entry >> 1].alSource);
}

// ---------------------------------------------------------------------------------------
// Sound sources

std::shared_ptr<ZSSoundSource> ZSSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!functioning_)
        return nullptr;
    const int index = findSourceInGroup(sourceGroupId);
    if (index < 0)
        return nullptr;
    // The object exists before the lock is set, so every way out from here has an owner that gives
    // the source back.
    auto source = std::make_shared<ZSSoundSource>(sources_[index].alSource, index, this);
    lockSource(index, true);
    if (!attachBuffer(index, soundId))
        return nullptr;  // the object's release unlocks the source
    source->soundId_ = soundId;
    // The source still carries the settings of its last use, so all four are reset.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

// Sets or clears bit 0 of the source's entry: source 3 has entry 6 when free and 7 when locked,
// and both shift back to 3. A source belongs to one group at most, so the first match ends the
// search; one outside the groups is left alone.
void ZSSoundEngine::lockSource(int sourceIndex, bool lock)
{
    for (SourceGroup& group : sourceGroups_) {
        for (int& entry : group.entries) {
            if ((entry >> 1) == sourceIndex) {
                entry = lock ? (entry | 1) : (entry & ~1);
                return;
            }
        }
    }
}

bool ZSSoundEngine::attachBuffer(int sourceIndex, int soundId)
{
    // Only the range is checked; unlike playSound, this does not ask for a loaded buffer.
    if (soundId < 0 || std::size_t(soundId) >= buffers_.size())
        return false;
    SourceRecord& source = sources_[sourceIndex];
    alGetError();
    if (isSourcePlaying(source.alSource))
        alSourceStop(source.alSource);
    const ALuint buffer = buffers_[std::size_t(soundId)].alBuffer;
    alSourcei(source.alSource, AL_BUFFER, ALint(buffer));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR)
        return false;
    source.boundBuffer = buffer;
    return true;
}

void ZSSoundEngine::soundSourcePreRelease(int sourceIndex)
{
    // Clears only the lock, so findSourceInGroup can choose the source again; its buffer stays
    // bound.
    lockSource(sourceIndex, false);
}

// ---------------------------------------------------------------------------------------
// Gain, mute, enabled

float ZSSoundEngine::masterGain() const
{
    // The listener's real gain is 0 while muted, so the remembered one is reported.
    if (mute_)
        return preMuteGain_;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void ZSSoundEngine::setMasterGain(float gain)
{
    // A change made while muted waits for the unmute: muted at 0.8 and then set to 0.5, the engine
    // stays silent and comes back at 0.5.
    if (mute_)
        preMuteGain_ = gain;
    else
        alListenerf(AL_GAIN, gain);
}

void ZSSoundEngine::setMute(bool mute)
{
    if (mute == mute_)
        return;
    if (mute) {
        // mute_ must still be false here, or masterGain would return the old remembered gain
        // instead of the listener's.
        preMuteGain_ = masterGain();
        alListenerf(AL_GAIN, 0.0f);
    } else {
        alListenerf(AL_GAIN, preMuteGain_);
    }
    mute_ = mute;
}

void ZSSoundEngine::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Enabling again does not bring the stopped sounds back; it only lets playSound start new
    // ones.
    if (!enabled)
        stopAllSounds();
}
