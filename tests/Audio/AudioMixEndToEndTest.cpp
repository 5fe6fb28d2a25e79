// End to end into a recorded mix: the audio manager plays a package's tap sound twice, half a
// second apart, over looped music; the mix holds both taps where they were played. The device
// is a headless run's recording, mixed on the virtual clock, so the test waits for no sound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sndfile.h>

#include "Audio/SimpleAudioEngine.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostAudio.h"

namespace {

TEST(AudioMixEndToEnd, TwoTapsOverLoopedMusicLandInTheMixFile)
{
    zptest::ObjectStoreFixture fixture;
    ASSERT_NE(fixture.store(), nullptr);
    const std::string mix = fixture.bundleDir() + "/mix.wav";
    // The manager's device, opened below, is the recording's.
    ASSERT_TRUE(zhost::HostAudioRecording::start(mix));

    // Quiet low music, a loud high tap of 0.2 s.
    ASSERT_TRUE(zptest::writeToneFile(fixture.bundleDir() + "/Soundtrack.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                      2, 44100, 22050, 110.0, 0.3));
    const std::string tap = "KaloMenu+Default+ButtonTouch.wav";
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID("KaloMenu+Default", false, tap));
    zptest::WaveSpec spec;
    spec.frames = 8820;
    spec.frequency = 2205.0;
    spec.peak = 0.9;
    zptest::writeBytes(ZPFileManager::getStoragePathForFile(tap), zptest::makeWaveBytes(spec));

    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->setupAudio();  // starts the soundtrack, looped
    ASSERT_TRUE(audio->loadEffectWithResourceID(tap));
    zhost::HostAudioRecording::renderUntil(0.3);
    ASSERT_LT(audio->playEffectWithResourceID(tap, false), 0x0FEEDBABu);
    zhost::HostAudioRecording::renderUntil(0.8);
    ASSERT_LT(audio->playEffectWithResourceID(tap, false), 0x0FEEDBABu);
    const double tapDistanceWindows = 500.0 / 20.0;
    zhost::HostAudioRecording::renderUntil(1.4);
    zsound::SimpleAudioEngine::end();
    zhost::HostAudioRecording::stop();  // completes the file

    SF_INFO info{};
    SNDFILE* file = sf_open(mix.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(info.channels, 2);
    std::vector<std::int16_t> frames(std::size_t(info.frames) * 2);
    sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    ASSERT_GT(info.frames, info.samplerate) << "more than a second was mixed";

    // 20 ms windows: loud ones are taps, the others carry the music.
    const std::size_t window = std::size_t(info.samplerate) / 50;
    std::vector<double> levels;
    for (std::size_t at = 0; at + window <= std::size_t(info.frames); at += window)
        levels.push_back(zptest::rms(frames, 0, at, window));
    std::vector<std::size_t> loud;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > 6000.0)
            loud.push_back(i);
    ASSERT_FALSE(loud.empty()) << "no tap in the mix";
    // Two runs of about 10 windows (0.2 s), starting about 25 windows (0.5 s) apart.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i : loud) {
        if (runs.empty() || i > runs.back().second + 2)
            runs.push_back({i, i});
        else
            runs.back().second = i;
    }
    // The music's first few windows can come out louder than the rest (seen on a loaded machine):
    // a tap lasts about ten windows, so shorter loud runs are not taps.
    std::string shape;
    for (const auto& run : runs)
        shape += " [" + std::to_string(run.first) + ", " + std::to_string(run.second) + "]";
    std::erase_if(runs, [](const auto& run) { return run.second - run.first + 1 < 5; });
    ASSERT_EQ(runs.size(), 2u) << "loud windows:" << shape;
    for (const auto& run : runs)
        EXPECT_NEAR(double(run.second - run.first + 1), 10.0, 2.0);
    EXPECT_NEAR(double(runs[1].first - runs[0].first), tapDistanceWindows, 3.0);
    const std::size_t between = (runs[0].second + runs[1].first) / 2;
    EXPECT_GT(levels[between], 200.0) << "the music sounds between the taps";
    EXPECT_LT(levels[between], 6000.0);
}

}  // namespace
