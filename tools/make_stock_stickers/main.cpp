// make_stock_stickers <folder>
// Draws the sticker extension's stock sticker images into <folder>/Stickers: 300 x 300 RGBA
// pictures, a coloured disc with a light ring and a bar whose angle tells them apart. The
// output depends only on the arguments.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PackageFiles.h"

namespace {

constexpr int kStickerSize = 300;

// One row of the table in main: the file stem, the disc colour and the bar's angle in radians. A
// bar looks the same after half a turn, so two angles that differ by pi would draw the same bar;
// the table stays within 0 to 3.0.
struct StockSticker {
    const char* name;
    unsigned char r, g, b;
    double barAngle;
};

// Returns rows of four bytes per pixel. The buffer starts at zero, so a pixel the loop skips stays
// fully transparent.
std::vector<unsigned char> drawSticker(const StockSticker& sticker)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kStickerSize) * kStickerSize * 4, 0);
    // 149.5 falls between the two middle pixels, so offsets run evenly from -149.5 to 149.5.
    const double centre = (kStickerSize - 1) / 2.0;
    const double c = std::cos(sticker.barAngle), s = std::sin(sticker.barAngle);
    for (int y = 0; y < kStickerSize; ++y) {
        for (int x = 0; x < kStickerSize; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double radius = std::sqrt(dx * dx + dy * dy);
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kStickerSize + x) * 4];
            if (radius > 140)
                continue;
            const bool ring = radius > 126;
            // Turns the offset into the bar's own axes: the first term is the distance across it,
            // the second the distance along it. At angle 0 these are |dy| < 14 and |dx| < 100, a
            // bar 28 pixels high and 200 wide, which ends inside the ring.
            const bool bar = std::fabs(-s * dx + c * dy) < 14 && std::fabs(c * dx + s * dy) < 100;
            p[0] = ring || bar ? 250 : sticker.r;
            p[1] = ring || bar ? 250 : sticker.g;
            p[2] = ring || bar ? 240 : sticker.b;
            p[3] = 255;
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_stock_stickers <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Stickers";
    std::filesystem::create_directories(folder);
    const StockSticker stickers[] = {
        {"Pistol1", 200, 60, 40, 0.0},   {"Pistol2", 220, 120, 30, 0.5},
        {"Rifle1", 50, 120, 60, 1.0},    {"Rifle2", 40, 90, 160, 1.5},
        {"Other1", 150, 40, 160, 2.0},   {"Other2", 90, 90, 90, 2.5},
        {"Other3", 230, 190, 40, 3.0},
    };
    // Stops at the first failure and leaves the images already written in place.
    for (const StockSticker& sticker : stickers) {
        std::string png;
        if (!zptool::encodePNG(drawSticker(sticker), kStickerSize, kStickerSize, png) ||
            !zptool::writeFile(folder / (std::string(sticker.name) + ".png"), png)) {
            std::fprintf(stderr, "make_stock_stickers: cannot write %s\n", sticker.name);
            return 1;
        }
    }
    return 0;
}
