// make_font_package <font.ttf> <font name> <output folder> [pixel size]
// Renders the printable ASCII characters of a TrueType font into a bundled package of type
// "ZPFont" keyed by the font name, as flat files named by their full resource ID:
//   ZPFont+<name>+SpriteMap@ZP1X.png  glyph texture: white, coverage in alpha
//   ZPFont+<name>+SpriteMap@ZP2X.png  the same layout at twice the pixels, glyphs rendered
//   ZPFont+<name>+SpriteMap@ZP4X.png  at that size (and four times), for denser screens
//   ZPFont+<name>+SpriteMap.json      sprite sheet frame table (one frame: the whole texture)
//   ZPFont+<name>+FontData.json       glyph metrics, every number written as text
//   ZPFont+<name>+Data.yaml           package data
//   ZPFont+<name>+Package.yaml        the row the start-up scan fills
// The output depends only on the font file and the arguments (no dates, fixed order).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <png.h>

#include <algorithm>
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
constexpr int kPadding = 2;      // empty pixels around every glyph, so filtering never bleeds
constexpr int kMaxTextureSide = 4096;
// The engine draws a font's glyphs at their metrics times (font height / 180): its metrics are
// those of a font 180 pixels high, so that a label's font size is the height of its font in
// layout units. The glyphs are rasterised smaller (the pixel size below) and their metrics
// written at 180, so the texture stays small; texture coordinates are fractions of the texture
// and hold either way.
constexpr double kDesignPixelSize = 180.0;

struct Glyph {
    int code = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
    int x = 0;
    int y = 0;
    std::vector<unsigned char> coverage;  // width x height, top row first
};

// Shelf packing in the given order; false when the glyphs do not fit.
bool pack(std::vector<Glyph*>& order, int width, int height)
{
    int x = kPadding, y = kPadding, shelf = 0;
    for (Glyph* glyph : order) {
        if (x + glyph->width + kPadding > width) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (glyph->width + 2 * kPadding > width || y + glyph->height + kPadding > height) return false;
        glyph->x = x;
        glyph->y = y;
        x += glyph->width + kPadding;
        shelf = std::max(shelf, glyph->height);
    }
    return true;
}

std::string text(int value)
{
    return std::to_string(value);
}

// A metric of the rasterised font at the design size, as a decimal number.
std::string metric(int value, double scale)
{
    char out[32];
    std::snprintf(out, sizeof out, "%.4f", value * scale);
    std::string number = out;
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number;
}

// Resolutions besides 1X: the same texture layout at `factor` times its pixels, each glyph
// rendered at `factor` times the size and set on its cell so that its pen origin lands where
// the 1X glyph's does. The glyph metrics (at the design size) and texture coordinates serve all.
constexpr int kHigherResolutions[] = {2, 4};

