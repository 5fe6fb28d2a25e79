/*
 * Evaluates a damped cosine from the total time since the last kick, not from the previous value.
 * init() leaves it settled, so step() produces nothing until reset() starts a swing.
 */
#include "GunParts/RecoilOscillator.h"

#include <cmath>

void RecoilOscillator::init(float maxDisplacementValue, float decay, float frequency, float phaseShiftValue)
{
    maxDisplacement = maxDisplacementValue;
    decayFactor = decay;
    oscillationFrequency = frequency;
    phaseShift = phaseShiftValue;
    phase = 0.0f;
    amplitude = 1.0f;
    elapsed = 0.0f;
    value = 0.0f;
    settled = true;
}

float RecoilOscillator::reset(bool continuePhase, float newAmplitude)
{
    float newPhase = phaseShift;
    if (continuePhase && !settled) {
        const float angle = std::fma(oscillationFrequency, elapsed, phase);
        // Wraps the angle into -pi..pi. An angle of 7 becomes about 0.717, and the new phase
        // -0.717 has the same cosine, 0.754, but climbs towards the peak at 0.
        const float theta = std::atan2(std::sin(angle), std::cos(angle));
        // The same point of the cycle, on the side where the value rises.
        newPhase = -std::fabs(theta);
    }
    phase = newPhase;
    amplitude = newAmplitude;
    settled = false;
    elapsed = 0.0f;
    return newPhase;
}

void RecoilOscillator::step(float dt)
{
    elapsed += dt;
    if (dt == 0.0f || settled)
        return;
    evaluate(elapsed);
}

void RecoilOscillator::evaluate(float t)
{
    const float exponent = -decayFactor * t;
    const double decay = std::pow(2.718281828459045, static_cast<double>(exponent));
    const float cosine = std::cos(std::fma(oscillationFrequency, t, phase));
    float v = static_cast<float>(static_cast<double>(amplitude) * decay * static_cast<double>(cosine));
    if (v > maxDisplacement)
        v = maxDisplacement;
    else if (v < -maxDisplacement)
        v = -maxDisplacement;
    value = v;
    // Reached when the decay has shrunk the product to zero, and at once when the amplitude or
    // maxDisplacement is 0.
    if (v == 0.0f)
        settled = true;
}
