// make_font_package <font.ttf> <font name> <output folder> [pixel size]
// (pixel size: the densest texture's pixels to the em, a multiple of 8; 96 when not given)
// Renders the printable ASCII characters of a TrueType font into a bundled package of type
// "ZPFont" keyed by the font name, as flat files named by their full resource ID:
//   ZPFont+<name>+SpriteMap@ZP8X.png  glyph texture at the pixel size: white, coverage in alpha
//   ZPFont+<name>+SpriteMap@ZP4X.png  the same layout at a half, a quarter and an eighth of
//   ZPFont+<name>+SpriteMap@ZP2X.png  the pixels, each glyph rendered at that size, so that
//   ZPFont+<name>+SpriteMap@ZP1X.png  small text samples a texture about as dense as the screen
//   ZPFont+<name>+SpriteMap.json      sprite sheet frame table (one frame: the whole texture)
//   ZPFont+<name>+FontData.json       glyph metrics of the font 180 pixels high, as text
//   ZPFont+<name>+Data.yaml           package data
//   ZPFont+<name>+Package.yaml        the row the start-up scan fills
// The output depends only on the font file and the arguments (no dates, fixed order).
//
// Linear filtering without mipmaps reads a texel or two per screen pixel: a texture much
// denser than the screen skips whole strokes ("E" drawn as "F"). The package therefore carries
// the glyphs at four densities and states the density of its 1X texture, so that a font loads
// the texture nearest its drawn size (the metrics of every file are the same).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PackageFiles.h"

namespace {

using zptool::encodePNG;
using zptool::writeFile;

constexpr int kFirstCode = 32;   // space first: a character the font lacks draws nothing
constexpr int kLastCode = 126;
constexpr int kPadding = 1;      // empty 1X texels around every cell, so filtering never bleeds
constexpr int kMaxTextureSide = 4096;
// The densities written, as multiples of the 1X texture; the densest is rendered at the pixel
// size.
constexpr int kResolutions[] = {1, 2, 4, 8};
constexpr int kDensest = 8;
// The engine draws a font's metrics times (font height / 180): they are those of the font 180
// pixels to the em, so that a label's font size is its em in layout units. A texture of P
// pixels to the em then holds P texels per layout unit at scale 1, which is the density the
// package states for its 1X texture; the engine asks with scale = font height and loads the
// least density not under the drawn size / 1.1.
constexpr int kDesignPixelSize = 180;

// One rendering of a glyph at one density: its coverage and where it lies from the pen, in
// that density's texels (x right, y down from the baseline's top line).
struct Bitmap {
    int width = 0;
    int rows = 0;
    int left = 0;   // from the pen
    int top = 0;    // above the baseline
    std::vector<unsigned char> coverage;
};

struct Glyph {
    int code = 0;
    int xAdvance = 0;                      // metric units
    std::vector<Bitmap> bitmaps;           // one per entry of kResolutions
    // The cell, the same at every density: its size and place in 1X texels, and the offset
    // of its top-left corner from the pen and the top line in metric units.
    int cellWidth = 0;
    int cellHeight = 0;
    int x = 0;
    int y = 0;
    double xOffset = 0;
    double yOffset = 0;
};

// Shelf packing in the given order, in 1X texels; false when the glyphs do not fit.
bool pack(std::vector<Glyph*>& order, int width, int height)
{
    int x = kPadding, y = kPadding, shelf = 0;
    for (Glyph* glyph : order) {
        if (x + glyph->cellWidth + kPadding > width) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (glyph->cellWidth + 2 * kPadding > width || y + glyph->cellHeight + kPadding > height) return false;
        glyph->x = x;
        glyph->y = y;
        x += glyph->cellWidth + kPadding;
        shelf = std::max(shelf, glyph->cellHeight);
    }
    return true;
}

std::string text(int value)
{
    return std::to_string(value);
}

// A decimal written with no more digits than it needs ("12", "-3.25").
std::string text(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string written = buffer;
    while (!written.empty() && written.back() == '0') written.pop_back();
    if (!written.empty() && written.back() == '.') written.pop_back();
    return written == "-0" ? "0" : written;
}

bool renderBitmap(FT_Face face, int code, Bitmap& out)
{
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER)) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
    for (int row = 0; row < out.rows; ++row)
        std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch, out.width,
                    out.coverage.begin() + static_cast<ptrdiff_t>(row) * out.width);
    return true;
}

