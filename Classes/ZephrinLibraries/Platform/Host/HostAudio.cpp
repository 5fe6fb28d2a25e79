/*
 * Holds the audio session's state behind a mutex, records a headless run's mix into a wave file
 * and picks the OpenAL output for a run. configureAudioOutput comes first: it either starts a
 * recording or steers OpenAL Soft through environment variables. Mixers then get their device from
 * openAudioOutputDevice, which hands out the recording's loopback device while a file is open and
 * counts its users. renderUntil moves the file forward to a given time, mixing and writing in
 * small pieces. An open file marks a running recording, while its device may outlive the file
 * until the last mixer lets go.
 */
#include "Platform/Host/HostAudio.h"

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostAudioPlayer.h"
#include "Platform/Host/HostNotificationCenter.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostRunLoop.h"

namespace zhost {

HostAudioSession& HostAudioSession::shared()
{
    // Never destroyed: interruptions may be posted from other threads at exit.
    static HostAudioSession* const session = new HostAudioSession();
    return *session;
}

bool HostAudioSession::setCategory(const std::string& category)
{
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    return true;
}

// Returns a copy made under the lock, so a setCategory on another thread cannot change the string
// while the caller reads it.
std::string HostAudioSession::category() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

// An injected failure still counts as a request but leaves active_ as it was. After
// failNextActivations(2), two calls return false whichever state they ask for, and the third takes
// effect.
bool HostAudioSession::setActive(bool active)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_;
    if (failuresLeft_ > 0) {
        --failuresLeft_;
        return false;
    }
    active_ = active;
    return true;
}

bool HostAudioSession::isActive() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void HostAudioSession::failNextActivations(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces what is left of an earlier injection rather than adding to it; zero or a negative
    // count cancels it.
    failuresLeft_ = count > 0 ? count : 0;
}

int HostAudioSession::activationRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool HostAudioSession::isOtherAudioPlaying() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return otherAudio_;
}

void HostAudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    otherAudio_ = playing;
}

// Asks OpenAL and not the session's own fields, so mutex_ is not needed and the answer does not
// depend on isActive.
std::optional<std::string> HostAudioSession::currentRoute() const
{
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device)
        return std::nullopt;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    // A device without a name still is an output: the route is never empty while one is open.
    return std::string(name && *name ? name : "default");
}

void HostAudioSession::postInterruption(int type)
{
    // The type is captured by value because the task can run after this call has returned. The
    // AudioInterruption lives on the task's stack, so an observer must copy what it needs and not
    // keep the pointer.
    HostRunLoop::main().post([type] {
        const AudioInterruption info{type};
        HostNotificationCenter::defaultCenter().postNotification(kAudioSessionInterruptionNotification, &info);
    });
}

namespace host_audio_recording_detail {

// Two channels of 16-bit samples: 2 * 2 = 4 bytes.
constexpr int kBytesPerFrame = HostAudioRecording::kChannels * 2;
// 12 bytes of RIFF and WAVE tags, 24 for the format chunk and 8 for the data chunk's tag and size.
constexpr int kHeaderBytes = 44;
// Shorter than a player's buffer (a tenth of a second), so a queue topped up before each
// piece never runs dry within it.
constexpr std::int64_t kRenderChunk = 2048;

// The one recording's state; every field is read and written with the mutex held. The file is
// non-null exactly while a recording runs, whereas device and holder can stay set after it ends.
struct Recording {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    std::int64_t frames = 0;
    // The recording's loopback device, its own context (which keeps the device's format set,
    // so it can mix before any mixer joins) and the mixers that opened it.
    ALCdevice* device = nullptr;
    ALCcontext* holder = nullptr;
    int users = 0;
    std::vector<std::int16_t> scratch;
};

Recording& recording()
{
    // Never destroyed: a mixer may close its device during the process's exit.
    static Recording* const state = new Recording();
    return *state;
}

// Both the holder context and the mixers' contexts use this list, so the device keeps one format.
// It has to agree with the 16-bit stereo scratch buffer and with the header; the final 0 ends the
// list.
std::vector<int> loopbackAttributes()
{
    return {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
            ALC_FREQUENCY, HostAudioRecording::kRate, 0};
}

// Writes the low byte first whatever the machine's own byte order: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void putLittle(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// The RIFF header for a data chunk of the given frames; sizes beyond what RIFF can count stop there.
bool writeHeader(std::FILE* file, std::int64_t frames)
{
    // The limit leaves room for the header, so the RIFF size below still fits in 32 bits. One
    // second is 44100 frames, giving 176400 data bytes and a RIFF size of 176436.
    const std::uint64_t dataBytes = std::min<std::uint64_t>(std::uint64_t(frames) * kBytesPerFrame,
                                                            0xFFFFFFFFull - kHeaderBytes);
    unsigned char header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                          'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                                          0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
                                          'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF size leaves out the 8 bytes of its own tag and size field, hence 44 - 8 = 36 on top
    // of the data.
    putLittle(header + 4, std::uint32_t(dataBytes + kHeaderBytes - 8), 4);
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, 1, 2);  // PCM
    putLittle(header + 22, HostAudioRecording::kChannels, 2);
    putLittle(header + 24, HostAudioRecording::kRate, 4);
    putLittle(header + 28, HostAudioRecording::kRate * kBytesPerFrame, 4);
    putLittle(header + 32, kBytesPerFrame, 2);
    putLittle(header + 34, 16, 2);
    putLittle(header + 40, std::uint32_t(dataBytes), 4);
    // Goes back to the end after rewriting the start, since the next samples are appended at the
    // current position. The flush hands header and samples to the system, so another program can
    // read the file during the run.
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header &&
           std::fseek(file, 0, SEEK_END) == 0 && std::fflush(file) == 0;
}

