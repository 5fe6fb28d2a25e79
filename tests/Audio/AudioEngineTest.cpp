// The stand-alone audio engine on OpenAL Soft's null output, with real loading workers and
// the director's scheduler pumped by the test: audio IDs, the global and per-profile limits,
// volumes and states, finish callbacks, uncaching, the enable switch, source hand-out,
// interruptions and shutdown with work still in flight.

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioCache.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioEngineImpl.h"
#include "Audio/AudioPlayer.h"
#include "AudioFixtures.h"
#include "Foundation/Core/Director.h"
#include "MainThreadPump.h"
#include "Platform/Host/HostClock.h"
#include "TestFiles.h"

namespace {

using zcore::experimental::AudioEngine;
using zcore::experimental::AudioEngineImpl;
using zcore::experimental::AudioEngineSessionEvent;
using zcore::experimental::AudioEngineSessionHandler;
using zcore::experimental::AudioProfile;
using State = AudioEngine::AudioInstanceState;

// Drives the static AudioEngine through its public calls and checks the result at three depths:
// the engine's own answers, the back end's players, caches and free sources, and the OpenAL source
// itself. Loading runs on worker threads, but states, finish callbacks and preload answers come
// forward when the test pumps the scheduler, so a test decides what has been delivered by pumping
// or by holding back. Engine state outlives a test, so SetUp restores the settings and TearDown
// ends the back end. IDs then start from 0 again, which many expectations rely on.
class AudioEngineTest : public ::testing::Test {
protected:
    // Both settings belong to the engine and not to the fixture, and tests change them: the
    // profile test leaves the limit at 1. Without the reset here, a later test could have its
    // second play refused.
    void SetUp() override
    {
        dir = zptest::freshFolder("audio-engine");
        AudioEngine::setMaxAudioInstance(24);
        AudioEngine::setEnabled(true);
    }
    // Runs after a failed ASSERT as well, so players, caches and loads of a broken test do not
    // reach the next one.
    void TearDown() override { AudioEngine::end(); }

    // A sine wave file of the given length, written by libsndfile.
    std::string tone(const std::string& name, double seconds, int rate = 44100, int channels = 1,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        const std::string path = dir + "/" + name;
        // A value-returning function cannot use ASSERT, so a failed write is recorded and the path
        // is returned anyway. The length goes over in frames, cut to a whole number: 0.5 s at
        // 44100 Hz is 22050 frames.
        EXPECT_TRUE(zptest::writeToneFile(path, format, channels, rate, long(seconds * rate)));
        return path;
    }
    // A state moves on only when the scheduler runs, so sleeping would not do here. The result
    // belongs inside an ASSERT, because what follows usually reads a source that has to be
    // playing.
    static bool pumpUntilState(int id, State state)
    {
        return zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == state; });
    }
    // The ID must belong to a live instance, as its player is dereferenced directly. A test that
    // needs the source after the sound has ended has to fetch it beforehand.
    static unsigned int sourceOf(int id)
    {
        return AudioEngine::backEnd()->playerFor(id)->_alSource;
    }
    // Asks OpenAL and not the engine, so it can show a source already playing while the engine
    // still reports Initializing. If the query fails, the 0 stays, which equals none of the OpenAL
    // source states.
    static ALint sourceState(unsigned int source)
    {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Emptied for each test, which is what makes missing.wav certain to be missing.
    std::string dir;
};

TEST_F(AudioEngineTest, IdsStartAtZeroRiseByOneAndAreNeverReused)
{
    const std::string file = tone("short.wav", 0.3);
    EXPECT_EQ(AudioEngine::play2d(file), 0);
    EXPECT_EQ(AudioEngine::play2d(file), 1);
    // Stopping 0 must not free its number: the next play gets 2, and the two instances counted
    // after it are 1 and 2.
    AudioEngine::stop(0);
    EXPECT_EQ(AudioEngine::getState(0), State::Error);
    EXPECT_EQ(AudioEngine::play2d(file), 2);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
    // A missing file is refused without a log line and uses no ID.
    const std::string out = zptest::capturedStdout([&] {
        EXPECT_EQ(AudioEngine::play2d(dir + "/missing.wav"), AudioEngine::INVALID_AUDIO_ID);
    });
    EXPECT_EQ(out, "");
    // Getting 3 and not 4 shows that the refused play used up no ID.
    EXPECT_EQ(AudioEngine::play2d(file), 3);
}

