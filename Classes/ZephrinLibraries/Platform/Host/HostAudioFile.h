#pragma once

// The stand-ins for the phone's two audio file readers: a wave reader that passes the PCM
// bytes through exactly as stored, and a decoder (libsndfile) that turns any file it can read
// into interleaved signed 16-bit samples. Neither logs; a refused file gives no data.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zhost {

// Decoded or raw PCM: interleaved, little-endian.
struct PcmData {
    std::vector<unsigned char> bytes;
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
};

// No sound file of ours comes near this; a header claiming more is damaged or crafted.
constexpr std::uint64_t kMaxAudioDataBytes = 256ull * 1024 * 1024;

// A RIFF/WAVE file of linear PCM, little-endian, 1 or 2 channels, 8 or 16 bits: the data
// chunk's bytes unchanged. Refused: RIFX, other encodings or sizes, more channels, and any
// chunk that claims more bytes than the file holds.
std::optional<PcmData> readWaveFile(const std::string& path);

// Any file the decoder reads (wav, caf, aiff, mp3, flac, ogg ...) with at most 2 channels, as
// 16-bit samples at the file's own rate. The byte count is frames x channels x 2 as the file
// declares; frames the decoder does not deliver stay silent.
std::optional<PcmData> decodeFileToS16(const std::string& path);

// A decoder that reads a file in pieces, for streaming.
class HostAudioDecoder {
public:
    // Why open() gave null: the decoder's error number when it could not read the file (0
    // otherwise), and the channel count the file declares (0 when unknown).
    struct OpenFailure {
        int status = 0;
        int channels = 0;
    };
    // Null when the file cannot be opened or has more than 2 channels.
    static std::unique_ptr<HostAudioDecoder> open(const std::string& path, OpenFailure* failure = nullptr);
    ~HostAudioDecoder();
    HostAudioDecoder(const HostAudioDecoder&) = delete;
    HostAudioDecoder& operator=(const HostAudioDecoder&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::int64_t frames() const { return frames_; }
    // Reads up to `frames` frames of s16 into out; the number read, 0 at the end.
    std::int64_t read(std::int16_t* out, std::int64_t frames);
    // Moves to a frame; false when the decoder cannot.
    bool seek(std::int64_t frame);
    std::int64_t tell() const;

private:
    HostAudioDecoder() = default;
    void* file_ = nullptr;  // SNDFILE*
    int channels_ = 0;
    int sampleRate_ = 0;
    std::int64_t frames_ = 0;
};

}  // namespace zhost
