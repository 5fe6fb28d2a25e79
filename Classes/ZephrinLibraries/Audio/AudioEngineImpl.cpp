/*
 * Turns a play request into sound in stages: it takes a free OpenAL source, enters a player in the
 * table under a new ID and leaves a callback on the file's cache. Once the cache has an outcome,
 * _play2d starts the player and posts its Playing state to the main thread. While the engine
 * lives, finished, failed and stopped players all leave through update, which deletes them and
 * frees their sources. _threadMutex guards changes to the player table against _play2d and the
 * buffer notification. The device, context and interruption flags sit at namespace scope, where
 * session events reach them without an engine pointer.
 */
#include "Audio/AudioEngineImpl.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <vector>

#include "Audio/AudioCache.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioEngineLog.h"
#include "Audio/AudioPlayer.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/Scheduler.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostNotificationCenter.h"

namespace zcore::experimental {

namespace audio_engine_impl_detail {
constexpr const char* kEngineUnit = "AudioEngine-inl";
constexpr const char* kWillResignActiveName = "UIApplicationWillResignActiveNotification";
constexpr const char* kDidBecomeActiveName = "UIApplicationDidBecomeActiveNotification";

// Shared by the engine, which creates and destroys the context, and the session code, which only
// detaches it and makes it current again. A null device makes play2d refuse every request.
ALCdevice* s_ALDevice = nullptr;
ALCcontext* s_ALContext = nullptr;
AudioEngineImpl* s_instance = nullptr;
std::unique_ptr<AudioEngineSessionHandler> s_AudioEngineSessionHandler;
bool isAudioSessionInterrupted = false;
// The next two flags carry half-finished work from one session event to a later one, when the
// application changes its active state.
bool resumeOnBecomingActive = false;
bool pauseOnResignActive = false;
// Counts the engines built so far; the first gets generation 1.
unsigned int s_generations = 0;

using SourceNotificationHandler = void (*)(unsigned int sid, unsigned int notificationID, void* userData);
constexpr ALenum kBuffersProcessed = AL_BUFFERS_PROCESSED;

// Registers the handler through an OpenAL extension that may be absent. Without it nothing is
// registered, and streaming threads refill on their timed wait alone.
void alSourceAddNotificationExt(unsigned int source, ALenum notification, SourceNotificationHandler handler)
{
    using Proc = ALenum (*)(ALuint, ALenum, SourceNotificationHandler, void*);
    // Looked up once, on the first call, and reused for the remaining sources.
    static const Proc proc = reinterpret_cast<Proc>(alcGetProcAddress(nullptr, "alSourceAddNotification"));
    if (proc)
        proc(source, notification, handler, nullptr);
}

bool appIsActive()
{
    return zhost::HostApplication::applicationState() == zhost::ApplicationState::Active;
}

bool setAmbientCategory()
{
    return zhost::HostAudioSession::shared().setCategory(zhost::kAudioCategoryAmbient);
}

}  // namespace audio_engine_impl_detail

using namespace audio_engine_impl_detail;

// ---------------------------------------------------------------------------------------
// Session

AudioEngineSessionHandler::AudioEngineSessionHandler()
{
    zhost::HostNotificationCenter& center = zhost::HostNotificationCenter::defaultCenter();
    // A notification without a payload is read as type -1 instead of dereferencing null.
    center.addObserver(this, zhost::kAudioSessionInterruptionNotification, [this](const void* info) {
        const auto* interruption = static_cast<const zhost::AudioInterruption*>(info);
        const int type = interruption ? interruption->type : -1;
        handleInterruption(type == zhost::kAudioInterruptionBegan   ? AudioEngineSessionEvent::InterruptionBegan
                           : type == zhost::kAudioInterruptionEnded ? AudioEngineSessionEvent::InterruptionEnded
                                                                    : AudioEngineSessionEvent::InterruptionOther,
                           appIsActive());
    });
    center.addObserver(this, kWillResignActiveName,
                       [this](const void*) { handleInterruption(AudioEngineSessionEvent::WillResignActive, appIsActive()); });
    center.addObserver(this, kDidBecomeActiveName,
                       [this](const void*) { handleInterruption(AudioEngineSessionEvent::DidBecomeActive, appIsActive()); });
    if (!setAmbientCategory())
        ZC_AUDIO_LOG('E', kEngineUnit, "Fail to set audio session.");
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    // The observers capture this, so they have to be gone before the object is.
    zhost::HostNotificationCenter::defaultCenter().removeObserver(this);
}

bool AudioEngineSessionHandler::isAudioSessionInterrupted() { return audio_engine_impl_detail::isAudioSessionInterrupted; }
bool AudioEngineSessionHandler::resumeOnBecomingActive() { return audio_engine_impl_detail::resumeOnBecomingActive; }
bool AudioEngineSessionHandler::pauseOnResignActive() { return audio_engine_impl_detail::pauseOnResignActive; }

// Detaches the OpenAL context for an interruption and restores it afterwards, now or later
// depending on whether the application is active. For example, a begin while active only sets
// pauseOnResignActive, and WillResignActive then detaches; an end while inactive only sets
// resumeOnBecomingActive, and DidBecomeActive then restores.
void AudioEngineSessionHandler::handleInterruption(AudioEngineSessionEvent event, bool appActive)
{
    namespace flags = audio_engine_impl_detail;
    switch (event) {
    case AudioEngineSessionEvent::InterruptionBegan:
        flags::isAudioSessionInterrupted = true;
        if (appActive) {
            ZC_AUDIO_LOG('D', kEngineUnit,
                         "AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, pauseOnResignActive = true");
            // The context stays current while the application is active; WillResignActive consumes
            // this flag and detaches it.
            flags::pauseOnResignActive = true;
        } else {
            ZC_AUDIO_LOG('D', kEngineUnit,
                         "AVAudioSessionInterruptionTypeBegan, application != UIApplicationStateActive, alcMakeContextCurrent(nullptr)");
            // With no current context, OpenAL calls have nothing to act on until s_ALContext is
            // made current again.
            alcMakeContextCurrent(nullptr);
        }
        break;
    case AudioEngineSessionEvent::InterruptionEnded:
        flags::isAudioSessionInterrupted = false;
        if (appActive) {
            ZC_AUDIO_LOG('D', kEngineUnit,
                         "AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, "
                         "alcMakeContextCurrent(s_ALContext)");
            // The session is activated before the context comes back, so that output has an active
            // session to play into.
            zhost::HostAudioSession::shared().setActive(true);
            alcMakeContextCurrent(s_ALContext);
            Director* director = Director::getInstance();
            // Undoes the pause that DidBecomeActive applies when the application returns during an
            // interruption.
            if (director->isPaused()) {
                ZC_AUDIO_LOG('D', kEngineUnit, "AVAudioSessionInterruptionTypeEnded, director was paused, try to resume it.");
                director->resume();
            }
        } else {
            ZC_AUDIO_LOG('D', kEngineUnit,
                         "AVAudioSessionInterruptionTypeEnded, application != UIApplicationStateActive, resumeOnBecomingActive = true");
            // Restoring waits for DidBecomeActive, which also sets the category again first.
            flags::resumeOnBecomingActive = true;
        }
        break;
    case AudioEngineSessionEvent::InterruptionOther:
        break;
    case AudioEngineSessionEvent::WillResignActive:
        ZC_AUDIO_LOG('D', kEngineUnit, "UIApplicationWillResignActiveNotification");
        if (flags::pauseOnResignActive) {
            // Cleared on use, so a later resign without a new interruption leaves the context
            // alone.
            flags::pauseOnResignActive = false;
            ZC_AUDIO_LOG('D', kEngineUnit, "UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
            alcMakeContextCurrent(nullptr);
        }
        break;
    case AudioEngineSessionEvent::DidBecomeActive:
        ZC_AUDIO_LOG('D', kEngineUnit, "UIApplicationDidBecomeActiveNotification");
        // Tested before the interruption flag: a pending resume means that an interruption has
        // ended, so the context is restored instead of pausing the director.
        if (flags::resumeOnBecomingActive) {
            flags::resumeOnBecomingActive = false;
            ZC_AUDIO_LOG('D', kEngineUnit, "UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)");
            if (setAmbientCategory()) {
                zhost::HostAudioSession::shared().setActive(true);
                alcMakeContextCurrent(s_ALContext);
            } else {
                ZC_AUDIO_LOG('E', kEngineUnit, "Fail to set audio session.");
            }
        } else if (flags::isAudioSessionInterrupted) {
            ZC_AUDIO_LOG('D', kEngineUnit, "Audio session is still interrupted, pause director!");
            // The application is in front but has no audio yet; the director stays paused until an
            // interruption end arrives while active, unless other code resumes it.
            Director::getInstance()->pause();
        }
        break;
    }
}

// Does the same detach and restore without the deferral or the flags. On an end the context is
// made current even if activation failed, which is only logged.
void AudioEngineInterruptionListenerCallback(void* /*userData*/, unsigned int interruptionState)
{
    if (interruptionState == 1) {
        alcMakeContextCurrent(nullptr);
    } else if (interruptionState == 0) {
        const int result = zhost::HostAudioSession::shared().setActive(true) ? 0 : -1;
        if (result != 0)
            zcore::log("Error setting audio session active! %d", result);
        alcMakeContextCurrent(s_ALContext);
    }
}

// ---------------------------------------------------------------------------------------
// Back end

AudioEngineImpl::AudioEngineImpl() : _generation(++s_generations)
{
    // The OpenAL callback and functions posted to the main thread find the engine through this
    // pointer, so the newest engine is the one they reach.
    s_instance = this;
}

// Tears down in reverse order of dependency: the update timer, players, sources, caches, context,
// then device. It also copes with an init that stopped early, since the scheduler, context and
// device are each tested first.
AudioEngineImpl::~AudioEngineImpl()
{
    if (_scheduler)
        _scheduler->unschedule(static_cast<ScheduleSelector>(&AudioEngineImpl::update), this);
    if (s_ALContext) {
        // Players first: their streaming threads read the caches.
        for (auto& entry : _audioPlayers)
            entry.second->destroy();
        {
            // destroy ran above without this lock because it can wait for a cache to finish
            // loading, while _play2d may need the mutex on another thread. The lock is needed here
            // so that neither _play2d nor the buffer notification sees a deleted player.
            std::lock_guard<std::mutex> guard(_threadMutex);
            for (auto& entry : _audioPlayers)
                delete entry.second;
            _audioPlayers.clear();
        }
        alDeleteSources(kSourceCount, _alSources);
        // Players hold pointers into this map, so it is emptied only after they are deleted, and
        // while the context is still current.
        _audioCaches.clear();
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    if (s_ALDevice) {
        zhost::closeAudioOutputDevice(s_ALDevice);
        s_ALDevice = nullptr;
    }
    // Removes the notification observers that this engine's init installed.
    s_AudioEngineSessionHandler.reset();
    s_instance = nullptr;
}

// Opens the device, creates the context and generates the sources; false means that the device or
// the sources could not be had. The scheduler is fetched last, so it stays null after a failure.
bool AudioEngineImpl::init()
{
    s_AudioEngineSessionHandler = std::make_unique<AudioEngineSessionHandler>();
    s_ALDevice = static_cast<ALCdevice*>(zhost::openAudioOutputDevice());
    if (!s_ALDevice)
        return false;
    // An empty list becomes a null pointer, which asks OpenAL for its default context attributes.
    const std::vector<int> attributes = zhost::audioOutputContextAttributes(s_ALDevice);
    s_ALContext = alcCreateContext(s_ALDevice, attributes.empty() ? nullptr : attributes.data());
    alcMakeContextCurrent(s_ALContext);

    // OpenAL keeps an error until it is read. Reading it here discards an older one, so the check
    // below reports on alGenSources alone; the same pattern recurs in the methods below.
    alGetError();
    alGenSources(kSourceCount, _alSources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ZC_AUDIO_LOG('E', kEngineUnit, "%s:generating sources failed! error = %x\n", __PRETTY_FUNCTION__, unsigned(error));
        return false;
    }
    for (unsigned int source : _alSources) {
        _unusedSourcesPool.push_back(source);
        alSourceAddNotificationExt(source, kBuffersProcessed, &AudioEngineImpl::myAlSourceNotificationCallback);
    }
    ALuint probe = 0;
    alGenBuffers(1, &probe);
    alDeleteBuffers(1, &probe);
    _scheduler = Director::getInstance()->getScheduler();
    ZC_AUDIO_LOG('I', kEngineUnit, "OpenAL was initialized successfully!");
    return true;
}

// Finds or creates the cache for a path and starts loading a new one in a task. The key is the
// path as given, not the resolved one, so two spellings of one file get two caches. The pointer
// stays valid until the entry is erased, because an unordered_map does not move its elements when
// it grows.
AudioCache* AudioEngineImpl::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    AudioCache* cache = nullptr;
    auto found = _audioCaches.find(filePath);
    if (found != _audioCaches.end()) {
        // A second request starts no second load; it only adds its callback, if it has one.
        cache = &found->second;
        if (callback)
            cache->addLoadCallback(callback);
    } else {
        cache = &_audioCaches.try_emplace(filePath).first->second;
        cache->fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        // The answer waits on the cache before a worker can make it ready: a new file is
        // always answered on a later scheduler pass (and not at all once the cache is gone),
        // never inside this call because a worker happened to be quick.
        if (callback)
            cache->addLoadCallback(callback);
        const unsigned int serial = cache->serial;
        // Shared ownership keeps the flag readable for as long as the task holds it, whatever
        // happens to the cache.
        std::shared_ptr<std::atomic<bool>> destroyed = cache->destroyed;
        // The cache waits in its destructor until the task has read or been skipped, so the
        // task may use it until it says so.
        AudioEngine::addTask(
            [cache, serial, destroyed] {
                // A cache already being destroyed is not read, but it must still be told that the
                // task is over, or its destructor would go on waiting.
                if (*destroyed)
                    cache->markReadTaskSkipped();
                else
                    cache->readDataTask(serial);
            },
            [cache] { cache->markReadTaskSkipped(); });
    }
    return cache;
}

// Takes the source that has been free longest, as update returns sources at the back of the list.
// Gives -1 when all 24 are in use.
int AudioEngineImpl::findValidSource()
{
    if (_unusedSourcesPool.empty())
        return -1;
    const unsigned int source = _unusedSourcesPool.front();
    _unusedSourcesPool.pop_front();
    return int(source);
}

// Returns the new ID at once, although the sound may start only when the cache has loaded. The
// result is INVALID_AUDIO_ID when there is no device or no free source. IDs count up from 0 for
// each engine.
int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!s_ALDevice)
        return AudioEngine::INVALID_AUDIO_ID;
    const int source = findValidSource();
    if (source == -1)
        return AudioEngine::INVALID_AUDIO_ID;