TEST_F(AudioEngineTest, TheTwentyFifthInstanceIsRefusedAndTheLimitOnlyTakesOneToTwentyFour)
{
    const std::string file = tone("loop.wav", 0.3);
    // Looping keeps the 24 instances alive, so none can end and make room before the play that has
    // to be refused.
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(AudioEngine::play2d(file, true), i);
    std::string out = zptest::capturedStdout([&] {
        EXPECT_EQ(AudioEngine::play2d(file, true), AudioEngine::INVALID_AUDIO_ID);
    });
    EXPECT_NE(out.find("Fail to play " + file + " cause by limited max instance of AudioEngine"), std::string::npos)
        << out;
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 24);

    struct Case {
        int limit;
        bool accepted;
        int after;
    };
    // The order of the cases matters. The three refused values must leave the 24 from SetUp in
    // place, 1 is then accepted although 24 instances are live, and the last case raises the limit
    // to 24 again, which the play after the loop needs.
    for (const Case& c : {Case{0, false, 24}, Case{25, false, 24}, Case{-3, false, 24}, Case{1, true, 1},
                          Case{24, true, 24}}) {
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.limit), c.accepted) << c.limit;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), c.after) << c.limit;
    }
    // With one freed the next play goes through.
    AudioEngine::stop(5);
    // IDs 0 to 23 were handed out and the refused play took none, so this one is 24. With 23
    // instances live it fits under the limit.
    EXPECT_EQ(AudioEngine::play2d(file, true), 24);
}

