/*
 * Builds PNG files in memory with libpng, runs them through the engine's decoder, and checks
 * pixels, result codes, time and memory. A test describes an image as a PNGImage, encode turns it
 * into file bytes, and the bytes go to the decoder directly, through a temporary file, or cut
 * apart and rejoined with damaged chunks. Inputs that could block or use a lot of memory are
 * decoded through runMeasuringMemory, which reports the decoder's code as an exit code. The last
 * test needs a GL context, because it uploads textures and reads them back to compare with a plain
 * decode.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>

#include "HeadlessGL.h"
#include "PeakMemory.h"
#include "Rendering/ZPPNG.h"
#include "Rendering/ZPTextureLoader.h"
#include "TempHome.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG to write with libpng: rows as libpng takes them (packed, 16-bit samples big-endian).
struct PNGImage {
    // The defaults describe a 1 x 1 RGB image with 8-bit samples, so a case sets only what differs
    // from that.
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // All rows one after another, top row first, with no padding between them. Its size must be a
    // multiple of height, since encode finds the row length by dividing the two.
    Bytes rows;
    std::vector<png_color> palette;
    Bytes paletteAlpha;           // tRNS for palette images
    // The key below is written only when this is set. Grey images use key.gray; RGB images use
    // key.red, key.green and key.blue.
    bool colorKey = false;        // tRNS for grey or RGB images
    png_color_16 key{};
    bool interlaced = false;
};

// libpng calls this repeatedly with successive pieces of the file, so it must append and not
// assign. The string arrives through the pointer given to png_set_write_fn.
void appendToString(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Returns the whole file as bytes. If libpng fails, the running test is marked as failed and an
// empty string comes back, so a caller carries on with no data.
std::string encode(const PNGImage& image)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must be set up before the first call
    // that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return std::string();
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    // Damaged images are written too: an index past the palette must reach the decoder.
    png_set_check_for_invalid_index(png, -1);
    // The header, palette and transparency have to be set before png_write_info, which writes them
    // out ahead of the image data.
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
    if (image.colorKey) {
        png_color_16 key = image.key;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // A row here is counted in packed bytes, not pixels: the 2-bit palette case has 4 pixels in 1
    // byte, and the interlaced 3 x 3 RGBA case has 36 / 3 = 12 bytes a row.
    const std::size_t rowBytes = image.rows.size() / image.height;
    std::vector<png_bytep> rows;
    for (int row = 0; row < image.height; ++row)
        rows.push_back(const_cast<png_bytep>(image.rows.data() + rowBytes * row));
    // Takes complete rows even for an interlaced image; png_write_image makes the Adam7 passes
    // itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// One image and the pixels expected from it: rgba holds width x height x 4 bytes, top row first,
// whatever the source format.
struct DecodeCase {
    const char* name;
    PNGImage image;
    Bytes rgba;
};

std::vector<DecodeCase> decodeCases()
{
    std::vector<DecodeCase> cases;
    {
        PNGImage image;
        image.width = 2;
        image.rows = {10, 20, 30, 40, 50, 60};
        cases.push_back({"RGB gets opaque alpha", image, {10, 20, 30, 255, 40, 50, 60, 255}});
    }
    {
        PNGImage image;
        image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        image.rows = {1, 2, 3, 4};
        cases.push_back({"RGBA unchanged", image, {1, 2, 3, 4}});
    }
    {
        PNGImage image;
        image.width = 3;
        image.colorType = PNG_COLOR_TYPE_PALETTE;
        image.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        image.paletteAlpha = {0, 128};  // the third entry has no alpha: opaque
        image.rows = {0, 1, 2};
        cases.push_back({"palette with tRNS", image, {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}});
    }
    {
        PNGImage image;
        image.width = 4;
        image.colorType = PNG_COLOR_TYPE_PALETTE;
        image.bitDepth = 2;
        image.palette = {{9, 8, 7}, {6, 5, 4}};
        image.rows = {0b00010001};  // indices 0, 1, 0, 1
        cases.push_back({"2-bit palette", image, {9, 8, 7, 255, 6, 5, 4, 255, 9, 8, 7, 255, 6, 5, 4, 255}});
    }
    {
        PNGImage image;
        image.width = 2;
        image.colorType = PNG_COLOR_TYPE_GRAY;
        image.rows = {0, 200};
        cases.push_back({"grey 8", image, {0, 0, 0, 255, 200, 200, 200, 255}});
    }
    {
        PNGImage image;
        image.width = 3;
        image.colorType = PNG_COLOR_TYPE_GRAY;
        image.bitDepth = 1;
        // One bit per pixel from the highest bit down: 1, 0, 1 become white, black, white, and the
        // last five bits only fill the byte. One-bit grey has to be stretched to 0 and 255, not
        // left at 0 and 1.
        image.rows = {0b10100000};
        cases.push_back({"grey 1", image, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}});
    }
    {
        PNGImage image;
        image.width = 2;
        image.colorType = PNG_COLOR_TYPE_GRAY;
        image.colorKey = true;
        // Only the second pixel equals the key. It gets alpha 0 but keeps its grey value of 200.
        image.key.gray = 200;
        image.rows = {0, 200};
        cases.push_back({"grey with a transparent key", image, {0, 0, 0, 255, 200, 200, 200, 0}});
    }
    {
        PNGImage image;
        image.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        image.rows = {100, 50};
        cases.push_back({"grey and alpha 8", image, {100, 100, 100, 50}});
    }
    {
        PNGImage image;
        image.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        image.bitDepth = 16;
        // One pixel with grey 0x1234 and alpha 0xABCD. The high bytes remain, and the grey 0x12 is
        // repeated for red, green and blue.
        image.rows = {0x12, 0x34, 0xAB, 0xCD};
        cases.push_back({"grey and alpha 16", image, {0x12, 0x12, 0x12, 0xAB}});
    }
    {
        PNGImage image;
        image.bitDepth = 16;
        image.rows = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
        cases.push_back({"RGB 16 keeps the high bytes", image, {1, 3, 5, 255}});
    }
    {
        PNGImage image;
        image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        image.bitDepth = 16;
        image.rows = {0xFF, 0, 0x80, 0, 0x10, 0, 0x7F, 0xFF};
        cases.push_back({"RGBA 16", image, {0xFF, 0x80, 0x10, 0x7F}});
    }
    {
        PNGImage image;
        image.width = 2;
        image.colorKey = true;
        image.key.red = 1;
        image.key.green = 2;
        image.key.blue = 3;
        // The second pixel differs from the key in blue alone, 4 against 3, and stays opaque: all
        // three channels must match.
        image.rows = {1, 2, 3, 1, 2, 4};
        cases.push_back({"RGB with a transparent key", image, {1, 2, 3, 0, 1, 2, 4, 255}});
    }
    {
        PNGImage image;
        image.width = 3;
        image.height = 3;
        image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        image.interlaced = true;
        // Pixel i is (i, 2i, 3i, 255 - i), so the centre one is (4, 8, 12, 251). No two pixels are
        // alike, which makes a pixel put in the wrong place by an interlace pass visible.
        for (std::uint8_t i = 0; i < 9; ++i)
            image.rows.insert(image.rows.end(), {i, static_cast<std::uint8_t>(i * 2), static_cast<std::uint8_t>(i * 3),
                                                 static_cast<std::uint8_t>(255 - i)});
        cases.push_back({"interlaced, top row first", image, image.rows});
    }
    return cases;
}

// Returns the path so that a case table can write a file and name it in one expression. The stream
// is a temporary, closed at the end of its statement, so the bytes are written out before the path
// is used.
std::string writePngBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

TEST(PNGDecode, EveryColourTypeBecomesRGBA8OfTheImageSize)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const std::string bytes = encode(c.image);
        ZPPixelBuffer pixels;
        // -1 is no possible size, so an output the decoder failed to set would show up in the
        // comparisons below.
        int width = -1;
        int height = -1;
        ASSERT_EQ(LoadPNG24FromMemory(pixels, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                      &width, &height),
                  ZPPNGSuccess);
        EXPECT_EQ(width, c.image.width);
        EXPECT_EQ(height, c.image.height);
        ASSERT_TRUE(pixels);
        // The number of bytes read from the buffer comes from the expected data, so a case's rgba
        // must not be longer than its decoded image.
        EXPECT_EQ(Bytes(pixels.get(), pixels.get() + c.rgba.size()), c.rgba);
    }
}

TEST(PNGDecode, FileFailuresGiveTheirCodesAndWriteNothing)
{
    const zptest::TempHome home;
    PNGImage image;
    image.width = 8;
    image.height = 8;
    image.rows.assign(8 * 8 * 3, 0);
    for (std::size_t i = 0; i < image.rows.size(); ++i)
        image.rows[i] = static_cast<std::uint8_t>(i * 37);
    const std::string good = encode(image);
    std::string badChecksum = good;
    // The file ends with 12 bytes of IEND after the 4-byte CRC of the image data. The 20th byte
    // from the end is therefore the fourth from last of that data.
    badChecksum[good.size() - 20] ^= 0x5A;  // inside the image data, so its CRC no longer matches

    PNGImage wide;
    // A single grey row of 20000 pixels is only 80000 bytes once decoded, so it is the side length
    // that gets it refused, not the memory needed.
    wide.width = 20000;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.rows.assign(20000, 7);

    struct Case {
        const char* name;
        std::string path;
        int maxDimension;
        int expected;
    };
    // The order of the last two entries matters: \"above a small limit\" writes good.png, and \"at
    // the limit\" and the final decode read it. The limit is inclusive, so the 8 x 8 image fails
    // with 7 and passes with 8.
    const std::vector<Case> cases = {
        {"missing file", home.file("missing.png"), kPNGDefaultMaxDimension, ZPPNGNoData},
        {"empty file", writePngBytes(home.file("empty.png"), ""), kPNGDefaultMaxDimension, ZPPNGNoData},
        {"shorter than a signature", writePngBytes(home.file("short.png"), good.substr(0, 7)), kPNGDefaultMaxDimension,
         ZPPNGDecodeError},
        {"not a PNG", writePngBytes(home.file("text.png"), "GIF89a, or anything else"), kPNGDefaultMaxDimension,
         ZPPNGDecodeError},
        {"truncated", writePngBytes(home.file("truncated.png"), good.substr(0, good.size() / 2)),
         kPNGDefaultMaxDimension, ZPPNGDecodeError},
        {"bad checksum", writePngBytes(home.file("crc.png"), badChecksum), kPNGDefaultMaxDimension, ZPPNGDecodeError},
        {"wider than the limit", writePngBytes(home.file("wide.png"), encode(wide)), kPNGDefaultMaxDimension,
         ZPPNGNoMemory},
        {"above a small limit", writePngBytes(home.file("good.png"), good), 7, ZPPNGNoMemory},
        {"at the limit", home.file("good.png"), 8, ZPPNGSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPPixelBuffer pixels;
        // A marker value: after a failure both outputs must still be -7, which shows the decoder
        // leaves them alone unless it succeeds.
        int width = -7;
        int height = -7;
        EXPECT_EQ(LoadPNG24(pixels, c.path, &width, &height, c.maxDimension), c.expected);
        if (c.expected == ZPPNGSuccess) {
            EXPECT_EQ(width, 8);
            EXPECT_EQ(height, 8);
        } else {
            EXPECT_FALSE(pixels);
            EXPECT_EQ(width, -7);
            EXPECT_EQ(height, -7);
        }
    }
    // Width and height outputs are optional.
    ZPPixelBuffer pixels;
    EXPECT_EQ(LoadPNG24(pixels, home.file("good.png"), nullptr, nullptr), ZPPNGSuccess);
    // The first byte of the pattern is 0 x 37 = 0, and the source is RGB, so the alpha at index 3
    // was filled in by the decoder.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[3], 255);
}

// Both converters work in place: each 4-byte pixel becomes a 16-bit value, and the values are
// packed from the start of the same buffer.
TEST(PNGConverters, PackPixelsIntoTheFirstHalf)
{
    // Reads a value in the machine's own byte order, as the converters' results are compared as
    // numbers. Copying avoids reading a 16-bit value through a byte pointer.
    auto value16 = [](const unsigned char* bytes, int index) {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + 2 * index, 2);
        return value;
    };
    struct Case {
        Bytes pixels;
        std::vector<std::uint16_t> as4444;
        std::vector<std::uint16_t> as5551;
    };
    // For 0x12, 0x34, 0x56, 0x78 the top four bits of each give 0x1357. In 5551 the top five bits
    // of the colours are 2, 6 and 10 and the top alpha bit is 0: 0x1000 + 0x180 + 0x14 = 0x1194.
    // Alpha 0x7F still gives bit 0, while 0x80 gives 1.
    const std::vector<Case> cases = {
        {{255, 0, 0, 255}, {0xF00F}, {0xF801}},
        {{0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0x7F}, {0x1357, 0xFFF7}, {0x1194, 0xFFFE}},
        {{0, 0, 0, 0x80, 1, 2, 3}, {0x0008}, {0x0001}},  // 7 bytes: one pixel
    };
    for (const Case& c : cases) {
        // Each converter needs a copy of its own, because it overwrites its input.
        Bytes a = c.pixels;
        Bytes b = c.pixels;
        rgba8888_to_rgba4444(a.data(), static_cast<int>(a.size()));
        rgba8888_to_rgba5551(b.data(), static_cast<int>(b.size()));
        for (std::size_t i = 0; i < c.as4444.size(); ++i) {
            EXPECT_EQ(value16(a.data(), static_cast<int>(i)), c.as4444[i]) << i;
            EXPECT_EQ(value16(b.data(), static_cast<int>(i)), c.as5551[i]) << i;
        }
    }
    // Three bytes hold no whole pixel, so both converters must leave them as they are.
    Bytes tooShort = {200, 100, 50};
    rgba8888_to_rgba4444(tooShort.data(), 3);
    rgba8888_to_rgba5551(tooShort.data(), 3);
    EXPECT_EQ(tooShort, (Bytes{200, 100, 50}));
}

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. The subtraction gives a
// mask of all ones when the low bit is set and zero otherwise, so the polynomial is applied only
// for a set bit.
std::uint32_t pngCrc(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Built from a list of four characters, so zero bytes are kept: 13 becomes 00 00 00 0D.
std::string bigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A chunk as stored: length, type, data, CRC (over type and data, unless one is given).
std::string pngChunk(const std::string& type, const std::string& data, std::uint32_t declaredLength,
                     bool goodCrc = true)
{
    // The length is not part of the checksum, so a chunk can declare a false length and still have
    // a valid CRC. A bad CRC is the right one with its lowest bit flipped, which can never match.
    const std::uint32_t crc = pngCrc(type + data);
    return bigEndian(declaredLength) + type + data + bigEndian(goodCrc ? crc : crc ^ 1u);
}

// A small RGB image; its chunks are cut apart to build damaged files around them.
std::string smallRGBImage()
{
    PNGImage image;
    image.width = 4;
    image.height = 4;
    image.rows.assign(4 * 4 * 3, 90);
    return encode(image);
}

// IHDR takes 4 bytes of length, 4 of type, 13 of data and 4 of CRC, 25 in all, so the next chunk
// starts at offset 33. Extra chunks can be put in there.
constexpr std::size_t kSignatureAndHeader = 8 + 25;  // the signature and the IHDR chunk

// Gives just the result code and drops the pixels, which lets it serve as the return value of a
// measured run.
int decodeBytes(const std::string& bytes, int* width = nullptr)
{
    ZPPixelBuffer pixels;
    return LoadPNG24FromMemory(pixels, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), width,
                               nullptr);
}

}  // namespace

TEST(PNGDecode, ChunkClaimingMoreThanTheFileIsRefusedAtOnceAndCheaply)
{
    // 49-byte files like libpng's own crash samples: a chunk that declares about 1 GiB.
    const std::string head = smallRGBImage().substr(0, kSignatureAndHeader);
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "iCCP", "juNk", "IDAT"}) {
        SCOPED_TRACE(type);
        // Declares 1,073,741,823 bytes of data but supplies four, with no CRC or later chunk. A
        // decoder that filled a buffer of the declared size would go far past the 64 MiB allowed
        // below.
        const std::string bytes = head + bigEndian(0x3FFFFFFF) + type + "abcd";
        const auto start = std::chrono::steady_clock::now();
        const zptest::MeasuredRun run = zptest::runMeasuringMemory([&] { return decodeBytes(bytes); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, ZPPNGDecodeError);
        EXPECT_LT(run.peakGrowthBytes, 64u << 20);
    }
    // A length past what PNG allows at all.
    EXPECT_EQ(decodeBytes(head + bigEndian(0x80000010u) + "tEXt" + "abcd"), ZPPNGDecodeError);
}

TEST(PNGDecode, TexturesPastTheSideCapAreRefusedFromTheHeader)
{
    // A one-bit 16384 x 16384 image is 32 KB compressed and 1 GiB decoded.
    const zptest::TempHome home;
    PNGImage huge;
    huge.width = 16384;
    huge.height = 16384;
    huge.colorType = PNG_COLOR_TYPE_GRAY;
    huge.bitDepth = 1;
    // 16384 / 8 = 2048 packed bytes a row, 32 MiB in all. Being all zero they compress to almost
    // nothing, and the assertion below makes sure the file stays under 64 KiB.
    huge.rows.assign(std::size_t(16384) / 8 * 16384, 0);
    const std::string path = writePngBytes(home.file("huge.png"), encode(huge));
    ASSERT_LT(std::filesystem::file_size(path), 64u << 10);
    const auto start = std::chrono::steady_clock::now();
    const zptest::MeasuredRun run = zptest::runMeasuringMemory([&] {
        ZPPixelBuffer pixels;
        int width = 0;
        int height = 0;
        return ZPTextureLoader::loadTextureDataWithPath(path, pixels, width, height);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, ZPPNGNoMemory);
    EXPECT_LT(run.peakGrowthBytes, 64u << 20);

    // The cap itself, on either side.
    for (const auto& [width, expected] : {std::pair{8192, ZPPNGSuccess}, std::pair{8193, ZPPNGNoMemory}}) {
        SCOPED_TRACE(width);
        // One row is enough to test the side limit and keeps both decodes small: 8192 pixels pass,
        // 8193 do not.
        PNGImage line;
        line.width = width;
        line.colorType = PNG_COLOR_TYPE_GRAY;
        line.rows.assign(static_cast<std::size_t>(width), 9);
        const std::string bytes = encode(line);
        EXPECT_EQ(decodeBytes(bytes), expected);
    }
}

TEST(PNGDecode, LibpngWarningsGoToTheEngineLogAndDoNotFailTheImage)
{
    // A text chunk whose checksum is wrong: libpng warns and skips it; the image is fine.
    const std::string good = smallRGBImage();
    const std::string text = "Comment";
    // The keyword, a zero byte and \"hello\" make 7 + 1 + 5 = 13 bytes, which is the declared
    // length, so the checksum is the only thing wrong with the chunk.
    const std::string bytes = good.substr(0, kSignatureAndHeader) +
                              pngChunk("tEXt", text + '\0' + "hello", static_cast<std::uint32_t>(text.size() + 6), false) +
                              good.substr(kSignatureAndHeader);
    testing::internal::CaptureStdout();
    // By default libpng prints warnings to stderr. Capturing both streams shows that the message
    // reaches the log on stdout and nowhere else.
    testing::internal::CaptureStderr();
    int width = 0;
    const int result = decodeBytes(bytes, &width);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, ZPPNGSuccess);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(errors, "");
    EXPECT_NE(log.find("LoadPNG24: libpng warning: tEXt: CRC error (memory)"), std::string::npos) << log;
}

TEST(PNGDecode, PixelsThatIndexPastThePaletteAreRefused)
{
    struct Case {
        const char* name;
        int bitDepth;
        int width;
        Bytes rows;  // packed indices
        int paletteSize;
        int expected;
    };
    // Indices are packed from the high bits down: 0x0F is pixels 0 and 15, 0x30 is pixels 3 and 0,
    // and the 1-bit 0x01 is seven zeros and then a 1. An index equal to the palette size is
    // already out of range.
    const std::vector<Case> cases = {
        {"8-bit index 5 of 2 colours", 8, 2, {1, 5}, 2, ZPPNGDecodeError},
        {"8-bit index just past the end", 8, 3, {0, 1, 2}, 2, ZPPNGDecodeError},
        {"4-bit index 15 of 4 colours", 4, 2, {0x0F}, 4, ZPPNGDecodeError},
        {"1-bit with one colour", 1, 8, {0x01}, 1, ZPPNGDecodeError},
        {"8-bit within the palette", 8, 3, {0, 1, 2}, 3, ZPPNGSuccess},
        {"4-bit within the palette", 4, 2, {0x30}, 4, ZPPNGSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PNGImage image;
        image.width = c.width;
        image.colorType = PNG_COLOR_TYPE_PALETTE;
        image.bitDepth = c.bitDepth;
        image.rows = c.rows;
        for (int i = 0; i < c.paletteSize; ++i)
            image.palette.push_back({static_cast<png_byte>(40 * i + 10), 20, 30});
        EXPECT_EQ(decodeBytes(encode(image)), c.expected);
    }
}

TEST(PNGDecode, OnlyRegularFilesOfABoundedSizeAreRead)
{
    const zptest::TempHome home;
    const std::string pipe = home.file("pipe.png");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = home.file("folder.png");
    std::filesystem::create_directories(folder);
    // Sparse: it has the size without taking the disk.
    const std::string huge = home.file("huge.png");
    zptest::writeFile(huge, smallRGBImage());
    // One byte over the cap. The file still begins with a complete valid image, so only its size
    // can be the reason for refusing it.
    std::filesystem::resize_file(huge, kPNGMaxFileBytes + 1);

    struct Case {
        const char* name;
        std::string path;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a pipe nobody writes to", pipe, ZPPNGNoData},
        {"a folder", folder, ZPPNGNoData},
        {"a device", "/dev/zero", ZPPNGNoData},
        {"over the size cap", huge, ZPPNGNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const zptest::MeasuredRun run = zptest::runMeasuringMemory([&] {
            ::alarm(5);  // a read that blocks ends the child instead of the test
            ZPPixelBuffer pixels;
            return LoadPNG24(pixels, c.path, nullptr, nullptr);
        });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, c.expected);
        EXPECT_LT(run.peakGrowthBytes, 64u << 20);
    }
    // Refusing a file must not remove it.
    EXPECT_TRUE(std::filesystem::exists(huge));
}

namespace {

// Noisy pixels that compress poorly, so that even a few hundred rows make a file large enough
// for the loader to decode it beside the upload.
Bytes noisyRows(int width, int height, int channels, std::uint32_t seed)
{
    Bytes rows(static_cast<std::size_t>(width) * height * channels);
    for (std::uint8_t& byte : rows) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return rows;
}

// The texture's pixels, row 0 (the image's top row) first.
Bytes readTexture(unsigned name, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    // Rows must follow each other without gaps to match the decoder's buffer. With an alignment of
    // 8, a row of 333 pixels, 1332 bytes, would be padded to 1336.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    else
        ADD_FAILURE() << "the texture cannot be read back";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

}  // namespace

// Textures are uploaded band by band as the decoder finishes rows (beside a decoding thread
// for large files): whatever the size, band count, interlacing or palette, the texture holds
// exactly the pixels the decoder gives.
TEST(PNGDecode, TexturesHoldExactlyTheDecodedPixelsHoweverTheyAreUploaded)
{
    const zptest::TempHome home;
    // The context has to exist before the loader creates any texture, and it lasts until the end
    // of the test.
    zptest::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    // The limit belongs to the loader, not to this test, so it is put back at the end. With no
    // room for decoded images, an upload cannot be served from pixels kept earlier.
    ZPTextureLoader::setDecodedImageCacheLimit(0);

    PNGImage palette;
    palette.width = 300;
    palette.height = 301;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 256; ++i)
        palette.palette.push_back(png_color{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    // Entries 0 to 199 are half transparent and the other 56 are opaque. All 256 indices exist, so
    // any noise byte is a valid pixel.
    palette.paletteAlpha = Bytes(200, 128);
    palette.rows = noisyRows(palette.width, palette.height, 1, 5);
    PNGImage interlaced;
    interlaced.width = 260;
    interlaced.height = 250;
    interlaced.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    interlaced.interlaced = true;
    interlaced.rows = noisyRows(interlaced.width, interlaced.height, 4, 9);
    // The copy brings the RGBA colour type along, but also the interlacing, which is switched off
    // below. The large image is copied from this one in turn.
    PNGImage small = interlaced;
    small.width = 40;
    small.height = 150;  // three bands, the last one short
    small.interlaced = false;
    small.rows = noisyRows(small.width, small.height, 4, 11);
    PNGImage large = small;
    large.width = 333;
    large.height = 517;
    // 333 x 517 x 4 is 688,644 bytes of noise, which hardly shrinks when compressed.
    large.rows = noisyRows(large.width, large.height, 4, 13);

    const std::pair<const char*, PNGImage> cases[] = {
        {"small, decoded in place", small},
        {"large, decoded beside the upload", large},
        {"interlaced, one band at the end", interlaced},
        {"palette, expanded band by band", palette},
    };
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        // The first five letters of the names differ, so each image gets its own file: small,
        // large, inter and palet.
        const std::string path = writePngBytes(home.file(std::string(name).substr(0, 5) + ".png"), encode(image));
        ZPPixelBuffer decoded;
        int width = 0;
        int height = 0;
        // This plain decode into memory is the reference for the texture uploaded from the same
        // file.
        ASSERT_EQ(LoadPNG24(decoded, path, &width, &height), ZPPNGSuccess);
        unsigned texture = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        ASSERT_EQ(ZPTextureLoader::getTextureWithPath(path, texture, textureWidth, textureHeight), ZPPNGSuccess);
        EXPECT_EQ(textureWidth, image.width);
        EXPECT_EQ(textureHeight, image.height);
        const Bytes expected(decoded.get(), decoded.get() + std::size_t(width) * height * 4);
        EXPECT_TRUE(readTexture(texture, width, height) == expected);
        const GLuint uploaded = texture;
        glDeleteTextures(1, &uploaded);
    }

    // A file damaged near its end fails after most bands went up: no texture is handed out.
    std::string damaged = encode(large);
    // Finds the last image data chunk and goes past its 4-byte type to 16 bytes into its data. The
    // assertion below keeps the position clear of the 12-byte IEND chunk.
    const std::size_t lastData = damaged.rfind("IDAT") + 20;
    ASSERT_LT(lastData, damaged.size() - 12);
    damaged[lastData] = static_cast<char>(damaged[lastData] ^ 0x55);
    const std::string damagedPath = writePngBytes(home.file("damaged.png"), damaged);
    // A marker value: the failed load must leave the caller's texture name as it was, and the
    // width too.
    unsigned texture = 12345;
    int textureWidth = 0;
    int textureHeight = 0;
    EXPECT_EQ(ZPTextureLoader::getTextureWithPath(damagedPath, texture, textureWidth, textureHeight),
              ZPPNGDecodeError);
    EXPECT_EQ(texture, 12345u);
    EXPECT_EQ(textureWidth, 0);
    ZPTextureLoader::setDecodedImageCacheLimit(ZPTextureLoader::kDefaultDecodedImageCacheBytes);
}
