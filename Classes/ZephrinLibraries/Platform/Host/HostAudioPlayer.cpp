/*
 * Streams an audio file through a small ring of OpenAL buffers that a worker thread keeps
 * refilling. Opening decodes the first buffers and starts the worker; from then on service() takes
 * played buffers off the source, fill() decodes the next piece into them, and an empty queue means
 * the end of playing. The caller's thread, the worker and serviceAllNow() share one State, so each
 * takes its mutex first and then makes the player's context current on its own thread. Delegate
 * calls are made with that mutex released, so a delegate may call back into the player.
 */
#include "Platform/Host/HostAudioPlayer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostAudioFile.h"
#include "Platform/Host/HostNotificationCenter.h"
#include "Platform/Host/HostRunLoop.h"

namespace zhost {

namespace host_audio_player_detail {

// Three buffers of 0.1 s hold about 0.3 s of sound, which is how late a refill may come before the
// source runs dry.
constexpr int kQueueBuffers = 3;
constexpr double kBufferSeconds = 0.1;

// Makes the player's context current on this thread only, for the life of the scope.
class ThreadContext {
public:
    explicit ThreadContext(ALCcontext* context) : previous_(alcGetThreadContext()) { alcSetThreadContext(context); }
    // A thread with no context of its own gets null back here, which returns it to the
    // process-wide context that other OpenAL code uses.
    ~ThreadContext() { alcSetThreadContext(previous_); }

private:
    ALCcontext* previous_;
};

}  // namespace host_audio_player_detail

using namespace host_audio_player_detail;

namespace host_audio_player_detail {

// Players still alive when the process exits (the audio stack is never taken down then) must
// not call OpenAL while it cleans up: their workers stop first, from an exit handler, which
// runs before the OpenAL library's own clean-up.
std::mutex& liveLock()
{
    // Allocated and never freed, so the exit handler can still lock it whatever order static
    // objects are destroyed in.
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

// Guarded by liveLock(). The entries are weak so that the list does not keep a closed player's
// state alive.
std::vector<std::weak_ptr<HostAudioPlayer::State>>& livePlayers()
{
    static auto* const players = new std::vector<std::weak_ptr<HostAudioPlayer::State>>();
    return *players;
}

// Declared ahead for the exit handler; the body reaches into State and so has to follow its
// definition.
void stopWorker(HostAudioPlayer::State& state);

void stopLivePlayersAtExit()
{
    // Strong references are gathered under the lock and the workers joined after it is released,
    // so a slow join does not hold up the list.
    std::vector<std::shared_ptr<HostAudioPlayer::State>> players;
    {
        std::lock_guard<std::mutex> lock(liveLock());
        for (const auto& weak : livePlayers())
            if (auto player = weak.lock())
                players.push_back(std::move(player));
    }
    for (const auto& player : players)
        stopWorker(*player);
}

void registerLivePlayer(const std::shared_ptr<HostAudioPlayer::State>& state)
{
    std::lock_guard<std::mutex> lock(liveLock());
    // A function-local static, so the handler is registered once, with the first player, however
    // many are opened.
    static const bool registered = std::atexit(stopLivePlayersAtExit) == 0;
    (void)registered;
    std::erase_if(livePlayers(), [](const auto& weak) { return weak.expired(); });
    livePlayers().push_back(state);
}

}  // namespace host_audio_player_detail

// Everything a player shares between threads. The mutex guards the stream position, the queue and
// the flags; it is held while OpenAL is called on the source, so a refill cannot interleave with a
// seek or a pause.
struct HostAudioPlayer::State : std::enable_shared_from_this<HostAudioPlayer::State> {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    // Separate from mutex because the worker needs mutex to leave its loop: joining while holding
    // that one would deadlock.
    std::mutex joinLock;
    bool quit = false;

    std::unique_ptr<HostAudioDecoder> decoder;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    ALuint buffers[kQueueBuffers] = {};
    // Kept in step with the source's queue: pushed when a buffer is queued, popped when one is
    // unqueued, emptied by clearQueue(). currentTime() depends on the front entry.
    std::deque<std::int64_t> queuedStarts;  // the file frame each queued buffer starts at
    std::vector<std::int16_t> scratch;
    std::int64_t framesPerBuffer = 0;
    std::int64_t readFrame = 0;  // where the decoder will read next
    bool decoderAtEnd = false;

