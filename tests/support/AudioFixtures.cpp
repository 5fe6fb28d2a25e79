/*
 * Makes sound data for tests and measures what comes back. For wave files, waveSamples computes
 * the sample bytes and makeWaveBytes puts a header in front, both led by one WaveSpec, so the
 * bytes can be altered in memory before writeBytes stores them. LoopbackOutput registers a device
 * factory and context attributes with ZSSoundEngine; once a context is current, render pulls
 * stereo frames from its device for rms and zeroCrossings to measure. A mix stored on disk goes
 * through readMixFile and then mixWindows instead.
 */
#include "AudioFixtures.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "Audio/ZSSoundEngine.h"

namespace zptest {

namespace audio_fixtures_detail {

void put16(std::vector<unsigned char>& out, unsigned v, bool big)
{
    if (big) {
        out.push_back((v >> 8) & 0xFF);
        out.push_back(v & 0xFF);
    } else {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    }
}

// The halves are ordered like the bytes within them: 0x11223344 becomes 11 22 33 44 when big, 44
// 33 22 11 otherwise.
void put32(std::vector<unsigned char>& out, std::uint32_t v, bool big)
{
    if (big) {
        put16(out, v >> 16, true);
        put16(out, v & 0xFFFF, true);
    } else {
        put16(out, v & 0xFFFF, false);
        put16(out, v >> 16, false);
    }
}

}  // namespace audio_fixtures_detail

using namespace audio_fixtures_detail;

// Every channel of a frame gets the same value, so the result holds frames * channels * (bits / 8)
// bytes.
std::vector<unsigned char> waveSamples(const WaveSpec& spec)
{
    std::vector<unsigned char> data;
    const int bytes = spec.bits / 8;
    for (int f = 0; f < spec.frames; ++f) {
        const double s = spec.peak * std::sin(2.0 * M_PI * spec.frequency * f / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.bits == 8) {
                // Silence is 128 here; a peak of 0.5 swings between 65 and 192, and a peak of 1
                // just fits with 1 to 255.
                data.push_back(static_cast<unsigned char>(std::lround(128.0 + 127.0 * s)));
                continue;
            }
            // The largest positive value at this depth, 32767 for 16 bits; the negative side stops
            // at -32767, which keeps the wave symmetric.
            const double full = std::pow(2.0, spec.bits - 1) - 1.0;
            const std::int64_t v = std::llround(full * s);
            for (int b = 0; b < bytes; ++b) {
                const int shift = spec.rifx ? (bytes - 1 - b) * 8 : b * 8;
                // Going through an unsigned type keeps the two's complement bits of negative
                // values: -2 at 16 bits gives FE FF, or FF FE for rifx.
                data.push_back(static_cast<unsigned char>((std::uint64_t(v) >> shift) & 0xFF));
            }
        }
    }
    return data;
}

std::vector<unsigned char> makeWaveBytes(const WaveSpec& spec)
{
    const bool big = spec.rifx;
    const std::vector<unsigned char> data = waveSamples(spec);
    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', static_cast<unsigned char>(big ? 'X' : 'F')});
    // Counts everything after this field: the WAVE tag, the fmt header and its 16 bytes, the data
    // header and the samples. The default spec has 882 sample bytes, so 918 is written.
    put32(out, std::uint32_t(4 + 8 + 16 + 8 + data.size()), big);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16, big);
    // The tag goes only into the header and never changes the samples, so a test can announce an
    // encoding that the data does not have.
    put16(out, spec.formatTag, big);
    put16(out, unsigned(spec.channels), big);
    put32(out, std::uint32_t(spec.rate), big);
    // Bytes per frame over all channels: 16-bit stereo gives 4, and at 44100 Hz a byte rate of
    // 176400.
    const unsigned blockAlign = unsigned(spec.channels * spec.bits / 8);
    put32(out, std::uint32_t(spec.rate) * blockAlign, big);
    put16(out, blockAlign, big);
    put16(out, unsigned(spec.bits), big);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, std::uint32_t(data.size()), big);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool writeToneFile(const std::string& path, int format, int channels, int rate, long frames, double frequency,
                   double peak)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(std::size_t(frames) * std::size_t(channels));
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(f * channels + c)] =
                short(std::lround(32767.0 * peak * std::sin(2.0 * M_PI * frequency * double(f) / rate)));
    // Counts frames, not single samples, so it compares directly with the request; a short write
    // returns false but leaves the partial file in place.
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