TEST_F(AudioEngineTest, ProfilesLimitLiveInstancesAndTheDelayBetweenPlays)
{
    // On a virtual clock the time between plays changes only through advance, so the delay checks
    // do not depend on how fast the test runs.
    zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(1.7e9));
    const std::string file = tone("short.wav", 0.3);

    AudioProfile two{"two", 2, 0.0};
    const int a = AudioEngine::play2d(file, true, 1.0f, &two);
    const int b = AudioEngine::play2d(file, true, 1.0f, &two);
    ASSERT_NE(a, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(b, AudioEngine::INVALID_AUDIO_ID);
    std::string out = zptest::capturedStdout([&] {
        EXPECT_EQ(AudioEngine::play2d(file, true, 1.0f, &two), AudioEngine::INVALID_AUDIO_ID);
    });
    EXPECT_NE(out.find("Fail to play " + file + " cause by limited max instance of AudioProfile"), std::string::npos);
    ASSERT_NE(AudioEngine::getProfile(a), nullptr);
    EXPECT_EQ(AudioEngine::getProfile(a)->name, "two");
    // Looking up by instance and by name must give the same stored profile. The test compares
    // these two pointers, not the address of its own local profile.
    EXPECT_EQ(AudioEngine::getProfile(a), AudioEngine::getProfile("two"));
    AudioEngine::stop(a);
    // The limit counts live instances, not plays so far: this is the third accepted play under a
    // limit of 2, possible because one was stopped.
    EXPECT_NE(AudioEngine::play2d(file, true, 1.0f, &two), AudioEngine::INVALID_AUDIO_ID);

    // A minimum delay of 0.5 s: never refused on a fresh profile, refused 0.2 s later,
    // accepted once 0.5 s have passed.
    AudioProfile slow{"slow", 0, 0.5};
    // The instance limit of 0 means no limit here; otherwise this first play would already be
    // refused.
    EXPECT_NE(AudioEngine::play2d(file, false, 1.0f, &slow), AudioEngine::INVALID_AUDIO_ID);
    zhost::HostClock::current()->advance(0.2);
    out = zptest::capturedStdout([&] {
        EXPECT_EQ(AudioEngine::play2d(file, false, 1.0f, &slow), AudioEngine::INVALID_AUDIO_ID);
    });
    EXPECT_NE(out.find("Fail to play " + file + " cause by limited minimum delay"), std::string::npos);
    zhost::HostClock::current()->advance(0.31);
    // 0.2 + 0.31 = 0.51 s have passed since the accepted play, but only 0.31 s since the refused
    // one. Acceptance shows that a refused play does not restart the delay.
    EXPECT_NE(AudioEngine::play2d(file, false, 1.0f, &slow), AudioEngine::INVALID_AUDIO_ID);

    // A named profile is stored even when its play is refused.
    AudioProfile refused{"refused", 1, 0.0};
    // Several instances from above are still live, so a global limit of 1 refuses the next play
    // before the profile's own limit of 1 could matter.
    AudioEngine::setMaxAudioInstance(1);
    EXPECT_EQ(AudioEngine::play2d(file, false, 1.0f, &refused), AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(AudioEngine::getProfile("refused"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile("refused")->instanceLimit, 1u);
    // Takes the virtual clock out again, so that later tests do not run on a clock that stands
    // still.
    zhost::HostClock::setCurrent(nullptr);
}

TEST_F(AudioEngineTest, TheDefaultProfileAppliesOnceItHasBeenAskedFor)
{
    const std::string file = tone("short.wav", 0.3);
    const int before = AudioEngine::play2d(file, true);
    EXPECT_EQ(AudioEngine::getProfile(before), nullptr) << "no default helper until asked for";
    AudioProfile* defaults = AudioEngine::getDefaultProfile();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->name, "");
    // Writes through the returned pointer into the engine's own default profile, so the limit
    // holds for later plays without another call.
    defaults->instanceLimit = 1;
    // Accepted under a limit of 1 although the earlier instance still loops: that one started
    // without a profile and does not count against it.
    const int first = AudioEngine::play2d(file, true);
    ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile(first), defaults);
    EXPECT_EQ(AudioEngine::play2d(file, true, 1.0f, defaults), AudioEngine::INVALID_AUDIO_ID);
    // Leaving the profile out and passing the default one explicitly must come to the same
    // refusal.
    EXPECT_EQ(AudioEngine::play2d(file, true), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, VolumesAreClampedAndAnUnchangedVolumeIsNotPassedOn)
{
    const std::string file = tone("loop.wav", 0.3);
    const int loud = AudioEngine::play2d(file, true, 1.5f);
    const int quiet = AudioEngine::play2d(file, true, -0.2f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loud), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(quiet), 0.0f);
    // The source gets its volume when it is started, so both instances have to be playing before
    // their gain is read.
    ASSERT_TRUE(pumpUntilState(loud, State::Playing));
    ASSERT_TRUE(pumpUntilState(quiet, State::Playing));
    float gain = -1.0f;
    alGetSourcef(sourceOf(quiet), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f) << "the clamped volume is what plays";

    AudioEngine::setVolume(loud, 0.5f);
    alGetSourcef(sourceOf(loud), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    // Change the source behind the engine's back: the same volume again does not reach it.
    alSourcef(sourceOf(loud), AL_GAIN, 0.9f);
    // The engine compares with the volume it stored, 0.5, and not with the source's gain. The 0.9
    // set directly therefore survives.
    AudioEngine::setVolume(loud, 0.5f);
    alGetSourcef(sourceOf(loud), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.9f);
    AudioEngine::setVolume(loud, 7.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loud), 1.0f);
    // OpenAL's refusals are logged by the back end with the operation's signature.
    const std::string refused = zptest::capturedStdout([&] { AudioEngine::backEnd()->setVolume(loud, -1.0f); });
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with the tag.
    EXPECT_EQ(refused.rfind("E/AudioEngine-inl (", 0), 0u) << refused;
    EXPECT_NE(refused.find("AudioEngineImpl::setVolume(int, float): audio id = " + std::to_string(loud) + ", error = a003"),
              std::string::npos)
        << refused;

    // IDs that are not live.
    std::string out = zptest::capturedStdout([&] {
        // An ID that is not live yields a neutral value, 0 or false, plus a log line, so a caller
        // cannot tell a muted instance from a missing one by the volume alone.
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(99), 0.0f);
        EXPECT_FALSE(AudioEngine::isLoop(99));
    });
    EXPECT_NE(out.find("AudioEngine::getVolume-->The audio instance 99 is non-existent"), std::string::npos);
    EXPECT_NE(out.find("AudioEngine::isLoop-->The audio instance 99 is non-existent"), std::string::npos);
}

