// The audio engine's decoder, caches and streaming players on real files written during the
// test: decoder errors and reads at the end of a file, whole against streamed caches at the
// 1 MiB line, chunk sizes, load callbacks, a cache destroyed while it loads, the size cap,
// and streams that end, loop, seek, pause and recover from an underrun.

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioCache.h"
#include "Audio/AudioDecoder.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioEngineImpl.h"
#include "Audio/AudioPlayer.h"
#include "AudioFixtures.h"
#include "MainThreadPump.h"
#include "TestFiles.h"

namespace {

using zcore::experimental::AudioCache;
using zcore::experimental::AudioCacheState;
using zcore::experimental::AudioDecoder;
using zcore::experimental::AudioEngine;
using zcore::experimental::AudioPlayer;
using State = AudioEngine::AudioInstanceState;

// An OpenAL context on the null output for caches used without the engine.
class AlContextForCaches {
public:
    // Each step tolerates a failed one before it: without a device the context stays null, and
    // making a null context current merely leaves none current. The constructor therefore never
    // reports failure itself, and a test that needs OpenAL asserts ok() first.
    AlContextForCaches()
    {
        device_ = alcOpenDevice(nullptr);
        context_ = device_ ? alcCreateContext(device_, nullptr) : nullptr;
        alcMakeContextCurrent(context_);
    }
    // The order matters. The context is detached before it is destroyed, and the device is closed
    // last because OpenAL refuses to close one that still has contexts. Tests declare this object
    // ahead of their caches, so that C++ destroys the caches first, while the context is still
    // current.
    ~AlContextForCaches()
    {
        alcMakeContextCurrent(nullptr);
        if (context_)
            alcDestroyContext(context_);
        if (device_)
            alcCloseDevice(device_);
    }
    bool ok() const { return context_ != nullptr; }

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

class AudioCacheTest : public ::testing::Test {
protected:
    void SetUp() override { dir = zptest::freshFolder("audio-cache"); }

    // Samples are 16-bit, so the PCM size is frames * channels * 2 bytes; the size limits in the
    // tests below are worked out from that. A failed write is recorded as a test failure, but the
    // path is still returned.
    std::string tone(const std::string& name, long frames, int rate = 44100, int channels = 1)
    {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(zptest::writeToneFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames));
        return path;
    }
    // Loads a cache on this thread, as a loading worker would.
    static std::unique_ptr<AudioCache> loaded(const std::string& path)
    {
        auto cache = std::make_unique<AudioCache>();
        // The path has to be in place before the task runs, since the task is given only the
        // serial. The call is synchronous, so callers can look at the cache's final state as soon
        // as this returns.
        cache->fullPath = path;
        cache->readDataTask(cache->serial);
        return cache;
    }

