/*
 * Reads sound files into PCM blocks that OpenAL accepts and loads them into the sound engine's
 * buffers. A relative path is first looked up in the app bundle, the extension then picks the wave
 * reader or the decoder, and both end in handOut(), which copies the samples into a block the
 * caller frees. Background loading runs the same loadBuffer() for each request on a detached
 * thread, updates the engine's progress and finally posts kZSN_AsynchLoadComplete. Optional OpenAL
 * entry points are looked up by name at run time.
 */
#include "Audio/ZSAudioData.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Audio/ZSSoundEngine.h"
#include "Platform/Host/HostAudioFile.h"
#include "Platform/Host/HostNotificationCenter.h"
#include "Platform/Host/HostPaths.h"

namespace zs_audio_data_detail {

// Copies the samples into a C heap block, since callers release it with std::free. The outputs are
// written after the allocation has succeeded, so a null return leaves the caller's variables as
// they were. Each output pointer may be null. Example: 1000 bytes of 16-bit stereo give size 1000
// and AL_FORMAT_STEREO16.
void* handOut(const std::optional<zhost::PcmData>& pcm, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
              std::int32_t* outSampleRate)
{
    if (!pcm)
        return nullptr;
    // One byte at least, so an empty data chunk still gives data rather than a failure.
    void* data = std::calloc(pcm->bytes.empty() ? 1 : pcm->bytes.size(), 1);
    if (!data)
        return nullptr;
    if (!pcm->bytes.empty())
        std::memcpy(data, pcm->bytes.data(), pcm->bytes.size());
    const bool stereo = pcm->channels == 2;
    std::int32_t format = 0;
    // Any depth other than 8 is labelled 16-bit and any channel count other than 2 mono, so both
    // readers must deliver nothing outside those formats.
    if (pcm->bitsPerSample == 8)
        format = stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    else
        format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    if (outDataSize)
        *outDataSize = std::uint32_t(pcm->bytes.size());
    if (outDataFormat)
        *outDataFormat = format;
    if (outSampleRate)
        *outSampleRate = std::int32_t(pcm->sampleRate);
    return data;
}

// Setting bit 0x20 turns an ASCII capital into its small letter ('W' 0x57 becomes 0x77), so
// "a.WAV" matches. "a.wave" has four letters after the dot and goes to the decoder.
bool isWavePath(const char* path)
{
    const std::filesystem::path p(path);
    std::string extension = p.extension().string();
    if (extension.empty())
        return true;
    extension.erase(0, 1);
    if (extension.size() != 3)
        return false;
    return (extension[0] | 0x20) == 'w' && (extension[1] | 0x20) == 'a' && (extension[2] | 0x20) == 'v';
}

}  // namespace zs_audio_data_detail

extern "C" void* ZSGetOpenALAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                                      std::int32_t* outSampleRate)
{
    if (!path)
        return nullptr;
    if (zs_audio_data_detail::isWavePath(path))
        return ZSloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    return ZSloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

extern "C" void* ZSloadWaveAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                                     std::int32_t* outSampleRate)
{
    if (!path)
        return nullptr;
    return zs_audio_data_detail::handOut(zhost::readWaveFile(path), outDataSize, outDataFormat, outSampleRate);
}

extern "C" void* ZSloadCafAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                                    std::int32_t* outSampleRate)
{
    if (!path)
        return nullptr;
    return zs_audio_data_detail::handOut(zhost::decodeFileToS16(path), outDataSize, outDataFormat, outSampleRate);
}

extern "C" void alcMacOSXMixerOutputRateProc(double rate)
{
    using Proc = ALvoid (*)(const ALdouble);
    // The static keeps the result of the first lookup, null included; where the extension is
    // missing, later calls do nothing without searching again.
    static const Proc proc = reinterpret_cast<Proc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (proc)
        proc(rate);
}

