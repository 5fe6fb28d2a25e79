// Writes the bundle's "FiringSound.wav", the shot that plays wherever a gun or screen has no shot
// of its own: a short synthesised gunshot (a sharp noise burst with a low thump under it, both
// decaying fast), 16-bit mono. Made at build time so the bundle carries no recorded audio.
// With "ding" it writes a bright bell tone instead, with "buzzer" a low rasping buzz: the trivia
// screen's right and wrong answers, told apart by pitch in a recording. With "tick" it writes a
// short dry click (the daily spinner's slice boundary) and with "brass" a falling shell's bright
// metallic ring, 0.25 s.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[2] : "shot";
    if ((argc != 2 && argc != 3) ||
        (kind != "shot" && kind != "ding" && kind != "buzzer" && kind != "tick" && kind != "brass")) {
        std::fprintf(stderr, "usage: make_firing_sound <output.wav> [ding|buzzer|tick|brass]\n");
        return 2;
    }
    constexpr int kRate = 44100;
    const int kFrames = kind == "tick" ? kRate * 3 / 100 : kind == "brass" ? kRate / 4 : kRate * 45 / 100;
    std::vector<float> samples(static_cast<std::size_t>(kFrames));
    if (kind == "tick") {
        // 2.2 kHz, gone within a few milliseconds.
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            samples[std::size_t(i)] = float(0.6 * std::sin(2.0 * M_PI * 2200.0 * t) * std::exp(-t * 300.0));
        }
    } else if (kind == "brass") {
        // Inharmonic partials of a small tube, ringing out.
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            const double ring = std::sin(2.0 * M_PI * 3100.0 * t) + 0.6 * std::sin(2.0 * M_PI * 5270.0 * t) +
                                0.3 * std::sin(2.0 * M_PI * 8330.0 * t);
            samples[std::size_t(i)] = float(0.3 * std::min(1.0, t / 0.001) * ring * std::exp(-t * 18.0));
        }
    } else if (kind == "ding") {
        // 1320 Hz with a softer octave above, ringing out.
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.003);
            const double tone = std::sin(2.0 * M_PI * 1320.0 * t) + 0.3 * std::sin(2.0 * M_PI * 2640.0 * t);
            samples[std::size_t(i)] = float(0.5 * attack * tone * std::exp(-t * 6.0));
        }
    } else if (kind == "buzzer") {
        // A 110 Hz square wave, held, then cut short.
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(i) / kRate;
            const double square = std::sin(2.0 * M_PI * 110.0 * t) >= 0.0 ? 1.0 : -1.0;
            const double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (0.45 - t) / 0.02);
            samples[std::size_t(i)] = float(0.35 * square * envelope);
        }
    }
    // A fixed linear congruential noise: the same file on every build.
    std::uint32_t state = 0x2545F491u;
    double lowPassed = 0.0;
    for (int i = 0; kind == "shot" && i < kFrames; ++i) {
        const double t = double(i) / kRate;
        state = state * 1664525u + 1013904223u;
        const double noise = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
        // Soften the crack a little as it dies away.
        const double smoothing = 0.15 + 0.8 * std::exp(-t * 40.0);
        lowPassed += (noise - lowPassed) * smoothing;
        const double attack = std::min(1.0, t / 0.002);
        const double crack = lowPassed * std::exp(-t * 18.0);
        const double thump = std::sin(2.0 * M_PI * (90.0 - 40.0 * t) * t) * std::exp(-t * 12.0);
        samples[std::size_t(i)] = float(attack * (0.6 * crack + 0.35 * thump));
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_firing_sound: cannot write %s: %s\n", temporary.c_str(), sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), kFrames);
    sf_close(file);
    std::error_code error;
    std::filesystem::rename(temporary, argv[1], error);
    if (written != kFrames || error) {
        std::fprintf(stderr, "make_firing_sound: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