    std::string dir;
};

TEST_F(AudioCacheTest, TheDecoderLogsWhyAFileCannotBeOpenedOrRead)
{
    struct Case {
        std::string path;
        const char* message;
    };
    // The empty path appears twice so that the log's prefix and its message are checked
    // separately. The three-channel file is a well-formed wave file, so what is refused there is
    // the channel count and not the container.
    const std::vector<Case> cases = {
        {"", "E/AudioDecoder ("},
        {"", "(path == nullptr || strlen(path) == 0) failed, message: Invalid path!"},
        {dir + "/missing.wav", "(status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = "},
        {tone("three.wav", 100, 44100, 3), "(fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format"},
    };
    for (const Case& c : cases) {
        AudioDecoder decoder;
        const std::string out = zptest::capturedStdout([&] { EXPECT_FALSE(decoder.open(c.path.c_str())) << c.path; });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(decoder.isOpened());
    }

    // This decoder was never opened. Every call must answer with its failure value (0 frames,
    // false, or the invalid index) and leave a log line, rather than reach for a file that is not
    // there.
    AudioDecoder closed;
    char buffer[64] = {};
    const std::string out = zptest::capturedStdout([&] {
        EXPECT_EQ(closed.read(4, buffer), 0u);
        EXPECT_FALSE(closed.seek(0));
        EXPECT_EQ(closed.tell(), AudioDecoder::INVALID_FRAME_INDEX);
    });
    EXPECT_NE(out.find("(!isOpened()) failed, message: decoder isn't openned"), std::string::npos);

    // Here the file is open and only the arguments are bad, so each refusal comes from the
    // argument checks and not from the isOpened() check tested above.
    AudioDecoder open;
    ASSERT_TRUE(open.open(tone("short.wav", 100).c_str()));
    const std::string misuse = zptest::capturedStdout([&] {
        EXPECT_EQ(open.read(0, buffer), 0u);
        EXPECT_EQ(open.read(AudioDecoder::INVALID_FRAME_INDEX, buffer), 0u);
        EXPECT_EQ(open.read(4, nullptr), 0u);
        EXPECT_FALSE(open.seek(AudioDecoder::INVALID_FRAME_INDEX));
    });
    EXPECT_NE(misuse.find("(framesToRead == 0) failed, message: frameToRead is 0"), std::string::npos);
    EXPECT_NE(misuse.find("frameToRead is INVALID_FRAME_INDEX"), std::string::npos);
    EXPECT_NE(misuse.find("(pcmBuf == nullptr) failed, message: pcmBuf is nullptr"), std::string::npos);
    EXPECT_NE(misuse.find("frameIndex is INVALID_FRAME_INDEX"), std::string::npos);
}

TEST_F(AudioCacheTest, ReadingFixedFramesNearTheEndAnswersWhatWasThereAndZeroesTheRest)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(tone("stereo.wav", 1000, 22050, 2).c_str()));
    EXPECT_EQ(decoder.getTotalFrames(), 1000u);
    // Two channels of 16-bit samples: 2 * 2 = 4 bytes a frame.
    EXPECT_EQ(decoder.getBytesPerFrame(), 4u);
    EXPECT_EQ(decoder.getSampleRate(), 22050u);
    EXPECT_EQ(decoder.getChannelCount(), 2u);
    ASSERT_TRUE(decoder.seek(900));
    EXPECT_EQ(decoder.tell(), 900u);
    // The buffer is filled with a non-zero pattern so that zeros found later must have been
    // written by the read. With a zeroed buffer the padding check would pass even if nothing had
    // been padded.
    std::vector<std::int16_t> samples(300 * 2, 0x5555);
    // From frame 900 of 1000, a request for 300 finds 100. The return value counts the real frames
    // only, and the position stops at 1000: the 200 frames of padding do not move it.
    EXPECT_EQ(decoder.readFixedFrames(300, reinterpret_cast<char*>(samples.data())), 100u);
    EXPECT_EQ(decoder.tell(), 1000u);
    bool signal = false;
    // The 100 real frames are 200 interleaved samples, so indexes 0 to 199 hold the tone and 200
    // to 599 the padding. One non-zero sample is enough here, because a tone may cross zero at
    // single samples.
    for (std::size_t i = 0; i < 200; ++i)
        signal = signal || samples[i] != 0;
    EXPECT_TRUE(signal);
    for (std::size_t i = 200; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << "sample " << i;
    EXPECT_EQ(decoder.read(10, reinterpret_cast<char*>(samples.data())), 0u) << "nothing past the end";
}

TEST_F(AudioCacheTest, ChunkSizesFollowTheSampleRate)
{
    struct Case {
        std::uint32_t rate;
        std::uint32_t frames;
        std::uint32_t streaming;
        std::uint32_t whole;
    };
    // A streaming chunk is a tenth of the rate, rounded down: 11025 gives 1102. A whole-file chunk
    // is three tenths of the rate, capped at the file's length: 11025 gives 3307, which is not 3 *
    // 1102 = 3306, and 5000 frames at 44100 give 5000 instead of 13230. At a rate of 8 the
    // streaming chunk rounds down to 0.
    for (const Case& c : {Case{44100, 1000000, 4410, 13230}, Case{11025, 1000000, 1102, 3307},
                          Case{48000, 1000000, 4800, 14400}, Case{44100, 5000, 4410, 5000}, Case{8, 100, 0, 2}}) {
        EXPECT_EQ(AudioCache::streamingChunkFrames(c.rate), c.streaming) << c.rate;
        EXPECT_EQ(AudioCache::wholeFileChunkFrames(c.rate, c.frames), c.whole) << c.rate;
    }
}

