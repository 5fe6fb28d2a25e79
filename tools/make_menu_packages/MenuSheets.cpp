#include "MenuSheets.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "PackageFiles.h"

namespace menu_sheets {

using zptool::encodePNG;
using zptool::writeFile;

// One slice of a box with a two-pixel border on its outer sides: location 0..8 row by row
// from the top left, as the nine-slice node numbers them.
Sprite slice(const std::string& name, int location, RGBA fill, RGBA border)
{
    const int row = location / 3;
    const int column = location % 3;
    return {name, [=](int x, int y) {
                const bool edge = (row == 0 && y < 2) || (row == 2 && y >= kCell - 2) || (column == 0 && x < 2) ||
                                  (column == 2 && x >= kCell - 2);
                return edge ? border : fill;
            }};
}

// Writes a sprite sheet (texture and frame table): cells in rows at least eight small cells
// wide, a new row when a cell does not fit; both sides of the texture are powers of two. Each
// multiplier n gets its texture @ZP<n>X, every pixel of the 1X picture as an n x n block; the one
// frame table, in 1X pixels, serves them all.
bool writeSheet(const std::filesystem::path& outDir, const std::string& resourceID, const std::vector<Sprite>& sprites,
                const std::vector<int>& multipliers)
{
    int width = kColumns * kCell;
    for (const Sprite& sprite : sprites)
        width = std::max(width, sprite.cell);
    struct Place {
        int left, top;
    };
    std::vector<Place> places;
    int x = 0, top = 0, rowHeight = 0;
    for (const Sprite& sprite : sprites) {
        if (x + sprite.cell > width) {
            top += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        places.push_back({x, top});
        x += sprite.cell;
        rowHeight = std::max(rowHeight, sprite.cell);
    }
    int height = 1;
    while (height < top + rowHeight)
        height *= 2;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& sprite = sprites[i];
        for (int y = 0; y < sprite.cell; ++y)
            for (int px = 0; px < sprite.cell; ++px) {
                const RGBA p = sprite.pixel(px, y);
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(places[i].top + y) * width + places[i].left + px) * 4 + c] =
                        p[static_cast<size_t>(c)];
            }
        const int side = sprite.size > 0 ? sprite.size : sprite.cell;
        const int tall = sprite.height > 0 ? sprite.height : side;
        frames.push_back({{"filename", sprite.name + ".png"},
                          {"frame", {{"x", places[i].left}, {"y", places[i].top}, {"w", side}, {"h", tall}}}});
    }
    const nlohmann::ordered_json sheet = {{"frames", frames}, {"meta", {{"size", {{"w", width}, {"h", height}}}}}};
    const std::string prefix = resourceID + "+";
    for (int n : multipliers) {
        std::vector<unsigned char> scaled(static_cast<size_t>(width) * n * height * n * 4);
        for (int y = 0; y < height * n; ++y)
            for (int x = 0; x < width * n; ++x)
                for (int c = 0; c < 4; ++c)
                    scaled[(static_cast<size_t>(y) * width * n + x) * 4 + c] =
                        rgba[(static_cast<size_t>(y / n) * width + x / n) * 4 + c];
        std::string png;
        if (!encodePNG(scaled, width * n, height * n, png) ||
            !writeFile(outDir / (prefix + "SpriteMap@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return writeFile(outDir / (prefix + "SpriteMap.json"), sheet.dump(1) + "\n");
}

// Writes a sheet package: the sheet, its data and the row the start-up scan fills.
bool writeSheetPackage(const std::filesystem::path& outDir, const std::string& resourceID,
                       const std::vector<Sprite>& sprites, const std::string& dataYaml, const std::string& title,
                       const std::vector<int>& multipliers)
{
    std::string resolutions;
    for (int multiplier : multipliers)
        resolutions += (resolutions.empty() ? "" : ", ") + std::to_string(multiplier);
    const std::string packageYaml = "Version: 1\n"
                                    "PixelsPerMillimeter: 1\n"
                                    "Resolutions: [" + resolutions + "]\n"
                                    "Row:\n"
                                    "  name: " + title + "\n"
                                    "  isActive: 1\n";
    const std::string prefix = resourceID + "+";
    // Every screen draws these sheets, so each display scale the fonts come in has its own.
    return writeSheet(outDir, resourceID, sprites, multipliers) && writeFile(outDir / (prefix + "Data.yaml"), dataYaml) &&
           writeFile(outDir / (prefix + "Package.yaml"), packageYaml);
}

// The loading spinner: a ring whose opacity rises around it, so its turning shows. Its frame is
// as tall as the dynamic node expects (it draws the sprite at a tenth of the view height), in
// the corner of a 128 x 128 cell.
Sprite spinnerSprite()
{
    constexpr int kSide = 102;
    Sprite spinner{"Spinner", [](int x, int y) {
                       const double dx = x + 0.5 - kSide / 2.0;
                       const double dy = y + 0.5 - kSide / 2.0;
                       const double r = std::sqrt(dx * dx + dy * dy);
                       if (r < 30.0 || r > 48.0)
                           return RGBA{0, 0, 0, 0};
                       const double turn = (std::atan2(dy, dx) + M_PI) / (2.0 * M_PI);
                       return RGBA{255, 255, 255, static_cast<unsigned char>(64 + 191 * turn)};
                   },
                   kSide, 128};
    return spinner;
}

// Inside a rectangle of w x h pixels with corners rounded by radius r.
bool inRoundedRect(int x, int y, int w, int h, int r)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    const int cx = std::clamp(x, r, w - 1 - r);
    const int cy = std::clamp(y, r, h - 1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Inside a five-pointed star centred in a square of the side, point up.
bool inStar(int x, int y, int side)
{
    const double dx = x + 0.5 - side / 2.0;
    const double dy = side / 2.0 - (y + 0.5);
    const double r = std::hypot(dx, dy);
    const double outer = side / 2.0 - 1.0;
    const double inner = outer * 0.42;
    // The star's edge at this angle: between the inner and outer radius, linearly per point.
    const double angle = std::fmod(std::atan2(dx, dy) + 2.0 * M_PI, 2.0 * M_PI / 5.0);
    const double t = std::abs(angle / (M_PI / 5.0) - 1.0);
    return r <= inner + (outer - inner) * t;
}

// The custom colour screen's wheel: hue by the angle (red to the right, green a third of a turn
// counter-clockwise), saturation by the distance from the centre, full value; clear outside.
Sprite colorWheelSprite()
{
    constexpr int kSide = 256;
    return {"ColorWheel", [](int x, int y) {
                const double dx = x + 0.5 - kSide / 2.0;
                const double dy = kSide / 2.0 - (y + 0.5);
                const double saturation = std::hypot(dx, dy) / (kSide / 2.0);
                if (saturation > 1.0)
                    return RGBA{0, 0, 0, 0};
                const double hue = std::fmod(std::atan2(dy, dx) / (2.0 * M_PI) + 1.0, 1.0) * 6.0;
                const int sector = static_cast<int>(hue) % 6;
                const double f = hue - std::floor(hue);
                const double p = 1.0 - saturation;
                const double q = 1.0 - saturation * f;
                const double t = 1.0 - saturation * (1.0 - f);
                const double rgb[6][3] = {{1, t, p}, {q, 1, p}, {p, 1, t}, {p, q, 1}, {t, p, 1}, {1, p, q}};
                const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 255.0)); };
                return RGBA{byte(rgb[sector][0]), byte(rgb[sector][1]), byte(rgb[sector][2]), 255};
            },
            kSide, kSide};
}

// The gun card's parts: white where the card tints them (background, frame, tray), the badges
// in the rarity colours, the stars gold and an empty inlay.
std::vector<Sprite> gunCardSprites()
{
    constexpr int kCardWidth = 503;
    constexpr int kCardHeight = 400;
    constexpr int kBorder = 14;
    const RGBA clear{0, 0, 0, 0};
    const RGBA white{255, 255, 255, 255};
    // The card's name is drawn in the labels' default white near the top of the card: a dark
    // band there carries it, and the light face below keeps the gun's picture clear.
    constexpr int kNameBand = 68;
    const RGBA band{44, 48, 60, 255};
    std::vector<Sprite> sprites = {
        {"cardBG", [=](int x, int y) {
             return !inRoundedRect(x, y, kCardWidth, kCardHeight, 24) ? clear : y < kNameBand ? band : white;
         }, kCardWidth, 512, kCardHeight},
        {"cardFrame", [=](int x, int y) {
             const bool outer = inRoundedRect(x, y, kCardWidth, kCardHeight, 24);
             const bool inner = inRoundedRect(x - kBorder, y - kBorder, kCardWidth - 2 * kBorder,
                                              kCardHeight - 2 * kBorder, 12);
             return outer && !inner ? white : clear;
         }, kCardWidth, 512, kCardHeight},
        {"cardSubBox", [=](int x, int y) { return inRoundedRect(x, y, 128, 32, 8) ? white : clear; }, 128, 128, 32},
    };
    // The rarity colours of the game's constants, 0 (common) to 5 (mythical).
    const RGBA rarity[] = {{171, 175, 173, 255}, {119, 176, 46, 255}, {54, 123, 183, 255},
                           {149, 30, 183, 255},  {228, 142, 5, 255},  {55, 251, 212, 255}};
    const char* names[] = {"common_card", "uncommon_card", "rare_card", "epic_card", "legendary_card", "mythical_card"};
    for (int i = 0; i < 6; ++i) {
        const RGBA colour = rarity[i];
        // A triangle in the top left corner, a light edge along its long side.
        sprites.push_back({names[i], [=](int x, int y) {
                               const int sum = x + y;
                               return sum < 60 ? colour : sum < 64 ? white : clear;
                           }, 64, 64});
    }
    const RGBA gold{246, 190, 40, 255};
    const RGBA inlay{70, 60, 40, 255};
    sprites.push_back({"goldStar", [=](int x, int y) { return inStar(x, y, 32) ? gold : clear; }, 32, 32});
    sprites.push_back({"goldStarInlay", [=](int x, int y) { return inStar(x, y, 32) ? inlay : clear; }, 32, 32});
    return sprites;
}

// A short click: a 2 kHz tone under a fast exponential decay, 60 ms, 16-bit mono.
bool writeClick(const std::filesystem::path& path)
{
    constexpr int kRate = 44100;
    constexpr int kFrames = kRate * 60 / 1000;
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[static_cast<size_t>(i)] = static_cast<float>(0.6 * std::exp(-t * 70.0) * std::sin(2.0 * M_PI * 2000.0 * t));
    }
    return zptool::writeMonoWave(path, samples, kRate);
}

