// Sound files to PCM data: the routing by extension, the wave reader's exact pass-through and
// its refusals (damaged and crafted files included), and the decoder's 16-bit output.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Audio/ZSAudioData.h"
#include "AudioFixtures.h"
#include "Platform/Host/HostPaths.h"
#include "TempHome.h"

namespace {

namespace fs = std::filesystem;
using zptest::WaveSpec;

// Owns what a loader returns. The memory is released with free(), so it must come from malloc() or
// its relatives; a unique_ptr to void has no usable default deleter, hence the explicit one.
struct Loaded {
    std::unique_ptr<void, decltype(&std::free)> data{nullptr, &std::free};
    std::uint32_t size = 0;
    std::int32_t format = 0;
    std::int32_t rate = 0;
    // Copies size bytes for comparison. Without data it gives an empty vector and does not look at
    // size.
    std::vector<unsigned char> bytes() const
    {
        const auto* p = static_cast<const unsigned char*>(data.get());
        return p ? std::vector<unsigned char>(p, p + size) : std::vector<unsigned char>{};
    }
};

// Runs any function with the loader's signature and takes ownership of its result. The loader
// writes the size, format and rate during the call, and a refusal shows as null data.
template <typename Loader>
Loaded load(Loader loader, const std::string& path)
{
    Loaded out;
    out.data.reset(loader(path.c_str(), &out.size, &out.format, &out.rate));
    return out;
}

class AudioData : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return home.file(name); }
    zptest::TempHome home;
};

TEST_F(AudioData, WaveFilesPassThroughWithTheirFormat)
{
    struct Case {
        const char* name;
        int channels;
        int bits;
        int rate;
        std::int32_t format;
    };
    // The formats are OpenAL's constants: 0x1100 and 0x1101 are mono with 8 and 16 bits, 0x1102
    // and 0x1103 are stereo with 8 and 16. Four different rates show that the rate is taken from
    // the file.
    for (const Case& c : {Case{"m8.wav", 1, 8, 22050, 0x1100}, Case{"m16.wav", 1, 16, 44100, 0x1101},
                          Case{"s8.wav", 2, 8, 11025, 0x1102}, Case{"s16.wav", 2, 16, 48000, 0x1103}}) {
        SCOPED_TRACE(c.name);
        WaveSpec spec;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.rate = c.rate;
        zptest::writeBytes(path(c.name), zptest::makeWaveBytes(spec));
        const Loaded loaded = load(ZSGetOpenALAudioData, path(c.name));
        ASSERT_NE(loaded.data, nullptr);
        EXPECT_EQ(loaded.format, c.format);
        EXPECT_EQ(loaded.rate, c.rate);
        // 8-bit data stays unsigned and 16-bit data unconverted: the very bytes of the file.
        EXPECT_EQ(loaded.bytes(), zptest::waveSamples(spec));
    }
}

TEST_F(AudioData, TheExtensionChoosesTheReader)
{
    // A wave file as 8-bit data tells the readers apart: the wave reader keeps 8 bits
    // (0x1100), the decoder gives 16 (0x1101).
    WaveSpec spec;
    spec.bits = 8;
    const std::vector<unsigned char> wave = zptest::makeWaveBytes(spec);
    struct Case {
        const char* name;
        std::int32_t format;
    };
    // Matching ignores case, and a name without an extension goes to the wave reader. The last two
    // files hold wave bytes under other names and still decode, because the decoder identifies the
    // content and not the name.
    for (const Case& c : {Case{"upper.WAV", 0x1100}, Case{"mixed.Wav", 0x1100}, Case{"noextension", 0x1100},
                          Case{"other.caf", 0x1101}, Case{"other.aif", 0x1101}}) {
        SCOPED_TRACE(c.name);
        zptest::writeBytes(path(c.name), wave);
        const Loaded loaded = load(ZSGetOpenALAudioData, path(c.name));
        ASSERT_NE(loaded.data, nullptr);
        EXPECT_EQ(loaded.format, c.format);
    }
}

