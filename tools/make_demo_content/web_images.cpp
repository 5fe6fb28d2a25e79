// The pictures the game fetches under the web image path, drawn for the content's rows into the
// game server's web folder (served at "/web/", docs/formats/game-server.md), as flat files:
//   KaloGun+<key>+FactoryPreviewV<versionAvailable>@ZP<n>X.png and its "-Normal" channel: the
//       factory picture of each catalogue gun but "Default": the gun as its own package draws it
//       (guns.cpp), so the trivia's "WHICH GUN IS THIS?" can be answered by sight; a gun without
//       a package of guns.cpp, its parts in tones of its shade (version 1, where packages start,
//       for a row that names none, as the bundled demo pistol's)
//   <key>-CardPreview@ZP<n>X.png: the own picture of each announced gun with "hasPreview" "1"
//   MISSING-CardPreview@ZP<n>X.png: the placeholder
// Each is 32 x 16 pixels at 1X, for n = 1, 2, 4 and 8: a card shows the picture at 32 pixels
// per its width, whatever that width is.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_web_images_detail {

constexpr int kWidth = 32;
constexpr int kHeight = 16;
const int kMultipliers[] = {1, 2, 4, 8};

// A side view in units of the 32 x 16 picture, origin at its centre, y up: barrel, body, grip, stock.
const std::vector<GunPart>& gunParts()
{
    static const std::vector<GunPart> parts = {{-15.0, 0.5, -5.0, 2.0, 1.0, true},
                                               {-5.0, -1.0, 7.5, 3.0, 1.15, false},
                                               {1.0, -5.5, 3.5, -1.0, 0.6, false},
                                               {7.5, -2.0, 15.0, 2.0, 0.85, false}};
    return parts;
}

bool inGun(double x, double y)
{
    for (const GunPart& part : gunParts())
        if (inRect(x, y, part.x0, part.y0, part.x1, part.y1))
            return true;
    return false;
}

// Draws shape (in picture units) into "<stem>@ZP<n>X.png" for every multiplier.
bool writePicture(const std::filesystem::path& webDir, const std::string& stem, const Shape& shape)
{
    for (const int n : kMultipliers) {
        const int width = kWidth * n;
        const int height = kHeight * n;
        std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const RGBA c = shape((px + 0.5) / n - kWidth / 2.0, kHeight / 2.0 - (py + 0.5) / n);
                std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * width + px) * 4);
            }
        std::string png;
        if (!zptool::encodePNG(rgba, width, height, png) ||
            !zptool::writeFile(webDir / (stem + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return true;
}

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const nlohmann::json& rowsOf(const nlohmann::json& content, const char* table)
{
    static const nlohmann::json none = nlohmann::json::array();
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains(table) || !(*tables)[table].is_array())
        return none;
    return (*tables)[table];
}

}  // namespace demo_web_images_detail

bool writeWebImages(const std::filesystem::path& webDir, const nlohmann::json& content)
{
    using namespace demo_web_images_detail;
    std::error_code error;
    std::filesystem::create_directories(webDir, error);
    const RGBA backdrop{34, 40, 52, 255};
    for (const nlohmann::json& row : rowsOf(content, "KaloGun")) {
        const std::string key = text(row, "key");
        const std::string version = text(row, "versionAvailable");
        char* end = nullptr;
        long number = std::strtol(version.c_str(), &end, 10);
        if (end == version.c_str())
            number = 1;
        if (key.empty() || key == "Default")
            continue;
        const std::string stem = "KaloGun+" + key + "+FactoryPreviewV" + std::to_string(number);
        const RGBA shade = shadeForKey(key);
        // The gun as its own package draws it, fitted to the picture on a dark backdrop; a gun
        // without a package of ours, its parts in tones of its shade. A flat normal channel.
        GunPicture own;
        Shape picture = [&](double x, double y) { return gunSideView(gunParts(), shade, 0.5, backdrop, x, y); };
        if (catalogueGunPicture(key, own) && own.widthMM > 0 && own.heightMM > 0) {
            const double perMM = 0.92 * std::min(kWidth / own.widthMM, kHeight / own.heightMM);
            picture = [own, perMM, backdrop](double x, double y) {
                const RGBA c = own.shape(x / perMM, y / perMM);
                return c[3] == 0 ? backdrop : c;
            };
        }
        const bool drawn = writePicture(webDir, stem, picture) &&
                           writePicture(webDir, stem + "-Normal", [](double, double) { return kFlatNormal; });
        if (!drawn)
            return false;
    }
    for (const nlohmann::json& row : rowsOf(content, "KaloUnreleasedGun")) {
        const std::string key = text(row, "key");
        if (key.empty() || text(row, "hasPreview") != "1")
            continue;
        // An announced gun: its outline in white on deep blue.
        if (!writePicture(webDir, key + "-CardPreview", [](double x, double y) {
                return inGun(x, y) ? RGBA{235, 235, 245, 255} : RGBA{20, 40, 90, 255};
            }))
            return false;
    }
    // The placeholder: a grey panel crossed out.
    return writePicture(webDir, "MISSING-CardPreview", [](double x, double y) {
        const bool cross = std::abs(std::abs(x) - 2.0 * std::abs(y)) < 1.0;
        return cross ? RGBA{200, 200, 200, 255} : RGBA{70, 70, 70, 255};
    });
}

}  // namespace demo_content
