#pragma once

// The audio of the process below the simple audio engine: the audio-session category chosen
// from a mode, the sound effect engine, two long audio sources (channel 0 is the background
// music), the audio session around interruptions (the OpenAL context is released and restored)
// and the recovery of a lost OpenAL context. Main thread, but for the class operations, which
// take the class's lock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Audio/ZSAudioInterruptTargetGroup.h"
#include "Audio/ZSLongAudioSource.h"

class ZSSoundEngine;

enum ZSAudioManagerMode : int {
    EffectsOnly = 0,
    EffectsAndMusic = 1,
    EffectsAndMusicUnlessOtherAudio = 2,
    MediaPlayback = 3,
    PlayAndRecord = 4,
};

enum ZSResignBehavior : int {
    ResignKeepPlaying = 0,
    ResignPauseAndResume = 1,
    ResignStop = 2,
};

// Posted through the platform notification centre when the shared manager has been created.
constexpr const char* kZSN_AudioManagerInitialised = "kZSN_AudioManagerInitialised";

class ZSAudioManager : public ZSAudioInterruptTarget, public ZSLongAudioSourceDelegate {
public:
    // Seconds between activation attempts at an interruption's end, and the attempts after
    // the first.
    static constexpr float kActivationRetryDelay = 0.5f;
    static constexpr int kActivationRetries = 10;

    // Creates the manager on first use, in the configured mode (2 when none was configured).
    static ZSAudioManager* sharedManager();
    // The manager if one exists; never creates it.
    static ZSAudioManager* existingManager();
    // 0 not created, 1 being created on a background thread, 2 created.
    static int sharedManagerState();
    static void configure(int mode);
    // Creates the manager on a background thread; nothing unless none was ever created.
    static void initAsynchronously(int mode);
    static void end();

    explicit ZSAudioManager(int mode);
    ~ZSAudioManager() override;
    ZSAudioManager(const ZSAudioManager&) = delete;
    ZSAudioManager& operator=(const ZSAudioManager&) = delete;

    void setMode(int mode);
    int mode() const { return mode_; }
    const std::string& audioSessionCategory() const { return audioSessionCategory_; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);

    ZSLongAudioSource* audioSourceForChannel(int channel);
    ZSLongAudioSource* audioSourceLoad(const std::string& path, int channel);
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }
    ZSSoundEngine* soundEngine() const { return soundEngine_.get(); }
    ZSLongAudioSource* backgroundMusic() const { return backgroundMusic_; }

    void preloadBackgroundMusic(const std::string& path);
    // Loads the file; plays it only where the category lets music sound and not muted.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    // Called when the background music finishes; an empty function for none.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();

    void handleInterruption(int type);
    void badAlContextHandler();
    void audioSessionInterrupted();
    void audioSessionResumed();
    bool interrupted() const { return interrupted_; }
    bool audioSessionActive() const { return audioSessionActive_; }

    void zsAudioSourceDidFinishPlaying(ZSLongAudioSource* source) override;

private:
    // One activation attempt of an interruption's end; retries itself on the scheduler.
    void tryActivation(int retriesLeft);
    void restoreContext();

    std::unique_ptr<ZSSoundEngine> soundEngine_;
    ZSLongAudioSource* backgroundMusic_ = nullptr;
    std::vector<std::unique_ptr<ZSLongAudioSource>> audioSourceChannels_;
    std::string audioSessionCategory_;
    int mode_ = EffectsAndMusicUnlessOtherAudio;
    std::function<void()> backgroundMusicCompletionListener_;
    bool willPlayBackgroundMusic_ = false;
    bool mute_ = false;
    bool resigned_ = false;
    bool interrupted_ = false;
    bool audioSessionActive_ = false;
    bool enabled_ = true;
    bool isObservingAppEvents_ = false;
    int resignBehavior_ = ResignKeepPlaying;
};