// A struck tone: the range's hit "ting" (high, ringing) and the magazine clicks every gun
// shares on the range (low, short).
bool writeTone(const std::filesystem::path& path, double hertz, double decay, int milliseconds)
{
    constexpr int kRate = 44100;
    const int frames = kRate * milliseconds / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double ring = std::sin(2.0 * M_PI * hertz * t) + 0.35 * std::sin(2.0 * M_PI * hertz * 2.76 * t);
        samples[static_cast<size_t>(i)] = static_cast<float>(0.45 * std::exp(-t * decay) * ring);
    }
    return zptool::writeMonoWave(path, samples, kRate);
}

// The skin orb's package: one sprite "Orb" (a disc), with the maps live skinning needs beside
// its sheet: the unskinned colour ("-Color"), a flat normal map ("-Normal") and the zone map
// ("-SkinInfo") marking the disc as zone 16 in blue.
bool writeOrbPackage(const std::filesystem::path& outDir, const std::string& resourceID)
{
    constexpr int kOrb = 64;
    const double middle = (kOrb - 1) / 2.0;
    auto inDisc = [=](int x, int y) { return std::hypot(x - middle, y - middle) <= kOrb / 2.0 - 1.0; };
    auto picture = [&](const std::function<RGBA(int, int)>& pixel, std::string& png) {
        std::vector<unsigned char> rgba(static_cast<size_t>(kOrb) * kOrb * 4, 0);
        for (int y = 0; y < kOrb; ++y)
            for (int x = 0; x < kOrb; ++x) {
                const RGBA p = pixel(x, y);
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(y) * kOrb + x) * 4 + c] = p[static_cast<size_t>(c)];
            }
        return encodePNG(rgba, kOrb, kOrb, png);
    };
    const RGBA clear{0, 0, 0, 0};
    std::string face, colour, normal, zones;
    if (!picture([&](int x, int y) { return inDisc(x, y) ? RGBA{220, 220, 220, 255} : clear; }, face) ||
        !picture([&](int x, int y) { return inDisc(x, y) ? RGBA{255, 255, 255, 255} : clear; }, colour) ||
        !picture([&](int x, int y) { return inDisc(x, y) ? RGBA{128, 128, 255, 255} : clear; }, normal) ||
        !picture([&](int x, int y) { return inDisc(x, y) ? RGBA{0, 0, 16, 255} : clear; }, zones))
        return false;
    const nlohmann::ordered_json frames = nlohmann::ordered_json::array(
        {{{"filename", "Orb.png"}, {"frame", {{"x", 0}, {"y", 0}, {"w", kOrb}, {"h", kOrb}}}}});
    const nlohmann::ordered_json sheet = {{"frames", frames}, {"meta", {{"size", {{"w", kOrb}, {"h", kOrb}}}}}};
    const std::string prefix = resourceID + "+";
    return writeFile(outDir / (prefix + "SpriteMap@ZP1X.png"), face) &&
           writeFile(outDir / (prefix + "SpriteMap-Color@ZP1X.png"), colour) &&
           writeFile(outDir / (prefix + "SpriteMap-Normal@ZP1X.png"), normal) &&
           writeFile(outDir / (prefix + "SpriteMap-SkinInfo@ZP1X.png"), zones) &&
           writeFile(outDir / (prefix + "SpriteMap.json"), sheet.dump(1) + "\n") &&
           writeFile(outDir / (prefix + "Data.yaml"),
                     "# The skin orb's face, drawn at build time; zone 16 is painted live.\nStartupCluster: None\n"
                     "PreLoadSounds: [OrbTouch.wav]\n") &&
           writeFile(outDir / (prefix + "Package.yaml"), "Version: 1\nPixelsPerMillimeter: 1\nResolutions: [1]\nRow:\n"
                                                          "  name: MagicOrbControl\n  isActive: 1\n");
}