    auto* player = new AudioPlayer();
    player->_alSource = unsigned(source);
    player->_loop = loop;
    player->_volume = volume;
    AudioCache* cache = preload(filePath, nullptr);
    player->setCache(cache);
    const int audioID = _currentAudioID;
    {
        // The player must be in the table before the play callback is added, because _play2d finds
        // it by ID.
        std::lock_guard<std::mutex> guard(_threadMutex);
        _audioPlayers.emplace(audioID, player);
    }
    // Added after the lock above is released: _play2d takes the same mutex, which is not
    // recursive, so running it under that lock would hang.
    cache->addPlayCallback([this, cache, audioID] { _play2d(cache, audioID); });
    if (_lazyInitLoop) {
        // false means that update is scheduled. The first player switches it on, and update
        // switches it off again when the table is empty.
        _lazyInitLoop = false;
        _scheduler->schedule(static_cast<ScheduleSelector>(&AudioEngineImpl::update), this, kUpdateInterval, false);
    }
    return _currentAudioID++;
}

// Runs as the cache's play callback. The player is looked up by ID rather than by pointer because
// it may have been stopped and deleted in the meantime.
void AudioEngineImpl::_play2d(AudioCache* cache, int audioID)
{
    if (*cache->destroyed || cache->state != AudioCacheState::Ready) {
        ZC_AUDIO_LOG('D', kEngineUnit, "AudioEngineImpl::_play2d, cache was destroyed or not ready!");
        std::lock_guard<std::mutex> guard(_threadMutex);
        auto it = _audioPlayers.find(audioID);
        // Only marked here; the next update deletes it and frees the source.
        if (it != _audioPlayers.end())
            it->second->_removeByAudioEngine = true;
        return;
    }
    // Held while the player starts, so that update cannot erase and delete it halfway through.
    std::lock_guard<std::mutex> guard(_threadMutex);
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end() && it->second->play2d()) {
        const unsigned int generation = _generation;
        _scheduler->performFunctionInMainThread([audioID, generation] {
            // IDs restart at 0 with each engine, so an ID alone is ambiguous. If engine 1 posts
            // this for ID 0 and engine 2 replaces it before it runs, 1 differs from 2 and the new
            // sound with ID 0 is left untouched.
            if (!s_instance || s_instance->_generation != generation)
                return;
            auto info = AudioEngine::_audioIDInfoMap.find(audioID);
            if (info != AudioEngine::_audioIDInfoMap.end())
                info->second.state = AudioEngine::AudioInstanceState::Playing;
        });
    }
}