// The caller holds the mutex. The context goes before its device, as OpenAL requires, and clearing
// both pointers makes a second call harmless.
void closeDeviceLocked(Recording& state)
{
    if (state.holder)
        alcDestroyContext(state.holder);
    if (state.device)
        alcCloseDevice(state.device);
    state.holder = nullptr;
    state.device = nullptr;
}

// The caller holds the mutex. Calling it with no file open is fine. With mixers still on the
// device only the file is closed, and the last closeAudioOutputDevice closes the device. The frame
// count is kept, so framesWritten still answers afterwards.
void stopLocked(Recording& state)
{
    if (state.file) {
        const bool headed = writeHeader(state.file, state.frames);
        // The file is closed even when the header failed; either failure is logged.
        if (std::fclose(state.file) != 0 || !headed)
            ZPLogMessage("HostAudioRecording: could not finish " + state.path + "; the file may be cut short");
        state.file = nullptr;
    }
    if (state.users == 0)
        closeDeviceLocked(state);
}

}  // namespace host_audio_recording_detail

using namespace host_audio_recording_detail;

bool HostAudioRecording::start(const std::string& path)
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Closes the previous file before the new one is opened, which matters when both have the same
    // path, and closes the old device if no mixer uses it.
    stopLocked(state);
    // The last recording's device, still held by a mixer, is theirs to close now.
    state.device = nullptr;
    state.holder = nullptr;
    // Truncates at once, so an existing file loses its contents even if the loopback device then
    // fails to open.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) {
        ZPLogMessage("HostAudioRecording: cannot write " + path);
        return false;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    const std::vector<int> attributes = loopbackAttributes();
    ALCcontext* holder = device ? alcCreateContext(device, attributes.data()) : nullptr;
    if (!holder || !writeHeader(file, 0)) {
        ZPLogMessage("HostAudioRecording: no loopback output for " + path);
        if (device)
            alcCloseDevice(device);
        std::fclose(file);
        return false;
    }
    // The state is filled in only after every step has succeeded; until then isRunning stays
    // false.
    state.file = file;
    state.path = path;
    state.frames = 0;
    state.device = device;
    state.holder = holder;
    // Counts users of the new device only. A mixer still holding the previous one no longer
    // matches state.device when it closes.
    state.users = 0;
    return true;
}

bool HostAudioRecording::isRunning()
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.file != nullptr;
}

