#include "Rendering/ZPPNG.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"

namespace zppng_detail {

// The in-memory source that libpng reads from.
struct PNGSource {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t offset;
};

// Everything one decode allocates, so that the error path can free it after a long jump.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int result = ZPPNGDecodeError;
    // What the log lines name: the file's path, or "memory".
    const char* label = "memory";
    const ZPPNGRowsReady* onRows = nullptr;
};

png_uint_32 readChunkLength(const unsigned char* bytes)
{
    return (png_uint_32(bytes[0]) << 24) | (png_uint_32(bytes[1]) << 16) | (png_uint_32(bytes[2]) << 8) |
           png_uint_32(bytes[3]);
}

// Whether every chunk up to IEND declares no more data than the file still holds. libpng
// allocates (and clears) a chunk's declared size before it reads it, so a few bytes that
// claim a gigabyte would cost a gigabyte; such a file is damaged and is refused up front.
bool chunkLengthsFit(const unsigned char* bytes, std::size_t size)
{
    std::size_t offset = 8;  // after the signature
    while (size - offset >= 8) {
        const png_uint_32 length = readChunkLength(bytes + offset);
        if (length > PNG_UINT_31_MAX || length > size - offset - 8)
            return false;
        if (std::memcmp(bytes + offset + 4, "IEND", 4) == 0)
            return true;
        // A CRC cut short is left to libpng, which needs it only for chunks it reads.
        const std::size_t next = std::size_t(length) + 12;
        if (next > size - offset)
            return true;
        offset += next;
    }
    return true;
}

// libpng's messages go to the engine log instead of stderr; a warning is only logged.
void logPNGWarning(png_structp png, png_const_charp message)
{
    const auto* state = static_cast<const DecodeState*>(png_get_error_ptr(png));
    ZPLogMessage(std::string("LoadPNG24: libpng warning: ") + (message ? message : "") + " (" +
                 (state ? state->label : "memory") + ")");
}

[[noreturn]] void logPNGError(png_structp png, png_const_charp message)
{
    const auto* state = static_cast<const DecodeState*>(png_get_error_ptr(png));
    ZPLogMessage(std::string("LoadPNG24: libpng error: ") + (message ? message : "") + " (" +
                 (state ? state->label : "memory") + ")");
    png_longjmp(png, 1);
}

void ReadDataFromInputStream(png_structp png, png_bytep destination, png_size_t length)
{
    auto* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (source == nullptr || length > source->size - source->offset) {
        // A truncated file: stop here rather than let libpng parse bytes that were never read.
        png_error(png, "read past the end of the PNG data");
    }
    std::memcpy(destination, source->bytes + source->offset, length);
    source->offset += length;
}

void freeDecodeState(DecodeState& state)
{
    png_destroy_read_struct(&state.png, &state.info, &state.endInfo);
    delete[] state.rows;
    state.rows = nullptr;
    delete[] state.pixels;
    state.pixels = nullptr;
}

// Turns rows of one palette index per byte (at the start of each RGBA row) into RGBA in
// place, back to front; alpha from tRNS, else opaque. An index past the palette is an error.
void expandPalette(png_structp png, png_infop info, png_bytep* rows, png_uint_32 width, png_uint_32 height)
{
    if (height == 0)
        return;
    png_colorp colors = nullptr;
    int colorCount = 0;
    if (png_get_PLTE(png, info, &colors, &colorCount) == 0 || colors == nullptr)
        png_error(png, "palette image without a palette");
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0 || alphas == nullptr)
        alphaCount = 0;
    for (png_uint_32 row = 0; row < height; ++row) {
        png_bytep pixels = rows[row];
        for (png_uint_32 x = width; x-- > 0;) {
            const int index = pixels[x];
            if (index >= colorCount)
                png_error(png, "palette index past the end of the palette");
            png_bytep out = pixels + std::size_t(x) * 4;
            out[0] = colors[index].red;
            out[1] = colors[index].green;
            out[2] = colors[index].blue;
            out[3] = index < alphaCount ? alphas[index] : 0xFF;
        }
    }
}

// The libpng work proper; any libpng error long-jumps back into decode().
void readImage(DecodeState& state, int maxDimension)
{
    png_structp png = state.png;
    png_infop info = state.info;
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(maxDimension) ||
        height > static_cast<png_uint_32>(maxDimension)) {
        state.result = ZPPNGNoMemory;
        return;
    }

    // libpng expands an index past the palette to opaque black without a word, so palette
    // images are read as one index per byte and expanded here, where each index is checked.
    const bool palette = colorType == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        if (bitDepth < 8)
            png_set_packing(png);
    } else {
        if (bitDepth == 16)
            png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::uint64_t rowBytes = std::uint64_t(width) * 4;
    if (png_get_rowbytes(png, info) != (palette ? std::uint64_t(width) : rowBytes))
        png_error(png, "unexpected row size after the RGBA transformations");

    const std::uint64_t byteCount = rowBytes * height;
    state.pixels = new (std::nothrow) unsigned char[byteCount];
    state.rows = new (std::nothrow) png_bytep[height];
    if (state.pixels == nullptr || state.rows == nullptr) {
        state.result = ZPPNGNoMemory;
        return;
    }
    for (png_uint_32 row = 0; row < height; ++row)
        state.rows[row] = state.pixels + rowBytes * row;

    const auto told = [&](png_uint_32 first, png_uint_32 count) {
        if (state.onRows && *state.onRows)
            (*state.onRows)(state.pixels, int(width), int(height), int(first), int(count));
    };
    told(0, 0);
    if (passes > 1) {
        png_read_image(png, state.rows);
        if (palette)
            expandPalette(png, info, state.rows, width, height);
        told(0, height);
    } else {
        // The same rows in the same order as png_read_image, told band by band.
        for (png_uint_32 first = 0; first < height; first += kPNGRowsPerBand) {
            const png_uint_32 count = std::min<png_uint_32>(kPNGRowsPerBand, height - first);
            png_read_rows(png, state.rows + first, nullptr, count);
            if (palette)
                expandPalette(png, info, state.rows + first, width, count);
            told(first, count);
        }
    }
    state.width = width;
    state.height = height;
    state.result = ZPPNGSuccess;
}