// Removes every player that is marked for removal or has played out. Besides the scheduler, stop,
// stopAll and uncache call it directly to make a removal take effect at once.
void AudioEngineImpl::update(float /*dt*/)
{
    // Finish callbacks run after the pass: one may play or stop sounds, which changes the
    // player table.
    std::vector<std::pair<std::function<void(int, const std::string&)>, std::pair<int, std::string>>> finished;
    for (auto it = _audioPlayers.begin(); it != _audioPlayers.end();) {
        const int audioID = it->first;
        AudioPlayer* player = it->second;
        ALint sourceState = 0;
        alGetSourcei(player->_alSource, AL_SOURCE_STATE, &sourceState);
        // A stream has ended once its thread has delivered the last data and the source
        // played it out; a stopped stream that still has data is an underrun, refilled.
        const bool ended = player->_ready && sourceState == AL_STOPPED &&
                           (!player->_streamingSource || player->_rotateThreadExited);
        if (!player->_removeByAudioEngine && !ended) {
            ++it;
            continue;
        }
        std::string path;
        std::function<void(int, const std::string&)> callback;
        // Only a sound that ended by itself reports a finish; one that was stopped or failed to
        // start carries the removal mark and is dropped silently.
        if (!player->_removeByAudioEngine && player->_finishCallback) {
            callback = player->_finishCallback;
            auto info = AudioEngine::_audioIDInfoMap.find(audioID);
            if (info != AudioEngine::_audioIDInfoMap.end() && info->second.path)
                path = *info->second.path;
        }
        AudioEngine::remove(audioID);
        {
            // Guards the erase against _play2d and the buffer notification, which look through the
            // table under this mutex.
            std::lock_guard<std::mutex> guard(_threadMutex);
            it = _audioPlayers.erase(it);
        }
        if (callback)
            finished.push_back({std::move(callback), {audioID, std::move(path)}});
        const unsigned int source = player->_alSource;
        delete player;
        // The source returns only after the player's destructor has stopped it and detached its
        // buffers, so the next sound gets it idle.
        _unusedSourcesPool.push_back(source);
    }
    // The flag test avoids unscheduling twice when a direct call finds the table already empty.
    if (_audioPlayers.empty() && !_lazyInitLoop) {
        _lazyInitLoop = true;
        _scheduler->unschedule(static_cast<ScheduleSelector>(&AudioEngineImpl::update), this);
    }
    // The table and the source pool are settled by now, so a callback can start a new sound on a
    // source just freed.
    for (auto& entry : finished)
        entry.first(entry.second.first, entry.second.second);
}

