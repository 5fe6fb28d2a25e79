/*
 * Checks a decaying cosine used for recoil: amplitude times exp(-decay * t) times cos(w t + phi),
 * held within a bound. The order of use is init, then reset for each kick, then step, which
 * advances the time and works out the value. The tests read the result straight from the value,
 * phase, elapsed and settled fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GunParts/RecoilOscillator.h"

namespace recoil_oscillator_test_detail {
constexpr float kTwoPi = 6.2831855f;
// Starting a quarter cycle back turns the cosine into a sine, so a swing begins at 0 and rises.
constexpr float kMinusHalfPi = -1.5707964f;

// With a decay of 1 and one cycle per second, 0.25 s is the top of the swing, 0.5 s the zero
// crossing and 0.75 s the bottom.
RecoilOscillator standard(float max = 100.0f)
{
    RecoilOscillator oscillator;
    oscillator.init(max, 1.0f, kTwoPi, kMinusHalfPi);
    return oscillator;
}
} // namespace recoil_oscillator_test_detail

using namespace recoil_oscillator_test_detail;

TEST(RecoilOscillatorTest, AKickedSwingIsADecayingSineThatDoesNotSettleOnItsZeroCrossing)
{
    RecoilOscillator oscillator = standard();
    oscillator.reset(false, 1.0f);
    oscillator.step(0.25f);
    // At 0.25 s the cosine is 1, which leaves the bare decay, exp(-0.25) = 0.7788.
    EXPECT_NEAR(oscillator.value, std::exp(-0.25f), 1e-4f);
    EXPECT_NEAR(oscillator.value, 0.7788f, 1e-4f);

    // Half a cycle on, the single-precision cosine is tiny but not zero: still swinging.
    oscillator.step(0.25f);
    EXPECT_NE(oscillator.value, 0.0f);
    EXPECT_LT(std::fabs(oscillator.value), 1e-5f);
    EXPECT_FALSE(oscillator.settled);

    // It starts at 0 and rises first.
    RecoilOscillator fresh = standard();
    fresh.reset(false, 2.0f);
    // The amplitude is 2 here, so 0.01 s in the value is about 2 * 0.99 * 0.063 = 0.12.
    fresh.step(0.01f);
    EXPECT_GT(fresh.value, 0.0f);
    EXPECT_LT(fresh.value, 0.2f);
}

TEST(RecoilOscillatorTest, NothingMovesBeforeTheFirstKickAndAZeroStepKeepsTheOldValue)
{
    RecoilOscillator oscillator = standard();
    oscillator.step(0.25f);
    EXPECT_EQ(oscillator.value, 0.0f);
    EXPECT_TRUE(oscillator.settled);
    EXPECT_EQ(oscillator.elapsed, 0.25f) << "time runs while settled";

    oscillator.reset(false, 1.0f);
    oscillator.step(0.25f);
    const float shown = oscillator.value;
    // The new swing would be 0 at its start, but reset leaves the value alone, so the gun does not
    // jump back between frames.
    oscillator.reset(false, 3.0f);
    EXPECT_EQ(oscillator.value, shown) << "a kick does not evaluate";
    oscillator.step(0.0f);
    EXPECT_EQ(oscillator.value, shown) << "the old value stays visible for that frame";
    EXPECT_FALSE(oscillator.settled);
}

TEST(RecoilOscillatorTest, AZeroBoundOrAmplitudeSettlesAtOnceAndValuesBeyondTheBoundAreHeld)
{
    RecoilOscillator flat = standard(0.0f);
    flat.reset(false, 5.0f);
    flat.step(0.1f);
    EXPECT_EQ(flat.value, 0.0f);
    EXPECT_TRUE(flat.settled);

    RecoilOscillator silent = standard();
    silent.reset(false, 0.0f);
    silent.step(0.1f);
    EXPECT_TRUE(silent.settled);

    // A = 10 against M = 2: held at 2 at the top of the swing, then back inside.
    RecoilOscillator clamped = standard(2.0f);
    clamped.reset(false, 10.0f);
    // Unbounded, the swing would be 7.79 here and -4.72 at 0.75 s. At 2.75 s it has decayed to
    // about -0.64, inside the bound again.
    clamped.step(0.25f);
    EXPECT_EQ(clamped.value, 2.0f);
    clamped.step(0.5f);
    EXPECT_EQ(clamped.value, -2.0f);
    clamped.step(2.0f);
    EXPECT_GT(clamped.value, -2.0f);
    EXPECT_LT(clamped.value, 2.0f);
}

// A continuing kick on the falling half is mirrored: 3/4 pi becomes -3/4 pi, which has the same
// cosine but rises. The value's place in the cycle is kept while the new kick still pushes
// outwards.
TEST(RecoilOscillatorTest, AContinuingKickRisesFromTheSamePointOfTheCycle)
{
    struct Case {
        const char* what;
        bool swinging;       // kicked (and stepped) before the second kick
        bool continuePhase;
        float stepped;       // time into the first swing
        float expectedPhase;
    };
    // w t + phi is -pi/4 at 0.125 s (kept) and 3/4 pi at 0.625 s (turned to -3/4 pi).
    const Case cases[] = {
        {"continuing, rising part", true, true, 0.125f, -0.7853982f},
        {"continuing, falling part", true, true, 0.625f, -2.3561945f},
        {"not continuing", true, false, 0.625f, kMinusHalfPi},
        {"continuing a settled one", false, true, 0.0f, kMinusHalfPi},
    };
    for (const Case& c : cases) {
        RecoilOscillator oscillator = standard();
        if (c.swinging) {
            oscillator.reset(false, 1.0f);
            oscillator.step(c.stepped);
        }
        // The elapsed time goes back to 0, so the phase alone carries the point of the cycle into
        // the new swing.
        const float phase = oscillator.reset(c.continuePhase, 1.0f);
        EXPECT_NEAR(phase, c.expectedPhase, 1e-5f) << c.what;
        EXPECT_EQ(oscillator.phase, phase) << c.what;
        EXPECT_EQ(oscillator.elapsed, 0.0f) << c.what;
        EXPECT_FALSE(oscillator.settled) << c.what;
    }
}