TEST_F(AudioCacheTest, FilesAboveOneMebibyteOfPcmAreStreamedInThreeChunks)
{
    AlContextForCaches al;
    ASSERT_TRUE(al.ok());
    struct Case {
        const char* name;
        long frames;
        int rate;
        int channels;
        bool streamed;
        std::uint32_t chunkFrames;
        std::uint32_t chunkBytes;
    };
    // The limit is on decoded bytes, not on frames or seconds. Both mono rows are 530000 * 2 =
    // 1,060,000 bytes and so are streamed, whatever their rate. A chunk's bytes are its frames
    // times the frame size: 4410 * 4 = 17640 in stereo, 4410 * 2 = 8820 in mono, 1102 * 2 = 2204
    // at the slow rate.
    const Case cases[] = {
        {"exact.wav", 262144, 44100, 2, false, 0, 0},       // 1,048,576 bytes: whole
        {"one-more.wav", 262145, 44100, 2, true, 4410, 17640},  // 1,048,580 bytes: streamed
        {"mono.wav", 530000, 44100, 1, true, 4410, 8820},
        {"slow.wav", 530000, 11025, 1, true, 1102, 2204},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AudioCache> cache = loaded(tone(c.name, c.frames, c.rate, c.channels));
        ASSERT_EQ(cache->state, AudioCacheState::Ready) << c.name;
        EXPECT_EQ(cache->_queBufferFrames, c.chunkFrames) << c.name;
        // These are OpenAL's own format values: 0x1101 is 16-bit mono and 0x1103 is 16-bit stereo.
        EXPECT_EQ(cache->format, c.channels == 1 ? 0x1101u : 0x1103u);
        EXPECT_NEAR(cache->duration, float(c.frames) / float(c.rate), 1e-4) << c.name;
        EXPECT_TRUE(cache->loadingFinished);
        // A streamed cache holds three full chunks ready for queueing and no OpenAL buffer of its
        // own. A whole one is the reverse: a single buffer, and a chunk size of 0 frames.
        if (c.streamed) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(cache->queueDataSize[i], c.chunkBytes) << c.name;
                ASSERT_NE(cache->queueData[i], nullptr);
            }
            EXPECT_EQ(cache->bufferId, AudioCache::kNoBuffer);
        } else {
            EXPECT_EQ(cache->framesRead.load(), std::uint32_t(c.frames));
            EXPECT_EQ(cache->totalFrames, std::uint32_t(c.frames));
            ASSERT_TRUE(alIsBuffer(cache->bufferId));
            // The buffer got the whole decoded file before the cache said Ready.
            ALint size = 0;
            alGetBufferi(cache->bufferId, AL_SIZE, &size);
            // The literal fits because the only whole-file row is 262144 stereo frames. Another
            // whole row of a different length would need its own size here.
            EXPECT_EQ(size, 1048576);
        }
    }
}

