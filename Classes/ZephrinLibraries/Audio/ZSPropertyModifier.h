#pragma once

// Moves one float property of an audio object along a curve. The caller calls modify() with
// the fraction of the change's duration that has passed (0 at the start, 1 or more at the
// end), typically once a frame. The caller keeps the target alive while the modifier lives.

#include "Audio/ZSFloatInterpolator.h"

class ZSSoundSource;
class ZSSoundEngine;
class ZSLongAudioSource;

class ZSPropertyModifier {
public:
    ZSPropertyModifier(ZSInterpolationKind kind, float startVal, float endVal);
    virtual ~ZSPropertyModifier() = default;
    ZSPropertyModifier(const ZSPropertyModifier&) = delete;
    ZSPropertyModifier& operator=(const ZSPropertyModifier&) = delete;

    // Below 1: the curve's value for t. At 1 or more: the end value, then the target is
    // stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    ZSInterpolationKind interpolationType() const { return interpolator_.interpolationType(); }
    void setInterpolationType(ZSInterpolationKind kind) { interpolator_.setInterpolationType(kind); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool value) { stopTargetWhenComplete_ = value; }
    const ZSFloatInterpolator& interpolator() const { return interpolator_; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    ZSFloatInterpolator interpolator_;
    float startValue_;
    float endValue_;
    bool stopTargetWhenComplete_ = false;
};

// A sound source's gain.
class ZSSoundSourceFader : public ZSPropertyModifier {
public:
    ZSSoundSourceFader(ZSSoundSource* target, ZSInterpolationKind kind, float startVal, float endVal)
        : ZSPropertyModifier(kind, startVal, endVal), target_(target) {}
    ZSSoundSource* target() const { return target_; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    ZSSoundSource* target_;
};

// A sound source's pan.
class ZSSoundSourcePanner : public ZSPropertyModifier {
public:
    ZSSoundSourcePanner(ZSSoundSource* target, ZSInterpolationKind kind, float startVal, float endVal)
        : ZSPropertyModifier(kind, startVal, endVal), target_(target) {}
    ZSSoundSource* target() const { return target_; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    ZSSoundSource* target_;
};

// A sound source's pitch.
class ZSSoundSourcePitchBender : public ZSPropertyModifier {
public:
    ZSSoundSourcePitchBender(ZSSoundSource* target, ZSInterpolationKind kind, float startVal, float endVal)
        : ZSPropertyModifier(kind, startVal, endVal), target_(target) {}
    ZSSoundSource* target() const { return target_; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    ZSSoundSource* target_;
};

// The sound engine's master gain; completing stops every sound.
class ZSSoundEngineFader : public ZSPropertyModifier {
public:
    ZSSoundEngineFader(ZSSoundEngine* target, ZSInterpolationKind kind, float startVal, float endVal)
        : ZSPropertyModifier(kind, startVal, endVal), target_(target) {}
    ZSSoundEngine* target() const { return target_; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    ZSSoundEngine* target_;
};

// A long source's volume (the music); completing pauses it.
class ZSLongAudioSourceFader : public ZSPropertyModifier {
public:
    ZSLongAudioSourceFader(ZSLongAudioSource* target, ZSInterpolationKind kind, float startVal, float endVal)
        : ZSPropertyModifier(kind, startVal, endVal), target_(target) {}
    ZSLongAudioSource* target() const { return target_; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    ZSLongAudioSource* target_;
};
