#pragma once

// One damped spring of a gun's recoil: kicked by an impulse on every shot and integrated in
// fixed sub-steps of at most 1/30 s, so the motion is the same at any frame rate.
struct RecoilAxis {
    RecoilAxis() = default;
    RecoilAxis(float max, float gradientDrag, float universalDrag, float correctiveForce);

    // Adds the impulse to the velocity; once the offset has reached max only 7 % of it, and
    // nothing while the velocity is near max already.
    void addShotImpulse(float impulse);
    void advanceByTime(float dt);
    // One sub-step of at most 1/30 s taken from remaining.
    void step(float& remaining);

    float max = 0.0f;
    float gradientDrag = 0.0f;
    float universalDrag = 0.0f;
    float correctiveForce = 0.0f;
    float velocity = 0.0f;
    float offset = 0.0f;

    static constexpr float kStepLimit = 1.0f / 30.0f;
};
