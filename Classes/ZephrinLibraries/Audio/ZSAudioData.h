#pragma once

// Sound files to PCM data for OpenAL, resource paths, background loading of buffer lists and
// the optional OpenAL extensions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZSSoundEngine;

// Posted through the platform notification centre, on the loader's thread, when a background
// load has finished.
constexpr const char* kZSN_AsynchLoadComplete = "kZSN_AsynchLoadComplete";

extern "C" {
// The file's PCM data, owned by the caller (free with std::free), or null when the file is
// refused. A path with no extension or ending in "wav" (any case) goes to the wave loader,
// every other to the decoder. Nothing is logged.
void* ZSGetOpenALAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                           std::int32_t* outSampleRate);
// Linear PCM wave files of 8 or 16 bits and 1 or 2 channels, bytes unchanged.
void* ZSloadWaveAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                          std::int32_t* outSampleRate);
// Any decodable file of 1 or 2 channels, as 16-bit samples at the file's rate.
void* ZSloadCafAudioData(const char* path, std::uint32_t* outDataSize, std::int32_t* outDataFormat,
                         std::int32_t* outSampleRate);
// Sets the mixer's output rate where OpenAL offers "alcMacOSXMixerOutputRate"; else nothing.
void alcMacOSXMixerOutputRateProc(double rate);
}

// A buffer that would use the caller's memory where OpenAL offers "alBufferDataStatic"; OpenAL
// Soft does not, so the data is copied with alBufferData and may be freed at once.
void alBufferDataStaticProc(unsigned int buffer, int format, const void* data, int size, int freq);
// Whether OpenAL offers "alBufferDataStatic", i.e. whether alBufferDataStaticProc plays from the
// caller's memory (which must then stay valid and may be filled later) or copies it.
bool alBufferDataStaticAvailable();

class ZSUtilities {
public:
    // An absolute path unchanged; otherwise the file of that name in that folder of the app's
    // resources when it exists there, else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

struct ZSBufferLoadRequest {
    ZSBufferLoadRequest(int soundId, std::string filePath) : filePath(std::move(filePath)), soundId(soundId) {}
    std::string filePath;
    int soundId;
};

// Loads its requests in order into the engine's buffers, on its own thread (main()).
class ZSAsynchBufferLoader {
public:
    ZSAsynchBufferLoader(std::vector<std::shared_ptr<ZSBufferLoadRequest>> requests, ZSSoundEngine* engine);
    void main();

private:
    std::vector<std::shared_ptr<ZSBufferLoadRequest>> loadRequests_;
    ZSSoundEngine* soundEngine_;
};
