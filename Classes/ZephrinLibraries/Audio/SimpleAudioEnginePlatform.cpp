/*
 * Joins three parts behind one shared object: music goes to the audio manager, effect playback to
 * the sound engine, and effect paths to the buffer manager, whose buffer index the sound engine
 * then plays. A file is turned into an index first, and -1 ends the call there. Effects are
 * addressed later by the sound ID that a play returned. The class lock covers only the creation
 * and removal of the shared object, not the calls made on it.
 */
#include "Audio/SimpleAudioEnginePlatform.h"

#include <mutex>

#include "Audio/ZSAudioManager.h"
#include "Audio/ZSBufferManager.h"
#include "Audio/ZSSoundEngine.h"
#include "Audio/ZSSoundSource.h"

namespace simple_audio_platform_detail {

// A function-local static is built on first use, so the lock is ready even for a call made during
// static initialisation.
std::mutex& classLock()
{
    static std::mutex lock;
    return lock;
}

SimpleAudioEngine* g_sharedEngine = nullptr;

}  // namespace simple_audio_platform_detail

using namespace simple_audio_platform_detail;

// The constructor runs with the lock held, so nothing it calls may come back to sharedEngine() or
// end(): a std::mutex cannot be taken twice by one thread. The caller gets a plain pointer that is
// valid until end().
SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(classLock());
    if (!g_sharedEngine)
        g_sharedEngine = new SimpleAudioEngine();
    return g_sharedEngine;
}

void SimpleAudioEngine::end()
{
    SimpleAudioEngine* engine = nullptr;
    {
        // The pointer is taken and cleared under the lock, while the deletion waits until the lock
        // is released.
        std::lock_guard<std::mutex> lock(classLock());
        engine = g_sharedEngine;
        g_sharedEngine = nullptr;
    }
    // The buffer manager points at the sound engine: it goes first.
    delete engine;
    ZSAudioManager::end();
}

// Each initialiser uses the one before it, and members are initialised in the order the class
// declares them. Moving the fields in the header would read a pointer that is not yet set.
SimpleAudioEngine::SimpleAudioEngine()
    : am_(ZSAudioManager::sharedManager()), soundEngine_(am_->soundEngine()),
      bufferManager_(std::make_unique<ZSBufferManager>(soundEngine_))
{
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path) { am_->preloadBackgroundMusic(path); }
void SimpleAudioEngine::playBackgroundMusic(const std::string& path) { am_->playBackgroundMusic(path, true); }
void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) { am_->playBackgroundMusic(path, loop); }
void SimpleAudioEngine::stopBackgroundMusic() { am_->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { am_->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { am_->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { am_->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const { return am_->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() const { return am_->willPlayBackgroundMusic(); }

unsigned int SimpleAudioEngine::playEffect(const std::string& path, bool loop)
{
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain)
{
    const int buffer = bufferManager_->bufferForFile(path, true);
    if (buffer == -1)
        return ZSMuteSoundID;
    // buffer is the manager's index, not an OpenAL name; isEffectPlaying needs alBufferName() to
    // compare it with what a source holds.
    return soundEngine_->playSound(buffer, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) { soundEngine_->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(unsigned int soundId) { soundEngine_->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { soundEngine_->resumeSound(soundId); }
void SimpleAudioEngine::stopAllEffects() { soundEngine_->stopAllSounds(); }
void SimpleAudioEngine::pauseAllEffects() { soundEngine_->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { soundEngine_->resumeAllSounds(); }
void SimpleAudioEngine::preloadEffect(const std::string& path) { bufferManager_->bufferForFile(path, true); }
void SimpleAudioEngine::unloadEffect(const std::string& path) { bufferManager_->releaseBufferForFile(path); }

// Sources are reused, so an ID alone does not identify a sound. If source 5 played file A and now
// plays file B, asking for 5 with A compares two different buffers and answers false. The activity
// test is needed as well, because a stopped source can still have its buffer attached.
bool SimpleAudioEngine::isEffectPlaying(unsigned int soundId, const std::string& path)
{
    const int buffer = bufferManager_->bufferForFile(path, false);
    if (buffer == -1)
        return false;
    return soundEngine_->boundBufferOfSource(soundId) == soundEngine_->alBufferName(buffer)
           && soundEngine_->isSourceActive(soundId);
}

// Only a change is forwarded. mute_ starts as false, so a first setMute(false) does not reach the
// manager.
void SimpleAudioEngine::setMute(bool mute)
{
    if (mute == mute_)
        return;
    mute_ = mute;
    am_->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    am_->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() const { return am_->backgroundMusic()->volume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { am_->backgroundMusic()->setVolume(volume); }
// Effects volume is the sound engine's master gain, separate from the gain given to each
// playEffect call.
float SimpleAudioEngine::effectsVolume() const { return soundEngine_->masterGain(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { soundEngine_->setMasterGain(volume); }

std::shared_ptr<ZSSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& path)
{
    const int buffer = bufferManager_->bufferForFile(path, true);
    if (buffer == -1)
        return nullptr;
    return soundEngine_->soundSourceForSound(buffer, 0);
}