AudioPlayer* AudioEngineImpl::playerFor(int audioID)
{
    auto it = _audioPlayers.find(audioID);
    return it == _audioPlayers.end() ? nullptr : it->second;
}

AudioCache* AudioEngineImpl::cacheFor(const std::string& filePath)
{
    auto it = _audioCaches.find(filePath);
    return it == _audioCaches.end() ? nullptr : &it->second;
}

// The value is stored first, so a sound that has not started yet takes it as its gain when it
// does.
void AudioEngineImpl::setVolume(int audioID, float volume)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player)
        return;
    player->_volume = volume;
    if (player->_ready) {
        alGetError();
        alSourcef(player->_alSource, AL_GAIN, volume);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d, error = %x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
    }
}

// Works in one of three ways: before the start the wish is only stored; a stream passes it to the
// player, whose thread rewinds the decoder at the end of the data; a sound in a single buffer uses
// OpenAL's own looping.
void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player)
        return;
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    if (player->_streamingSource) {
        player->setLoop(loop);
        return;
    }
    alGetError();
    alSourcei(player->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d, error = %x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
}

// Returns false for an unknown ID or an OpenAL error. A paused source is not AL_STOPPED, so update
// does not take it for finished.
bool AudioEngineImpl::pause(int audioID)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player)
        return false;
    alGetError();
    alSourcePause(player->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d, error = %x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player)
        return false;
    alGetError();
    alSourcePlay(player->_alSource);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d, error = %x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
        return false;
    }
    return true;
}