// The cell of a glyph: the ink of every density, in metric units from the pen (x) and from the
// top line (y down), with room around it: a quad's edge pixels are drawn only where their
// centres fall inside it, so ink within a pixel of the edge would be lost when the texture is
// drawn smaller than its size; a texel and a half of empty cell on every side keeps it in.
void placeCell(Glyph& glyph, double ascender, double unit)
{
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < glyph.bitmaps.size(); ++i) {
        const Bitmap& bitmap = glyph.bitmaps[i];
        if (bitmap.width == 0 || bitmap.rows == 0) continue;
        const double toMetric = unit / kResolutions[i];
        left = std::min(left, bitmap.left * toMetric);
        right = std::max(right, (bitmap.left + bitmap.width) * toMetric);
        top = std::min(top, ascender - bitmap.top * toMetric);
        bottom = std::max(bottom, ascender - (bitmap.top - bitmap.rows) * toMetric);
    }
    if (left > right) {
        glyph.cellWidth = glyph.cellHeight = 0;
        glyph.xOffset = glyph.yOffset = 0;
        return;
    }
    glyph.cellWidth = static_cast<int>(std::ceil((right - left) / unit)) + 3;
    glyph.cellHeight = static_cast<int>(std::ceil((bottom - top) / unit)) + 3;
    glyph.xOffset = left - (glyph.cellWidth * unit - (right - left)) * 0.5;
    glyph.yOffset = top - (glyph.cellHeight * unit - (bottom - top)) * 0.5;
}