// The logo at multiplier n: an orange bar with a white frame and a white stripe through the
// middle, sampled from the 1X design so each resolution shows the same picture.
bool writeLogoSheets(const std::filesystem::path& outDir, const std::string& menu)
{
    constexpr int kLogoWidth = 64;
    constexpr int kLogoHeight = 32;
    const std::string prefix = menu + "+ZPLogoSplashScreen+SpriteMap";
    for (int n : {1, 2, 4, 8}) {
        const int width = kLogoWidth * n;
        const int height = kLogoHeight * n;
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x / n;
                const int dy = y / n;
                const bool frame = dx < 3 || dy < 3 || dx >= kLogoWidth - 3 || dy >= kLogoHeight - 3;
                const bool stripe = dy >= 14 && dy < 18 && dx >= 8 && dx < kLogoWidth - 8;
                const RGBA p = frame || stripe ? RGBA{255, 255, 255, 255} : RGBA{255, 128, 0, 255};
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(y) * width + x) * 4 + c] = p[static_cast<size_t>(c)];
            }
        std::string png;
        if (!encodePNG(rgba, width, height, png) ||
            !writeFile(outDir / (prefix + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    const nlohmann::ordered_json frames = nlohmann::ordered_json::array(
        {{{"filename", "ZPLogo.png"}, {"frame", {{"x", 0}, {"y", 0}, {"w", kLogoWidth}, {"h", kLogoHeight}}}}});
    const nlohmann::ordered_json sheet = {{"frames", frames},
                                          {"meta", {{"size", {{"w", kLogoWidth}, {"h", kLogoHeight}}}}}};
    return writeFile(outDir / (prefix + ".json"), sheet.dump(1) + "\n");
}

// The back of a clan emblem, shown while its layers load: a slate plate with a light rim and
// a diagonal hatch, 128 x 64 pixels at 1X. Loose in the bundle as "EmblemBack@ZP<n>X.png".
bool writeEmblemBack(const std::filesystem::path& outDir)
{
    constexpr int kBackWidth = 128;
    constexpr int kBackHeight = 64;
    for (int n : {1, 2, 4, 8}) {
        const int width = kBackWidth * n;
        const int height = kBackHeight * n;
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x / n;
                const int dy = y / n;
                const bool rim = dx < 4 || dy < 4 || dx >= kBackWidth - 4 || dy >= kBackHeight - 4;
                const bool hatch = (dx + dy) % 16 < 2;
                const RGBA p = rim ? RGBA{200, 210, 230, 255} : hatch ? RGBA{90, 104, 140, 255} : RGBA{60, 72, 104, 255};
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(y) * width + x) * 4 + c] = p[static_cast<size_t>(c)];
            }
        std::string png;
        if (!encodePNG(rgba, width, height, png) ||
            !writeFile(outDir / ("EmblemBack@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return true;
}

}  // namespace menu_sheets
