// Property modifiers: the three curves at the points where they are easy to get wrong, and
// faders moving a real sound source, the sound engine's master gain and the music's volume,
// stopping their target when asked to at the end.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Audio/ZSFloatInterpolator.h"
#include "Audio/ZSLongAudioSource.h"
#include "Audio/ZSPropertyModifier.h"
#include "Audio/ZSSoundEngine.h"
#include "Audio/ZSSoundSource.h"
#include "AudioFixtures.h"
#include "TestFiles.h"

namespace {

// Checks the curves as plain arithmetic, then the base modifier's settings, then faders acting on
// live targets. A modifier takes a position where 0 is the start and 1 the end, asks its
// interpolator for the value and, in the derived faders, writes that value to the target. From
// position 1 on, it also stops the target if that was requested. The last test renders no output,
// so a source stops there because a fader told it to, not because its sound ran out.
TEST(FloatInterpolator, CurvesGiveTheirValuesAtTheTellingPoints)
{
    struct Case {
        ZSInterpolationKind kind;
        float start;
        float end;
        float t;
        float expected;
    };
    // 2 to the power -10 is about 0.000977, so the result is about -0.000023.
    const float justAfterStart = std::pow(2.0f, -10.0f) - 0.001f;  // slightly below 0
    // Smooth step is t * t * (3 - 2t), so 0.25 gives 0.0625 * 2.5 = 0.15625. The falling
    // exponential at 0.5 leaves 2 to the power -5, or 0.03125. Positions past 1, NaN and an
    // unknown kind all yield the end value, so a bad input finishes a fade instead of leaving it
    // undefined.
    const Case cases[] = {
        {InterpolationLinear, 1.0f, 0.0f, 0.25f, 0.75f},
        {InterpolationLinear, 1.0f, 0.0f, 1.0f, 0.0f},
        {InterpolationLinear, 1.0f, 0.0f, 3.0f, 0.0f},
        {InterpolationSmoothStep, 0.0f, 1.0f, 0.5f, 0.5f},
        {InterpolationSmoothStep, 0.0f, 1.0f, 0.25f, 0.15625f},
        {InterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {InterpolationExponential, 0.0f, 1.0f, 1e-6f, justAfterStart},
        {InterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {InterpolationExponential, 0.5f, 0.5f, 0.5f, 0.5f},
        {InterpolationExponential, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {ZSInterpolationKind(7), 1.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        ZSFloatInterpolator curve(c.kind, c.start, c.end);
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-5) << int(c.kind) << " at " << c.t;
    }
    ZSFloatInterpolator rising(InterpolationExponential, 0.0f, 1.0f);
    // The dip is tiny, so its sign is checked separately; code that takes the value as a gain must
    // cope with a slightly negative number.
    EXPECT_LT(rising.interpolate(1e-6f), 0.0f) << "the rising curve dips below its start right after 0";
    EXPECT_FLOAT_EQ(ZSFloatInterpolator(InterpolationLinear, 1.0f, 0.0f).interpolate(1.0f), 0.0f) << "exactly";
}

// Each setter must keep what the others set: changing the start leaves the end at 0.5, and the
// interpolator reports the same values as the modifier.
TEST(PropertyModifier, EndValueAndCurveFollowTheSettersAndTheBaseTouchesNothing)
{
    ZSPropertyModifier modifier(InterpolationLinear, 0.0f, 1.0f);
    EXPECT_EQ(modifier.endValue(), 1.0f);
    EXPECT_FALSE(modifier.stopTargetWhenComplete());
    modifier.setEndValue(0.5f);
    modifier.setStartValue(0.25f);
    EXPECT_EQ(modifier.endValue(), 0.5f);
    EXPECT_EQ(modifier.interpolator().end(), 0.5f);
    EXPECT_EQ(modifier.interpolator().start(), 0.25f);
    modifier.setInterpolationType(InterpolationSmoothStep);
    EXPECT_EQ(modifier.interpolator().interpolationType(), InterpolationSmoothStep);
    modifier.setStopTargetWhenComplete(true);
    modifier.modify(0.5f);
    modifier.modify(1.0f);  // no target: nothing to move or stop
}

TEST(PropertyModifier, FadersMoveTheirTargetsAndStopThemAtTheEndWhenAsked)
{
    // Installed before the engine is created, because the engine opens its output when it is
    // constructed.
    zptest::LoopbackOutput::install();
    {
        ZSSoundEngine engine;
        ASSERT_TRUE(engine.functioning());
        std::vector<std::int16_t> tone(44100, 1000);
        ASSERT_TRUE(engine.loadBufferFromData(0, tone.data(), 0x1101, int(tone.size() * 2), 44100));
        std::shared_ptr<ZSSoundSource> source = engine.soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
        // Looped, so the sound has no natural end that could be mistaken for a stop.
        source->setLooping(true);
        ASSERT_TRUE(source->play());

        ZSSoundSourceFader fader(source.get(), InterpolationLinear, 1.0f, 0.0f);
        // A quarter of the way from 1 to 0 is 0.75.
        fader.modify(0.25f);
        EXPECT_FLOAT_EQ(source->gain(), 0.75f);
        ZSSoundSourcePitchBender bender(source.get(), InterpolationLinear, 1.0f, 2.0f);
        bender.modify(0.5f);
        EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
        ZSSoundSourcePanner panner(source.get(), InterpolationLinear, 0.0f, -1.0f);
        panner.modify(0.5f);
        EXPECT_FLOAT_EQ(source->pan(), -0.5f);
        fader.modify(1.0f);
        EXPECT_FLOAT_EQ(source->gain(), 0.0f);
        EXPECT_TRUE(source->isPlaying()) << "not asked to stop";
        fader.setStopTargetWhenComplete(true);
        // A position beyond 1 counts as complete, so an update that overshoots the end still stops
        // the target.
        fader.modify(1.5f);
        EXPECT_FALSE(source->isPlaying());

        ZSSoundEngineFader master(&engine, InterpolationSmoothStep, 0.0f, 1.0f);
        master.modify(0.25f);
        EXPECT_NEAR(engine.masterGain(), 0.15625f, 1e-5);
        // The source fader left the gain at 0, but the source still counts as playing, which is
        // all the next check needs.
        ASSERT_TRUE(source->play());
        master.setStopTargetWhenComplete(true);
        // This fade ends at full gain, so it is completion that triggers the stop, not silence.
        master.modify(1.0f);
        EXPECT_FLOAT_EQ(engine.masterGain(), 1.0f);
        EXPECT_FALSE(source->isPlaying()) << "the engine fader stops every sound";

        // The music: a long source paused when its fade completes.
        const std::string path = zptest::freshFolder("fader") + "/music.wav";
        ASSERT_TRUE(zptest::writeToneFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 88200));
        ZSLongAudioSource music;
        music.load(path);
        music.play();
        ASSERT_TRUE(music.isPlaying());
        ZSLongAudioSourceFader fadeOut(&music, InterpolationExponential, 1.0f, 0.0f);
        fadeOut.setStopTargetWhenComplete(true);
        fadeOut.modify(0.5f);
        EXPECT_NEAR(music.volume(), 0.03125f, 1e-5);
        EXPECT_TRUE(music.isPlaying());
        fadeOut.modify(1.0f);
        EXPECT_FLOAT_EQ(music.volume(), 0.0f);
        EXPECT_FALSE(music.isPlaying());
        // The music is paused, not merely silent, and reports that state afterwards.
        EXPECT_TRUE(music.paused());
    }
    // The inner block has already destroyed the faders, the music and the engine, so no device is
    // open on the loopback output when it is removed.
    zptest::LoopbackOutput::uninstall();
}

}  // namespace