TEST_F(AudioCacheTest, AWholeFilesBufferHoldsTheDecodedSamplesBeforeAnyPlayStarts)
{
    AlContextForCaches al;
    ASSERT_TRUE(al.ok());
    auto cache = std::make_unique<AudioCache>();
    cache->fullPath = tone("short.wav", 22050);
    // Starting at -1 keeps a callback that never ran apart from one that found an empty buffer.
    std::atomic<int> sizeAtPlay{-1};
    // The callback measures the buffer at the very moment a play would begin. It has run by the
    // time the worker is joined, with no pumping of the main thread, so unlike a load callback it
    // is not posted there.
    cache->addPlayCallback([&] {
        ALint size = 0;
        alGetBufferi(cache->bufferId, AL_SIZE, &size);
        sizeAtPlay = size;
    });
    std::thread worker([&] { cache->readDataTask(cache->serial); });
    worker.join();
    // 22050 mono frames of 2 bytes each: 44100 bytes.
    EXPECT_EQ(sizeAtPlay.load(), 22050 * 2);
}

TEST_F(AudioCacheTest, LoadCallbacksRunAtOnceWhenLoadedAndOnTheMainThreadOtherwise)
{
    AlContextForCaches al;
    ASSERT_TRUE(al.ok());
    auto cache = std::make_unique<AudioCache>();
    cache->fullPath = tone("short.wav", 4410);
    // The vector needs no lock because the load callbacks are expected on this thread only; the
    // thread ids stored with the answers check that.
    std::vector<std::pair<bool, std::thread::id>> answers;
    cache->addLoadCallback([&](bool ok) { answers.push_back({ok, std::this_thread::get_id()}); });
    std::thread worker([&] { cache->readDataTask(cache->serial); });
    worker.join();
    EXPECT_TRUE(answers.empty()) << "posted to the main thread, not run on the worker";
    // The worker only posted the answer. It arrives once this thread runs its queue, so code that
    // blocks the main thread while waiting for a load callback would wait in vain.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return answers.size() == 1; }));
    EXPECT_TRUE(answers[0].first);
    EXPECT_EQ(answers[0].second, std::this_thread::get_id());

    // Nothing is pumped between this call and the check, so the callback has to run inside
    // addLoadCallback itself. Callers must be ready for either order: an answer before the call
    // returns, or one much later.
    cache->addLoadCallback([&](bool ok) { answers.push_back({ok, std::this_thread::get_id()}); });
    ASSERT_EQ(answers.size(), 2u) << "a finished cache answers at once";
    EXPECT_TRUE(answers[1].first);

    std::unique_ptr<AudioCache> failed = loaded(tone("three.wav", 100, 44100, 3));
    EXPECT_EQ(failed->state, AudioCacheState::Failed);
    failed->addLoadCallback([&](bool ok) { answers.push_back({ok, std::this_thread::get_id()}); });
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2].first);
    bool played = false;
    // A play callback carries no result, so being called does not mean that the data is there.
    // Whoever registers one has to look at the cache's state for itself.
    failed->addPlayCallback([&] { played = true; });
    EXPECT_TRUE(played) << "a failed cache calls its plays at once, which find it not ready";
}