TEST_F(AudioEngineTest, PauseAndResumeActOnlyOnceTheInstancePlays)
{
    const std::string file = tone("loop.wav", 0.5);
    // Looped, so that the 0.5 s sound cannot end while the states are being checked.
    const int id = AudioEngine::play2d(file, true);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::Initializing) << "pause before the first update changes nothing";
    // Until the instance plays, its length is unknown and reported as -1, its position is 0, and
    // seeking is refused.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.1f));

    ASSERT_TRUE(pumpUntilState(id, State::Playing));
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.5f, 1e-4);
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.25f));
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::Playing) << "resume only from Paused";
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::Paused);
    // The engine's state and the source's state are checked separately, since a pause that only
    // changed the engine's record would leave the sound running.
    EXPECT_EQ(sourceState(sourceOf(id)), AL_PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    EXPECT_EQ(sourceState(sourceOf(id)), AL_PLAYING);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(id), State::Paused);
}

TEST_F(AudioEngineTest, AFinishedSoundIsRemovedBeforeItsCallbackRunsOnceOnTheMainThread)
{
    const std::string file = tone("short.wav", 0.2);
    const int id = AudioEngine::play2d(file);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    // Fetched while the player still exists; once the sound has finished there is no player left
    // to ask.
    const unsigned int source = sourceOf(id);
    int calls = 0;
    // The starting values of the state and the count are ones the later checks reject, so a
    // callback that fails to set them cannot pass by accident.
    State stateInside = State::Playing;
    std::string pathInside;
    std::thread::id threadInside;
    int countInside = -1;
    AudioEngine::setFinishCallback(id, [&](int finished, const std::string& path) {
        ++calls;
        stateInside = AudioEngine::getState(finished);
        countInside = AudioEngine::getPlayingAudioCount();
        pathInside = path;
        threadInside = std::this_thread::get_id();
    });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return calls > 0; }));
    // Keeps pumping after the first call, so that a second one would have time to show up.
    zptest::runSchedulerFor(std::chrono::milliseconds(150));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stateInside, State::Error);
    // A count of 0 and the state Error seen from inside the callback prove that the instance was
    // removed first.
    EXPECT_EQ(countInside, 0);
    EXPECT_EQ(pathInside, file);
    EXPECT_EQ(threadInside, std::this_thread::get_id());
    EXPECT_EQ(AudioEngine::backEnd()->freeSources().back(), source) << "the source goes to the end of the list";
    EXPECT_FALSE(AudioEngine::backEnd()->updateScheduled()) << "no update runs without players";
}

TEST_F(AudioEngineTest, AFinishCallbackMayPlayTheNextSound)
{
    const std::string file = tone("short.wav", 0.15);
    int next = AudioEngine::INVALID_AUDIO_ID;
    const int first = AudioEngine::play2d(file);
    // The new play happens inside the update that is just removing the finished player, so the
    // update must cope with its player list growing at that moment.
    AudioEngine::setFinishCallback(first, [&](int, const std::string& path) { next = AudioEngine::play2d(path); });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return next != AudioEngine::INVALID_AUDIO_ID; }));
    EXPECT_EQ(next, first + 1);
    EXPECT_TRUE(pumpUntilState(next, State::Playing));
    // The first player is gone by now. The update must still stay scheduled for the new one, or
    // that sound's end would go unnoticed.
    EXPECT_TRUE(AudioEngine::backEnd()->updateScheduled());
}

