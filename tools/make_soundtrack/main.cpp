// Writes the bundle's background music: a quiet, slowly swelling chord that loops without a
// click (every partial and the swell complete whole cycles in the loop), encoded as MP3 by
// libsndfile. Made at build time so the bundle carries no downloaded or third-party audio.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_soundtrack <output.mp3>\n");
        return 2;
    }
    constexpr int kRate = 44100;
    constexpr int kSeconds = 8;
    constexpr long kFrames = long(kRate) * kSeconds;
    // A major chord on A; whole-hertz partials repeat exactly every second.
    constexpr double kPartials[] = {110.0, 165.0, 220.0, 277.0};
    constexpr double kSwellHz = 0.25;
    constexpr double kPeak = 0.2;

    std::vector<float> samples(std::size_t(kFrames) * 2);
    for (long f = 0; f < kFrames; ++f) {
        const double t = double(f) / kRate;
        const double swell = 0.6 + 0.4 * std::sin(2.0 * M_PI * kSwellHz * t);
        double left = 0.0;
        double right = 0.0;
        for (std::size_t i = 0; i < std::size(kPartials); ++i) {
            const double v = std::sin(2.0 * M_PI * kPartials[i] * t) / double(std::size(kPartials));
            // Alternate partials lean left and right for a little width.
            left += v * (i % 2 ? 0.7 : 1.0);
            right += v * (i % 2 ? 1.0 : 0.7);
        }
        samples[std::size_t(f) * 2] = float(kPeak * swell * left);
        samples[std::size_t(f) * 2 + 1] = float(kPeak * swell * right);
    }

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_soundtrack: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), kFrames);
    const int closed = sf_close(file);
    if (written != kFrames || closed != 0) {
        std::fprintf(stderr, "make_soundtrack: writing %s failed\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
