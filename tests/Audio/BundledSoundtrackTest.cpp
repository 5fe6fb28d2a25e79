// The bundle's background music is made by the build and decodes through the engine's loader.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Audio/ZSAudioData.h"
#include "TestPaths.h"

TEST(BundledSoundtrack, IsALoopOfStereoMusicTheLoaderDecodes)
{
    const std::string path = zptest::builtBundleDir() + "/Soundtrack.mp3";
    std::uint32_t size = 0;
    std::int32_t format = 0;
    std::int32_t rate = 0;
    std::unique_ptr<void, decltype(&std::free)> data(ZSGetOpenALAudioData(path.c_str(), &size, &format, &rate),
                                                     &std::free);
    ASSERT_NE(data, nullptr) << path;
    EXPECT_EQ(format, AL_FORMAT_STEREO16);
    EXPECT_EQ(rate, 44100);
    // About eight seconds of 16-bit stereo (the encoder may pad a frame at either end).
    const double seconds = double(size) / (4.0 * rate);
    EXPECT_GT(seconds, 7.5);
    EXPECT_LT(seconds, 8.5);
    // Audible, but well below full scale: music sits under the sound effects.
    const auto* samples = static_cast<const std::int16_t*>(data.get());
    int peak = 0;
    for (std::uint32_t i = 0; i < size / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 12000);
}