    bool playing = false;
    // Set when an interruption paused the player, and cleared by play(), so the end of an
    // interruption is reported just to a player that was stopped by it.
    bool interrupted = false;
    float volume = 1.0f;
    int loops = 0;
    // Loops still to make in this playing; -1 is never counted down and so loops without end.
    int loopsLeft = 0;
    HostAudioPlayerDelegate* delegate = nullptr;
    // Goes up whenever the delegate changes; a posted call carries the value it was made under and
    // is dropped if it no longer matches.
    unsigned delegateGeneration = 0;

    ALenum format() const { return decoder->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

    // Decodes the next piece into the buffer, looping as asked; false when nothing is left.
    bool fill(ALuint buffer)
    {
        const int channels = decoder->channels();
        std::int64_t got = 0;
        const std::int64_t start = readFrame;
        // One buffer may span the end of the file. With 100000 frames and 4410 per buffer, the
        // piece starting at 97020 takes the last 2980 frames, seeks to 0 and takes 1430 more, so
        // the loop has no gap and readFrame ends at 1430.
        while (got < framesPerBuffer) {
            const std::int64_t n = decoder->read(scratch.data() + got * channels, framesPerBuffer - got);
            if (n > 0) {
                got += n;
                readFrame += n;
                continue;
            }
            // The frame count is tested because an empty file set to loop endlessly would
            // otherwise seek and read nothing forever.
            if (loopsLeft == 0 || decoder->frames() == 0 || !decoder->seek(0)) {
                decoderAtEnd = true;
                break;
            }
            if (loopsLeft > 0)
                --loopsLeft;
            readFrame = 0;
        }
        // A short last piece is still queued; false means that not one frame was left.
        if (got == 0)
            return false;
        // The size is in bytes: 4410 stereo frames are 4410 x 2 x 2 = 17640.
        alBufferData(buffer, format(), scratch.data(), ALsizei(got * channels * 2), decoder->sampleRate());
        alSourceQueueBuffers(source, 1, &buffer);
        queuedStarts.push_back(start);
        return true;
    }

    void clearQueue()
    {
        // The source is stopped first because OpenAL refuses to detach the queue of a playing or
        // paused source.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        queuedStarts.clear();
    }

    // Restarts the stream at a frame: empties the queue and fills it again.
    void restartAt(std::int64_t frame)
    {
        clearQueue();
        decoder->seek(frame);
        readFrame = frame;
        decoderAtEnd = false;
        // A file shorter than the whole queue fills fewer buffers; the rest stay unqueued.
        for (ALuint buffer : buffers)
            if (!fill(buffer))
                break;
    }

    void post(std::function<void(HostAudioPlayerDelegate&)> call)
    {
        std::weak_ptr<State> weak = weak_from_this();
        const unsigned generation = delegateGeneration;
        // The weak reference lets the state go while a call waits in the run loop, and the
        // delegate is looked up when the call runs, not when it is posted.
        HostRunLoop::main().post([weak, generation, call] {
            std::shared_ptr<State> self = weak.lock();
            if (!self)
                return;
            HostAudioPlayerDelegate* target = nullptr;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                if (self->delegateGeneration == generation)
                    target = self->delegate;
            }
            if (target)
                call(*target);
        });
    }

    // Worker: keeps the queue full and notices the end.
    void service()
    {
        // Runs with the mutex held and the player's context current on this thread; both callers
        // see to that.
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (!queuedStarts.empty())
                queuedStarts.pop_front();
            // Once the decoder is at its end, played buffers are not refilled, so the queue drains
            // to zero and the checks below find the end.
            if (!decoderAtEnd)
                fill(buffer);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return;
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (queued > 0) {
            // The queue ran dry before it was refilled: play on rather than end early.
            alSourcePlay(source);
            return;
        }
        playing = false;
        // The loop count is restored before restartAt(0), whose fills may already use up loops
        // when the file is short. The refilled queue lets the next play() start at once.
        loopsLeft = loops;
        restartAt(0);
        post([](HostAudioPlayerDelegate& d) { d.audioPlayerDidFinishPlaying(true); });
    }

    void run()
    {
        alcSetThreadContext(context);
        std::unique_lock<std::mutex> lock(mutex);
        while (!quit) {
            // The wait releases the mutex, so other threads can work between passes. A 10 ms poll
            // looks at the queue about ten times per 0.1 s buffer; notifications cut the wait
            // short for play and quit.
            wake.wait_for(lock, std::chrono::milliseconds(10));
            if (quit)
                break;
            if (playing)
                service();
        }
        alcSetThreadContext(nullptr);
    }