// One density's texture: each glyph's own rendering set on its cell, its pen where the
// metrics put it (to the nearest texel of that density).
std::vector<unsigned char> renderTexture(const std::vector<Glyph>& glyphs, std::size_t level, int width1X,
                                         int height1X, double ascender, double unit)
{
    const int factor = kResolutions[level];
    const double scale = factor / unit;
    const int width = width1X * factor, height = height1X * factor;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& glyph : glyphs) {
        const Bitmap& bitmap = glyph.bitmaps[level];
        if (glyph.cellWidth == 0 || bitmap.width == 0) continue;
        const int penX = static_cast<int>(std::lround(glyph.x * factor - glyph.xOffset * scale));
        const int baseline = static_cast<int>(std::lround(glyph.y * factor + (ascender - glyph.yOffset) * scale));
        const int minX = glyph.x * factor, maxX = (glyph.x + glyph.cellWidth) * factor;
        const int minY = glyph.y * factor, maxY = (glyph.y + glyph.cellHeight) * factor;
        for (int row = 0; row < bitmap.rows; ++row)
            for (int column = 0; column < bitmap.width; ++column) {
                const int x = penX + bitmap.left + column, y = baseline - bitmap.top + row;
                if (x < minX || x >= maxX || y < minY || y >= maxY) continue;
                rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] =
                    bitmap.coverage[static_cast<size_t>(row) * bitmap.width + column];
            }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s <font.ttf> <font name> <output folder> [pixel size]\n", argv[0]);
        return 2;
    }
    const std::string fontPath = argv[1];
    const std::string name = argv[2];
    const std::filesystem::path outDir = argv[3];
    const int pixelSize = argc == 5 ? std::atoi(argv[4]) : 96;
    if (name.empty() || name.find_first_of("+/\\") != std::string::npos || pixelSize < 64 || pixelSize > 512 ||
        pixelSize % kDensest != 0) {
        std::fprintf(stderr, "make_font_package: bad font name or pixel size\n");
        return 2;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath.c_str(), 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kDesignPixelSize))) {
        std::fprintf(stderr, "make_font_package: cannot open %s\n", fontPath.c_str());
        return 1;
    }
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);
    // Metric units to a 1X texel.
    const int pixelSize1X = pixelSize / kDensest;
    const double unit = static_cast<double>(kDesignPixelSize) / pixelSize1X;

    std::vector<Glyph> glyphs;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        Glyph glyph;
        glyph.code = code;
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT)) {
            std::fprintf(stderr, "make_font_package: no glyph for character %d\n", code);
            return 1;
        }
        glyph.xAdvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        glyphs.push_back(std::move(glyph));
    }
    for (std::size_t level = 0; level < std::size(kResolutions); ++level) {
        const int size = pixelSize1X * kResolutions[level];
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(size, 1)))) {
            std::fprintf(stderr, "make_font_package: cannot set the size %d\n", size);
            return 1;
        }
        for (auto& glyph : glyphs) {
            Bitmap bitmap;
            if (!renderBitmap(face, glyph.code, bitmap)) {
                std::fprintf(stderr, "make_font_package: cannot render character %d\n", glyph.code);
                return 1;
            }
            glyph.bitmaps.push_back(std::move(bitmap));
        }
    }
    for (auto& glyph : glyphs) placeCell(glyph, ascender, unit);

    // Tallest first packs the shelves tightly; ties keep code order, so the layout is fixed.
    std::vector<Glyph*> order;
    for (auto& glyph : glyphs) order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(),
                     [](const Glyph* a, const Glyph* b) { return a->cellHeight > b->cellHeight; });
    int width = 8, height = 8;
    while (!pack(order, width, height)) {
        if (width == height) width *= 2; else height *= 2;
        if (width * kDensest > kMaxTextureSide) {
            std::fprintf(stderr, "make_font_package: glyphs do not fit a %d texture\n", kMaxTextureSide);
            return 1;
        }
    }

    const auto m = [unit](int texels1X) { return text(texels1X * unit); };
    nlohmann::ordered_json chars = nlohmann::ordered_json::array();
    for (const auto& glyph : glyphs)
        chars.push_back({{"_id", text(glyph.code)},
                         {"_x", m(glyph.x)},
                         {"_y", m(glyph.y)},
                         {"_width", m(glyph.cellWidth)},
                         {"_height", m(glyph.cellHeight)},
                         {"_xoffset", text(glyph.xOffset)},
                         {"_yoffset", text(glyph.yOffset)},
                         {"_xadvance", text(glyph.xAdvance)}});
    nlohmann::ordered_json fontData = {
        {"font",
         {{"common",
           {{"_lineHeight", text(lineHeight)},
            {"_base", text(ascender)},
            {"_scaleW", m(width)},
            {"_scaleH", m(height)}}},
          {"chars", {{"_count", text(static_cast<int>(glyphs.size()))}, {"char", chars}}}}}};

    // Texture coordinates are fractions of the sheet size: the 1X size serves every density.
    nlohmann::ordered_json sheet = {
        {"frames", nlohmann::ordered_json::array(
                       {{{"filename", "Glyphs.png"}, {"frame", {{"x", 0}, {"y", 0}, {"w", width}, {"h", height}}}}})},
        {"meta", {{"size", {{"w", width}, {"h", height}}}}}};

    std::vector<std::string> pngs;
    for (std::size_t level = 0; level < std::size(kResolutions); ++level) {
        std::string png;
        const int factor = kResolutions[level];
        if (!encodePNG(renderTexture(glyphs, level, width, height, ascender, unit), width * factor, height * factor, png)) {
            std::fprintf(stderr, "make_font_package: cannot encode the %dX glyph texture\n", factor);
            return 1;
        }
        pngs.push_back(std::move(png));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::string prefix = "ZPFont+" + name + "+";
    const std::string dataYaml =
        "# The bitmap font \"" + name + "\", generated at build time. Its glyphs are in FontData.json.\n"
        "StartupCluster: None\n";
    const std::string packageYaml =
        "Version: 1\n"
        "PixelsPerMillimeter: " + text(pixelSize1X) + "\n"
        "Resolutions: [1, 2, 4, 8]\n"
        "Row:\n"
        "  name: " + name + "\n"
        "  isActive: 1\n";

    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    bool written = true;
    for (std::size_t i = 0; i < pngs.size(); ++i)
        written = written && writeFile(outDir / (prefix + "SpriteMap@ZP" + text(kResolutions[i]) + "X.png"), pngs[i]);
    written = written &&
                         writeFile(outDir / (prefix + "SpriteMap.json"), sheet.dump(1) + "\n") &&
                         writeFile(outDir / (prefix + "FontData.json"), fontData.dump(1) + "\n") &&
                         writeFile(outDir / (prefix + "Data.yaml"), dataYaml) &&
                         writeFile(outDir / (prefix + "Package.yaml"), packageYaml);
    if (!written) {
        std::fprintf(stderr, "make_font_package: cannot write into %s\n", outDir.string().c_str());
        return 1;
    }
    return 0;
}