int decodePNG(DecodeState& state, PNGSource& source, int maxDimension)
{
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, logPNGError, logPNGWarning);
    if (state.png == nullptr)
        return ZPPNGDecodeError;
    state.info = png_create_info_struct(state.png);
    state.endInfo = png_create_info_struct(state.png);
    if (state.info == nullptr || state.endInfo == nullptr)
        return ZPPNGDecodeError;

    if (setjmp(png_jmpbuf(state.png))) {
        // Whatever readImage allocated is in state and freed by the caller.
        state.result = ZPPNGDecodeError;
        return ZPPNGDecodeError;
    }
    png_set_read_fn(state.png, &source, ReadDataFromInputStream);
    readImage(state, maxDimension);
    return state.result;
}

int decodeFromMemory(ZPPixelBuffer& buffer, const unsigned char* bytes, std::size_t size, int* width, int* height,
                     int maxDimension, const char* label, const ZPPNGRowsReady* onRows = nullptr)
{
    if (bytes == nullptr || size == 0)
        return ZPPNGNoData;
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return ZPPNGDecodeError;
    if (!chunkLengthsFit(bytes, size)) {
        ZPLogMessage(std::string("LoadPNG24: a chunk is longer than the file (") + label + ")");
        return ZPPNGDecodeError;
    }

    PNGSource source{bytes, size, 0};
    DecodeState state;
    state.label = label;
    state.onRows = onRows;
    const int result = decodePNG(state, source, maxDimension < 1 ? 1 : maxDimension);
    if (result != ZPPNGSuccess) {
        freeDecodeState(state);
        return result;
    }
    buffer.reset(state.pixels);
    state.pixels = nullptr;
    if (width)
        *width = static_cast<int>(state.width);
    if (height)
        *height = static_cast<int>(state.height);
    freeDecodeState(state);
    return ZPPNGSuccess;
}

}  // namespace zppng_detail

int LoadPNG24FromMemory(ZPPixelBuffer& buffer, const unsigned char* bytes, std::size_t size, int* width,
                        int* height, int maxDimension)
{
    return zppng_detail::decodeFromMemory(buffer, bytes, size, width, height, maxDimension, "memory");
}

int LoadPNG24(ZPPixelBuffer& buffer, const std::string& filePath, int* width, int* height, int maxDimension)
{
    return LoadPNG24InBands(buffer, filePath, width, height, maxDimension, {});
}

int LoadPNG24InBands(ZPPixelBuffer& buffer, const std::string& filePath, int* width, int* height, int maxDimension,
                     const ZPPNGRowsReady& onRows)
{
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    if (utils == nullptr || filePath.empty())
        return ZPPNGNoData;
    const std::string fullPath = utils->fullPathForFilename(filePath);
    zpfile::FileBytes bytes;
    const zpfile::ReadResult read = zpfile::readRegularFile(fullPath, kPNGMaxFileBytes, bytes);
    if (read == zpfile::ReadResult::TooLarge) {
        ZPLogMessage("LoadPNG24: " + zpfile::describe(read, kPNGMaxFileBytes) + " (" + fullPath + ")");
        return ZPPNGNoMemory;
    }
    if (read != zpfile::ReadResult::Ok) {
        if (read == zpfile::ReadResult::NotRegular)
            ZPLogMessage("LoadPNG24: not a regular file (" + fullPath + ")");
        return ZPPNGNoData;
    }
    return zppng_detail::decodeFromMemory(buffer, bytes.data.get(), bytes.size, width, height, maxDimension,
                                          fullPath.c_str(), onRows ? &onRows : nullptr);
}

namespace zppng_pack_detail {

// Writes pack(R, G, B, A) of each whole pixel as 16 bits at pixel index i; pixel i is read
// (bytes 4i..4i+3) before its result lands at bytes 2i..2i+1.
template <typename Pack>
void packPixels(unsigned char* buffer, int byteCount, Pack pack)
{
    if (buffer == nullptr || byteCount < 4)
        return;
    const int pixels = byteCount / 4;
    for (int i = 0; i < pixels; ++i) {
        const unsigned char* p = buffer + 4 * i;
        const std::uint16_t value = static_cast<std::uint16_t>(pack(p[0], p[1], p[2], p[3]));
        std::memcpy(buffer + 2 * i, &value, sizeof value);
    }
}

}  // namespace zppng_pack_detail

void rgba8888_to_rgba4444(unsigned char* buffer, int byteCount)
{
    zppng_pack_detail::packPixels(buffer, byteCount, [](unsigned r, unsigned g, unsigned b, unsigned a) {
        return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
    });
}

void rgba8888_to_rgba5551(unsigned char* buffer, int byteCount)
{
    zppng_pack_detail::packPixels(buffer, byteCount, [](unsigned r, unsigned g, unsigned b, unsigned a) {
        return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
    });
}