    void onInterruption(const void* info)
    {
        const auto* interruption = static_cast<const AudioInterruption*>(info);
        if (!interruption)
            return;
        // The delegate is copied under the lock and called after it is released, since its handler
        // may call play() or pause(), which lock the same mutex. The end of an interruption does
        // not resume playing by itself; that is left to the delegate.
        HostAudioPlayerDelegate* target = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (interruption->type == kAudioInterruptionBegan) {
                if (!playing)
                    return;
                ThreadContext scope(context);
                alSourcePause(source);
                playing = false;
                interrupted = true;
            } else {
                if (!interrupted)
                    return;
                interrupted = false;
            }
            target = delegate;
        }
        if (!target)
            return;
        if (interruption->type == kAudioInterruptionBegan)
            target->audioPlayerBeginInterruption();
        else
            target->audioPlayerEndInterruption();
    }
};

void host_audio_player_detail::stopWorker(HostAudioPlayer::State& state)
{
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.quit = true;
    }
    state.wake.notify_all();
    // Joined once, by whichever comes first: the player's end or the process's.
    std::lock_guard<std::mutex> lock(state.joinLock);
    if (state.worker.joinable())
        state.worker.join();
}

std::unique_ptr<HostAudioPlayer> HostAudioPlayer::open(const std::string& path)
{
    // The context current here serves just to find the output device; the player's own sounds go
    // through the new context made below.
    ALCcontext* current = alcGetCurrentContext();
    ALCdevice* device = current ? alcGetContextsDevice(current) : nullptr;
    if (!device)
        return nullptr;
    std::unique_ptr<HostAudioDecoder> decoder = HostAudioDecoder::open(path);
    if (!decoder)
        return nullptr;

    // The same attributes as the device's current mix, which a loopback device requires.
    ALCint size = 0;
    alcGetIntegerv(device, ALC_ATTRIBUTES_SIZE, 1, &size);
    // At least one zero entry, so that even a device reporting no attributes gives a properly
    // terminated, empty list.
    std::vector<ALCint> attributes(std::size_t(std::max(size, 1)), 0);
    if (size > 0)
        alcGetIntegerv(device, ALC_ALL_ATTRIBUTES, size, attributes.data());
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context)
        context = alcCreateContext(device, nullptr);
    if (!context)
        return nullptr;

    auto state = std::make_shared<State>();
    state->decoder = std::move(decoder);
    state->context = context;
    // At 44100 Hz this is 4410 frames; the floor of 1 keeps a very low rate from giving an empty
    // buffer.
    state->framesPerBuffer = std::max<std::int64_t>(1, std::int64_t(state->decoder->sampleRate() * kBufferSeconds));
    state->scratch.resize(std::size_t(state->framesPerBuffer * state->decoder->channels()));
    {
        ThreadContext scope(context);
        // Clears any older error, so the check below speaks for these two calls alone.
        alGetError();
        alGenSources(1, &state->source);
        alGenBuffers(kQueueBuffers, state->buffers);
        if (alGetError() != AL_NO_ERROR) {
            // A context should not be current when it is destroyed; the scope's end then puts the
            // previous one back.
            alcSetThreadContext(nullptr);
            alcDestroyContext(context);
            return nullptr;
        }
        alSourcef(state->source, AL_GAIN, 1.0f);
        state->restartAt(0);
    }
    // Started after the first fill, so the worker never sees a half-built state. A raw pointer is
    // enough because the destructor joins the worker before it releases the state.
    state->worker = std::thread([raw = state.get()] { raw->run(); });
    registerLivePlayer(state);
    std::weak_ptr<State> weak = state;
    // The state's address is the key by which the destructor removes this observer.
    HostNotificationCenter::defaultCenter().addObserver(state.get(), kAudioSessionInterruptionNotification,
                                                        [weak](const void* info) {
                                                            if (auto self = weak.lock())
                                                                self->onInterruption(info);
                                                        });

    std::unique_ptr<HostAudioPlayer> player(new HostAudioPlayer());
    player->state_ = std::move(state);
    return player;
}