TEST_F(AudioData, TheDecoderGivesSixteenBitsAtTheFilesRate)
{
    struct Case {
        const char* name;
        int format;
        int channels;
        std::int32_t alFormat;
    };
    // The 24-bit AIFF row must come out as 16-bit mono, 0x1101, so the decoder's output does not
    // depend on the file's sample width.
    for (const Case& c : {Case{"tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 0x1103},
                          Case{"tone.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 0x1101},
                          Case{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 0x1103}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zptest::writeToneFile(path(c.name), c.format, c.channels, 44100, 44100));
        const Loaded loaded = load(ZSGetOpenALAudioData, path(c.name));
        ASSERT_NE(loaded.data, nullptr);
        EXPECT_EQ(loaded.format, c.alFormat);
        EXPECT_EQ(loaded.rate, 44100);
        // The size is in bytes, frames * 2 * channels: 44100 frames give 176400 in stereo and
        // 88200 in mono.
        EXPECT_EQ(loaded.size, 44100u * 2u * std::uint32_t(c.channels));
    }
    // An MP3 decodes too (its frame count is the decoder's).
    ASSERT_TRUE(zptest::writeToneFile(path("tone.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 44100));
    const Loaded mp3 = load(ZSGetOpenALAudioData, path("tone.mp3"));
    ASSERT_NE(mp3.data, nullptr);
    EXPECT_EQ(mp3.format, 0x1103);
    // Only a non-zero size is asked for, since MP3 coding works in fixed blocks with padding and
    // need not give back exactly 44100 frames.
    EXPECT_GT(mp3.size, 0u);
}

TEST_F(AudioData, DamagedOrUnsupportedFilesGiveNoData)
{
    auto bytesOf = [](WaveSpec spec) { return zptest::makeWaveBytes(spec); };
    WaveSpec rifx;
    rifx.rifx = true;
    WaveSpec bits24;
    bits24.bits = 24;
    WaveSpec bits32;
    bits32.bits = 32;
    WaveSpec threeChannels;
    threeChannels.channels = 3;
    WaveSpec floatData;
    // Tag 3 marks IEEE float samples in a wave file. With 32 bits as well, this differs from the
    // 32-bit integer case above in the tag alone.
    floatData.formatTag = 3;
    floatData.bits = 32;

    std::vector<unsigned char> truncated = bytesOf(WaveSpec{});
    // The header still declares the full length, so the data chunk now claims 100 bytes more than
    // the file has.
    truncated.resize(truncated.size() - 100);
    // A data chunk that claims 4 GiB: the size must not wrap or be trusted.
    std::vector<unsigned char> hugeChunk = bytesOf(WaveSpec{});
    // In the plain 44-byte wave header the data chunk's size is at offset 40. All ones make
    // 4,294,967,295, so adding even a small offset in 32 bits would wrap round to a small number.
    std::memset(hugeChunk.data() + 40, 0xFF, 4);
    // A fmt chunk running past the end of the file.
    std::vector<unsigned char> hugeFormat = bytesOf(WaveSpec{});
    // Offsets 16 to 19 hold the fmt chunk's size, lowest byte first, which makes 0x7FFFFFF0 here.
    // That is still positive as a signed 32-bit number, so a test for negative sizes alone would
    // not catch it.
    hugeFormat[16] = 0xF0;
    hugeFormat[17] = 0xFF;
    hugeFormat[18] = 0xFF;
    hugeFormat[19] = 0x7F;
    const std::vector<unsigned char> whole = bytesOf(WaveSpec{});
    // The first 12 bytes are the RIFF header alone, so the reader finds neither a fmt nor a data
    // chunk.
    const std::vector<unsigned char> headerOnly(whole.begin(), whole.begin() + 12);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // All but the last of these go to the wave reader by their extension. The text named .mp3 goes
    // to the decoder, which has to refuse content it cannot identify.
    const std::vector<Case> cases = {
        {"rifx.wav", bytesOf(rifx)},           {"24bit.wav", bytesOf(bits24)}, {"32bit.wav", bytesOf(bits32)},
        {"3ch.wav", bytesOf(threeChannels)},   {"float.wav", bytesOf(floatData)},
        {"truncated.wav", truncated},          {"hugechunk.wav", hugeChunk},   {"hugefmt.wav", hugeFormat},
        {"headeronly.wav", headerOnly},        {"empty.wav", {}},              {"text.wav", {'h', 'i'}},
        {"text.mp3", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::writeBytes(path(c.name), c.bytes);
        EXPECT_EQ(load(ZSGetOpenALAudioData, path(c.name)).data, nullptr);
    }
    EXPECT_EQ(load(ZSGetOpenALAudioData, path("missing.wav")).data, nullptr);

    // More than two channels is refused by the decoder as well.
    ASSERT_TRUE(zptest::writeToneFile(path("3ch.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, 44100, 100));
    EXPECT_EQ(load(ZSGetOpenALAudioData, path("3ch.caf")).data, nullptr);
}

TEST_F(AudioData, RelativePathsAreLookedUpInTheResources)
{
    const std::string bundle = home.file("Bundle");
    // The variable is set before the bundle folder is asked for. The ASSERT that follows stops the
    // test if another folder is in use, as the lookups below would then mean nothing.
    setenv("KALOVEX_BUNDLE", bundle.c_str(), 1);
    ASSERT_EQ(zhost::HostPaths::bundle(), bundle);
    fs::create_directories(bundle + "/Sounds");
    zptest::writeBytes(bundle + "/Sounds/Bell.wav", zptest::makeWaveBytes(WaveSpec{}));
    EXPECT_EQ(ZSUtilities::fullPathFromRelativePath("Sounds/Bell.wav"), bundle + "/Sounds/Bell.wav");
    // A relative path is joined to the bundle only if the file exists there. Otherwise it comes
    // back unchanged, as an absolute path does, so the result alone does not prove that there is a
    // file to open.
    EXPECT_EQ(ZSUtilities::fullPathFromRelativePath("Sounds/Gong.wav"), "Sounds/Gong.wav");
    EXPECT_EQ(ZSUtilities::fullPathFromRelativePath("/abs/Bell.wav"), "/abs/Bell.wav");
}

}  // namespace
