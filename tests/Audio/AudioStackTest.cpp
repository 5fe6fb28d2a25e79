// The layers under the audio manager on OpenAL Soft's null output: the buffer manager, the
// simple audio engine's facade (inert until first use), the music channel and the audio
// session around interruptions.

#include <gtest/gtest.h>

#include <AL/alc.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <sndfile.h>

#include "Audio/SimpleAudioEngine.h"
#include "Audio/SimpleAudioEnginePlatform.h"
#include "Audio/ZSAudioManager.h"
#include "Audio/ZSBufferManager.h"
#include "Audio/ZSSoundEngine.h"
#include "AudioFixtures.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Platform/Host/HostAudio.h"
#include "TempHome.h"

namespace {

// Exercises the buffer manager on an engine of its own, then the facade, the music channel and the
// audio session through the shared manager. Sound files are generated into a temporary home that
// belongs to the running test, so paths from one test mean nothing to the next. The shared manager
// and the audio session are reached through static accessors, and the facade test needs to find no
// manager when it begins, because it checks for state 0. Delays on the scheduler are passed by
// calling tick() instead of waiting.
class AudioStack : public ::testing::Test {
protected:
    // Writes the file and returns its path; asking for the same name again overwrites it. The
    // short default suits tests that only need something loadable, while a test that asks whether
    // the sound is playing requests a longer one.
    std::string wave(const std::string& name, int frames = 441)
    {
        zptest::WaveSpec spec;
        spec.frames = frames;
        const std::string path = home.file(name);
        zptest::writeBytes(path, zptest::makeWaveBytes(spec));
        return path;
    }
    // Checks with EXPECT because gtest's ASSERT macros need a function returning void. The length
    // is converted to frames at 44100 Hz, so 2.0 seconds become 88200 frames.
    std::string music(const std::string& name, double seconds = 1.0)
    {
        const std::string path = home.file(name);
        EXPECT_TRUE(zptest::writeToneFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, long(44100 * seconds)));
        return path;
    }
    // Hands the scheduler a stretch of elapsed time directly, so half-second retry delays cost the
    // test almost nothing.
    static void tick(float seconds) { zcore::Director::getInstance()->getScheduler()->update(seconds); }

    zptest::TempHome home;
};

// Follows the lowest free ID: a, b and c take 0, 1 and 2, releasing b frees 1 for d, and the next
// new file takes 3.
TEST_F(AudioStack, TheBufferManagerHandsOutAndReusesIDs)
{
    ZSSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    ZSBufferManager buffers(&engine);
    buffers.releaseBufferForFile(wave("never.wav"));  // never requested: nothing happens

    const std::string a = wave("a.wav"), b = wave("b.wav"), c = wave("c.wav"), d = wave("d.wav");
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    EXPECT_EQ(buffers.bufferForFile(b, true), 1);
    EXPECT_EQ(buffers.bufferForFile(c, true), 2);
    EXPECT_EQ(buffers.bufferForFile(a, true), 0) << "a file already loaded keeps its ID";
    buffers.releaseBufferForFile(b);
    EXPECT_FALSE(engine.validateBufferId(1));
    EXPECT_EQ(buffers.bufferForFile(d, true), 1);

    // A failed load must not use up an ID, or the table would lose a slot for every missing file.
    EXPECT_EQ(buffers.bufferForFile(home.file("missing.wav"), true), -1);
    EXPECT_EQ(buffers.bufferForFile(b, true), 3) << "the ID of the failed load is taken again";
    EXPECT_EQ(buffers.bufferForFile(c, false), 2);
    EXPECT_EQ(buffers.bufferForFile(home.file("other.wav"), false), -1);

    // One release unloads, however often the file was asked for.
    buffers.releaseBufferForFile(a);
    // The file a.wav is still on disk, so -1 shows that passing false only looks up a loaded
    // buffer and never loads one.
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
}

// The order matters: the getters, setters, unload and stop calls come first and must leave the
// manager unmade, then a single play brings it up.
TEST_F(AudioStack, TheFacadeIsInertUntilTheFirstPreloadOrPlay)
{
    zsound::SimpleAudioEngine* facade = zsound::SimpleAudioEngine::getInstance();
    EXPECT_EQ(facade->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    facade->setBackgroundMusicVolume(0.5f);
    facade->unloadEffect(wave("a.wav").c_str());
    facade->stopAllEffects();
    EXPECT_FALSE(zsound::SimpleAudioEngine::isAudioPreloadOrPlayed());
    EXPECT_EQ(ZSAudioManager::sharedManagerState(), 0) << "nothing of the stack was made";

    // A play that fails because the file is missing still counts as first use: it returns the mute
    // ID, yet the manager now exists.
    EXPECT_EQ(facade->playEffect(home.file("missing.wav").c_str(), false, 1.0f, 0.0f, 1.0f), ZSMuteSoundID);
    EXPECT_TRUE(zsound::SimpleAudioEngine::isAudioPreloadOrPlayed());
    EXPECT_EQ(ZSAudioManager::sharedManagerState(), 2);

    struct Case {
        float in;
        float out;
    };
    // Volumes are clamped to 0 through 1: 1.7 becomes 1, -0.2 becomes 0 and 0.4 is kept. NaN
    // compares false with everything, so it needs its own row; it ends at 1.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{std::nanf(""), 1.0f}, Case{0.4f, 0.4f}}) {
        SCOPED_TRACE(c.in);
        facade->setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(facade->getEffectsVolume(), c.out);
        facade->setBackgroundMusicVolume(c.in);
        EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), c.out);
    }

    // 44100 frames keep the sound running long enough for the queries below.
    const unsigned int played = facade->playEffect(wave("b.wav", 44100).c_str(), false, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(played, ZSMuteSoundID);
    EXPECT_NE(played, ZSNoSourceSoundID);
    EXPECT_TRUE(facade->isEffectPlaying(played, home.file("b.wav").c_str()));
    // The handle is the one that is playing, but the path differs, so both have to match.
    EXPECT_FALSE(facade->isEffectPlaying(played, home.file("a.wav").c_str()));
}

