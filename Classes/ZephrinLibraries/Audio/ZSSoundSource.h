#pragma once

#include "Audio/ZSAudioInterruptTargetGroup.h"

class ZSSoundEngine;

// One OpenAL source of the sound engine, locked to its holder for the object's life: the
// engine hands it to no play until the object is gone. Every OpenAL call stores its error in
// lastError(). Main thread; must not outlive its engine.
class ZSSoundSource : public ZSAudioInterruptTarget {
public:
    ZSSoundSource(unsigned int sourceId, int sourceIndex, ZSSoundEngine* engine);
    ~ZSSoundSource() override;
    ZSSoundSource(const ZSSoundSource&) = delete;
    ZSSoundSource& operator=(const ZSSoundSource&) = delete;

    float pitch();
    void setPitch(float pitch);
    // The gain kept for unmuting while muted.
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    // False while disabled or on an OpenAL error.
    bool play();
    bool stop();
    bool pause();
    bool rewind();
    int soundId() const { return soundId_; }
    // Attaches another buffer of the engine.
    void setSoundId(int soundId);
    float durationInSeconds() const;
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    int lastError() const { return lastError_; }
    unsigned int sourceId() const { return sourceId_; }

private:
    friend class ZSSoundEngine;
    int lastError_ = 0;
    unsigned int sourceId_;
    int sourceIndex_;
    ZSSoundEngine* engine_;
    int soundId_ = -1;
    float preMuteGain_ = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};
