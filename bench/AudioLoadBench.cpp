// Loading a 2 s sound through ZSGetOpenALAudioData beside libsndfile's own read loop (the
// goal: at most 1.2 times libsndfile), and the cost of a play while all 32 sources are busy.
// Run with ALSOFT_DRIVERS=null.

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Audio/ZSAudioData.h"
#include "Audio/ZSSoundEngine.h"
#include "AudioFixtures.h"

namespace {

// Writes one wave and one MP3 tone file, then times loading each of them twice, through the
// engine's loader and through a plain libsndfile loop, so each engine figure has a baseline. Both
// loaders repeat the whole job in each iteration, from opening the file to releasing the samples.
// The play benchmark needs no file: it fills one buffer from memory, starts kMaxSources sounds and
// then times further plays.
struct AudioLoadBenchFiles {
    std::string wave;
    std::string mp3;
    AudioLoadBenchFiles()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kalovex-audio-bench";
        std::filesystem::create_directories(dir);
        wave = (dir / "two-seconds.wav").string();
        mp3 = (dir / "two-seconds.mp3").string();
        zptest::writeToneFile(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 88200);
        zptest::writeToneFile(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 88200);
    }
};

const AudioLoadBenchFiles& benchFiles()
{
    // Built at the first call, which the benchmarks make while passing an argument, so writing the
    // files is never timed.
    static const AudioLoadBenchFiles files;
    return files;
}

void loadThroughEngine(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        std::uint32_t size = 0;
        std::int32_t format = 0, rate = 0;
        void* data = ZSGetOpenALAudioData(path.c_str(), &size, &format, &rate);
        benchmark::DoNotOptimize(data);
        // The block is the caller's to release with free; doing it inside the loop matches the
        // vector's release in the other loader.
        std::free(data);
    }
}

void loadWithSndfile(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        // Sized in samples, not frames: 88,200 stereo frames need 176,400 shorts, so the write
        // position below moves by done * channels.
        std::vector<short> all(std::size_t(info.frames) * std::size_t(info.channels));
        sf_count_t done = 0;
        while (done < info.frames) {
            const sf_count_t got = sf_readf_short(file, all.data() + done * info.channels, info.frames - done);
            if (got <= 0)
                break;
            done += got;
        }
        sf_close(file);
        benchmark::DoNotOptimize(all.data());
    }
}

void BM_LoadWave2sThroughEngine(benchmark::State& state) { loadThroughEngine(state, benchFiles().wave); }
void BM_LoadWave2sWithSndfile(benchmark::State& state) { loadWithSndfile(state, benchFiles().wave); }
void BM_LoadMp3_2sThroughEngine(benchmark::State& state) { loadThroughEngine(state, benchFiles().mp3); }
void BM_LoadMp3_2sWithSndfile(benchmark::State& state) { loadWithSndfile(state, benchFiles().mp3); }

void BM_PlayEffectWhileAll32SourcesPlay(benchmark::State& state)
{
    // The 0 keeps a driver already set in the environment; this must precede the engine, which may
    // open the device when built.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ZSSoundEngine engine;
    std::vector<std::int16_t> tone(44100, 1000);
    // The size is in bytes: 44,100 samples of two bytes make 88,200.
    engine.loadBufferFromData(0, tone.data(), 0x1101, int(tone.size() * 2), 44100);
    for (int i = 0; i < ZSSoundEngine::kMaxSources; ++i)
        engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
}

}  // namespace

BENCHMARK(BM_LoadWave2sThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWave2sWithSndfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMp3_2sThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMp3_2sWithSndfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayEffectWhileAll32SourcesPlay)->Unit(benchmark::kMicrosecond);
