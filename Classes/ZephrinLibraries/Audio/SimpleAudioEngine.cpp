/*
 * Forwards music and effect calls, given by file name, to the platform engine, and keeps that
 * engine from being created until a preload or play needs it. Preloads and plays resolve the path,
 * raise one shared flag and then fetch the platform object; the other calls go through used(),
 * which yields null while the flag is down. end() lowers the flag again, so the next preload or
 * play builds a fresh stack. Nothing here takes a lock, so the flag and the instance rely on calls
 * from one thread.
 */
#include "Audio/SimpleAudioEngine.h"

#include <algorithm>
#include <string>

#include "Audio/SimpleAudioEnginePlatform.h"
#include "Foundation/Core/FileUtils.h"

namespace zsound {

namespace simple_audio_facade_detail {

SimpleAudioEngine* s_pEngine = nullptr;
// Raised before the platform engine is first fetched and lowered only by end(). The instance
// existing says nothing about it: getInstance() alone leaves it false.
bool s_isAudioPreloadOrPlayed = false;

// A null path is looked up as an empty one, because building a std::string from a null pointer is
// undefined.
std::string fullPath(char const* filePath)
{
    return zcore::FileUtils::getInstance()->fullPathForFilename(filePath ? filePath : "");
}

// min(v, 1) then max(., 0): a NaN fails the first comparison and becomes 1.
float clampVolume(float volume)
{
    // For example 1.5 gives 1, -0.2 passes this line unchanged and becomes 0 on the next, and 0.4
    // comes through both as it is.
    const float upper = volume < 1.0f ? volume : 1.0f;
    return upper > 0.0f ? upper : 0.0f;
}

::SimpleAudioEngine* used()
{
    // The leading :: picks the platform class; inside zsound the bare name would mean the facade
    // itself. sharedEngine() creates its object on demand, so the flag has to be tested first.
    return s_isAudioPreloadOrPlayed ? ::SimpleAudioEngine::sharedEngine() : nullptr;
}

}  // namespace simple_audio_facade_detail

using namespace simple_audio_facade_detail;

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    if (!s_pEngine)
        s_pEngine = new SimpleAudioEngine();
    return s_pEngine;
}

// Pointers from an earlier getInstance() are dangling after this; callers have to fetch the
// instance again.
void SimpleAudioEngine::end()
{
    delete s_pEngine;
    s_pEngine = nullptr;
    if (s_isAudioPreloadOrPlayed)
        ::SimpleAudioEngine::end();
    // Without this reset, used() would call sharedEngine() after the shutdown and build the stack
    // again for a mere query.
    s_isAudioPreloadOrPlayed = false;
}

bool SimpleAudioEngine::isAudioPreloadOrPlayed()
{
    return s_isAudioPreloadOrPlayed;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(char const* filePath)
{
    const std::string path = fullPath(filePath);
    s_isAudioPreloadOrPlayed = true;
    ::SimpleAudioEngine::sharedEngine()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(char const* filePath, bool loop)
{
    const std::string path = fullPath(filePath);
    s_isAudioPreloadOrPlayed = true;
    ::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    if (auto* engine = used())
        engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (auto* engine = used())
        engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (auto* engine = used())
        engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (auto* engine = used())
        engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    auto* engine = used();
    return engine && engine->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    auto* engine = used();
    return engine && engine->isBackgroundMusicPlaying();
}

// A result of 0 can mean silence or that no audio has been used yet; isAudioPreloadOrPlayed()
// tells the two apart.
float SimpleAudioEngine::getBackgroundMusicVolume()
{
    auto* engine = used();
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    if (auto* engine = used())
        engine->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    auto* engine = used();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (auto* engine = used())
        engine->setEffectsVolume(clampVolume(volume));
}

// Pitch, pan and gain are passed on unclamped, unlike the two volume setters.
unsigned int SimpleAudioEngine::playEffect(char const* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = fullPath(filePath);
    s_isAudioPreloadOrPlayed = true;
    return ::SimpleAudioEngine::sharedEngine()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundID)
{
    if (auto* engine = used())
        engine->pauseEffect(soundID);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (auto* engine = used())
        engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundID)
{
    if (auto* engine = used())
        engine->resumeEffect(soundID);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (auto* engine = used())
        engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundID)
{
    if (auto* engine = used())
        engine->stopEffect(soundID);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (auto* engine = used())
        engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(char const* filePath)
{
    const std::string path = fullPath(filePath);
    s_isAudioPreloadOrPlayed = true;
    ::SimpleAudioEngine::sharedEngine()->preloadEffect(path);
}

void SimpleAudioEngine::unloadEffect(char const* filePath)
{
    // The path is converted even when audio was never used, as the platform object expects.
    const std::string path = fullPath(filePath);
    if (auto* engine = used())
        engine->unloadEffect(path);
}

bool SimpleAudioEngine::isEffectPlaying(unsigned int soundID, char const* filePath)
{
    auto* engine = used();
    // The path is resolved only once an engine exists, as && stops at null.
    return engine && engine->isEffectPlaying(soundID, fullPath(filePath));
}

}  // namespace zsound