// destroy marks the player and the direct update removes it, so its source is free again on
// return. The same pass can also run finish callbacks of other sounds that have just ended.
void AudioEngineImpl::stop(int audioID)
{
    if (AudioPlayer* player = playerFor(audioID))
        player->destroy();
    update(0.0f);
}

void AudioEngineImpl::stopAll()
{
    // destroy leaves the table unchanged, so the loop stays valid; one update pass then removes
    // all the players.
    for (auto& entry : _audioPlayers)
        entry.second->destroy();
    update(0.0f);
}

// The length is known only once the player has started; until then the answer is TIME_UNKNOWN.
float AudioEngineImpl::getDuration(int audioID)
{
    AudioPlayer* player = playerFor(audioID);
    if (player && player->_ready && player->cache())
        return player->cache()->duration;
    return AudioEngine::TIME_UNKNOWN;
}

float AudioEngineImpl::getCurrentTime(int audioID)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player || !player->_ready)
        return 0.0f;
    // For a stream OpenAL's offset covers only the buffers now queued, so the player's own clock
    // is used.
    if (player->_streamingSource)
        return player->getTime();
    float seconds = 0.0f;
    alGetError();
    alGetSourcef(player->_alSource, AL_SEC_OFFSET, &seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        ZC_AUDIO_LOG('E', kEngineUnit, "%s, audio id:%d,error code:%x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float seconds)
{
    AudioPlayer* player = playerFor(audioID);
    if (!player || !player->_ready)
        return false;
    if (player->_streamingSource)
        return player->setTime(seconds);
    AudioCache* cache = player->cache();
    // While the file is only partly read, a position beyond the frames read so far is refused. At
    // 44100 Hz with 22050 of 88200 frames read, 1.0 s needs frame 44100 and fails, while 0.25 s
    // needs frame 11025 and passes. Once everything is read the test is skipped.
    if (cache->framesRead != cache->totalFrames && seconds * float(cache->sampleRate) > float(cache->framesRead)) {
        ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d\n", __PRETTY_FUNCTION__, audioID);
        return false;
    }
    alGetError();
    alSourcef(player->_alSource, AL_SEC_OFFSET, seconds);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        ZC_AUDIO_LOG('E', kEngineUnit, "%s: audio id = %d, error = %x\n", __PRETTY_FUNCTION__, audioID, unsigned(error));
    return true;
}

// Replaces an earlier callback; an empty function removes it, and an unknown ID is ignored.
void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (AudioPlayer* player = playerFor(audioID))
        player->_finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end())
        return;
    // No player may outlive the cache it plays from.
    bool stopped = false;
    for (auto& entry : _audioPlayers)
        if (entry.second->cache() == &it->second) {
            // Players are matched by the address of their cache and only marked here, which keeps
            // the loop valid; the update below deletes them before the cache is erased.
            entry.second->destroy();
            stopped = true;
        }
    if (stopped)
        update(0.0f);
    _audioCaches.erase(it);
}

void AudioEngineImpl::uncacheAll()
{
    // Players go before the caches they point to, as in uncache.
    if (!_audioPlayers.empty())
        stopAll();
    _audioCaches.clear();
}

// OpenAL passes only a source, so its player is found by searching the table. The lock keeps that
// player alive during the wake-up, and the streaming test skips players without a refill thread.
void AudioEngineImpl::myAlSourceNotificationCallback(unsigned int sid, unsigned int notificationID, void* /*userData*/)
{
    if (notificationID != unsigned(AL_BUFFERS_PROCESSED) || !s_instance)
        return;
    std::lock_guard<std::mutex> guard(s_instance->_threadMutex);
    for (auto& entry : s_instance->_audioPlayers)
        if (entry.second->_alSource == sid && entry.second->_streamingSource)
            entry.second->wakeupRotateThread();
}

}  // namespace zcore::experimental