TEST_F(AudioCacheTest, DestroyingACacheWaitsForItsReadTaskAndASkippedOneAtOnce)
{
    AlContextForCaches al;
    ASSERT_TRUE(al.ok());
    // This is the largest file that is still read whole, which gives the task as much reading as
    // possible while the cache is being destroyed.
    const std::string path = tone("long.wav", 262144, 44100, 2);
    std::atomic<bool> finishedAtReturn{false};
    {
        auto cache = std::make_unique<AudioCache>();
        cache->fullPath = path;
        // The worker gets a plain pointer because the unique_ptr is reset on this thread while the
        // task runs, and reading it from both threads would be a data race.
        AudioCache* raw = cache.get();
        std::thread worker([raw] { raw->readDataTask(raw->serial); });
        // The reset must meet a task that has already begun, so this thread spins until the state
        // leaves Initial. A task that never changed the state would hang the test here.
        while (raw->state == AudioCacheState::Initial)
            std::this_thread::yield();
        cache.reset();  // waits for the task
        finishedAtReturn = true;
        worker.join();
    }
    EXPECT_TRUE(finishedAtReturn);

    auto skipped = std::make_unique<AudioCache>();
    // No task will ever run for this cache. The mark tells the destructor that there is nothing to
    // wait for, and the 500 ms limit shows that it returns without waiting.
    skipped->markReadTaskSkipped();
    const auto start = std::chrono::steady_clock::now();
    skipped.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(AudioCacheTest, AFileDeclaringMoreThanTheCapIsRefusedWithoutAllocating)
{
    // An AU file of unknown data length over 300 MiB of (sparse) zeros: its frames come
    // from the file's size, beyond what a cache may hold.
    const std::string path = dir + "/huge.au";
    const unsigned char header[24] = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0, 0, 0, 3,      0, 0, 0xAC, 0x44, 0, 0, 0, 1};
    zptest::writeBytes(path, std::vector<unsigned char>(header, header + 24));
    // truncate() can also lengthen a file: the part beyond the written header reads as zeros and
    // takes up hardly any disk space where sparse files are supported.
    ASSERT_EQ(truncate(path.c_str(), 300L * 1024 * 1024), 0);
    AudioDecoder decoder;
    const std::string out = zptest::capturedStdout([&] { EXPECT_FALSE(decoder.open(path.c_str())); });
    EXPECT_NE(out.find("(totalFrames too large) failed"), std::string::npos) << out;

    AlContextForCaches al;
    // The decoder's refusal has to reach the cache as Failed, with no buffer created, so the size
    // is turned down before memory is reserved for it.
    std::unique_ptr<AudioCache> cache = loaded(path);
    EXPECT_EQ(cache->state, AudioCacheState::Failed);
    EXPECT_EQ(cache->bufferId, AudioCache::kNoBuffer);
}

// ---------------------------------------------------------------------------------------
// Players, through the engine (its back end owns the sources and players).

class AudioPlayerTest : public AudioCacheTest {
protected:
    // The engine is shut down after each test, also when an ASSERT left it early, so that no
    // playing instance carries over into the next one.
    void TearDown() override { AudioEngine::end(); }

    // 192 kHz stereo: more than 1 MiB of PCM in under 1.4 s, so streams stay short.
    std::string stream(const std::string& name, double seconds)
    {
        // The count is in frames: 1.5 s makes 288000 frames, or 1,152,000 bytes at 4 bytes each.
        return tone(name, long(seconds * 192000), 192000, 2);
    }
    static AudioPlayer* playerOf(int id) { return AudioEngine::backEnd()->playerFor(id); }
    // The id must belong to an instance that has its player, as the pointer is used unchecked. The
    // tests wait for Playing before they ask.
    static ALint sourceState(int id)
    {
        ALint state = 0;
        alGetSourcei(playerOf(id)->_alSource, AL_SOURCE_STATE, &state);
        return state;
    }
};

TEST_F(AudioPlayerTest, AStreamWithoutLoopPlaysToItsEndAndThenCallsBack)
{
    const int id = AudioEngine::play2d(stream("once.wav", 1.5));
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    int calls = 0;
    // The callback is set before the scheduler first runs in this test, so the end cannot go by
    // unnoticed.
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == State::Playing; }));
    EXPECT_TRUE(playerOf(id)->_streamingSource);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return calls == 1; }));
    // It played (about) the whole file rather than the three queued chunks.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
}

TEST_F(AudioPlayerTest, ALoopingStreamWrapsItsTimeAndNeverEnds)
{
    const int id = AudioEngine::play2d(stream("loop.wav", 1.2), true);
    int calls = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == State::Playing; }));
    float highest = 0.0f;
    bool wrapped = false;
    ASSERT_TRUE(zptest::runSchedulerUntil(
        [&] {
            const float now = AudioEngine::getCurrentTime(id);
            // A wrap is a fall from beyond 0.9 s to below 0.3 s. The wide gap keeps small jitter
            // in the reported time from passing for one.
            wrapped = wrapped || (highest > 0.9f && now < 0.3f);
            highest = std::max(highest, now);
            return wrapped;
        },
        std::chrono::milliseconds(4000)));
    // The time is a position within the file and not the total played, so it must stay within the
    // 1.2 s length, apart from rounding.
    EXPECT_LE(highest, 1.2f + 1e-4);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
}