void LoopbackOutput::install()
{
    // A loopback device has no hardware format to fall back on, so the factory and the attributes
    // belong together. The stereo and short settings must also match the buffer that render
    // allocates.
    ZSSoundEngine::setDeviceFactory([] { return static_cast<void*>(alcLoopbackOpenDeviceSOFT(nullptr)); });
    ZSSoundEngine::setContextAttributes({ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0});
}

void LoopbackOutput::uninstall()
{
    ZSSoundEngine::setDeviceFactory(nullptr);
    ZSSoundEngine::setContextAttributes({});
}

void* LoopbackOutput::currentDevice()
{
    ALCcontext* context = alcGetCurrentContext();
    return context ? alcGetContextsDevice(context) : nullptr;
}

std::vector<std::int16_t> LoopbackOutput::render(int frames)
{
    // Two samples per frame, zeroed first, so without a current context the caller gets silence of
    // the requested length.
    std::vector<std::int16_t> out(std::size_t(frames) * 2, 0);
    if (auto* device = static_cast<ALCdevice*>(currentDevice()))
        alcRenderSamplesSOFT(device, out.data(), frames);
    return out;
}

double rms(const std::vector<std::int16_t>& stereo, int channel, std::size_t fromFrame, std::size_t frames)
{
    const std::size_t total = stereo.size() / 2;
    // The default frames value means up to the end and is tested first, because adding fromFrame
    // to it would wrap around. Longer ranges are cut at the last frame, and an empty one yields 0.
    const std::size_t end = frames == std::size_t(-1) || fromFrame + frames > total ? total : fromFrame + frames;
    if (end <= fromFrame)
        return 0.0;
    double sum = 0.0;
    for (std::size_t f = fromFrame; f < end; ++f) {
        const double v = stereo[f * 2 + std::size_t(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / double(end - fromFrame));
}

int zeroCrossings(const std::vector<std::int16_t>& stereo, int channel)
{
    int crossings = 0;
    for (std::size_t f = 1; f < stereo.size() / 2; ++f) {
        const int a = stereo[(f - 1) * 2 + std::size_t(channel)];
        const int b = stereo[f * 2 + std::size_t(channel)];
        // Zero counts as positive, so 5, 0, -3 is one crossing. A steady tone crosses about twice
        // per cycle: one second of 441 Hz gives roughly 882.
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0))
            ++crossings;
    }
    return crossings;
}

MixFile readMixFile(const std::string& path)
{
    MixFile mix;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return mix;
    mix.rate = info.samplerate;
    mix.channels = info.channels;
    mix.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
    // An empty file is valid and needs no read. A short read clears the samples but leaves rate
    // and channels set, so callers must check ok.
    mix.ok = info.frames == 0 || sf_readf_short(file, mix.samples.data(), info.frames) == info.frames;
    if (!mix.ok)
        mix.samples.clear();
    sf_close(file);
    return mix;
}

std::vector<MixWindow> mixWindows(const MixFile& mix)
{
    std::vector<MixWindow> windows;
    // Whole frames per window, 735 at 44100 Hz; a shorter remainder at the end gets no window.
    const std::int64_t per = mix.rate / 60;
    for (std::int64_t from = 0; from + per <= mix.frames(); from += per) {
        MixWindow window;
        int flips = 0;
        int counted = 0;
        for (std::int64_t i = from; i < from + per; ++i) {
            const int sample = mix.samples[std::size_t(i * mix.channels)];
            window.peak = std::max(window.peak, std::abs(sample));
            // The first frame is left out because its predecessor belongs to the previous window.
            // Near-silent samples are skipped so that noise around zero does not count as sign
            // changes.
            if (i > from && std::abs(sample) > 200) {
                flips += (sample > 0) != (mix.samples[std::size_t((i - 1) * mix.channels)] > 0);
                ++counted;
            }
        }
        window.crossings = counted ? double(flips) / counted : 0.0;
        windows.push_back(window);
    }
    return windows;
}

}  // namespace zptest
