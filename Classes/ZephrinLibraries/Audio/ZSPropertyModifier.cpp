/*
 * Drives one property of an audio object from a start to an end value. modify() asks the
 * interpolator for the value and passes it to the virtual setter, which each subclass points at
 * its own target: gain, pan, pitch, master gain or volume. A null target turns setting and
 * stopping into nothing and reads as 0.
 */
#include "Audio/ZSPropertyModifier.h"

#include "Audio/ZSLongAudioSource.h"
#include "Audio/ZSSoundEngine.h"
#include "Audio/ZSSoundSource.h"

ZSPropertyModifier::ZSPropertyModifier(ZSInterpolationKind kind, float startVal, float endVal)
    : interpolator_(kind, startVal, endVal), startValue_(startVal), endValue_(endVal)
{
}

void ZSPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(interpolator_.interpolate(t));
        return;
    }
    // NaN also arrives here, as it is not below 1. The end value is set before the stop, and
    // further calls at 1 or more repeat both.
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_)
        _stopTarget();
}

void ZSPropertyModifier::setStartValue(float value)
{
    // The value is held twice, here and in the interpolator, so both must change together.
    startValue_ = value;
    interpolator_.setStart(value);
}

void ZSPropertyModifier::setEndValue(float value)
{
    endValue_ = value;
    interpolator_.setEnd(value);
}

void ZSSoundSourceFader::_setTargetProperty(float value) { if (target_) target_->setGain(value); }
float ZSSoundSourceFader::_getTargetProperty() { return target_ ? target_->gain() : 0.0f; }
void ZSSoundSourceFader::_stopTarget() { if (target_) target_->stop(); }

void ZSSoundSourcePanner::_setTargetProperty(float value) { if (target_) target_->setPan(value); }
float ZSSoundSourcePanner::_getTargetProperty() { return target_ ? target_->pan() : 0.0f; }
void ZSSoundSourcePanner::_stopTarget() { if (target_) target_->stop(); }

void ZSSoundSourcePitchBender::_setTargetProperty(float value) { if (target_) target_->setPitch(value); }
float ZSSoundSourcePitchBender::_getTargetProperty() { return target_ ? target_->pitch() : 0.0f; }
void ZSSoundSourcePitchBender::_stopTarget() { if (target_) target_->stop(); }

void ZSSoundEngineFader::_setTargetProperty(float value) { if (target_) target_->setMasterGain(value); }
float ZSSoundEngineFader::_getTargetProperty() { return target_ ? target_->masterGain() : 0.0f; }
void ZSSoundEngineFader::_stopTarget() { if (target_) target_->stopAllSounds(); }

void ZSLongAudioSourceFader::_setTargetProperty(float value) { if (target_) target_->setVolume(value); }
float ZSLongAudioSourceFader::_getTargetProperty() { return target_ ? target_->volume() : 0.0f; }
// Pausing leaves the source's stopped flag alone, so its resume() still works after a fade.
void ZSLongAudioSourceFader::_stopTarget() { if (target_) target_->pause(); }
