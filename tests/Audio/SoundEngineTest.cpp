// The sound effect engine on OpenAL Soft's loopback output, which mixes exact frames only
// when the test renders them: source hand-out and stealing, locked sources, the buffer table,
// gain, mute and pitch as heard in the mix.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Audio/ZSAudioInterruptTargetGroup.h"
#include "Audio/ZSSoundEngine.h"
#include "Audio/ZSSoundSource.h"
#include "AudioFixtures.h"

namespace {

using zptest::LoopbackOutput;

// A mono 16-bit sine of the given length.
std::vector<std::int16_t> sine(int frames, double frequency = 441.0, double peak = 0.5)
{
    std::vector<std::int16_t> samples(std::size_t(frames), 0);
    // Rounds to the nearest step; a peak of 0.5 gives samples up to about 16384, which leaves
    // headroom in the mix.
    for (int f = 0; f < frames; ++f)
        samples[std::size_t(f)] = std::int16_t(std::lround(32767.0 * peak * std::sin(2.0 * M_PI * frequency * f / 44100.0)));
    return samples;
}

// Gives each test a fresh engine on the loopback output with a one-second tone in buffer 0. Mixing
// advances only through render(), so sounds started without rendering stay at their beginning and
// the tests do not depend on timing.
class SoundEngine : public ::testing::Test {
protected:
    // The output is installed before the engine opens it. The fatal checks keep a test body from
    // running on an engine that did not start.
    void SetUp() override
    {
        LoopbackOutput::install();
        engine = std::make_unique<ZSSoundEngine>();
        ASSERT_TRUE(engine->functioning()) << "OpenAL loopback output did not start";
        tone = sine(44100);
        ASSERT_TRUE(load(0));
    }
    void TearDown() override
    {
        // The engine closes its device before the loopback output is taken away.
        engine.reset();
        LoopbackOutput::uninstall();
    }
    // Puts the same tone into any buffer ID; the byte count is twice the sample count.
    bool load(int id)
    {
        return engine->loadBufferFromData(id, tone.data(), 0x1101, int(tone.size() * 2), 44100);
    }
    // Loops by default, so a source stays busy until it is stopped or stolen, which the hand-out
    // tests rely on.
    unsigned int play(int id = 0, float pitch = 1.0f, float gain = 1.0f, bool loop = true)
    {
        return engine->playSound(id, 0, pitch, 0.0f, gain, loop);
    }

    std::unique_ptr<ZSSoundEngine> engine;
    std::vector<std::int16_t> tone;
};

TEST_F(SoundEngine, StartsWithThirtyTwoSourcesInOneGroupAndAReadableGain)
{
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
}

TEST_F(SoundEngine, TheThirtyThirdPlayStealsTheOldestUnlessTheGroupProtectsPlayingSounds)
{
    std::vector<unsigned int> ids;
    // Fills the group exactly: 32 plays for 32 sources.
    for (int i = 0; i < 32; ++i)
        ids.push_back(play());
    for (unsigned int id : ids) {
        ASSERT_NE(id, ZSMuteSoundID);
        ASSERT_NE(id, ZSNoSourceSoundID);
        EXPECT_TRUE(engine->isSourcePlaying(id));
    }
    EXPECT_EQ(std::set<unsigned int>(ids.begin(), ids.end()).size(), 32u) << "every play has a source of its own";

    EXPECT_EQ(play(), ids[0]) << "the source used longest ago is taken";
    EXPECT_TRUE(engine->isSourcePlaying(ids[0]));

    engine->setSourceGroupNonInterruptible(0, true);
    // A full, protected group answers with the no-source ID, which is distinct from the mute ID
    // returned when playing is refused outright.
    EXPECT_EQ(play(), ZSNoSourceSoundID);
    engine->stopSound(ids[5]);
    EXPECT_EQ(play(), ids[5]) << "a protected group still hands out a source that is free";
}

TEST_F(SoundEngine, ALockedSourceIsSkipped)
{
    engine->defineSourceGroups({4});
    std::vector<unsigned int> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(play());
    // Defines the groups a second time; the play that follows still gets the first source, so the
    // names collected above remain valid.
    engine->defineSourceGroups({4});
    EXPECT_EQ(play(), names[0]);
    // Takes the next source in turn, names[1], and keeps it locked for as long as the object is
    // held.
    std::shared_ptr<ZSSoundSource> held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->sourceId(), names[1]);
    EXPECT_EQ(held->soundId(), 0);
    std::vector<unsigned int> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(play());
    // The hand-out goes round 2, 3, 0 and then back to 2, passing over the held source 1.
    EXPECT_EQ(order, (std::vector<unsigned int>{names[2], names[3], names[0], names[2]}));