bool renderResolution(FT_Face face, int pixelSize, int factor, const std::vector<Glyph>& glyphs, int width,
                      int height, std::vector<unsigned char>& rgba)
{
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize * factor)))
        return false;
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int scaledWidth = width * factor, scaledHeight = height * factor;
    rgba.assign(static_cast<size_t>(scaledWidth) * scaledHeight * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    // A glyph may come out a texel or two larger than its scaled cell; it may use half the
    // padding around the cell, never a neighbour's.
    const int margin = kPadding * factor / 2;
    for (const auto& glyph : glyphs) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(glyph.code), FT_LOAD_RENDER)) return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
        const int left = glyph.x * factor + slot->bitmap_left - glyph.xOffset * factor;
        const int top = glyph.y * factor + (ascender - slot->bitmap_top) - glyph.yOffset * factor;
        const int minX = glyph.x * factor - margin, maxX = (glyph.x + glyph.width) * factor + margin;
        const int minY = glyph.y * factor - margin, maxY = (glyph.y + glyph.height) * factor + margin;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row)
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                const int x = left + column, y = top + row;
                if (x < minX || x >= maxX || y < minY || y >= maxY || x < 0 || y < 0 || x >= scaledWidth ||
                    y >= scaledHeight)
                    continue;
                rgba[(static_cast<size_t>(y) * scaledWidth + x) * 4 + 3] =
                    bitmap.buffer[static_cast<ptrdiff_t>(row) * bitmap.pitch + column];
            }
    }
    return true;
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
    const int pixelSize = argc == 5 ? std::atoi(argv[4]) : 90;
    if (name.empty() || name.find_first_of("+/\\") != std::string::npos || pixelSize < 8 || pixelSize > 512) {
        std::fprintf(stderr, "make_font_package: bad font name or pixel size\n");
        return 2;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath.c_str(), 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize))) {
        std::fprintf(stderr, "make_font_package: cannot open %s\n", fontPath.c_str());
        return 1;
    }
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);

    std::vector<Glyph> glyphs;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER)) {
            std::fprintf(stderr, "make_font_package: no glyph for character %d\n", code);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) {
            std::fprintf(stderr, "make_font_package: unexpected bitmap mode for character %d\n", code);
            return 1;
        }
        Glyph glyph;
        glyph.code = code;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.xOffset = slot->bitmap_left;
        glyph.yOffset = ascender - slot->bitmap_top;
        glyph.xAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
        for (int row = 0; row < glyph.height; ++row)
            std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch, glyph.width,
                        glyph.coverage.begin() + static_cast<ptrdiff_t>(row) * glyph.width);
        glyphs.push_back(std::move(glyph));
    }

    // Tallest first packs the shelves tightly; ties keep code order, so the layout is fixed.
    std::vector<Glyph*> order;
    for (auto& glyph : glyphs) order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int width = 64, height = 64;
    while (!pack(order, width, height)) {
        if (width == height) width *= 2; else height *= 2;
        if (width > kMaxTextureSide) {
            std::fprintf(stderr, "make_font_package: glyphs do not fit a %d texture\n", kMaxTextureSide);
            return 1;
        }
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const auto& glyph : glyphs)
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column)
                rgba[(static_cast<size_t>(glyph.y + row) * width + glyph.x + column) * 4 + 3] =
                    glyph.coverage[static_cast<size_t>(row) * glyph.width + column];

    const double scale = kDesignPixelSize / pixelSize;
    nlohmann::ordered_json chars = nlohmann::ordered_json::array();
    for (const auto& glyph : glyphs)
        chars.push_back({{"_id", text(glyph.code)},
                         {"_x", metric(glyph.x, scale)},
                         {"_y", metric(glyph.y, scale)},
                         {"_width", metric(glyph.width, scale)},
                         {"_height", metric(glyph.height, scale)},
                         {"_xoffset", metric(glyph.xOffset, scale)},
                         {"_yoffset", metric(glyph.yOffset, scale)},
                         {"_xadvance", metric(glyph.xAdvance, scale)}});
    nlohmann::ordered_json fontData = {
        {"font",
         {{"common",
           {{"_lineHeight", metric(lineHeight, scale)},
            {"_base", metric(ascender, scale)},
            {"_scaleW", metric(width, scale)},
            {"_scaleH", metric(height, scale)}}},
          {"chars", {{"_count", text(static_cast<int>(glyphs.size()))}, {"char", chars}}}}}};

    nlohmann::ordered_json sheet = {
        {"frames", nlohmann::ordered_json::array(
                       {{{"filename", "Glyphs.png"}, {"frame", {{"x", 0}, {"y", 0}, {"w", width}, {"h", height}}}}})},
        {"meta", {{"size", {{"w", width}, {"h", height}}}}}};

    std::string png;
    if (!encodePNG(rgba, width, height, png)) {
        std::fprintf(stderr, "make_font_package: cannot encode the glyph texture\n");
        return 1;
    }
    std::vector<std::string> higherPngs;
    for (int factor : kHigherResolutions) {
        std::vector<unsigned char> scaled;
        std::string scaledPng;
        if (!renderResolution(face, pixelSize, factor, glyphs, width, height, scaled) ||
            !encodePNG(scaled, width * factor, height * factor, scaledPng)) {
            std::fprintf(stderr, "make_font_package: cannot render the %dX glyph texture\n", factor);
            return 1;
        }
        higherPngs.push_back(std::move(scaledPng));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::string prefix = "ZPFont+" + name + "+";
    const std::string dataYaml =
        "# The bitmap font \"" + name + "\", generated at build time. Its glyphs are in FontData.json.\n"
        "StartupCluster: None\n";
    const std::string packageYaml =
        "Version: 1\n"
        "PixelsPerMillimeter: 11.25\n"
        "Resolutions: [1, 2, 4]\n"
        "Row:\n"
        "  name: " + name + "\n"
        "  isActive: 1\n";

    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    bool written = writeFile(outDir / (prefix + "SpriteMap@ZP1X.png"), png);
    for (std::size_t i = 0; i < higherPngs.size(); ++i)
        written = written && writeFile(outDir / (prefix + "SpriteMap@ZP" + text(kHigherResolutions[i]) + "X.png"),
                                       higherPngs[i]);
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
