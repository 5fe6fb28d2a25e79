#pragma once

// Turns an audio file into interleaved signed 16-bit PCM at the file's own rate and channel
// count (1 or 2), read in pieces with seeking by frame. One thread at a time.

#include <memory>

namespace zhost {
class HostAudioDecoder;
}

namespace zcore::experimental {

class AudioDecoder {
public:
    static constexpr unsigned int INVALID_FRAME_INDEX = 0xFFFFFFFFu;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool open(const char* path);
    void close();
    bool isOpened() const { return opened_; }

    // Up to framesToRead frames into pcmBuf; fewer at the end of the file, 0 past it.
    unsigned int read(unsigned int framesToRead, char* pcmBuf);
    // Reads until framesToRead frames are in or the file ends; the rest of the range is
    // zeroed. Answers the frames actually read.
    unsigned int readFixedFrames(unsigned int framesToRead, char* pcmBuf);
    bool seek(unsigned int frameOffset);
    unsigned int tell() const;

    // The frames the file declares.
    unsigned int getTotalFrames() const { return totalFrames_; }
    unsigned int getBytesPerFrame() const { return bytesPerFrame_; }
    unsigned int getSampleRate() const { return sampleRate_; }
    unsigned int getChannelCount() const { return channelCount_; }

private:
    bool opened_ = false;
    std::unique_ptr<zhost::HostAudioDecoder> fileRef_;
    unsigned int totalFrames_ = 0;
    unsigned int bytesPerFrame_ = 0;
    unsigned int sampleRate_ = 0;
    unsigned int channelCount_ = 0;
};

}  // namespace zcore::experimental