void HostAudioPlayer::serviceAllNow()
{
    std::vector<std::shared_ptr<State>> players;
    {
        std::lock_guard<std::mutex> lock(liveLock());
        for (const auto& weak : livePlayers())
            if (auto player = weak.lock())
                players.push_back(std::move(player));
    }
    for (const auto& player : players) {
        std::lock_guard<std::mutex> lock(player->mutex);
        // The quit flag is set under this mutex before the destructor deletes the source, so a
        // player that is closing is skipped even though the list above still holds it.
        if (!player->playing || player->quit)
            continue;
        ThreadContext scope(player->context);
        player->service();
    }
}

HostAudioPlayer::~HostAudioPlayer()
{
    // The order matters: no new interruptions, then no delegate calls, then the worker joined, and
    // then its source and buffers deleted. The context goes last, after the scope has made the
    // previous one current again.
    HostNotificationCenter::defaultCenter().removeObserver(state_.get());
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->delegate = nullptr;
        ++state_->delegateGeneration;
    }
    stopWorker(*state_);
    {
        ThreadContext scope(state_->context);
        state_->clearQueue();
        alDeleteSources(1, &state_->source);
        alDeleteBuffers(kQueueBuffers, state_->buffers);
    }
    alcDestroyContext(state_->context);
}

void HostAudioPlayer::setDelegate(HostAudioPlayerDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->delegate != delegate)
        ++state_->delegateGeneration;
    state_->delegate = delegate;
}

bool HostAudioPlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    ThreadContext scope(state_->context);
    // Opening has normally filled the queue already, and a filled one is left alone so that the
    // position does not move.
    if (state_->queuedStarts.empty())
        state_->restartAt(state_->readFrame);
    return !state_->queuedStarts.empty();
}

bool HostAudioPlayer::play()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ThreadContext scope(state_->context);
        // Nothing is queued after a seek to the very end without loops; playing then begins again
        // from the start.
        if (state_->queuedStarts.empty())
            state_->restartAt(0);
        if (state_->queuedStarts.empty())
            return false;
        alSourcePlay(state_->source);
        state_->playing = true;
        state_->interrupted = false;
    }
    state_->wake.notify_all();
    return true;
}

void HostAudioPlayer::pause()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    ThreadContext scope(state_->context);
    alSourcePause(state_->source);
    state_->playing = false;
}

void HostAudioPlayer::stop()
{
    pause();
}

bool HostAudioPlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The player's own flag, not the source's state, so it stays true while a dry queue is being
    // refilled.
    return state_->playing;
}

double HostAudioPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->queuedStarts.empty())
        return 0.0;
    ThreadContext scope(state_->context);
    ALint offset = 0;
    alGetSourcei(state_->source, AL_SAMPLE_OFFSET, &offset);
    // OpenAL counts the offset from the start of the queue, so the front buffer's file frame is
    // added. The remainder handles a buffer that wraps: start 97020 plus offset 4000 in a file of
    // 100000 frames is frame 1020.
    std::int64_t frame = state_->queuedStarts.front() + offset;
    if (state_->decoder->frames() > 0)
        frame %= state_->decoder->frames();
    return double(frame) / state_->decoder->sampleRate();
}

void HostAudioPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    std::int64_t frame = std::int64_t(seconds * state_->decoder->sampleRate());
    frame = std::min(frame, state_->decoder->frames());
    ThreadContext scope(state_->context);
    // Emptying the queue stopped the source, so a player that was playing must be started again.
    // When the seek leaves nothing to play, the next service() pass reports the end.
    state_->restartAt(frame);
    if (state_->playing)
        alSourcePlay(state_->source);
}

double HostAudioPlayer::duration() const
{
    return double(state_->decoder->frames()) / state_->decoder->sampleRate();
}

void HostAudioPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // NaN compares false with both bounds and would pass through the clamp, so it is turned into
    // silence first.
    state_->volume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
    ThreadContext scope(state_->context);
    alSourcef(state_->source, AL_GAIN, state_->volume);
}

float HostAudioPlayer::volume() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->volume;
}

void HostAudioPlayer::setNumberOfLoops(int loops)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->loops = loops < -1 ? -1 : loops;
    // Counts afresh from now, even in the middle of playing: 2 means two more passes after the
    // current one.
    state_->loopsLeft = state_->loops;
    // The queue may have met the end of the file while there were no loops to make.
    if (state_->loopsLeft != 0)
        state_->decoderAtEnd = false;
}

int HostAudioPlayer::numberOfLoops() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->loops;
}

}  // namespace zhost