    held.reset();  // releasing the object unlocks its source
    // The round continues after names[2]: 3, 0 and then 1, which is available again.
    EXPECT_EQ(play(), names[3]);
    EXPECT_EQ(play(), names[0]);
    EXPECT_EQ(play(), names[1]);

    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), ZSNoSourceSoundID) << "no such group";
}

TEST_F(SoundEngine, TheBufferTableGrowsInStepsOfSixteen)
{
    struct Case {
        int id;
        int total;
    };
    // The table starts at 64 and grows until the ID fits: 63 needs no growth, 64 needs one step to
    // 80, and 100 needs three steps to 112.
    for (const Case& c : {Case{63, 64}, Case{64, 80}, Case{80, 96}, Case{100, 112}}) {
        SCOPED_TRACE(c.id);
        // Destroyed first on purpose: assigning the new engine directly would construct it while
        // the old one still held the output.
        engine.reset();
        engine = std::make_unique<ZSSoundEngine>();
        ASSERT_TRUE(load(c.id));
        EXPECT_EQ(engine->bufferTotal(), c.total);
        EXPECT_TRUE(engine->validateBufferId(c.id));
        EXPECT_NE(play(c.id), ZSMuteSoundID);
    }
    // A negative ID is refused and does not make the table grow.
    EXPECT_FALSE(engine->loadBufferFromData(-1, tone.data(), 0x1101, 2, 44100));
}

TEST_F(SoundEngine, ReloadingABufferStopsItsSourcesAndRenamesIt)
{
    const unsigned int before = engine->alBufferName(0);
    const unsigned int id = play();
    ASSERT_TRUE(engine->isSourcePlaying(id));
    // Loading into an occupied slot replaces the buffer, so sources playing the old one have to be
    // stopped and detached.
    ASSERT_TRUE(load(0));
    EXPECT_NE(engine->alBufferName(0), before);
    EXPECT_FALSE(engine->isSourcePlaying(id));
    // OpenAL refuses to delete a buffer that is still attached to a source, so the binding must be
    // gone, not only the playback.
    EXPECT_EQ(engine->boundBufferOfSource(id), 0u);

    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(play(), ZSMuteSoundID);
    // 64 is the first ID past a table of 64 entries, and unloading must not grow it.
    EXPECT_FALSE(engine->unloadBuffer(64)) << "outside the table";
}