namespace zs_audio_data_detail {
using BufferDataStaticProc = ALvoid (*)(const ALint, ALenum, ALvoid*, ALsizei, ALsizei);
BufferDataStaticProc bufferDataStatic()
{
    // Cached for the whole run, so the answer of alBufferDataStaticAvailable() stays true of later
    // uploads.
    static const BufferDataStaticProc proc =
        reinterpret_cast<BufferDataStaticProc>(alcGetProcAddress(nullptr, "alBufferDataStatic"));
    return proc;
}
}  // namespace zs_audio_data_detail

bool alBufferDataStaticAvailable()
{
    return zs_audio_data_detail::bufferDataStatic() != nullptr;
}

void alBufferDataStaticProc(unsigned int buffer, int format, const void* data, int size, int freq)
{
    const zs_audio_data_detail::BufferDataStaticProc proc = zs_audio_data_detail::bufferDataStatic();
    if (proc)
        proc(ALint(buffer), ALenum(format), const_cast<void*>(data), size, freq);
    else
        alBufferData(buffer, ALenum(format), data, size, freq);
}

std::string ZSUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    const std::filesystem::path relative(path);
    const std::filesystem::path candidate = std::filesystem::path(zhost::HostPaths::bundle()) / relative.parent_path()
                                            / relative.filename();
    // With an error_code the check gives false instead of throwing, so an unreadable folder falls
    // through to the unchanged path. A path ending in a slash has no filename and is not looked
    // up.
    std::error_code error;
    if (!relative.filename().empty() && std::filesystem::is_regular_file(candidate, error))
        return candidate.string();
    return path;
}

bool ZSSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string fullPath = ZSUtilities::fullPathFromRelativePath(filePath);
    if (fullPath.empty())
        return false;
    // A failed read leaves these at 0, and loadBufferFromData() is still called, with null data;
    // its result is what the caller gets.
    std::uint32_t size = 0;
    std::int32_t format = 0, rate = 0;
    void* data = ZSGetOpenALAudioData(fullPath.c_str(), &size, &format, &rate);
    const bool loaded = loadBufferFromData(soundId, data, format, int(size), rate);
    std::free(data);
    return loaded;
}

void ZSSoundEngine::loadBuffersAsynchronously(std::vector<std::shared_ptr<ZSBufferLoadRequest>> requests)
{
    std::lock_guard<std::mutex> lock(engineLock_);
    asynchLoadProgress_ = 0.0f;
    // The thread is detached, so the shared pointer copied into its lambda is what keeps the
    // loader and its requests alive until main() returns.
    auto loader = std::make_shared<ZSAsynchBufferLoader>(std::move(requests), this);
    std::thread([loader] { loader->main(); }).detach();
}

ZSAsynchBufferLoader::ZSAsynchBufferLoader(std::vector<std::shared_ptr<ZSBufferLoadRequest>> requests,
                                           ZSSoundEngine* engine)
    : loadRequests_(std::move(requests)), soundEngine_(engine)
{
}

void ZSAsynchBufferLoader::main()
{
    soundEngine_->setAsynchLoadProgress(0.0f);
    // Each request adds an equal share, 0.25 for four requests, whether or not it loads. An empty
    // list must not divide by zero.
    const float step = loadRequests_.empty() ? 0.0f : 1.0f / float(loadRequests_.size());
    for (const auto& request : loadRequests_) {
        // A load that fails does not stop the others.
        soundEngine_->loadBuffer(request->soundId, request->filePath);
        soundEngine_->setAsynchLoadProgress(soundEngine_->asynchLoadProgress() + step);
    }
    // Sets the end value exactly, because the summed shares can round to slightly off 1 and an
    // empty list adds none. It comes before the notification, so observers find the progress
    // complete.
    soundEngine_->setAsynchLoadProgress(1.0f);
    zhost::HostNotificationCenter::defaultCenter().postNotification(kZSN_AsynchLoadComplete);
}
