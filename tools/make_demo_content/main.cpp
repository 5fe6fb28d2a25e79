// make_demo_content <packages folder>
// Draws the content of the first playable run into bundled packages, as flat files named by
// their full resource ID:
//   KaloGun+DemoPistol+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and its frame table SpriteMap.json:
//       the pistol's parts ("Frame", "Slide", "Magazine", "Trigger", "SlideCatch"), the muzzle
//       "Flash", a spent "Shell" and a live "Round", drawn from one design in millimetres at four
//       pixels per millimetre times n
//   KaloGun+DemoPistol+<sound>.wav: "SlideBack", "SlideForward", "DryFire", "MagOut", "MagIn"
//       (the shot itself is make_firing_sound's)
//   KaloMenu+BackgroundScreen+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and SpriteMap.json: the menu
//       background "MenuBackground", 512 x 256 millimetres at one pixel per millimetre times n
// The gun points left: its slide is pulled to the right. Colours are distinct per part (grey
// steel slide, dark frame, blue magazine, white-yellow flash) so pictures of a run can tell
// them apart. The output depends only on the arguments (no dates, fixed order).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PackageFiles.h"

namespace {

using RGBA = std::array<unsigned char, 4>;
// A part's colour at a point in millimetres, origin at the sprite's centre, y up.
using Shape = std::function<RGBA(double x, double y)>;

constexpr int kGunPixelsPerMM = 4;
const RGBA kClear{0, 0, 0, 0};

struct Sprite {
    std::string name;
    double widthMM, heightMM;
    int left, top;  // place in the 1X sheet, pixels
    Shape shape;
};

bool inRect(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

RGBA shade(RGBA c, double f)
{
    auto channel = [f](unsigned char v) { return static_cast<unsigned char>(std::clamp(v * f, 0.0, 255.0)); };
    return {channel(c[0]), channel(c[1]), channel(c[2]), c[3]};
}

// ---- the pistol's parts ----

// The frame: the rail under the slide, the grip slanting back to the right, the trigger guard.
RGBA frameShape(double x, double y)
{
    const RGBA polymer{58, 60, 66, 255};
    const RGBA edge{34, 35, 38, 255};
    // Grip: top edge y = 20 from x 16 to 42, bottom edge y = -32 from x 22 to 44.
    const double gripLeft = 16.0 + (20.0 - y) * 6.0 / 52.0;
    const double gripRight = 42.0 + (20.0 - y) * 2.0 / 52.0;
    const bool grip = y >= -32.0 && y <= 20.5 && x >= gripLeft && x <= gripRight;
    const bool rail = inRect(x, y, -42.0, 20.0, 40.0, 30.0);
    // The guard: a ring open at the top, rounded at its front bottom corner.
    const bool guardOuter = inRect(x, y, -8.0, 2.0, 17.0, 20.5) && std::hypot(std::max(0.0, -4.0 - x), std::max(0.0, 6.0 - y)) <= 4.0;
    const bool guardInner = inRect(x, y, -5.0, 5.0, 17.0, 21.0) && std::hypot(std::max(0.0, -2.0 - x), std::max(0.0, 8.0 - y)) <= 3.0;
    const bool guard = guardOuter && !guardInner;
    if (!grip && !rail && !guard)
        return kClear;
    if (grip) {
        // A stippled panel inside a border.
        const bool border = x - gripLeft < 1.5 || gripRight - x < 1.5 || y < -30.5;
        if (border)
            return edge;
        const bool dot = (static_cast<int>(std::floor(x * 1.5)) + static_cast<int>(std::floor(y * 1.5))) % 2 == 0;
        return dot ? shade(polymer, 0.82) : shade(polymer, 0.95);
    }
    if (rail && (y > 29.0 || y < 21.0 || x < -41.0))
        return edge;
    return polymer;
}

// The slide: steel with a darker outline, rear serrations and the ejection port.
RGBA slideShape(double x, double y)
{
    const RGBA steel{150, 152, 160, 255};
    if (x < -48.0 || x > 48.0 || y < -8.0 || y > 8.0)
        return kClear;
    // The front top corner is chamfered.
    if (x < -44.0 && y > 4.0 + (x + 48.0))
        return kClear;
    if (x < -47.3 || x > 47.3 || y < -7.3 || y > 7.3)
        return shade(steel, 0.6);
    if (inRect(x, y, 30.0, -6.0, 44.0, 6.0) && static_cast<int>(std::floor(x / 1.2)) % 2 == 0)
        return shade(steel, 0.7);
    if (inRect(x, y, -2.0, 0.0, 12.0, 6.0))
        return {30, 30, 34, 255};
    // A highlight along the top.
    if (y > 5.5)
        return shade(steel, 1.18);
    return steel;
}

// The magazine: a blue body, a dark base plate and witness holes along its back.
RGBA magazineShape(double x, double y)
{
    const RGBA body{72, 96, 150, 255};
    if (x < -9.0 || x > 9.0 || y < -26.0 || y > 26.0)
        return kClear;
    if (y < -22.0)
        return {40, 50, 82, 255};
    if (x < -8.2 || x > 8.2 || y > 25.2)
        return shade(body, 0.7);
    for (int hole = 0; hole < 7; ++hole)
        if (std::hypot(x - 5.0, y - (18.0 - hole * 5.5)) < 1.1)
            return {20, 22, 30, 255};
    return body;
}

// The trigger: a curved blade, thicker at its top.
RGBA triggerShape(double x, double y)
{
    if (x < -3.0 || x > 3.0 || y < -6.0 || y > 6.0)
        return kClear;
    const double t = (6.0 - y) / 12.0;  // 0 at the top, 1 at the bottom
    const double centre = 0.5 - 2.0 * t * t;
    const double halfWidth = 1.5 - 0.6 * t;
    return std::abs(x - centre) <= halfWidth ? RGBA{36, 36, 40, 255} : kClear;
}

// The slide catch: a lever with a grip notch at its rear.
RGBA slideCatchShape(double x, double y)
{
    if (x < -6.0 || x > 6.0 || y < -2.0 || y > 2.0)
        return kClear;
    if (x > 3.0 && static_cast<int>(std::floor(x * 2.0)) % 2 == 0)
        return {60, 60, 66, 255};
    return {96, 96, 104, 255};
}

// The muzzle flash: a white-yellow core in an orange glow with four spikes.
RGBA flashShape(double x, double y)
{
    const double r = std::hypot(x / 14.0, y / 10.0);
    const double spike = std::min(std::abs(x) / 14.0, std::abs(y) / 10.0);
    if (r < 0.35)
        return {255, 252, 230, 255};
    if (r < 0.7)
        return {255, 230, 150, 255};
    if (r < 1.0 && spike < 0.08)
        return {255, 190, 90, 230};
    if (r < 0.85)
        return {255, 170, 60, 200};
    return kClear;
}

RGBA shellShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 5.0)
        return kClear;
    if (y < -4.2)
        return {150, 112, 48, 255};
    return std::abs(x) > 1.5 ? RGBA{170, 130, 56, 255} : RGBA{210, 166, 74, 255};
}