TEST_F(SoundEngine, RefusalsAndBufferFacts)
{
    // 176400 bytes of 16-bit stereo at 44.1 kHz last one second.
    std::vector<std::int16_t> stereo(88200, 0);
    ASSERT_TRUE(engine->loadBufferFromData(1, stereo.data(), 0x1103, 176400, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(1), 176400);
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    // Slot 7 lies inside the table but holds nothing; -1 tells that apart from a sound of zero
    // length.
    EXPECT_EQ(engine->bufferDurationInSeconds(7), -1.0f);

    EXPECT_FALSE(engine->loadBufferFromData(2, nullptr, 0x1101, 10, 44100));
    EXPECT_EQ(play(2), ZSMuteSoundID) << "a buffer that failed to load";
    EXPECT_EQ(play(500), ZSMuteSoundID) << "outside the table";

    const unsigned int running = play();
    // Passing true here silences the group: the running sound stops and new plays return the mute
    // ID until false is passed. The engine-wide setEnabled() below works the other way round, with
    // false refusing plays.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_FALSE(engine->isSourcePlaying(running));
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(play(), ZSMuteSoundID);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(play(), ZSMuteSoundID);

    engine->setEnabled(false);
    EXPECT_EQ(play(), ZSMuteSoundID);
    engine->setEnabled(true);
    EXPECT_NE(play(), ZSMuteSoundID);
}

TEST_F(SoundEngine, MasterGainAndMuteAsKeptAndAsHeard)
{
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    // Muting leaves the stored gain readable, and a gain set while muted takes effect on unmuting.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMasterGain(0.3f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);

    // OpenAL ramps a gain change over the first frames it mixes: each level is measured
    // after a settling stretch.
    auto heard = [] {
        // This block is rendered and thrown away, so the ramp does not distort the level measured
        // next.
        LoopbackOutput::render(2048);
        return zptest::rms(LoopbackOutput::render(4410), 0);
    };
    engine->setMasterGain(1.0f);
    play(0, 1.0f, 1.0f);
    const double full = heard();
    ASSERT_GT(full, 1000.0);
    engine->setMasterGain(0.5f);
    // Levels are compared as ratios to the full-gain measurement, which keeps the check
    // independent of the mixer's absolute output level.
    EXPECT_NEAR(heard() / full, 0.5, 0.05);
    engine->setMute(true);
    EXPECT_LT(heard(), full * 0.005) << "silent but for the ramp's tail";
    engine->setMute(false);
    // Unmuting returns to the gain of 0.5 set before the mute, not to full level.
    EXPECT_NEAR(heard() / full, 0.5, 0.05);
}

TEST_F(SoundEngine, PitchGainAndLoopingReachTheMix)
{
    const unsigned int normal = play(0, 1.0f, 1.0f, false);
    LoopbackOutput::render(1024);  // past the start's ramp
    const std::vector<std::int16_t> base = LoopbackOutput::render(8820);
    engine->stopSound(normal);
    const unsigned int fast = play(0, 2.0f, 0.25f, false);
    LoopbackOutput::render(1024);
    // At double speed, the 9844 frames rendered so far use 19688 of the tone's 44100, so the
    // measured stretch is all sound.
    const std::vector<std::int16_t> doubled = LoopbackOutput::render(8820);
    // Twice the pitch crosses zero twice as often in the same number of output frames.
    EXPECT_NEAR(double(zptest::zeroCrossings(doubled, 0)) / zptest::zeroCrossings(base, 0), 2.0, 0.1);
    EXPECT_NEAR(zptest::rms(doubled, 0) / zptest::rms(base, 0), 0.25, 0.03);

    // Unlooped, the one-second sound at double speed has ended after 0.6 s more.
    LoopbackOutput::render(26460);
    EXPECT_FALSE(engine->isSourcePlaying(fast));
    const unsigned int looped = play(0, 2.0f, 1.0f, true);
    // One second of output covers the tone twice, so a source still playing here must have wrapped
    // around.
    LoopbackOutput::render(44100);
    EXPECT_TRUE(engine->isSourcePlaying(looped));
    EXPECT_GT(zptest::rms(LoopbackOutput::render(4410), 0), 1000.0);
}

TEST_F(SoundEngine, ASoundSourceControlsItsSource)
{
    std::shared_ptr<ZSSoundSource> source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    source->setGain(0.4f);
    source->setMute(true);
    // Mute is kept apart from the gain, so the getter still reports 0.4 while the source is
    // silent.
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    // Disabling stops the running sound and also makes later play() calls fail.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
}

TEST(AudioInterruptTargetGroup, PassesChangesOnceToEveryTarget)
{
    // Logs each setter call in order, so that a repeated or missing notification shows up as well
    // as a wrong final state.
    struct Target : ZSAudioInterruptTarget {
        bool mute() const override { return muted; }
        void setMute(bool m) override { calls.push_back(m ? "mute" : "unmute"), muted = m; }
        bool enabled() const override { return on; }
        void setEnabled(bool e) override { calls.push_back(e ? "enable" : "disable"), on = e; }
        bool muted = false;
        bool on = true;
        std::vector<std::string> calls;
    };
    ZSAudioInterruptTargetGroup group;
    auto a = std::make_shared<Target>();
    auto b = std::make_shared<Target>();
    // Muted while still empty, to show that targets added later receive the current state. Both
    // settings are sent on joining, even though enabled is already the target's own default.
    group.setMute(true);
    group.addAudioInterruptTarget(a);
    group.addAudioInterruptTarget(b);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"mute", "enable"})) << "a new target takes the group's state";
    // The group is already muted, so this call reaches no target and adds nothing to the logs.
    group.setMute(true);
    group.setMute(false);
    // Removal goes by address. After it, b still gets no "disable", while a does.
    group.removeAudioInterruptTarget(b.get());
    group.setEnabled(false);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"mute", "enable", "unmute", "disable"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"mute", "enable", "unmute"}));
}

}  // namespace
