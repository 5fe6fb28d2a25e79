// make_sky_images <bundle folder>
// Draws the images the start-up GL state loads from the bundle:
//   HoloSpectrum.png        64 x 1: one turn of the hue circle at saturation 0.6 and full value,
//                           the colour ramp the holo shaders sample
//   Prefilter1_<face>.png   posx, negx, posy, negy, posz, negz, 32 x 32 each: a soft, blurred sky
//                           (bright zenith, a warm band at the horizon, a dark floor), the
//                           already-filtered environment the reflective shaders sample
// The output depends only on the arguments.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PackageFiles.h"

namespace {

constexpr int kSpectrumWidth = 64;
constexpr int kFaceSize = 32;

unsigned char toByte(double value)
{
    return static_cast<unsigned char>(std::clamp(value, 0.0, 1.0) * 255.0);
}

// Hue in degrees, saturation and value in 0..1 -> RGB in 0..1.
std::array<double, 3> hsvToRgb(double hue, double saturation, double value)
{
    const double sector = std::fmod(hue, 360.0) / 60.0;
    const int index = static_cast<int>(std::floor(sector));
    const double fraction = sector - index;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * fraction);
    const double t = value * (1.0 - saturation * (1.0 - fraction));
    switch (index % 6) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
    }
}

std::vector<unsigned char> drawSpectrum()
{
    std::vector<unsigned char> rgba;
    for (int x = 0; x < kSpectrumWidth; ++x) {
        const auto rgb = hsvToRgb(360.0 * x / kSpectrumWidth, 0.6, 1.0);
        rgba.insert(rgba.end(), {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]), 255});
    }
    return rgba;
}

// The sky's colour in a direction (y up): a blend of floor, horizon band and zenith, plus a
// soft light high in the +z half so the faces are not all alike.
std::array<double, 3> skyColour(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const std::array<double, 3> zenith{0.55, 0.70, 0.95};
    const std::array<double, 3> horizon{0.95, 0.85, 0.70};
    const std::array<double, 3> floor{0.18, 0.16, 0.15};
    std::array<double, 3> colour{};
    const double band = std::exp(-y * y * 12.0);
    for (int c = 0; c < 3; ++c) {
        const double sky = y >= 0.0 ? zenith[c] * y + horizon[c] * (1.0 - y) : floor[c] * -y + horizon[c] * (1.0 + y);
        colour[c] = sky * (1.0 - 0.35 * band) + horizon[c] * 0.35 * band;
    }
    const double sun = std::max(0.0, x * 0.3 + y * 0.5 + z * 0.81);
    const double glow = std::pow(sun, 8.0) * 0.5;
    for (double& c : colour)
        c = c + glow;
    return colour;
}

// One cube face, top row first, in the GL cube map's face orientation.
std::vector<unsigned char> drawFace(const std::string& face)
{
    std::vector<unsigned char> rgba;
    for (int row = 0; row < kFaceSize; ++row) {
        for (int column = 0; column < kFaceSize; ++column) {
            const double s = 2.0 * (column + 0.5) / kFaceSize - 1.0;
            const double t = 2.0 * (row + 0.5) / kFaceSize - 1.0;
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (face == "posx") { x = 1.0; y = -t; z = -s; }
            else if (face == "negx") { x = -1.0; y = -t; z = s; }
            else if (face == "posy") { x = s; y = 1.0; z = t; }
            else if (face == "negy") { x = s; y = -1.0; z = -t; }
            else if (face == "posz") { x = s; y = -t; z = 1.0; }
            else { x = -s; y = -t; z = -1.0; }
            const auto rgb = skyColour(x, y, z);
            rgba.insert(rgba.end(), {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]), 255});
        }
    }
    return rgba;
}

bool writePNG(const std::filesystem::path& path, const std::vector<unsigned char>& rgba, int width, int height)
{
    std::string bytes;
    if (!zptool::encodePNG(rgba, width, height, bytes) || !zptool::writeFile(path, bytes)) {
        std::fprintf(stderr, "make_sky_images: could not write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sky_images <bundle folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!writePNG(folder / "HoloSpectrum.png", drawSpectrum(), kSpectrumWidth, 1))
        return 1;
    for (const char* face : {"posx", "negx", "posy", "negy", "posz", "negz"}) {
        if (!writePNG(folder / ("Prefilter1_" + std::string(face) + ".png"), drawFace(face), kFaceSize, kFaceSize))
            return 1;
    }
    return 0;
}