RGBA roundShape(double x, double y)
{
    if (std::abs(x) > 2.0 || std::abs(y) > 6.0)
        return kClear;
    if (y > 1.0) {
        // The bullet: copper, rounded to a point.
        const double halfWidth = 2.0 * std::sqrt(std::max(0.0, 1.0 - std::pow((y - 1.0) / 5.0, 2.0)));
        return std::abs(x) <= halfWidth ? RGBA{184, 104, 62, 255} : kClear;
    }
    if (y < -5.2)
        return {150, 112, 48, 255};
    return {210, 166, 74, 255};
}

// ---- sheets ----

// Draws the sprites into a sheet of widthPx x heightPx (at 1X) at multiplier n and pixels per
// millimetre ppm; each sprite fills its own rectangle only.
std::vector<unsigned char> drawSheet(const std::vector<Sprite>& sprites, int widthPx, int heightPx, int n, int ppm)
{
    const int width = widthPx * n;
    const int height = heightPx * n;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    const double perMM = static_cast<double>(ppm) * n;
    for (const Sprite& sprite : sprites) {
        const int w = static_cast<int>(std::lround(sprite.widthMM * perMM));
        const int h = static_cast<int>(std::lround(sprite.heightMM * perMM));
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const double x = (px + 0.5) / perMM - sprite.widthMM / 2.0;
                const double y = sprite.heightMM / 2.0 - (py + 0.5) / perMM;
                const RGBA c = sprite.shape(x, y);
                const size_t at = (static_cast<size_t>(sprite.top * n + py) * width + sprite.left * n + px) * 4;
                for (int k = 0; k < 4; ++k)
                    rgba[at + static_cast<size_t>(k)] = c[static_cast<size_t>(k)];
            }
    }
    return rgba;
}

