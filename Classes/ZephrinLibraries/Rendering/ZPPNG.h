#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// PNG decoding into 8-bit RGBA pixels, and the 16-bit pixel converters.

// Pixels of a decoded image: width x 4 bytes per row (R, G, B, A), top row first.
using ZPPixelBuffer = std::unique_ptr<unsigned char[]>;

// Decoder result codes.
enum ZPPNGResult : int {
    ZPPNGSuccess = 0,
    // No memory for the pixels, an image larger than the texture size limit, or a file
    // larger than kPNGMaxFileBytes.
    ZPPNGNoMemory = 1,
    // Not a PNG, or libpng failed while decoding (a damaged or truncated file, a chunk that
    // claims more bytes than the file holds, a pixel that indexes past the palette).
    ZPPNGDecodeError = 2,
    // Missing, unreadable or empty file, or not a regular file (a pipe is never read).
    ZPPNGNoData = 3,
};

// The largest width or height decoded, whatever the GL limit: an 8192 x 8192 image already
// takes 256 MiB as RGBA, and a small file can claim far more.
constexpr int kPNGDefaultMaxDimension = 8192;

// The largest PNG file read; far above any texture of the largest size.
constexpr std::size_t kPNGMaxFileBytes = 256u << 20;

// Decodes the PNG file at filePath to RGBA8, whatever its colour type and bit depth. width
// and height may be null; they, like buffer, are written only on success. An image wider or
// higher than maxDimension is refused with ZPPNGNoMemory before anything is allocated.
// libpng's warnings and errors go to the engine log.
int LoadPNG24(ZPPixelBuffer& buffer, const std::string& filePath, int* width, int* height,
              int maxDimension = kPNGDefaultMaxDimension);
// The same over bytes already in memory.
int LoadPNG24FromMemory(ZPPixelBuffer& buffer, const unsigned char* bytes, std::size_t size, int* width,
                        int* height, int maxDimension = kPNGDefaultMaxDimension);

// Told on the decoding thread as rows of the one pixel buffer reach their final values, top
// to bottom: first with rowCount 0 as soon as the buffer exists (width and height known),
// then after each band. An interlaced image comes as one band at the end.
using ZPPNGRowsReady =
    std::function<void(const unsigned char* pixels, int width, int height, int firstRow, int rowCount)>;
// Rows a band holds, where the image is not interlaced.
constexpr int kPNGRowsPerBand = 64;
// LoadPNG24, telling onRows about the rows as they arrive (so that they can be used before
// the last is decoded); the file is read whole first, on the calling thread.
int LoadPNG24InBands(ZPPixelBuffer& buffer, const std::string& filePath, int* width, int* height, int maxDimension,
                     const ZPPNGRowsReady& onRows);

// In-place conversion of byteCount / 4 RGBA8888 pixels to 16-bit pixels (host byte order),
// written over the first half of the buffer. Fewer than 4 bytes: nothing.
void rgba8888_to_rgba4444(unsigned char* buffer, int byteCount);
void rgba8888_to_rgba5551(unsigned char* buffer, int byteCount);
