// The wave file of a headless run with --audio-wave: written on the virtual clock through a
// loopback device, so its length follows the refreshes made and a sound sits where the refresh
// that started it stands; the sound engine's source states follow the mix, not the wall clock.

#include <gtest/gtest.h>

#include <AL/al.h>


#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Audio/ZSSoundEngine.h"
#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"
#include "AudioFixtures.h"
#include "RunHostMain.h"
#include "TempHome.h"

namespace host_audio_recording_test {

// Runs complete headless launches that record to a wave file, then reads the file back and
// compares it with the refreshes made. The delegate creates the engine into a pointer owned by the
// fixture, and frame observers use that pointer to start and query the sound during the run. The
// engine therefore outlives the delegate and is released by the fixture or by the test. One
// refresh is 44100 / 60 = 735 frames with no remainder, so expected lengths are exact multiples.
constexpr std::int64_t kFramesPerRefresh = 44100 / 60;

using Mix = zptest::MixFile;

// A launch that opens the sound engine with a 0.1 s tone in buffer 0.
class ToneDelegate : public zhost::HostAppDelegate {
public:
    // Keeps a reference to the fixture's pointer, which must outlive the run; the observers reach
    // the engine through the same pointer.
    explicit ToneDelegate(std::unique_ptr<ZSSoundEngine>& engine) : engine_(engine) {}
    bool didFinishLaunching(const zhost::LaunchOptions&) override
    {
        // Made during the launch, inside the run, so that its output goes into the recording.
        engine_ = std::make_unique<ZSSoundEngine>();
        std::vector<std::int16_t> tone(4410);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::int16_t(16000.0 * std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0));
        // A dead engine or a refused buffer fails the launch, which the test sees as a nonzero
        // exit code. 4410 samples are 8820 bytes.
        return engine_->functioning() &&
               engine_->loadBufferFromData(0, tone.data(), AL_FORMAT_MONO16, int(tone.size() * 2), 44100);
    }

private:
    std::unique_ptr<ZSSoundEngine>& engine_;
};

