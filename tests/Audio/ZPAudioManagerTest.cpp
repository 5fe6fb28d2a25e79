// The audio manager over the real stack (OpenAL Soft's null output, the object store for
// resource paths, the environment settings, the director's scheduler under a hand-driven
// clock).

#include <gtest/gtest.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "Audio/SimpleAudioEngine.h"
#include "Audio/SimpleAudioEnginePlatform.h"
#include "Audio/ZPAudioManager.h"
#include "Audio/ZSAudioManager.h"
#include "Audio/ZSBufferManager.h"
#include "Audio/ZSSoundEngine.h"
#include "AudioFixtures.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPNotificationManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPEnvironmentManager.h"

namespace {

// Each test here starts with a soundtrack on disk and the shared manager at hand. Results are
// checked from three sides: the manager's own getters, the live session with its player and
// sources, and the stored settings.
class AudioManager : public ::testing::Test {
protected:
    // The soundtrack must be on disk before a test calls setupAudio(), because that call starts
    // the music as soon as the volume is above 0. With 44100 frames at 44100 Hz it lasts one
    // second.
    void SetUp() override
    {
        store = fixture.store();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(zptest::writeToneFile(fixture.bundleDir() + "/Soundtrack.mp3",
                                          SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 44100));
        manager = ZPAudioManager::sharedManager();
    }

    // Records a package sound file and puts it on disk; returns its resource ID.
    std::string installSound(const std::string& key, const std::string& file, int frames = 4410)
    {
        // The parts are joined with "+": key "Common" and file "Click.wav" give the ID
        // "KaloMenu+Common+Click.wav", recorded under the base ID "KaloMenu+Common".
        const std::string fullName = "KaloMenu+" + key + "+" + file;
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function returning a string. A failed record is therefore reported while the test
        // runs on.
        EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+" + key, false, fullName));
        zptest::WaveSpec spec;
        spec.frames = frames;
        zptest::writeBytes(ZPFileManager::getStoragePathForFile(fullName), zptest::makeWaveBytes(spec));
        return fullName;
    }

