#pragma once

// Sound files made by the tests: wave files written byte by byte (so broken ones can be made
// on purpose) and files of other formats written by libsndfile; plus a loopback OpenAL output
// that renders exact frames on demand.

#include <cstdint>
#include <string>
#include <vector>

namespace zptest {

// A sound file read whole as interleaved 16-bit samples; ok is false when it cannot be.
struct MixFile {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
};
MixFile readMixFile(const std::string& path);

// Per 60th of a second of a mix's left channel: the loudest sample and how often the sign
// changes per sample among the samples above 200 (a 1760 Hz tone crosses about 0.08 times a
// sample at 44.1 kHz).
struct MixWindow {
    int peak = 0;
    double crossings = 0.0;
};
std::vector<MixWindow> mixWindows(const MixFile& mix);

// A RIFF/WAVE file's bytes. Samples are a sine of the given peak (relative to full scale) and
// frequency, unsigned for 8 bits, signed little-endian otherwise.
struct WaveSpec {
    int channels = 1;
    int bits = 16;
    int rate = 44100;
    int frames = 441;
    double frequency = 441.0;
    double peak = 0.5;
    std::uint16_t formatTag = 1;
    bool rifx = false;  // big-endian form
};
std::vector<unsigned char> makeWaveBytes(const WaveSpec& spec);
// The data chunk's bytes of makeWaveBytes(spec).
std::vector<unsigned char> waveSamples(const WaveSpec& spec);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// A sine tone written by libsndfile; format is an SF_FORMAT_* major|minor value. False when
// libsndfile refused.
bool writeToneFile(const std::string& path, int format, int channels, int rate, long frames, double frequency = 441.0,
                   double peak = 0.5);

// OpenAL's loopback output for the sound engine: 44.1 kHz stereo s16, mixed only when a test
// renders. install() makes the engines created afterwards use it.
class LoopbackOutput {
public:
    static constexpr int kRate = 44100;
    static void install();
    static void uninstall();
    // The device of the engine's current context.
    static void* currentDevice();
    // Mixes n frames of the current context's device; interleaved left, right.
    static std::vector<std::int16_t> render(int frames);
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
double rms(const std::vector<std::int16_t>& stereo, int channel, std::size_t fromFrame = 0,
           std::size_t frames = static_cast<std::size_t>(-1));
// Sign changes of one channel.
int zeroCrossings(const std::vector<std::int16_t>& stereo, int channel);

}  // namespace zptest