// Does nothing without a recording or for a time that is infinite or not a number, which could not
// be converted to a frame count. The 1e-6 keeps a product that lands just under a whole frame from
// being floored to the frame before.
void HostAudioRecording::renderUntil(double seconds)
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.file || !std::isfinite(seconds))
        return;
    // From the absolute time, so fractions of a frame carry over and the total follows the clock.
    const std::int64_t target = static_cast<std::int64_t>(std::floor(seconds * kRate + 1e-6));
    if (target <= state.frames)
        return;
    state.scratch.resize(std::size_t(kRenderChunk * kChannels));
    bool ok = true;
    // Going from 1.0 s to 1.5 s raises the total from 44100 to 66150: ten pieces of 2048 frames
    // and a last one of 1570.
    while (ok && state.frames < target) {
        const std::int64_t count = std::min(kRenderChunk, target - state.frames);
        // Runs before each piece so the players' queues are filled for it. The recording's mutex
        // is held here and is not recursive, so nothing called from this may use the functions
        // that lock it.
        HostAudioPlayer::serviceAllNow();
        alcRenderSamplesSOFT(state.device, state.scratch.data(), ALCsizei(count));
        // A short write leaves the frame count alone, so the header never claims a piece that was
        // not fully written.
        ok = std::fwrite(state.scratch.data(), kBytesPerFrame, std::size_t(count), state.file) == std::size_t(count);
        if (ok)
            state.frames += count;
    }
    // One header update covers all pieces of this call. After a failure the file is closed, and
    // later calls return early.
    if (!ok || !writeHeader(state.file, state.frames)) {
        ZPLogMessage("HostAudioRecording: writing " + state.path + " failed; the recording ends");
        stopLocked(state);
    }
}

std::int64_t HostAudioRecording::framesWritten()
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.frames;
}

void HostAudioRecording::stop()
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    stopLocked(state);
}

// Several mixers may receive the same loopback pointer, so each successful open needs exactly one
// close. The default device is opened after the lock is released.
void* openAudioOutputDevice()
{
    Recording& state = recording();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.file && state.device) {
            ++state.users;
            return state.device;
        }
    }
    return alcOpenDevice(nullptr);
}

void closeAudioOutputDevice(void* opened)
{
    ALCdevice* device = static_cast<ALCdevice*>(opened);
    if (!device)
        return;
    Recording& state = recording();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (device == state.device) {
            if (state.users > 0)
                --state.users;
            // The device goes only when the file is closed too. With two mixers at stop(), the
            // first close takes the count to 1 and the second closes the device; while the file is
            // open, the count may drop to 0 and rise again.
            if (state.users == 0 && !state.file)
                closeDeviceLocked(state);
            return;
        }
    }
    alcCloseDevice(device);
}

std::vector<int> audioOutputContextAttributes(void* device)
{
    Recording& state = recording();
    std::lock_guard<std::mutex> lock(state.mutex);
    return device && device == static_cast<void*>(state.device) ? loopbackAttributes() : std::vector<int>{};
}

namespace host_audio_output_detail {

// Whether OpenAL's default output opens, asked in a child process: OpenAL picks its driver
// once per process, and a machine without a sound card would otherwise have every later
// open try (and print the sound library's complaints) again.
bool defaultOutputOpens()
{
    // The child reports through its exit code, 0 for a device that opened. It leaves with _exit so
    // that it neither runs the parent's exit handlers nor flushes copied output buffers a second
    // time.
    const pid_t child = ::fork();
    if (child < 0)
        return true;  // no way to ask: the program's own open will tell
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ALCdevice* device = alcOpenDevice(nullptr);
        const bool opened = device != nullptr;
        if (device)
            alcCloseDevice(device);
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, so that case is retried; any other error leaves the
    // decision to the program's own open.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return true;
    }
    // A child that crashed inside the sound library counts as having no output.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace host_audio_output_detail

void configureAudioOutput(const HostOptions& options)
{
    const std::string waveFile = options.value("audio-wave");
    if (!waveFile.empty() && options.headless) {
        HostAudioRecording::start(waveFile);
        // Anything that opens a device of its own hears nothing rather than the machine's speakers.
        setenv("ALSOFT_DRIVERS", "null", 0);
        return;
    }
    if (!waveFile.empty()) {
        // For mix.wav the settings go to mix.wav.alsoft.conf.
        const std::string conf = waveFile + ".alsoft.conf";
        std::ofstream out(conf, std::ios::trunc);
        out << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << waveFile << "\n";
        if (!out) {
            ZPLogMessage("HostAudio configureAudioOutput: cannot write " + conf);
            return;
        }
        // Both variables overwrite what the environment held, since the requested wave file takes
        // precedence.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return;
    }
    if (options.headless) {
        // Does not overwrite, so a driver chosen in the environment stays in force.
        setenv("ALSOFT_DRIVERS", "null", 0);
        return;
    }
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // The probe runs only when no driver was named; an empty value counts as none. That is also
    // why the fallback must overwrite: the variable may exist but be empty.
    if ((drivers == nullptr || *drivers == '\0') && !host_audio_output_detail::defaultOutputOpens()) {
        setenv("ALSOFT_DRIVERS", "null", 1);
        ZPLogMessage("HostAudio: no sound output can be opened; the game plays into a silent output");
    }
}

}  // namespace zhost