TEST_F(AudioEngineTest, UncacheStopsEveryInstanceOfTheFileWithoutCallbacks)
{
    const std::string file = tone("loop.wav", 0.3);
    const std::string other = tone("other.wav", 0.3);
    const int a = AudioEngine::play2d(file, true);
    const int b = AudioEngine::play2d(file, true);
    const int c = AudioEngine::play2d(other, true);
    int calls = 0;
    // One counter serves the three instances, so a single unwanted callback from whichever of them
    // shows up.
    for (int id : {a, b, c})
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(pumpUntilState(b, State::Playing));
    ASSERT_EQ(AudioEngine::getPlayingAudioCount(), 3);

    AudioEngine::uncache(file);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    EXPECT_EQ(AudioEngine::getState(a), State::Error);
    EXPECT_EQ(AudioEngine::getState(b), State::Error);
    EXPECT_EQ(AudioEngine::backEnd()->cacheFor(file), nullptr);
    EXPECT_NE(AudioEngine::backEnd()->cacheFor(other), nullptr);
    // Two of the three instances gave their sources back, leaving 24 - 1 = 23 free.
    EXPECT_EQ(AudioEngine::backEnd()->freeSources().size(), 23u);
    // Gives a callback that was merely postponed the chance to arrive before the counter is
    // checked.
    zptest::runSchedulerFor(std::chrono::milliseconds(150));
    EXPECT_EQ(calls, 0);

    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::backEnd()->cacheCount(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST_F(AudioEngineTest, DisablingStopsEverythingAndRefusesPlaysAndPreloadsUntilEnabled)
{
    const std::string file = tone("loop.wav", 0.3);
    AudioEngine::play2d(file, true);
    AudioEngine::play2d(file, true);
    AudioEngine::setEnabled(false);
    EXPECT_FALSE(AudioEngine::isEnabled());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::backEnd()->playerCount(), 0u);
    EXPECT_EQ(AudioEngine::play2d(file, true), AudioEngine::INVALID_AUDIO_ID);
    std::vector<bool> answers;
    AudioEngine::preload(file, [&](bool ok) { answers.push_back(ok); });
    AudioEngine::preload(file, nullptr);  // no callback: nothing to tell, nothing happens
    // The scheduler has not been pumped, so the false must have come from within preload itself.
    EXPECT_EQ(answers, std::vector<bool>{false});

    AudioEngine::setEnabled(true);
    AudioEngine::preload(file, [&](bool ok) { answers.push_back(ok); });
    // The answer for a file that still has to load comes through the scheduler, unlike the two
    // refusals in this test.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1]);
    AudioEngine::preload(dir + "/missing.wav", [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers.size(), 3u) << "a missing file is answered at once";
    EXPECT_FALSE(answers[2]);
    EXPECT_NE(AudioEngine::play2d(file, true), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, SourcesAreHandedOutInArrayOrderAndGivenBackToTheEnd)
{
    const std::string file = tone("loop.wav", 0.3);
    // Creates the back end without playing anything, so the free list can be seen while it is
    // still complete.
    ASSERT_TRUE(AudioEngine::lazyInit());
    AudioEngineImpl* impl = AudioEngine::backEnd();
    EXPECT_EQ(AudioEngine::threadPool()->workerCount(), 4);
    ASSERT_EQ(impl->freeSources().size(), 24u);
    std::vector<unsigned int> expected;
    for (int i = 0; i < 24; ++i)
        expected.push_back(impl->sourceAt(i));
    EXPECT_EQ(std::vector<unsigned int>(impl->freeSources().begin(), impl->freeSources().end()), expected);

    const int first = AudioEngine::play2d(file, true);
    const int second = AudioEngine::play2d(file, true);
    EXPECT_EQ(sourceOf(first), expected[0]);
    EXPECT_EQ(sourceOf(second), expected[1]);
    // The free list now runs from the third source to the last, followed by the first. The next
    // play therefore takes the third, not the one just released.
    AudioEngine::stop(first);  // gives the source back before it returns
    EXPECT_EQ(impl->freeSources().back(), expected[0]);
    EXPECT_EQ(impl->freeSources().front(), expected[2]);
    EXPECT_EQ(sourceOf(AudioEngine::play2d(file, true)), expected[2]);
}

TEST_F(AudioEngineTest, OneCachePerPathStringAndAReadyCacheStartsTheSourceAtOnce)
{
    const std::string file = tone("loop.wav", 0.3);
    std::atomic<int> loads{0};
    bool loaded = false;
    AudioEngine::preload(file, [&](bool ok) { loaded = ok; });
    AudioEngine::preload(file, [&](bool) { ++loads; });
    // Both preloads of the path must be answered, although they share a single cache.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return loaded && loads == 1; }));
    AudioEngineImpl* impl = AudioEngine::backEnd();
    EXPECT_EQ(impl->cacheCount(), 1u);
    // The cache count alone would miss a cache that was replaced by a new one; an unchanged serial
    // shows that none was created.
    const std::uint32_t serials = zcore::experimental::AudioCache::lastSerial();

    const int id = AudioEngine::play2d(file, true);
    EXPECT_EQ(impl->cacheCount(), 1u) << "the same path reuses its cache";
    EXPECT_EQ(zcore::experimental::AudioCache::lastSerial(), serials);
    EXPECT_EQ(sourceState(sourceOf(id)), AL_PLAYING) << "a ready cache starts the source inside play2d";
    EXPECT_EQ(AudioEngine::getState(id), State::Initializing) << "the state follows at the next update";
    ASSERT_TRUE(pumpUntilState(id, State::Playing));

    // Caches are keyed by the path string as given. The added ./ names the same file but makes a
    // different key, so the sound is loaded and held twice.
    AudioEngine::play2d(dir + "/./loop.wav", true);
    EXPECT_EQ(impl->cacheCount(), 2u) << "another path string for the same file is another cache";
}

TEST_F(AudioEngineTest, AFileThatFailsToLoadAnswersFalseAndItsPlayIsRemovedWithoutCallback)
{
    // Three channels make a valid WAV file that the decoder refuses, so the failure comes from
    // loading and not from a missing file.
    const std::string file = tone("three.wav", 0.3, 44100, 3);
    bool answered = false;
    bool answer = true;
    std::thread::id answerThread;
    int calls = 0;
    int id = AudioEngine::INVALID_AUDIO_ID;
    // The capture starts before the play: the loader thread may fail and log at once.
    std::string out = zptest::capturedStdout([&] {
        // An ID is handed out because the file exists; that it cannot be decoded turns out only
        // later on a worker.
        id = AudioEngine::play2d(file);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
        AudioEngine::preload(file, [&](bool ok) {
            answered = true;
            answer = ok;
            answerThread = std::this_thread::get_id();
        });
        // Waits for the answer and the removal together, so the test does not depend on which
        // comes first.
        ASSERT_TRUE(zptest::runSchedulerUntil([&] { return answered && AudioEngine::getState(id) == State::Error; }));
    });
    EXPECT_FALSE(answer);
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    EXPECT_EQ(calls, 0);
    // The failed play had already taken a source, and it must come back although nothing was ever
    // played on it.
    EXPECT_EQ(AudioEngine::backEnd()->freeSources().size(), 24u);
    EXPECT_NE(out.find("E/AudioDecoder ("), std::string::npos) << out;
    EXPECT_NE(out.find("Unsupported Format, channel count is greater than stereo!"), std::string::npos) << out;
    EXPECT_NE(out.find("D/AudioEngine-inl ("), std::string::npos) << out;
    EXPECT_NE(out.find("AudioEngineImpl::_play2d, cache was destroyed or not ready!"), std::string::npos) << out;
}

TEST_F(AudioEngineTest, ALoopingWholeFileNeverFinishesAndStopRemovesItWithoutCallback)
{
    const std::string file = tone("short.wav", 0.1);
    const int id = AudioEngine::play2d(file, true);
    int calls = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(pumpUntilState(id, State::Playing));
    EXPECT_TRUE(AudioEngine::isLoop(id));
    // 400 ms is four times the length of the file, so a loop that ended by itself would be
    // noticed.
    zptest::runSchedulerFor(std::chrono::milliseconds(400));
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
    EXPECT_EQ(calls, 0);
    // Turning the loop off lets it end by itself.
    AudioEngine::setLoop(id, false);
    EXPECT_FALSE(AudioEngine::isLoop(id));
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return calls == 1; }));

    const int again = AudioEngine::play2d(file, true);
    AudioEngine::setFinishCallback(again, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(pumpUntilState(again, State::Playing));
    AudioEngine::stop(again);
    EXPECT_EQ(AudioEngine::backEnd()->playerCount(), 0u);
    zptest::runSchedulerFor(std::chrono::milliseconds(100));
    // The 1 comes from the first instance, which ended on its own; stopping the second one added
    // nothing.
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, InterruptionsTakeTheContextAwayAndGiveItBack)
{
    // The context exists only once the back end does, and without it there would be nothing to
    // take away.
    ASSERT_TRUE(AudioEngine::lazyInit());
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    AudioEngineSessionHandler handler;
    zcore::Director* director = zcore::Director::getInstance();

    // Began while active: nothing yet; the context goes when the app resigns.
    std::string out = zptest::capturedStdout([&] {
        // The second argument tells whether the app is active. While it is, the handler only notes
        // the interruption and leaves the context for WillResignActive.
        handler.handleInterruption(AudioEngineSessionEvent::InterruptionBegan, true);
    });
    EXPECT_NE(out.find("D/AudioEngine-inl ("), std::string::npos);
    EXPECT_NE(out.find("AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, "
                       "pauseOnResignActive = true"),
              std::string::npos);
    EXPECT_TRUE(AudioEngineSessionHandler::isAudioSessionInterrupted());
    EXPECT_EQ(alcGetCurrentContext(), context);
    handler.handleInterruption(AudioEngineSessionEvent::WillResignActive, false);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The note is used up once acted on, so a later resign without an interruption does not take
    // the context again.
    EXPECT_FALSE(AudioEngineSessionHandler::pauseOnResignActive());

    // Ended in the background: the context comes back when the app is active again.
    handler.handleInterruption(AudioEngineSessionEvent::InterruptionEnded, false);
    // The end of the interruption is only noted while the app is inactive; DidBecomeActive then
    // restores the context and clears the note.
    EXPECT_TRUE(AudioEngineSessionHandler::resumeOnBecomingActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    handler.handleInterruption(AudioEngineSessionEvent::DidBecomeActive, true);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(AudioEngineSessionHandler::resumeOnBecomingActive());

    // Began in the background: the context goes at once. Still interrupted when the app
    // becomes active: the director pauses; the end of the interruption resumes it.
    handler.handleInterruption(AudioEngineSessionEvent::InterruptionBegan, false);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    out = zptest::capturedStdout([&] { handler.handleInterruption(AudioEngineSessionEvent::DidBecomeActive, true); });
    EXPECT_NE(out.find("Audio session is still interrupted, pause director!"), std::string::npos);
    EXPECT_TRUE(director->isPaused());
    // With the app already active, no further event is needed: the end of the interruption resumes
    // the director and restores the context at once.
    handler.handleInterruption(AudioEngineSessionEvent::InterruptionEnded, true);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(alcGetCurrentContext(), context);

    // The older listener: 1 begins, 0 ends.
    zcore::experimental::AudioEngineInterruptionListenerCallback(nullptr, 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Ending with an end event also leaves the context current and the interruption over for the
    // tests that follow.
    zcore::experimental::AudioEngineInterruptionListenerCallback(nullptr, 0);
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(AudioEngineTest, EndWithLoadsQueuedAndStreamsPlayingReturnsAndStartsAfresh)
{
    // Streams: more than 1 MiB of PCM each. Loads: more files than workers.
    std::vector<std::string> streams;
    // 1.5 s at 192000 Hz, with two channels of 2 bytes, is 1,152,000 bytes, above the 1,048,576 of
    // 1 MiB. The load files come to only 352,800 bytes each.
    for (int i = 0; i < 3; ++i)
        streams.push_back(tone("stream" + std::to_string(i) + ".wav", 1.5, 192000, 2));
    std::vector<std::string> loads;
    for (int i = 0; i < 12; ++i)
        loads.push_back(tone("load" + std::to_string(i) + ".wav", 2.0, 44100, 2));

    std::vector<int> ids;
    for (const std::string& stream : streams)
        ids.push_back(AudioEngine::play2d(stream, true));
    for (int id : ids)
        ASSERT_TRUE(pumpUntilState(id, State::Playing));
    // Makes sure the file really is streamed; otherwise the test would pass without ending a
    // stream in progress.
    ASSERT_TRUE(AudioEngine::backEnd()->playerFor(ids[0])->_streamingSource);
    int answers = 0;
    for (const std::string& load : loads)
        AudioEngine::preload(load, [&](bool) { ++answers; });
    // Plays files whose loads were just requested, so the shutdown also meets players still
    // waiting for their cache. 3 + 12 = 15 instances stay under the limit of 24.
    for (const std::string& load : loads)
        AudioEngine::play2d(load);

    const auto start = std::chrono::steady_clock::now();
    // The scheduler has not run since the preloads, so none of their answers can have been
    // delivered yet.
    AudioEngine::end();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(AudioEngine::backEnd(), nullptr);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    // Pumping after the end would deliver an answer that had been left behind in the scheduler.
    zptest::runSchedulerFor(std::chrono::milliseconds(100));
    EXPECT_EQ(answers, 0) << "the caches are gone, so are their answers";

    // A new back end numbers from 0 and finds no stale instance.
    const int fresh = AudioEngine::play2d(streams[0]);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    EXPECT_EQ(AudioEngine::getState(fresh), State::Initializing);
}

TEST_F(AudioEngineTest, ANewFileIsAnsweredOnALaterPassAndAnAnswerPostedBeforeEndIsDropped)
{
    // Tiny files, more than workers: a worker may well have one ready before preload returns.
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i)
        files.push_back(tone("tiny" + std::to_string(i) + ".wav", 0.01));
    int answers = 0;
    for (const std::string& file : files)
        AudioEngine::preload(file, [&](bool) { ++answers; });
    const int answeredInCall = answers;
    EXPECT_EQ(answeredInCall, 0) << "a new file is answered on a later scheduler pass, never inside preload";

    // Every load ends and posts its answer while the scheduler does not run.
    for (const std::string& file : files) {
        const auto* cache = AudioEngine::backEnd()->cacheFor(file);
        ASSERT_NE(cache, nullptr);
        // Sleeps and does not pump, because pumping would deliver the very answers that must still
        // be waiting at the end. The wait is limited to 1000 times 2 ms, about 2 s a file.
        for (int i = 0; i < 1000 && !cache->loadingFinished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(cache->loadingFinished) << file;
    }
    AudioEngine::end();
    zptest::runSchedulerFor(std::chrono::milliseconds(100));
    EXPECT_EQ(answers, answeredInCall) << "answers posted by an ended back end's caches are dropped";

    // The next back end answers its own preloads.
    bool loaded = false;
    // Loads a file the ended back end had also loaded, so an old callback still tied to that path
    // would raise the count checked below.
    AudioEngine::preload(files[0], [&](bool ok) { loaded = ok; });
    EXPECT_TRUE(zptest::runSchedulerUntil([&] { return loaded; }));
    EXPECT_EQ(answers, answeredInCall);
}

TEST_F(AudioEngineTest, AStartNoticeFromAnEndedBackEndNeverReachesTheNextOnesInstance)
{
    const std::string file = tone("loop.wav", 0.3);
    const int old = AudioEngine::play2d(file, true);
    ASSERT_EQ(old, 0);
    // Started by the loading worker (and its notice posted) while the scheduler does not run.
    const unsigned int source = sourceOf(old);
    // Sleeping for up to 500 times 2 ms, about 1 s, lets the worker start the source while its
    // notice stays undelivered.
    for (int i = 0; i < 500 && sourceState(source) != AL_PLAYING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(sourceState(source), AL_PLAYING);
    AudioEngine::end();

    // The new instance has the same ID as the old one, so a leftover notice would fit it. Its
    // three-channel file cannot load, so Playing could come only from such a notice.
    const int fresh = AudioEngine::play2d(tone("three.wav", 0.3, 44100, 3));
    ASSERT_EQ(fresh, 0) << "the new back end hands out 0 again";
    bool sawPlaying = false;
    ASSERT_TRUE(zptest::runSchedulerUntil([&] {
        // Looks at the state on each check and remembers a hit, since a brief Playing would be
        // gone again by the time the state is Error.
        sawPlaying = sawPlaying || AudioEngine::getState(fresh) == State::Playing;
        return AudioEngine::getState(fresh) == State::Error;
    }));
    EXPECT_FALSE(sawPlaying) << "a file that never loads never plays";
}

}  // namespace