std::string frameTable(const std::vector<Sprite>& sprites, int widthPx, int heightPx, int ppm)
{
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const Sprite& sprite : sprites)
        frames.push_back({{"filename", sprite.name + ".png"},
                          {"frame",
                           {{"x", sprite.left},
                            {"y", sprite.top},
                            {"w", std::lround(sprite.widthMM * ppm)},
                            {"h", std::lround(sprite.heightMM * ppm)}}}});
    const nlohmann::ordered_json sheet = {{"frames", frames}, {"meta", {{"size", {{"w", widthPx}, {"h", heightPx}}}}}};
    return sheet.dump(1) + "\n";
}

bool writeSheets(const std::filesystem::path& outDir, const std::string& resourceID, const std::vector<Sprite>& sprites,
                 int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers)
{
    const std::string prefix = resourceID + "+SpriteMap";
    for (int n : multipliers) {
        std::string png;
        if (!zptool::encodePNG(drawSheet(sprites, widthPx, heightPx, n, ppm), widthPx * n, heightPx * n, png) ||
            !zptool::writeFile(outDir / (prefix + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return zptool::writeFile(outDir / (prefix + ".json"), frameTable(sprites, widthPx, heightPx, ppm));
}

// ---- sounds ----

// A mechanical click: a tone under a fast decay with a little fixed noise, optionally a second,
// softer click later (a slide that reaches its stop). 16-bit mono, 44.1 kHz.
bool writeClick(const std::filesystem::path& path, double seconds, double tone, double decay, double secondAt)
{
    constexpr int kRate = 44100;
    const int count = static_cast<int>(kRate * seconds);
    std::vector<float> samples(static_cast<size_t>(count));
    std::uint32_t state = 0x1234567u;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        double v = std::exp(-t * decay) * (0.5 * std::sin(2.0 * M_PI * tone * t) + 0.25 * noise);
        if (secondAt > 0.0 && t >= secondAt) {
            const double u = t - secondAt;
            v += 0.6 * std::exp(-u * decay * 1.5) * (0.5 * std::sin(2.0 * M_PI * tone * 1.6 * u) + 0.3 * noise);
        }
        samples[static_cast<size_t>(i)] = static_cast<float>(std::clamp(v, -1.0, 1.0));
    }
    return zptool::writeMonoWave(path, samples, kRate);
}

// ---- the menu background ----

// A dark blue field, lighter towards the top, with a faint diagonal grid.
RGBA backgroundShape(double x, double y)
{
    const double top = (y + 128.0) / 256.0;  // 0 at the bottom, 1 at the top
    const double grid = std::fmod(std::abs(x + y), 32.0) < 1.0 || std::fmod(std::abs(x - y), 32.0) < 1.0 ? 1.15 : 1.0;
    const RGBA base{static_cast<unsigned char>(18 + 20 * top), static_cast<unsigned char>(24 + 28 * top),
                    static_cast<unsigned char>(40 + 50 * top), 255};
    return shade(base, grid);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_content <packages folder>\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outDir, error);

    // Sizes in millimetres; places in 1X pixels (4 per millimetre), two pixels apart at least.
    const std::vector<Sprite> gun = {
        {"Slide", 96, 16, 0, 0, slideShape},
        {"Flash", 28, 20, 392, 0, flashShape},
        {"Frame", 88, 64, 0, 88, frameShape},
        {"Magazine", 18, 52, 360, 88, magazineShape},
        {"Trigger", 6, 12, 440, 88, triggerShape},
        {"SlideCatch", 12, 4, 440, 144, slideCatchShape},
        {"Shell", 4, 10, 472, 88, shellShape},
        {"Round", 4, 12, 492, 88, roundShape},
    };
    const std::vector<Sprite> background = {{"MenuBackground", 512, 256, 0, 0, backgroundShape}};
    const std::string pistol = "KaloGun+DemoPistol";
    const bool written =
        writeSheets(outDir, pistol, gun, 512, 512, kGunPixelsPerMM, {1, 2, 4}) &&
        writeClick(outDir / (pistol + "+SlideBack.wav"), 0.12, 1400.0, 60.0, 0.0) &&
        writeClick(outDir / (pistol + "+SlideForward.wav"), 0.18, 1100.0, 50.0, 0.07) &&
        writeClick(outDir / (pistol + "+DryFire.wav"), 0.08, 2200.0, 90.0, 0.0) &&
        writeClick(outDir / (pistol + "+MagOut.wav"), 0.15, 700.0, 35.0, 0.0) &&
        writeClick(outDir / (pistol + "+MagIn.wav"), 0.15, 900.0, 45.0, 0.05) &&
        writeSheets(outDir, "KaloMenu+BackgroundScreen", background, 512, 256, 1, {1, 2, 4});
    if (!written) {
        std::fprintf(stderr, "make_demo_content: cannot write into %s\n", outDir.string().c_str());
        return 1;
    }
    return 0;
}