class HostAudioRecordingTest : public ::testing::Test {
protected:
    // The observers go first because their lambdas capture locals of the finished test body by
    // reference. The run loop and the current clock are global, so they are reset to keep this run
    // from leaking into the next test.
    void TearDown() override
    {
        for (int id : observers_)
            zhost::HostApplication::removeFrameObserver(id);
        engine_.reset();
        zhost::HostRunLoop::main().reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    zptest::TempHome home_;
    std::unique_ptr<ZSSoundEngine> engine_;
    std::vector<int> observers_;
};

TEST_F(HostAudioRecordingTest, TheMixFollowsTheRefreshesAndASoundStartsAtItsRefresh)
{
    constexpr int kRefreshes = 90, kStart = 40;
    const std::string wave = home_.file("mix.wav");
    unsigned int handle = 0;
    std::map<std::uint64_t, bool> playing;
    // Starts the sound at refresh 40 and from then on notes its state at each refresh, to be
    // checked after the run.
    observers_.push_back(zhost::HostApplication::addFrameObserver([&](std::uint64_t refresh) {
        if (refresh == kStart)
            handle = engine_->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        else if (refresh > kStart)
            playing[refresh] = engine_->isSourcePlaying(handle);
    }));
    ASSERT_EQ(zptest::runHostMain({"--headless", "--frames", std::to_string(kRefreshes), "--audio-wave", wave},
                                  std::make_unique<ToneDelegate>(engine_)),
              0);
    EXPECT_FALSE(zhost::HostAudioRecording::isRunning()) << "the recording ends with the run";
    ASSERT_NE(handle, ZSMuteSoundID);
    ASSERT_NE(handle, ZSNoSourceSoundID);

    const Mix mix = zptest::readMixFile(wave);
    ASSERT_TRUE(mix.ok) << wave;
    EXPECT_EQ(mix.rate, 44100);
    EXPECT_EQ(mix.channels, 2);
    // 90 refreshes of 735 frames make 66150.
    EXPECT_NEAR(double(mix.frames()), double(kRefreshes * kFramesPerRefresh), 1.0);
    // A 44-byte header is followed by 4 bytes per frame, two channels of 16 bits.
    EXPECT_EQ(std::filesystem::file_size(wave), 44u + std::uintmax_t(mix.frames()) * 4u);

    std::int64_t first = -1, last = -1;
    for (std::int64_t f = 0; f < mix.frames(); ++f) {
        // Looks at the left channel only. The threshold of 200 lies well above dither and far
        // below the tone's peak of 16000.
        if (std::abs(int(mix.samples[std::size_t(f * 2)])) > 200) {
            if (first < 0)
                first = f;
            // Moves on with every loud sample, so the quiet samples around the sine's zero
            // crossings do not end the tone early.
            last = f;
        }
    }
    ASSERT_GE(first, 0) << "the tone is in the mix";
    // Refresh 40 begins at frame 40 * 735 = 29400; the tolerance is one refresh.
    EXPECT_NEAR(double(first), double(kStart * kFramesPerRefresh), double(kFramesPerRefresh));
    EXPECT_NEAR(double(last - first), 4410.0, double(kFramesPerRefresh)) << "the whole tone, once";
    for (std::int64_t f = 0; f < first; ++f)
        ASSERT_LE(std::abs(int(mix.samples[std::size_t(f * 2)])), 4) << "silence (dither at most) before the tone, frame " << f;

    // The tone lasts six refreshes of mixing, however fast the loop ran on the wall clock.
    EXPECT_TRUE(playing[kStart + 3]);
    // The tone fills 4410 / 735 = 6 refreshes, so three after the start is inside it and ten is
    // past its end.
    EXPECT_FALSE(playing[kStart + 10]);
}

// The file is a whole wave when the run ends early: a launch that fails, an exception that
// escapes the loop after some refreshes.
TEST_F(HostAudioRecordingTest, AnEarlyEndLeavesAValidFile)
{
    // One way for a run to end early; a throwAt of -1 matches no refresh.
    struct Case {
        const char* name;
        bool launches;
        int throwAt;
        int exitCode;
        std::int64_t frames;
    };
    const Case cases[] = {
        {"launch fails", false, -1, zhost::HostApplication::kExitLaunchFailed, 0},
        {"exception", true, 12, zhost::HostApplication::kExitUncaughtException, 12 * kFramesPerRefresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wave = home_.file(std::string(c.name) + ".wav");
        const int observer = zhost::HostApplication::addFrameObserver([&](std::uint64_t refresh) {
            // Thrown at refresh 12, when 12 refreshes, or 8820 frames, are in the file.
            if (int(refresh) == c.throwAt)
                throw std::runtime_error("escaped");
        });
        struct Failing : zhost::HostAppDelegate {
            bool didFinishLaunching(const zhost::LaunchOptions&) override { return false; }
        };
        std::unique_ptr<zhost::HostAppDelegate> launching;
        if (c.launches)
            launching = std::make_unique<ToneDelegate>(engine_);
        else
            launching = std::make_unique<Failing>();
        // Asks for 100 refreshes, far more than either case reaches, so the length shows that the
        // run was cut short.
        EXPECT_EQ(zptest::runHostMain({"--headless", "--frames", "100", "--audio-wave", wave}, std::move(launching)),
                  c.exitCode);
        zhost::HostApplication::removeFrameObserver(observer);
        // TearDown runs only after the last case, so the engine and the run loop are cleared here
        // before the next launch.
        engine_.reset();
        zhost::HostRunLoop::main().reset();
        EXPECT_FALSE(zhost::HostAudioRecording::isRunning());
        const Mix mix = zptest::readMixFile(wave);
        ASSERT_TRUE(mix.ok);
        EXPECT_EQ(mix.frames(), c.frames);
        // With no frames mixed, the file is the 44-byte header alone.
        EXPECT_EQ(std::filesystem::file_size(wave), 44u + std::uintmax_t(c.frames) * 4u);
    }
}

}  // namespace host_audio_recording_test
