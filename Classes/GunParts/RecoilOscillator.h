#pragma once

// The decaying swing of a gun part after a shot: A * e^(-k t) * cos(w t + phase), held within
// [-maxDisplacement, maxDisplacement]. The owner kicks it, steps it every frame and reads value;
// what the value means (degrees, an offset, a frame) is the owner's business. Plain data, no
// allocation.
struct RecoilOscillator {
    bool settled = true;
    float maxDisplacement = 0.0f;
    float decayFactor = 0.0f;
    float oscillationFrequency = 0.0f;
    float phaseShift = 0.0f;
    float phase = 0.0f;
    float amplitude = 1.0f;
    float elapsed = 0.0f;
    float value = 0.0f;

    void init(float maxDisplacement, float decayFactor, float oscillationFrequency, float phaseShift);
    // Starts a new swing of newAmplitude; with continuePhase on a running swing it goes on from
    // the same point of its cycle, turned to rise. Returns the new phase. value stays as it was
    // until the next evaluation.
    float reset(bool continuePhase, float newAmplitude);
    // Moves time on; evaluates unless dt is 0 or the swing has settled.
    void step(float dt);
    // value <- the clamped swing at time t; an exact 0 settles the swing.
    void evaluate(float t);
};