TEST_F(AudioPlayerTest, SeeksWithinTheFileAreTakenAndOthersRefused)
{
    const int id = AudioEngine::play2d(tone("ten.wav", 480000, 48000, 2));  // 10 s, streamed
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == State::Playing; }));
    ASSERT_TRUE(playerOf(id)->_streamingSource);
    struct Case {
        float seconds;
        bool accepted;
    };
    // The accepted range is from 0 up to but not including the duration: 10.0 is refused for this
    // ten-second file while 9.9 is taken.
    for (const Case& c : {Case{2.5f, true}, Case{10.0f, false}, Case{-1.0f, false}, Case{9.9f, true}, Case{0.0f, true}})
        EXPECT_EQ(AudioEngine::setCurrentTime(id, c.seconds), c.accepted) << c.seconds;
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 5.0f));
    // No scheduler step has run since the seek, so the new time is reported at once. The wait that
    // follows then shows that playback really goes on from there.
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 5.0f);
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getCurrentTime(id) > 5.15f; }));

    AudioPlayer* player = playerOf(id);
    // The player is destroyed directly, behind the engine's back. From then on even a time within
    // the file is refused, and the thread that refills the queue has already ended when destroy()
    // returns.
    player->destroy();
    EXPECT_FALSE(player->setTime(1.0f));
    EXPECT_FALSE(player->setLoop(true));
    EXPECT_TRUE(player->_rotateThreadExited);
}

TEST_F(AudioPlayerTest, APausedStreamIsNotRefilledAndAStarvedOneIsStartedAgain)
{
    const int id = AudioEngine::play2d(stream("long.wav", 3.0));
    int calls = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getState(id) == State::Playing; }));
    // Some progress is needed first, so that the pause is taken in the middle of playing and not
    // at time 0.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getCurrentTime(id) > 0.05f; }));

    AudioEngine::pause(id);
    const float pausedAt = AudioEngine::getCurrentTime(id);
    // 300 ms is as long as the three queued chunks last. A paused source must not be mistaken for
    // a starved one and restarted by the refilling side.
    zptest::runSchedulerFor(std::chrono::milliseconds(300));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), pausedAt);
    EXPECT_EQ(sourceState(id), AL_PAUSED);
    AudioEngine::resume(id);
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return AudioEngine::getCurrentTime(id) > pausedAt; }));

    // A source that ran dry stops with data still to come: it is refilled and plays again,
    // and the instance does not count as finished.
    alSourceStop(playerOf(id)->_alSource);
    // The test makes no call to resume, so the player has to notice the stopped source and start
    // it again by itself.
    ASSERT_TRUE(zptest::runSchedulerUntil([&] { return sourceState(id) == AL_PLAYING; }, std::chrono::milliseconds(1000)));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(AudioEngine::getState(id), State::Playing);
}

TEST_F(AudioPlayerTest, DestroyBeforeTheDataIsReadyMakesThePlayFail)
{
    AlContextForCaches al;
    ASSERT_TRUE(al.ok());
    // The cache is already loaded here, so the refusal below can only come from the earlier
    // destroy() and not from missing data.
    std::unique_ptr<AudioCache> cache = loaded(tone("short.wav", 4410));
    ALuint source = 0;
    alGenSources(1, &source);
    AudioPlayer player;
    player._alSource = source;
    player.setCache(cache.get());
    player.destroy();
    EXPECT_FALSE(player.play2d());
    // A refused play also marks the player for removal, which lets the engine drop it instead of
    // waiting for an end that will not come.
    EXPECT_TRUE(player._removeByAudioEngine);
    EXPECT_FALSE(player._ready);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
    // The test generated this source itself, without the engine, and so deletes it while its
    // context is still current.
    alDeleteSources(1, &source);
}

}  // namespace
