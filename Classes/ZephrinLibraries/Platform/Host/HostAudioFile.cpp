/*
 * Loads sound files in two ways: readWaveFile walks a RIFF file's chunks itself and returns the
 * PCM bytes as stored, while decodeFileToS16 has libsndfile convert the whole file to 16-bit
 * samples. The second is built on HostAudioDecoder, which can also be used alone to read a file
 * piece by piece. Both loaders check the size against kMaxAudioDataBytes before allocating, and
 * mono and stereo are the only layouts accepted. Failures come back as an empty optional or a null
 * pointer.
 */
#include "Platform/Host/HostAudioFile.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace zhost {

namespace host_audio_file_detail {

// Closes the file on every early return of the parser. unique_ptr does not call it for a null
// pointer, so a failed fopen never reaches fclose.
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Built byte by byte, so neither alignment nor the machine's byte order matters. The casts come
// before the shifts to keep a high top byte out of a signed int's sign bit.
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Seeks from the start each time, so reads do not depend on each other's order. A partial read
// counts as failure.
bool readAt(std::FILE* f, std::uint64_t offset, void* out, std::size_t size)
{
    if (std::fseek(f, long(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, size, f) == size;
}

constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace host_audio_file_detail

std::optional<PcmData> readWaveFile(const std::string& path)
{
    using namespace host_audio_file_detail;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long end = std::ftell(file.get());
    // Also catches the -1 that ftell returns on error, before the conversion to unsigned.
    if (end < 12)
        return std::nullopt;
    const std::uint64_t fileSize = std::uint64_t(end);

    unsigned char header[12];
    if (!readAt(file.get(), 0, header, sizeof header))
        return std::nullopt;
    // RIFX is the big-endian form: refused like any big-endian file.
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;

    bool haveFormat = false;
    std::uint16_t formatTag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t dataOffset = 0, dataSize = 0;
    bool haveData = false;

    // Every chunk is checked against the file before anything of it is read.
    std::uint64_t pos = 12;
    // Takes the two chunks in either order, skips unknown ones and stops once both are found.
    // Fewer than 8 bytes left at the end cannot hold a chunk header and are ignored.
    while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (!readAt(file.get(), pos, chunk, sizeof chunk))
            return std::nullopt;
        const std::uint64_t size = le32(chunk + 4);
        const std::uint64_t body = pos + 8;
        // The loop condition guarantees body <= fileSize, so the subtraction cannot wrap. In a
        // 100-byte file a chunk at 36 has its body at 44 and may claim at most 56 bytes.
        if (size > fileSize - body)
            return std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return std::nullopt;
            unsigned char fmt[40] = {};
            // Reads at most 40 bytes of a longer format chunk; the loop still skips its full size.
            const std::size_t take = size < sizeof fmt ? std::size_t(size) : sizeof fmt;
            if (!readAt(file.get(), body, fmt, take))
                return std::nullopt;
            formatTag = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            // The tag sits at bytes 24 and 25, so at least 26 bytes must have been read.
            if (formatTag == kFormatExtensible) {
                // The sub-format's first two bytes carry the plain format tag.
                if (take < 26)
                    return std::nullopt;
                formatTag = le16(fmt + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataOffset = body;
            dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the size: a 5-byte
        // chunk at 12 has its body at 20 and the next chunk at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    if (formatTag != kFormatPCM || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0)
        return std::nullopt;
    if (dataSize > kMaxAudioDataBytes)
        return std::nullopt;

    PcmData pcm;
    pcm.channels = channels;
    pcm.bitsPerSample = bits;
    pcm.sampleRate = rate;
    pcm.bytes.resize(std::size_t(dataSize));
    // An empty data chunk is accepted and gives a result without bytes.
    if (dataSize > 0 && !readAt(file.get(), dataOffset, pcm.bytes.data(), pcm.bytes.size()))
        return std::nullopt;
    return pcm;
}

std::optional<PcmData> decodeFileToS16(const std::string& path)
{
    std::unique_ptr<HostAudioDecoder> decoder = HostAudioDecoder::open(path);
    if (!decoder)
        return std::nullopt;
    const std::uint64_t bytesPerFrame = std::uint64_t(decoder->channels()) * 2;
    // Dividing the limit avoids multiplying a frame count taken from the file, which could
    // overflow. A negative count is refused first, before it is converted to unsigned.
    if (decoder->frames() < 0 || std::uint64_t(decoder->frames()) > kMaxAudioDataBytes / bytesPerFrame)
        return std::nullopt;
    PcmData pcm;
    pcm.channels = decoder->channels();
    pcm.bitsPerSample = 16;
    pcm.sampleRate = decoder->sampleRate();
    // Filled with zeros, so if decoding stops early the rest plays as silence and the length stays
    // as announced.
    pcm.bytes.assign(std::size_t(decoder->frames() * bytesPerFrame), 0);
    // Never more frames than were allocated, whatever the decoder would still deliver.
    std::int64_t done = 0;
    while (done < decoder->frames()) {
        const std::int64_t got = decoder->read(
            reinterpret_cast<std::int16_t*>(pcm.bytes.data() + done * bytesPerFrame), decoder->frames() - done);
        if (got <= 0)
            break;
        done += got;
    }
    // A file that announces frames but yields none is a failure, whereas one with zero frames
    // succeeds with no bytes.
    if (done == 0 && decoder->frames() > 0)
        return std::nullopt;
    return pcm;
}

// When a failure record is passed, status is filled if libsndfile could not open the file, and
// channels if it opened but the channel count or sample rate is unusable.
std::unique_ptr<HostAudioDecoder> HostAudioDecoder::open(const std::string& path, OpenFailure* failure)
{
    SF_INFO info{};
    SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
    if (!raw) {
        if (failure)
            failure->status = sf_error(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        if (failure)
            failure->channels = info.channels;
        // No decoder owns the handle yet, so it has to be closed by hand here.
        sf_close(raw);
        return nullptr;
    }
    std::unique_ptr<HostAudioDecoder> decoder(new HostAudioDecoder());
    decoder->file_ = raw;
    decoder->channels_ = info.channels;
    decoder->sampleRate_ = info.samplerate;
    decoder->frames_ = info.frames;
    return decoder;
}

HostAudioDecoder::~HostAudioDecoder()
{
    if (file_)
        sf_close(static_cast<SNDFILE*>(file_));
}

// Counts in frames, so out needs room for frames * channels() values. Continues where the last
// read or seek left off and may return fewer than asked, down to 0 at the end.
std::int64_t HostAudioDecoder::read(std::int16_t* out, std::int64_t frames)
{
    if (frames <= 0)
        return 0;
    return sf_readf_short(static_cast<SNDFILE*>(file_), out, frames);
}

bool HostAudioDecoder::seek(std::int64_t frame)
{
    // libsndfile returns the new position, or -1 on failure, so one comparison covers both an
    // error and a wrong landing.
    return sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) == frame;
}

std::int64_t HostAudioDecoder::tell() const
{
    // Moving by zero from the current position reports it without changing it.
    return sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_CUR);
}

}  // namespace zhost
