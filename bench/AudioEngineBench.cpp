// The stand-alone audio engine's caches against libsndfile's plain decode of the same data in
// the same run (goal: at most 1.3 times), for a 10 s MP3 (streamed: its first three chunks)
// and a 0.5 s wave (whole: decoded into an OpenAL buffer); and how many scheduler updates pass
// from play2d to the Playing state. Run with ALSOFT_DRIVERS=null.

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioCache.h"
#include "Audio/AudioEngine.h"
#include "AudioFixtures.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"

namespace {

using zcore::experimental::AudioCache;
using zcore::experimental::AudioEngine;

struct AudioEngineBenchFiles {
    std::string mp3;
    std::string wave;
    AudioEngineBenchFiles()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kalovex-audio-engine-bench";
        std::filesystem::create_directories(dir);
        mp3 = (dir / "ten-seconds.mp3").string();
        wave = (dir / "half-second.wav").string();
        zptest::writeToneFile(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 441000);
        zptest::writeToneFile(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 22050);
    }
};

const AudioEngineBenchFiles& engineBenchFiles()
{
    static const AudioEngineBenchFiles files;
    return files;
}

// One OpenAL context for the caches' buffers.
struct BenchAlContext {
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    BenchAlContext() { alcMakeContextCurrent(context); }
    ~BenchAlContext()
    {
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }
};

// Loads a cache as a loading worker does, then destroys it (which hands its decoded memory to
// the scheduler for release 0.2 s later; the scheduler is run so those releases happen).
void cacheThroughEngine(benchmark::State& state, const std::string& path)
{
    BenchAlContext al;
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    for (auto _ : state) {
        auto* cache = new AudioCache();
        cache->fullPath = path;
        cache->readDataTask(cache->serial);
        benchmark::DoNotOptimize(cache->state.load());
        delete cache;
        scheduler->update(0.25f);
    }
}

// libsndfile alone: open, read the frames the cache holds (all of a whole file, three chunks of
// 0.1 s of a streamed one), close; the OpenAL buffer a whole file needs is made and filled too.
void decodeWithSndfile(benchmark::State& state, const std::string& path, bool whole)
{
    BenchAlContext al;
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        const sf_count_t frames = whole ? info.frames : sf_count_t(AudioCache::streamingChunkFrames(info.samplerate)) * 3;
        std::vector<short> pcm(std::size_t(frames) * std::size_t(info.channels));
        sf_count_t done = 0;
        while (done < frames) {
            const sf_count_t got = sf_readf_short(file, pcm.data() + done * info.channels, frames - done);
            if (got <= 0)
                break;
            done += got;
        }
        sf_close(file);
        if (whole) {
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                         ALsizei(pcm.size() * 2), info.samplerate);
            alDeleteBuffers(1, &buffer);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_CacheMp3_10sStreamedThroughEngine(benchmark::State& state) { cacheThroughEngine(state, engineBenchFiles().mp3); }
void BM_CacheMp3_10sStreamedWithSndfile(benchmark::State& state) { decodeWithSndfile(state, engineBenchFiles().mp3, false); }
void BM_CacheWave0_5sWholeThroughEngine(benchmark::State& state) { cacheThroughEngine(state, engineBenchFiles().wave); }
void BM_CacheWave0_5sWholeWithSndfile(benchmark::State& state) { decodeWithSndfile(state, engineBenchFiles().wave, true); }

// Scheduler updates from play2d to Playing, with frames of 1/60 s as the app's loop runs
// them. "cold": the file's cache is dropped before each play, so the load is part of it.
void playToPlaying(benchmark::State& state, bool cold)
{
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    const std::string& path = engineBenchFiles().wave;
    double updates = 0;
    double plays = 0;
    for (auto _ : state) {
        if (cold)
            AudioEngine::uncache(path);
        const int id = AudioEngine::play2d(path, true);
        int passes = 0;
        while (AudioEngine::getState(id) != AudioEngine::AudioInstanceState::Playing && passes < 600) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            scheduler->update(1.0f / 60.0f);
            ++passes;
        }
        AudioEngine::stop(id);
        updates += passes;
        plays += 1;
    }
    state.counters["updates_to_playing"] = updates / plays;
    AudioEngine::end();
}

void BM_Play2dToPlayingPreloaded(benchmark::State& state) { playToPlaying(state, false); }
void BM_Play2dToPlayingCold(benchmark::State& state) { playToPlaying(state, true); }

}  // namespace

BENCHMARK(BM_CacheMp3_10sStreamedThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheMp3_10sStreamedWithSndfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheWave0_5sWholeThroughEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheWave0_5sWholeWithSndfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Play2dToPlayingPreloaded)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Play2dToPlayingCold)->Iterations(20)->Unit(benchmark::kMillisecond);
