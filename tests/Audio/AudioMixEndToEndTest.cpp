// End to end through OpenAL Soft's wave-file output: the audio manager plays a package's tap
// sound twice, half a second apart, over looped music; once the device has closed, the mix
// file holds both taps where they were played.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "Audio/SimpleAudioEngine.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStoreFixture.h"

namespace {

TEST(AudioMixEndToEnd, TwoTapsOverLoopedMusicLandInTheMixFile)
{
    zptest::ObjectStoreFixture fixture;
    ASSERT_NE(fixture.store(), nullptr);
    const std::string mix = fixture.bundleDir() + "/mix.wav";
    const std::string conf = fixture.bundleDir() + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << mix << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sleep overshoots on a loaded machine, so the taps' distance in the mix is compared
    // with the time that really passed between the two calls.
    const auto firstTap = std::chrono::steady_clock::now();
    ASSERT_LT(audio->playEffectWithResourceID(tap, false), 0x0FEEDBABu);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto secondTap = std::chrono::steady_clock::now();
    ASSERT_LT(audio->playEffectWithResourceID(tap, false), 0x0FEEDBABu);
    const double tapDistanceWindows =
        std::chrono::duration<double, std::milli>(secondTap - firstTap).count() / 20.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    zsound::SimpleAudioEngine::end();  // closes the device, which completes the file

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