TEST_F(AudioStack, MusicWithoutALoopArgumentLoops)
{
    const std::string path = music("music.wav");
    SimpleAudioEngine::sharedEngine()->playBackgroundMusic(path);
    ZSAudioManager* manager = ZSAudioManager::sharedManager();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // -1 means endless looping, while 0 below means one pass without a repeat.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_EQ(manager->audioSessionCategory(), zhost::kAudioCategorySoloAmbient);
    SimpleAudioEngine::sharedEngine()->playBackgroundMusic(path, false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
}

TEST_F(AudioStack, WithOtherAudioPlayingTheMusicLoadsButDoesNotStart)
{
    // Set before this test first fetches the manager, so the category read next already reflects
    // the other audio.
    zhost::HostAudioSession::shared().setOtherAudioPlaying(true);
    ZSAudioManager* manager = ZSAudioManager::sharedManager();
    EXPECT_EQ(manager->audioSessionCategory(), zhost::kAudioCategoryAmbient);
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    manager->playBackgroundMusic(music("music.wav"), true);
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr) << "loaded";
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    // A pause and resume pair must not become a back door that starts music which was held back.
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioStack, LoadingTheSamePathAgainRewindsAndAnUnopenableFileIsSilent)
{
    ZSLongAudioSource* source = ZSAudioManager::sharedManager()->backgroundMusic();
    const std::string path = music("music.wav", 2.0);
    source->load(path);
    zhost::HostAudioPlayer* player = source->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    player->setCurrentTime(1.5);
    EXPECT_NEAR(player->currentTime(), 1.5, 0.01);
    source->load(path);
    EXPECT_EQ(source->audioSourcePlayer(), player) << "the same player";
    // The player runs on in real time after the rewind, so the position is only required to be
    // near zero.
    EXPECT_LT(player->currentTime(), 0.2) << "back at the start";
    EXPECT_TRUE(source->isPlaying()) << "rewinding plays";

    // The failed load drops the earlier player as well, so play() has nothing to start and the old
    // music does not carry on.
    source->load(home.file("nothing.mp3"));
    EXPECT_EQ(source->audioSourcePlayer(), nullptr);
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->state(), 1);
}

TEST_F(AudioStack, AnInterruptionReleasesTheContextAndItsEndRestoresItWithoutBlocking)
{
    ZSAudioManager* manager = ZSAudioManager::sharedManager();
    void* context = manager->soundEngine()->openALContext();
    ASSERT_EQ(alcGetCurrentContext(), context);

    manager->handleInterruption(zhost::kAudioInterruptionBegan);
    EXPECT_TRUE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(zhost::HostAudioSession::shared().isActive());

    // The first failure is used up inside the call that ends the interruption, the second by the
    // first retry, and the second retry succeeds. That makes three activation requests.
    zhost::HostAudioSession::shared().failNextActivations(2);
    // Compared as a difference because the session is shared and may already have counted
    // requests.
    const int before = zhost::HostAudioSession::shared().activationRequests();
    manager->handleInterruption(zhost::kAudioInterruptionEnded);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "the first activation failed; the call returned at once";

    // Two failures wait 0.5 s each on the scheduler, then the context comes back.
    double elapsed = 0.0;
    // Passes no time, so this update is left out of the measured delay.
    tick(0.0f);
    // The limit of six simulated seconds ends the loop if the context never returns; the check
    // after it then fails instead of the test hanging.
    while (alcGetCurrentContext() == nullptr && elapsed < 6.0) {
        tick(0.05f);
        elapsed += 0.05;
    }
    EXPECT_EQ(alcGetCurrentContext(), context);
    // The tolerance is a little over two ticks of 0.05 s.
    EXPECT_NEAR(elapsed, 1.0, 0.11);
    EXPECT_EQ(zhost::HostAudioSession::shared().activationRequests() - before, 3);
    EXPECT_TRUE(manager->audioSessionActive());
}

TEST_F(AudioStack, ALostContextIsRecoveredOnlyDuringAnInterruption)
{
    ZSAudioManager* manager = ZSAudioManager::sharedManager();
    void* context = manager->soundEngine()->openALContext();
    // Takes the context away by hand, so the handler sees no current context in both halves of the
    // test and only the interrupted flag differs.
    alcMakeContextCurrent(nullptr);
    manager->badAlContextHandler();
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "not interrupted: left alone";

    manager->handleInterruption(zhost::kAudioInterruptionBegan);
    // Here the handler ends the interruption itself, without a separate end notice, and makes the
    // same context current again.
    manager->badAlContextHandler();
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), context);
}

}  // namespace
