// The long-file player on OpenAL Soft's null output (real time): loops, the finish on the
// main loop, time and volume, and a file it cannot open.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <sndfile.h>

#include "Audio/ZSSoundEngine.h"
#include "AudioFixtures.h"
#include "Platform/Host/HostAudioPlayer.h"
#include "Platform/Host/HostRunLoop.h"
#include "TempHome.h"

namespace {

// Plays a short file through the long-file player and waits for its finish, which arrives at this
// delegate while the test pumps the main run loop. Nothing is delivered unless runOnce() is
// called, so the wait loop both drives and observes the player.
struct FinishRecorder : zhost::HostAudioPlayerDelegate {
    // Adds 1 for a good finish and 100 for a failed one, so a total of exactly 1 proves a single,
    // successful finish.
    void audioPlayerDidFinishPlaying(bool ok) override { finished += ok ? 1 : 100; }
    void audioPlayerBeginInterruption() override {}
    void audioPlayerEndInterruption() override {}
    int finished = 0;
};

TEST(HostAudioPlayer, LoopsThenFinishesOnTheMainLoop)
{
    zptest::TempHome home;
    ZSSoundEngine engine;  // the output device the player joins
    ASSERT_TRUE(engine.functioning());
    const std::string path = home.file("short.mp3");
    ASSERT_TRUE(zptest::writeToneFile(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 4410));
    std::unique_ptr<zhost::HostAudioPlayer> player = zhost::HostAudioPlayer::open(path);
    ASSERT_NE(player, nullptr);
    FinishRecorder recorder;
    player->setDelegate(&recorder);
    // Two loops are repeats after the first pass: 4410 frames last 0.1 s, so three passes take
    // about 0.3 s.
    player->setNumberOfLoops(2);
    player->setVolume(1.5f);
    EXPECT_EQ(player->volume(), 1.0f);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());

    const auto start = std::chrono::steady_clock::now();
    // The five-second limit keeps a lost finish from hanging the test.
    while (recorder.finished == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        zhost::HostRunLoop::main().runOnce();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_GE(seconds, 3 * player->duration() * 0.9) << "played three times";
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.0, 1e-6) << "back at the start";

    EXPECT_EQ(zhost::HostAudioPlayer::open(home.file("missing.mp3")), nullptr);
    zptest::writeBytes(home.file("noise.mp3"), {'n', 'o', 'i', 's', 'e'});
    EXPECT_EQ(zhost::HostAudioPlayer::open(home.file("noise.mp3")), nullptr);
    // Locals are destroyed in reverse order, so without this the recorder would go before the
    // player that was given its address.
    player.reset();
}

}  // namespace
