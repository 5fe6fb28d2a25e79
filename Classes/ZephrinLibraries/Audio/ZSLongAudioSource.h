#pragma once

#include <memory>
#include <string>

#include "Audio/ZSAudioInterruptTargetGroup.h"
#include "Platform/Host/HostAudioPlayer.h"

class ZSLongAudioSource;

// Told of a long source's file changes and of the end of its playing (main thread).
class ZSLongAudioSourceDelegate {
public:
    virtual ~ZSLongAudioSourceDelegate() = default;
    virtual void zsAudioSourceFileDidChange(ZSLongAudioSource*) {}
    virtual void zsAudioSourceDidFinishPlaying(ZSLongAudioSource*) {}
};

// One long file (the background music) on the platform's long-file player. A file that cannot
// be opened leaves the source silent: every player call then does nothing. Main thread.
class ZSLongAudioSource : public ZSAudioInterruptTarget, private zhost::HostAudioPlayerDelegate {
public:
    ZSLongAudioSource() = default;
    ~ZSLongAudioSource() override;

    // The same path again pauses and rewinds (which plays from the start); another replaces
    // the player.
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops);

    zhost::HostAudioPlayer* audioSourcePlayer() const { return player_.get(); }
    const std::string& audioSourceFilePath() const { return filePath_; }
    ZSLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(ZSLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool value) { backgroundMusic_ = value; }
    bool paused() const { return paused_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool value) { systemPaused_ = value; }
    bool stopped() const { return stopped_; }
    int state() const { return state_; }

private:
    void audioPlayerDidFinishPlaying(bool successfully) override;
    void audioPlayerBeginInterruption() override;
    void audioPlayerEndInterruption() override;

    std::unique_ptr<zhost::HostAudioPlayer> player_;
    std::string filePath_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    ZSLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool systemPaused_ = false;
    int state_ = 0;  // 0 nothing loaded, 1 a file has been loaded
};
