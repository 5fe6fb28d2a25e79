// End to end into a recorded mix: the stand-alone engine plays a generated 3 s MP3 once (the
// mix holds 3 s of signal and the finish callback ran once, on the main thread), and looped
// until stopped after 7 s (about 7 s of signal, no silence at the loop points). The engine's
// device is a headless run's recording, mixed on the virtual clock a refresh at a time, so the
// seconds of sound take no seconds of waiting.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioEngine.h"
#include "AudioFixtures.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "MainThreadPump.h"
#include "Platform/Host/HostAudio.h"
#include "TestFiles.h"

namespace {

using zcore::experimental::AudioEngine;

class AudioEngineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = zptest::freshFolder("engine-mix");
        mix = dir + "/mix.wav";
        music = dir + "/three-seconds.mp3";
        // Mono: libsndfile's stereo MP3 encoding drops out for a few milliseconds now and then.
        ASSERT_TRUE(zptest::writeToneFile(music, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 3 * 44100,
                                          441.0, 0.5));
        // The engine opens the recording's device when it starts.
        ASSERT_TRUE(zhost::HostAudioRecording::start(mix));
    }

    void TearDown() override
    {
        AudioEngine::end();
        zhost::HostAudioRecording::stop();
    }

    // One refresh: the mix moves on by a sixtieth of a second, then the scheduler runs for it.
    void refresh()
    {
        ++refreshes;
        zhost::HostAudioRecording::renderUntil(refreshes / 60.0);
        zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    void refreshFor(double seconds)
    {
        for (const int end = refreshes + int(seconds * 60.0 + 0.5); refreshes < end;)
            refresh();
    }
    // The mix is complete once the engine has let its device go and the recording has ended.
    void finishMix()
    {
        AudioEngine::end();
        zhost::HostAudioRecording::stop();
    }

    // Levels of the mix's left channel in 10 ms windows.
    std::vector<double> windowLevels() const
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(mix.c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        if (!file)
            return {};
        EXPECT_EQ(info.channels, 2);
        std::vector<std::int16_t> frames(std::size_t(info.frames) * 2);
        sf_readf_short(file, frames.data(), info.frames);
        sf_close(file);
        const std::size_t window = std::size_t(info.samplerate) / 100;
        std::vector<double> levels;
        for (std::size_t at = 0; at + window <= std::size_t(info.frames); at += window)
            levels.push_back(zptest::rms(frames, 0, at, window));
        return levels;
    }
    // First and last window with signal, and the longest run of silent windows between them.
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;
        std::size_t longestGap = 0;
        bool any = false;
    };
    static Span signalSpan(const std::vector<double>& levels)
    {
        Span span;
        std::size_t gap = 0;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] > 1000.0) {
                if (!span.any)
                    span.first = i;
                else
                    span.longestGap = std::max(span.longestGap, gap);
                span.any = true;
                span.last = i;
                gap = 0;
            } else if (span.any) {
                ++gap;
            }
        }
        return span;
    }

    std::string dir;
    std::string mix;
    std::string music;
    int refreshes = 0;
};

TEST_F(AudioEngineEndToEnd, APlayWithoutLoopMixesThreeSecondsAndCallsBackOnceOnTheMainThread)
{
    const int id = AudioEngine::play2d(music, false, 1.0f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    int calls = 0;
    std::thread::id callbackThread;
    AudioEngine::setFinishCallback(id, [&](int finished, const std::string& path) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        EXPECT_EQ(finished, id);
        EXPECT_EQ(path, music);
    });
    // The file is decoded on a worker: the sound starts once the scheduler has heard so.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioInstanceState::Playing; }));
    while (calls == 0 && refreshes < 8 * 60)
        refresh();
    ASSERT_GT(calls, 0) << "no finish callback within 8 s of sound";
    refreshFor(0.3);
    finishMix();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    const Span span = signalSpan(windowLevels());
    ASSERT_TRUE(span.any) << "no signal in the mix";
    EXPECT_NEAR(double(span.last - span.first + 1), 300.0, 6.0) << "3 s of signal in 10 ms windows";
    EXPECT_EQ(span.longestGap, 0u);
}

TEST_F(AudioEngineEndToEnd, ALoopStoppedAfterSevenSecondsMixesSevenSecondsWithoutGaps)
{
    const int id = AudioEngine::play2d(music, true, 1.0f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    int calls = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioInstanceState::Playing; }));
    refreshFor(7.0);
    AudioEngine::stop(id);
    refreshFor(0.2);
    finishMix();

    EXPECT_EQ(calls, 0);
    const Span span = signalSpan(windowLevels());
    ASSERT_TRUE(span.any) << "no signal in the mix";
    EXPECT_NEAR(double(span.last - span.first + 1), 700.0, 15.0) << "about 7 s of signal";
    EXPECT_EQ(span.longestGap, 0u) << "no silent 10 ms window, the loop points included";
}

}  // namespace
