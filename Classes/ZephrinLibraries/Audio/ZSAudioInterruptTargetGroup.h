#pragma once

#include <memory>
#include <vector>

// Anything whose sound can be muted or switched off as a whole: the audio session manager,
// long audio sources, the sound engine, sound sources and the simple audio engine.
class ZSAudioInterruptTarget {
public:
    virtual ~ZSAudioInterruptTarget() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Mutes or disables many targets at once. Main thread.
class ZSAudioInterruptTargetGroup : public ZSAudioInterruptTarget {
public:
    ZSAudioInterruptTargetGroup();

    // The target takes the group's mute and enabled state, then joins the group (retained).
    void addAudioInterruptTarget(std::shared_ptr<ZSAudioInterruptTarget> target);
    // Removes that very object.
    void removeAudioInterruptTarget(const ZSAudioInterruptTarget* target);

    bool mute() const override { return mute_; }
    // A value equal to the group's does nothing; otherwise it goes to every target in order.
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    bool mute_ = false;
    bool enabled_ = true;
    std::vector<std::shared_ptr<ZSAudioInterruptTarget>> children_;
};
