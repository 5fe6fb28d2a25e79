#pragma once

// The file-path level of the audio stack: one background music and effects given by file
// name, addressed afterwards by the sound ID a play returned. Nothing below it exists until
// the first preload or play: until then queries answer false or 0 and the other calls do
// nothing, so volume changes at start-up neither configure the audio session nor open OpenAL.
// Main thread.

namespace zsound {

class SimpleAudioEngine {
public:
    // Created on first call.
    static SimpleAudioEngine* getInstance();
    // Destroys the instance and, when audio was used, the stack below it.
    static void end();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(char const* filePath);
    virtual void playBackgroundMusic(char const* filePath, bool loop);
    // releaseData is not used.
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1; NaN becomes 1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The source's OpenAL name, 0x0FEEDBAB (refused, also for a missing file) or 0x0FEEDFAC
    // (no source).
    virtual unsigned int playEffect(char const* filePath, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(unsigned int soundID);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundID);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundID);
    virtual void stopAllEffects();
    virtual void preloadEffect(char const* filePath);
    virtual void unloadEffect(char const* filePath);
    // Whether the sound with this ID is still the file's sound, playing or paused (a source
    // that has moved on to another sound answers false). False before audio was used.
    virtual bool isEffectPlaying(unsigned int soundID, char const* filePath);

    // Whether a preload or play has brought up the stack below.
    static bool isAudioPreloadOrPlayed();

protected:
    SimpleAudioEngine() = default;
};

}  // namespace zsound
