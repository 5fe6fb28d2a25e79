#pragma once

// The platform-side simple audio engine under zsound::SimpleAudioEngine: one shared object that
// forwards music to the audio session manager, effects to the sound effect engine, and maps
// effect files to buffers through the buffer manager. Main thread, but for the class
// operations, which take the class's lock.

#include <memory>
#include <string>

#include "Audio/ZSAudioInterruptTargetGroup.h"

class ZSAudioManager;
class ZSBufferManager;
class ZSSoundEngine;
class ZSSoundSource;

class SimpleAudioEngine : public ZSAudioInterruptTarget {
public:
    // Creates the object (and with it the audio session manager, the sound engine and OpenAL)
    // on first use.
    static SimpleAudioEngine* sharedEngine();
    // Takes the whole audio stack down again.
    static void end();

    SimpleAudioEngine();
    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& path);
    // Loops.
    void playBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    unsigned int playEffect(const std::string& path, bool loop);
    // The source's OpenAL name, or ZSMuteSoundID when the file does not load.
    unsigned int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // Whether the source with this OpenAL name plays (or holds paused) the file's buffer.
    bool isEffectPlaying(unsigned int soundId, const std::string& path);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    std::shared_ptr<ZSSoundSource> soundSourceForFile(const std::string& path);

    ZSAudioManager* audioManager() const { return am_; }
    ZSBufferManager* bufferManager() const { return bufferManager_.get(); }

private:
    ZSAudioManager* am_ = nullptr;     // the shared manager, not owned
    ZSSoundEngine* soundEngine_ = nullptr;
    std::unique_ptr<ZSBufferManager> bufferManager_;
    bool mute_ = false;
    bool enabled_ = true;
};
