// Loading a 2048 x 2048 sprite sheet: the engine's decode + upload next to libpng's own plain
// read loop over the same file.
#include <benchmark/benchmark.h>
#include <png.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPPNG.h"
#include "Rendering/ZPTextureLoader.h"

namespace {

// A synthetic sprite sheet is drawn in memory and saved as a PNG in the temporary directory, once
// per process, when a benchmark first asks for its path. Four benchmarks then read it: libpng
// alone, the engine's decode, its upload, and both together. Those that upload share one small
// headless context and skip when it is missing. All report throughput in decoded bytes, so their
// rates compare directly.
constexpr int kSheetSide = 2048;
constexpr int kCell = 64;

std::uint32_t hash(std::uint32_t x)
{
    // A fixed scramble of the pixel index instead of a random generator: each run draws the same
    // sheet. Unsigned overflow wraps by definition, so the multiplications are well defined.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Sprites like a game's sheet: shaded, slightly noisy discs and bars with soft edges on a
// transparent background, a different hue per cell.
std::vector<std::uint8_t> spriteSheetPixels()
{
    // Zero filling makes every pixel transparent, so the loop can simply skip those outside a
    // shape.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSheetSide) * kSheetSide * 4, 0);
    for (int y = 0; y < kSheetSide; ++y) {
        for (int x = 0; x < kSheetSide; ++x) {
            // A row holds 32 cells. Pixel x = 130, y = 70 lies in cell 1 * 32 + 2 = 34, which is a
            // disc (34 % 3 is 1) of radius 18 + 34 % 11 = 19.
            const int cell = (y / kCell) * (kSheetSide / kCell) + x / kCell;
            // The extra half measures from pixel centres, so u and v run evenly from -31.5 to
            // 31.5.
            const float u = (x % kCell) - kCell / 2.0f + 0.5f;
            const float v = (y % kCell) - kCell / 2.0f + 0.5f;
            const float radius = 18.0f + (cell % 11);
            float distance = std::sqrt(u * u + v * v);
            // Unequal weights stretch the shape sideways: cell 0, with radius 18, reaches 30 to
            // either side but only 11.25 up and down.
            if (cell % 3 == 0)
                distance = std::max(std::fabs(u) * 0.6f, std::fabs(v) * 1.6f);  // a bar
            // The rim fades over one pixel. With radius 18, a distance of 17.5 gives 0.5, stored
            // as alpha 127; colour isn't multiplied by it.
            const float edge = std::clamp(radius - distance, 0.0f, 1.0f);
            if (edge <= 0.0f)
                continue;
            const float shade = 0.55f + 0.45f * (1.0f - distance / radius) - 0.2f * (v / kCell);
            // Noise of 0 to 15, equal for the three channels, keeps the shapes from being smooth
            // areas that compress unusually well.
            const std::uint32_t noise = hash(static_cast<std::uint32_t>(y * kSheetSide + x)) & 15;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kSheetSide + x) * 4];
            const float hue = static_cast<float>(cell) * 0.61f;
            for (int c = 0; c < 3; ++c) {
                const float base = 0.5f + 0.5f * std::sin(hue + c * 2.094f);
                // The clamp comes before the cast, since converting a float outside the range of
                // the byte is undefined.
                p[c] = static_cast<std::uint8_t>(std::clamp(base * shade * 235.0f + noise, 0.0f, 255.0f));
            }
            p[3] = static_cast<std::uint8_t>(edge * 255.0f);
        }
    }
    return pixels;
}

const std::string& sheetPath()
{
    // A failed write is only reported on stderr and the path is returned all the same. The file is
    // left in place afterwards.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "zp-texture-bench-sheet.png").string();
        const std::vector<std::uint8_t> pixels = spriteSheetPixels();
        if (!ZPPlatform::saveBufferToPNG(pixels.data(), file, kSheetSide, kSheetSide))
            std::fprintf(stderr, "could not write %s\n", file.c_str());
        return file;
    }();
    return path;
}

zptest::HeadlessGL& context()
{
    // Textures are uploaded but never drawn here, so a 16 x 16 surface is enough.
    static zptest::HeadlessGL gl(16, 16);
    return gl;
}

void BM_EngineDecodeAndUpload(benchmark::State& state)
{
    // Asking for the path ahead of the loop keeps drawing and saving the sheet out of the timing.
    const std::string& path = sheetPath();
    if (!context().ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        unsigned name = 0;
        int width = 0;
        int height = 0;
        if (ZPTextureLoader::getTextureWithPath(path, name, width, height) != ZPPNGSuccess) {
            state.SkipWithError("decode failed");
            return;
        }
        // Waiting here puts the finished upload into the measured time. The deletion is timed too,
        // but without it each iteration would leave another texture of this size behind.
        glFinish();
        const GLuint texture = name;
        glDeleteTextures(1, &texture);
    }
    // 2048 * 2048 * 4 = 16,777,216 bytes per iteration, whatever the size of the PNG file.
    state.SetBytesProcessed(state.iterations() * int64_t(kSheetSide) * kSheetSide * 4);
}

void BM_EngineDecodeOnly(benchmark::State& state)
{
    const std::string& path = sheetPath();
    for (auto _ : state) {
        // A new buffer per iteration includes allocation and release in the time, as the libpng
        // loop does.
        ZPPixelBuffer pixels;
        int width = 0;
        int height = 0;
        if (LoadPNG24(pixels, path, &width, &height) != ZPPNGSuccess) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSheetSide) * kSheetSide * 4);
}

// The upload alone, from pixels decoded once.
void BM_EngineUploadOnly(benchmark::State& state)
{
    ZPPixelBuffer pixels;
    int width = 0;
    int height = 0;
    // The context is tested first, so without one nothing is decoded.
    if (!context().ok() || LoadPNG24(pixels, sheetPath(), &width, &height) != ZPPNGSuccess) {
        state.SkipWithError("no GL context or no sheet");
        return;
    }
    for (auto _ : state) {
        unsigned name = 0;
        ZPTextureLoader::createOpenGLTextureFromData(pixels.get(), width, height, name);
        glFinish();
        const GLuint texture = name;
        glDeleteTextures(1, &texture);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSheetSide) * kSheetSide * 4);
}

// libpng's plain read loop: FILE input, read info, one buffer, png_read_image into rows.
void BM_LibpngPlainRead(benchmark::State& state)
{
    const std::string& path = sheetPath();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            state.SkipWithError("no file");
            return;
        }
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        std::vector<png_bytep> rows;
        std::unique_ptr<png_byte[]> pixels;
        // libpng reports errors by jumping back to this point, where setjmp then returns non-zero.
        // It has to be set before the first read call; the branch releases the structs and the
        // file.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            state.SkipWithError("libpng failed");
            return;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // No conversions are requested, so rows arrive in the file's own format; the row size is
        // asked for after this call.
        png_read_update_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const png_size_t rowBytes = png_get_rowbytes(png, info);
        pixels.reset(new png_byte[rowBytes * height]);
        rows.resize(height);
        // png_read_image wants one pointer per row; all of them point into the single block.
        for (png_uint_32 row = 0; row < height; ++row)
            rows[row] = pixels.get() + rowBytes * row;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSheetSide) * kSheetSide * 4);
}

}  // namespace

BENCHMARK(BM_LibpngPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineUploadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecodeAndUpload)->Unit(benchmark::kMillisecond);
