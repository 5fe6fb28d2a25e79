/*
 * Opens a sound file through the host decoder, refuses it unless its declared length is plausible
 * for its size on disk, and then hands out PCM by frame count. A successful open sets the format
 * fields and the opened flag together and close resets them together; outside that span read, seek
 * and tell refuse to work. readFixedFrames is a loop over read that pads a short result with
 * silence. A refused call logs its reason and answers false, 0 or INVALID_FRAME_INDEX.
 */
#include "Audio/AudioDecoder.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Audio/AudioEngineLog.h"
#include "Platform/Host/HostAudioFile.h"

namespace zcore::experimental {

namespace audio_decoder_detail {
constexpr const char* kDecoderUnit = "AudioDecoder";
// No decoder we read with expands a file's bytes more than this into 16-bit PCM; a header
// that claims more frames is damaged or crafted.
constexpr std::uint64_t kMaxExpansion = 1024;
}  // namespace audio_decoder_detail

using namespace audio_decoder_detail;

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder()
{
    close();
}

// The new decoder stays in a local until the checks have passed, so a failed open leaves the
// members as they were, including those of a file opened earlier.
bool AudioDecoder::open(const char* path)
{
    if (path == nullptr || std::strlen(path) == 0) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(path == nullptr || strlen(path) == 0) failed, message: Invalid path!");
        return false;
    }
    zhost::HostAudioDecoder::OpenFailure failure;
    std::unique_ptr<zhost::HostAudioDecoder> file = zhost::HostAudioDecoder::open(path, &failure);
    if (!file) {
        if (failure.channels > 2)
            ZC_AUDIO_LOG('E', kDecoderUnit,
                         "(fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, channel count is "
                         "greater than stereo!");
        else
            ZC_AUDIO_LOG('E', kDecoderUnit, "(status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = %ld\n",
                         long(failure.status != 0 ? failure.status : -1));
        return false;
    }
    const std::int64_t frames = file->frames();
    if (frames <= 0) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(totalFrames <= 0) failed, message: Total frames is 0, it's an invalid audio file: %s\n",
                     path);
        return false;
    }
    // Sizes in 64 bits: the declared length must fit what the caches may hold and what the
    // file's bytes can decode to.
    const std::uint64_t bytesPerFrame = std::uint64_t(file->channels()) * 2;
    // With an error_code, file_size reports failure there instead of throwing. A file whose size
    // can't be had is refused below, since its declared length can't be checked.
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
    const std::uint64_t pcmBytes = std::uint64_t(frames) * bytesPerFrame;
    // For example, a stereo file of 1000 bytes may declare at most 1000 * 1024 / 4 = 256,000
    // frames.
    if (pcmBytes > zhost::kMaxAudioDataBytes || error || pcmBytes > std::uint64_t(fileBytes) * kMaxExpansion) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(totalFrames too large) failed, message: %lld frames declared by a file of %llu bytes: %s",
                     static_cast<long long>(frames), static_cast<unsigned long long>(error ? 0 : fileBytes), path);
        return false;
    }
    fileRef_ = std::move(file);
    channelCount_ = unsigned(fileRef_->channels());
    sampleRate_ = unsigned(fileRef_->sampleRate());
    bytesPerFrame_ = unsigned(bytesPerFrame);
    totalFrames_ = unsigned(frames);
    opened_ = true;
    return true;
}

void AudioDecoder::close()
{
    // Without a decoder the fields are already zero, so a second close, or the destructor after a
    // close, does nothing.
    if (!fileRef_)
        return;
    fileRef_.reset();
    opened_ = false;
    totalFrames_ = 0;
    bytesPerFrame_ = 0;
    sampleRate_ = 0;
    channelCount_ = 0;
}

unsigned int AudioDecoder::read(unsigned int framesToRead, char* pcmBuf)
{
    if (!isOpened()) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(!isOpened()) failed, message: decoder isn't openned");
        return 0;
    }
    if (framesToRead == 0) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(framesToRead == 0) failed, message: frameToRead is 0");
        return 0;
    }
    // tell answers this same value on failure, so a failed position passed on as a count is caught
    // here.
    if (framesToRead == INVALID_FRAME_INDEX) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is INVALID_FRAME_INDEX");
        return 0;
    }
    if (pcmBuf == nullptr) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(pcmBuf == nullptr) failed, message: pcmBuf is nullptr");
        return 0;
    }
    // pcmBuf must have room for framesToRead * bytesPerFrame_ bytes and be aligned for 16-bit
    // samples. A negative host result becomes 0, so callers can't tell a decoding error from the
    // end of the file.
    const std::int64_t got = fileRef_->read(reinterpret_cast<std::int16_t*>(pcmBuf), framesToRead);
    return got > 0 ? unsigned(got) : 0u;
}

// Asked for 100 stereo frames when read gives 60, 30 and then 0, it clears 40 bytes from byte 360
// on and answers 90.
unsigned int AudioDecoder::readFixedFrames(unsigned int framesToRead, char* pcmBuf)
{
    unsigned int done = 0;
    while (done < framesToRead) {
        const unsigned int got = read(framesToRead - done, pcmBuf + std::size_t(done) * bytesPerFrame_);
        if (got == 0)
            break;
        done += got;
    }
    // After a null buffer or on a closed decoder, whose bytesPerFrame_ is 0, there is nothing to
    // clear.
    if (done < framesToRead && pcmBuf != nullptr && bytesPerFrame_ > 0)
        std::memset(pcmBuf + std::size_t(done) * bytesPerFrame_, 0, std::size_t(framesToRead - done) * bytesPerFrame_);
    return done;
}

bool AudioDecoder::seek(unsigned int frameOffset)
{
    if (!isOpened()) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(!isOpened()) failed, message: decoder isn't openned");
        return false;
    }
    if (frameOffset == INVALID_FRAME_INDEX) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is INVALID_FRAME_INDEX");
        return false;
    }
    // The offset is not compared with totalFrames_; the host decoder decides whether it can be
    // reached.
    return fileRef_->seek(frameOffset);
}

unsigned int AudioDecoder::tell() const
{
    if (!isOpened()) {
        ZC_AUDIO_LOG('E', kDecoderUnit, "(!isOpened()) failed, message: decoder isn't openned");
        return INVALID_FRAME_INDEX;
    }
    // The host position is 64 bits wide and only its low 32 bits are kept; a negative one means
    // failure.
    const std::int64_t at = fileRef_->tell();
    return at < 0 ? INVALID_FRAME_INDEX : unsigned(std::uint64_t(at) & 0xFFFFFFFFu);
}

}  // namespace zcore::experimental