    template <typename Fn>
    std::string outputOf(Fn&& fn)
    {
        // GoogleTest allows one stdout capture at a time, so fn must not call outputOf itself. The
        // captured text keeps its newlines, which is why the expected messages end in "\n".
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    // Scheduler time is passed in by hand, so a fade of more than two seconds runs without
    // waiting. Sound playback is not driven by this, so tests that need a sound to end really
    // sleep.
    static void tick(float seconds) { zcore::Director::getInstance()->getScheduler()->update(seconds); }
    static ZSAudioManager* session() { return ZSAudioManager::existingManager(); }
    // This reads the saved setting, not the volume in force. The two differ after a volume call
    // with false and during a fade.
    static float stored(const char* key)
    {
        return ZPEnvironmentManager::sharedManager()->getDataForKey(key).get<float>();
    }

    zptest::ObjectStoreFixture fixture;
    ZPZephrinObjectManager* store = nullptr;
    ZPAudioManager* manager = nullptr;
};

TEST_F(AudioManager, RetainCountsShareAnEffectUntilItsLastRelease)
{
    const std::string click = installSound("Common", "Click.wav");
    // Two loads of the same ID bring the count to 2, so it takes two releases to unload the
    // effect.
    ASSERT_TRUE(manager->loadEffectWithResourceID(click));
    ASSERT_TRUE(manager->loadEffectWithResourceID(click));
    const std::string path = ZPFileManager::getPathForResourceID(click);
    // The buffer manager answers -1 for a file without a buffer. The same query after the last
    // release shows that the buffer itself is gone, not just the count.
    EXPECT_NE(SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(path, false), -1);

    manager->removeEffectWithResourceID(click);
    EXPECT_EQ(manager->retainCountOf(click), 1);
    // One remaining load is enough to play. This also leaves a remembered sound behind, so the
    // empty list after the last release proves that unloading clears it.
    EXPECT_NE(manager->playEffectWithResourceID(click, false), ZPAudioManager::kInvalidSoundID);
    manager->removeEffectWithResourceID(click);
    EXPECT_FALSE(manager->isEffectLoaded(click));
    EXPECT_TRUE(manager->playingSoundIDsOf(click).empty());
    EXPECT_EQ(SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(path, false), -1) << "unloaded";

    // A third release finds no entry: it logs and changes nothing else that the test can see,
    // rather than taking the count below zero.
    EXPECT_EQ(outputOf([&] { manager->removeEffectWithResourceID(click); }),
              "ZPAudioManager removeEffectWithResourceID: Attempted to release non-existing sound resource " + click + "\n");
    EXPECT_EQ(outputOf([&] { EXPECT_FALSE(manager->loadEffectWithResourceID("KaloMenu+Common+None.wav")); }),
              "ZPAudioManager loadEffectWithResourceID: File not found for resource id KaloMenu+Common+None.wav!\n");

    // Loading it as music sets the count to 1, whatever it was.
    manager->loadEffectWithResourceID(click);
    // The count stands at 2 here, so the 1 after the music load can come neither from adding to it
    // nor from leaving it alone.
    manager->loadEffectWithResourceID(click);
    ASSERT_TRUE(manager->loadBackgroundMusicWithResourceID(click));
    EXPECT_EQ(manager->retainCountOf(click), 1);
}

TEST_F(AudioManager, PlayingWhatIsNotLoadedIsLoggedAndRemembersNothing)
{
    std::string output = outputOf([&] {
        // The expected value is written as a literal, which pins the number callers receive as
        // well as the failure itself.
        EXPECT_EQ(manager->playEffectWithResourceID("KaloMenu+Common+Click.wav", false), 0xFFFFFFFFu);
    });
    EXPECT_EQ(output, "ZPAudioManager playEffectWithResourceID:andPitch:andVolume: Sound resource not loaded for "
                      "resourceID KaloMenu+Common+Click.wav!\n");
    EXPECT_TRUE(manager->playingSoundIDsOf("KaloMenu+Common+Click.wav").empty());
    output = outputOf([&] { EXPECT_EQ(manager->playRandomEffectWithResourceIDs({}, 1.0f, 1.0f, false), 0xFFFFFFFFu); });
    EXPECT_NE(output, "") << "an empty list is reported";
}

TEST_F(AudioManager, ARandomChoiceNeverRepeatsTheLastIndexOfAnyList)
{
    std::vector<std::string> ids;
    for (const char* name : {"A.wav", "B.wav", "C.wav", "D.wav", "E.wav"}) {
        ids.push_back(installSound("Pick", name));
        ASSERT_TRUE(manager->loadEffectWithResourceID(ids.back()));
    }
    // The deque is shared because the manager holds on to the random source while the test refills
    // the script. Capturing the pointer by value keeps the deque alive for as long as the source
    // exists.
    auto script = std::make_shared<std::deque<std::uint32_t>>();
    // Each draw takes one number from the front. Drawing from an empty deque is undefined, so a
    // script must hold at least as many numbers as the calls under test will ask for.
    manager->setRandomSource([script] {
        const std::uint32_t r = script->front();
        script->pop_front();
        return r;
    });
    auto plays = [&](const std::string& id) { return manager->playingSoundIDsOf(id).size(); };

    *script = {3};
    // The draws in the list tests are smaller than the list's length, so each number is the index
    // itself: 3 picks ids[3], and 3 becomes the last index.
    manager->playRandomEffectWithResourceIDs(ids, 1.0f, 1.0f, false);
    EXPECT_EQ(plays(ids[3]), 1u);
    // Another list of four: 3 again is drawn twice and refused.
    *script = {3, 3, 1};
    // The last index is kept across lists. Both 3s are refused although the fourth entry is now
    // ids[4], a different sound, and then 1 picks ids[1].
    manager->playRandomEffectWithResourceIDs({ids[0], ids[1], ids[2], ids[4]}, 1.0f, 1.0f, false);
    EXPECT_EQ(plays(ids[1]), 1u);
    EXPECT_TRUE(script->empty());
    // A list of one needs no draw; a list of two alternates.
    *script = {};
    // The script is empty, so a draw would fail here. The single entry is played without one, and
    // the last index stays at 1, as the next counts show.
    manager->playRandomEffectWithResourceIDs({ids[4]}, 1.0f, 1.0f, false);
    EXPECT_EQ(plays(ids[4]), 1u);
    *script = {0, 1, 1, 0, 0, 1};
    // With the last index at 1, the first 0 is taken (ids[0]), then 1 (ids[2]), then 1 is refused
    // and 0 taken (ids[0]). That makes two plays against one, with the final 0 and 1 left undrawn.
    for (int i = 0; i < 3; ++i)
        manager->playRandomEffectWithResourceIDs({ids[0], ids[2]}, 1.0f, 1.0f, false);
    EXPECT_EQ(plays(ids[0]), 2u);
    EXPECT_EQ(plays(ids[2]), 1u);

    // Random pitch spans 0.95 to 1.15 times the base.
    for (auto [r, pitch] : {std::pair<std::uint32_t, float>{0u, 1.9f}, {0x80000000u, 2.1f}, {0xFFFFFFFFu, 2.3f}}) {
        *script = {r};
        // With a base pitch of 2, the lowest draw gives 2 * 0.95 = 1.9, the middle one 2 * 1.05 =
        // 2.1 and the highest 2 * 1.15 = 2.3. The returned sound ID is used directly as the OpenAL
        // source name.
        const unsigned int sound = manager->playRandomlyPitchedEffectWithResourceID(ids[0], 1.0f, true, 2.0f);
        ALfloat heard = 0.0f;
        alGetSourcef(sound, AL_PITCH, &heard);
        EXPECT_NEAR(heard, pitch, 1e-5);
    }
}

TEST_F(AudioManager, TheMusicVolumeStartsStopsAndIsStored)
{
    manager->setupAudio();
    EXPECT_FLOAT_EQ(stored("ZP_Volume_Background_Music"), 0.25f);
    EXPECT_FLOAT_EQ(stored("ZP_Volume_Sound_Effects"), 1.0f);
    ASSERT_NE(session(), nullptr);
    EXPECT_TRUE(session()->isBackgroundMusicPlaying()) << "the soundtrack starts with the first volume above 0";

    // The flag decides whether the volume is also stored. With false, silence stops the music but
    // leaves the saved setting as it was.
    manager->setBackgroundMusicVolume(0.0f, false);
    EXPECT_FALSE(session()->isBackgroundMusicPlaying());
    manager->setBackgroundMusicVolume(-1.0f, false);
    EXPECT_FALSE(session()->isBackgroundMusicPlaying()) << "a negative volume starts nothing";
    manager->setBackgroundMusicVolume(0.5f, true);
    EXPECT_TRUE(session()->isBackgroundMusicPlaying());
    EXPECT_EQ(session()->backgroundMusic()->numberOfLoops(), -1) << "music restarts looped";
    EXPECT_FLOAT_EQ(stored("ZP_Volume_Background_Music"), 0.5f);
    EXPECT_FLOAT_EQ(manager->getBackgroundMusicVolume(), 0.5f);

    // A loaded music resource is what comes back, not the soundtrack.
    const std::string theme = installSound("Music", "Theme.wav", 44100);
    ASSERT_TRUE(manager->loadBackgroundMusicWithResourceID(theme));
    // Going to 0 and back up is what makes the manager start music again, and so reveals which
    // file it chose.
    manager->setBackgroundMusicVolume(0.0f, false);
    manager->setBackgroundMusicVolume(0.3f, false);
    EXPECT_EQ(session()->backgroundMusic()->audioSourceFilePath(), ZPFileManager::getPathForResourceID(theme));
}

TEST_F(AudioManager, FadesStepGeometricallyEveryEighthOfASecondAndEndOnTheTarget)
{
    manager->setupAudio();
    std::vector<float> volumes;
    // The first step happens within the call: 0.25 * 0.9 = 0.225 is in force before any tick.
    manager->fadeOutBackgroundMusicToVolume(0.0375f);
    volumes.push_back(manager->getBackgroundMusicVolume());
    tick(0.0f);  // the step timer's clock starts with the next frame
    int ticks = 0;
    // The limit of 40 ticks keeps a fade that does not end from hanging the test.
    while (manager->isFadingOut() && ticks < 40) {
        tick(0.125f);
        ++ticks;
        volumes.push_back(manager->getBackgroundMusicVolume());
    }
    // After 17 ticks the volume is 0.25 * 0.9^18, about 0.03752 and still just above the target.
    // The next step would pass 0.0375, so the 18th tick sets the target itself: 18 * 0.125 s =
    // 2.25 s.
    EXPECT_EQ(ticks, 18) << "the target is set 2.25 s after the call";
    ASSERT_EQ(volumes.size(), 19u);
    EXPECT_FLOAT_EQ(volumes.front(), 0.225f);
    // The last value is left out of the ratio check, since the final step is cut short at the
    // target.
    for (std::size_t i = 1; i + 1 < volumes.size(); ++i)
        EXPECT_NEAR(volumes[i] / volumes[i - 1], 0.9, 1e-4);
    EXPECT_EQ(volumes.back(), 0.0375f) << "exactly";
    EXPECT_FLOAT_EQ(stored("ZP_Volume_Background_Music"), 0.25f) << "a fade stores nothing";

    manager->fadeInBackgroundMusicToVolume(0.25f);
    tick(0.0f);
    ticks = 0;
    while (manager->isFadingIn() && ticks < 40) {
        tick(0.125f);
        ++ticks;
    }
    // The rise takes one tick more than the fall between the same two volumes. That fits steps of
    // a tenth upwards with the first in the call: 0.0375 * 1.1^19 is about 0.229, and 1.1^20 would
    // pass 0.25.
    EXPECT_EQ(ticks, 19) << "2.375 s";
    EXPECT_EQ(manager->getBackgroundMusicVolume(), 0.25f);

    // Either direction cancels the other before its first step.
    manager->fadeOutBackgroundMusicToVolume(0.01f);
    EXPECT_TRUE(manager->isFadingOut());
    manager->fadeInBackgroundMusicToVolume(0.5f);
    EXPECT_FALSE(manager->isFadingOut());
    EXPECT_TRUE(manager->isFadingIn());
}

TEST_F(AudioManager, AFadeInFromSilenceRisesAndRestartsTheMusic)
{
    manager->setupAudio();
    manager->setBackgroundMusicVolume(0.0f, false);
    ASSERT_FALSE(session()->isBackgroundMusicPlaying());
    manager->fadeInBackgroundMusicToVolume(0.25f);
    // A geometric step cannot leave 0, since 0 times any factor is 0. The fade therefore begins at
    // a small floor, which is also above 0 and so restarts the music.
    EXPECT_FLOAT_EQ(manager->getBackgroundMusicVolume(), ZPAudioManager::kFadeInFloor);
    EXPECT_TRUE(session()->isBackgroundMusicPlaying());
    tick(0.0f);
    for (int i = 0; i < 60 && manager->isFadingIn(); ++i)
        tick(0.125f);
    EXPECT_FALSE(manager->isFadingIn());
    EXPECT_EQ(manager->getBackgroundMusicVolume(), 0.25f);
}

TEST_F(AudioManager, DisabledMusicIgnoresFadesAndPlays)
{
    manager->setupAudio();
    const std::string theme = installSound("Music", "Theme.wav", 44100);
    ASSERT_TRUE(manager->loadBackgroundMusicWithResourceID(theme));
    // This fade has to be running before the music is disabled. It is the evidence that the later
    // fade-out was ignored completely.
    manager->fadeInBackgroundMusicToVolume(0.9f);
    ASSERT_TRUE(manager->isFadingIn());
    ZPEnvironmentManager::sharedManager()->setData(true, "ZP_Disable_Background_Music", 3);
    manager->fadeOutBackgroundMusicToVolume(0.0f);
    EXPECT_TRUE(manager->isFadingIn()) << "not even the running fade is cancelled";
    EXPECT_FALSE(manager->playBackgroundMusicWithResourceID(theme));
    ZPEnvironmentManager::sharedManager()->setData(false, "ZP_Disable_Background_Music", 3);
    EXPECT_TRUE(manager->playBackgroundMusicWithResourceID(theme));
    // The fade towards 0.9 was not stored, so playing goes back to the 0.25 saved by the set-up.
    EXPECT_FLOAT_EQ(manager->getBackgroundMusicVolume(), 0.25f) << "playing re-applies the stored volume";
}

TEST_F(AudioManager, TheInterruptionNotificationsPauseAndLeaveTheMusicPaused)
{
    manager->setupAudio();
    ASSERT_TRUE(session()->isBackgroundMusicPlaying());
    manager->setupAudio();  // a repeated set-up keeps one subscription each
    ZPNotificationManager::sharedManager()->emitNotification("AudioSessionInterruptionBegan", nullptr);
    EXPECT_FALSE(session()->isBackgroundMusicPlaying());
    // The volume goes from 0.25 to 0.4 without touching 0, so this does not restart the paused
    // music. Storing it gives the end of the interruption a value to apply.
    manager->setBackgroundMusicVolume(0.4f, true);
    ZPNotificationManager::sharedManager()->emitNotification("AudioSessionInterruptionEnded", nullptr);
    EXPECT_FLOAT_EQ(manager->getBackgroundMusicVolume(), 0.4f) << "the stored volumes are applied again";
    EXPECT_FALSE(session()->isBackgroundMusicPlaying()) << "and the music stays paused";
}

TEST_F(AudioManager, AStopReachesOnlyTheResourcesOwnSound)
{
    const std::string tap = installSound("Common", "Tap.wav", 441);       // 10 ms
    const std::string hum = installSound("Common", "Hum.wav", 44100);     // looped below
    ASSERT_TRUE(manager->loadEffectWithResourceID(tap));
    ASSERT_TRUE(manager->loadEffectWithResourceID(hum));
    const unsigned int tapSound = manager->playEffectWithResourceID(tap, false);
    // The rest of the test follows one source number, so the tap must have received a real one,
    // below ZSMuteSoundID.
    ASSERT_LT(tapSound, ZSMuteSoundID);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The tap has ended; its source comes round again for the hum.
    unsigned int humOnTapSource = 0;
    // Looped hums keep the sources they get, so at most kMaxSources plays reach the one the tap
    // used. The 0 in humOnTapSource means not found yet, and it also ends the loop.
    for (int i = 0; i < ZSSoundEngine::kMaxSources && humOnTapSource == 0; ++i) {
        const unsigned int sound = manager->playEffectWithResourceID(hum, true);
        if (sound == tapSound)
            humOnTapSource = sound;
    }
    ASSERT_EQ(humOnTapSource, tapSound);
    ZSSoundEngine* engine = session()->soundEngine();
    // The tap's old ID now names a source playing the hum. Stopping by number alone would silence
    // the wrong sound, so the manager has to know which resource the source currently belongs to.
    manager->stopEffectWithResourceID(tap, tapSound);
    EXPECT_TRUE(engine->isSourcePlaying(tapSound)) << "the hum on that source plays on";
    manager->stopAllEffectsWithResourceID(tap);
    EXPECT_TRUE(engine->isSourcePlaying(tapSound));

    // Ended sounds are forgotten, so the lists do not grow with every tap.
    manager->playEffectWithResourceID(tap, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    manager->playEffectWithResourceID(tap, false);
    // The first of these two taps ended during the sleep and is dropped when the next is played,
    // leaving just the newest ID.
    EXPECT_EQ(manager->playingSoundIDsOf(tap).size(), 1u);

    // Stopping by the resource that does own the source ends it, so the earlier checks did not
    // pass merely because stopping has no effect.
    manager->stopAllEffectsWithResourceID(hum);
    EXPECT_FALSE(engine->isSourcePlaying(tapSound));
}

}  // namespace
