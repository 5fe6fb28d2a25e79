/*
 * Puts finished bytes or sound samples on disk and turns pixels into PNG bytes in memory. Both
 * disk writers fill a ".tmp" file next to the target and then rename it over the target, which
 * therefore changes in one step. The PNG encoder touches no file; its output string can go
 * straight to the byte writer. Failure is reported as false.
 */
#include "PackageFiles.h"

#include <png.h>
#include <sndfile.h>

#include <fstream>

namespace zptool {

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner block closes the stream, and so flushes its buffer, before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

namespace {

// Called by libpng for each chunk of output. It appends, so bytes already in the caller's string
// stay in front of the PNG.
void appendToString(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

} // namespace

bool encodePNG(const std::vector<unsigned char>& rgba, int width, int height, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png_ call
    // ends in this cleanup and returns false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Rows are packed at four bytes a pixel: with width 10, row 3 starts at byte 120. The vector
    // must hold width * height * 4 bytes, which is not checked here.
    for (int row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(row) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeMonoWave(const std::filesystem::path& path, const std::vector<float>& samples, int rate)
{
    const std::string temporary = path.string() + ".tmp";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t count = static_cast<sf_count_t>(samples.size());
    // Counts frames, which equal samples because there is one channel.
    const sf_count_t written = sf_writef_float(file, samples.data(), count);
    const bool closed = sf_close(file) == 0;
    std::error_code error;
    // A short file never replaces a good one.
    if (written != count || !closed) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace zptool
