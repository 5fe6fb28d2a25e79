// The preview pictures of the content's rows that no game area draws itself, loose in a folder:
//   under the CDN path, "<type>+<key>+PreviewV<versionAvailable>@ZP<n>X.png" for the clan levels
//       (a numbered star), the clan specialties (a symbol on a disc), the ranges (a plate under
//       a sky) and the crates (a strapped box), 64 x 64 pixels at 1X; a row without a version
//       is asked for with none ("PreviewV@ZP1X.png") unless it lands on a bundled package
//   under the web image path, "<imageName>-Medal@ZP<n>X.png" for the badges: a medal on a ribbon,
//       and the ruby packs' pictures ("RubiesSmallPile" .. "RubiesJeep"): a pile of gems
// for n = 1, 2, 4 and 8: a web image without a pixel density of its own asks for 8X on a phone.
#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"

namespace demo_content {

namespace demo_previews_detail {

constexpr int kSide = 64;
const std::vector<int> kPreviewMultipliers = {1, 2, 4, 8};

std::string column(const nlohmann::json& row, const char* name)
{
    const auto found = row.find(name);
    if (found == row.end())
        return std::string();
    if (found->is_string())
        return found->get<std::string>();
    return found->is_number_integer() ? std::to_string(found->get<long long>()) : std::string();
}

// Level n: a star whose points grow with the level, on a dark disc.
RGBA levelPixel(const std::string& key, double x, double y)
{
    const int level = std::atoi(key.c_str() + (key.rfind("Level", 0) == 0 ? 5 : 0));
    const double r = std::hypot(x, y);
    if (r > 30.0)
        return kClear;
    const double angle = std::atan2(y, x);
    const double star = 14.0 + 8.0 * std::cos(5.0 * angle) + std::min(level, 30) * 0.2;
    if (r <= star)
        return {static_cast<unsigned char>(200 + level % 5 * 10), 170, 60, 255};
    return r > 28.0 ? RGBA{20, 20, 26, 255} : RGBA{44, 48, 64, 255};
}

// A specialty: a ring in the key's shade with a bar across it.
RGBA specialtyPixel(const std::string& key, double x, double y)
{
    const double r = std::hypot(x, y);
    const RGBA own = shade(shadeForKey(key), 1.3);
    if (r > 30.0)
        return kClear;
    if (r > 24.0 || (std::abs(y) < 4.0 && r < 18.0))
        return own;
    return {30, 32, 40, 230};
}

RGBA rangePixel(const std::string& key, double x, double y)
{
    const double plate = std::hypot(x, y + 8.0);
    if (plate < 14.0)
        return static_cast<int>(plate / 5.0) % 2 == 0 ? RGBA{200, 40, 40, 255} : RGBA{240, 240, 240, 255};
    if (y < -20.0)
        return shade(shadeForKey(key), 0.8);
    return {static_cast<unsigned char>(90 + y), static_cast<unsigned char>(130 + y), 210, 255};
}

RGBA cratePixel(double x, double y)
{
    if (std::abs(x) > 28.0 || std::abs(y) > 22.0)
        return kClear;
    if (std::abs(x) < 3.0 || std::abs(y) < 3.0)
        return {200, 170, 60, 255};
    return std::abs(x) > 26.0 || std::abs(y) > 20.0 ? RGBA{70, 44, 24, 255} : RGBA{120, 78, 40, 255};
}

RGBA medalPixel(const std::string& name, double x, double y)
{
    if (y > 6.0 && std::abs(x) < 10.0 - (y - 6.0) * 0.2)
        return shade(shadeForKey(name), 1.2);  // the ribbon
    const double r = std::hypot(x, y + 8.0);
    if (r < 18.0)
        return r > 15.0 ? RGBA{150, 110, 30, 255} : RGBA{220, 180, 70, 255};
    return kClear;
}

// Pile n of the ruby packs, smallest first: n + 1 rows of red gems, narrower towards the top.
RGBA rubyPilePixel(int pile, double x, double y)
{
    const int rows = pile + 1;
    const double gem = 40.0 / (rows + 1);
    const int row = static_cast<int>(std::floor((y + 24.0) / gem));
    if (row < 0 || row >= rows || std::abs(x) > 28.0 - row * gem * 0.5)
        return kClear;
    const double cellX = std::fmod(x + 64.0 + row * gem * 0.5, gem) - gem / 2.0;
    const double cellY = std::fmod(y + 24.0, gem) - gem / 2.0;
    if (std::abs(cellX) + std::abs(cellY) > gem * 0.48)
        return kClear;
    return cellY > 0.0 ? RGBA{240, 80, 100, 255} : RGBA{170, 20, 40, 255};
}

}  // namespace demo_previews_detail

bool writeRowPreviews(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_previews_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object())
        return true;
    // A row of a type whose packages are bundled lands on the bundled row, whose version is "1".
    struct Kind {
        const char* type;
        const char* versionOfBundle;
        std::function<RGBA(const std::string&, double, double)> pixel;
    };
    const Kind kinds[] = {
        {"KaloClanLevel", "", levelPixel},
        {"KaloClanSpecialties", "", specialtyPixel},
        {"KaloRange", "1", rangePixel},
        {"KaloCrate", "1", [](const std::string&, double x, double y) { return cratePixel(x, y); }},
    };
    for (const auto& [type, versionOfBundle, pixel] : kinds) {
        if (!tables->contains(type))
            continue;
        for (const nlohmann::json& row : (*tables)[type]) {
            const std::string key = column(row, "key");
            if (key.empty())
                continue;
            const auto draw = [&pixel = pixel, &key](double x, double y) { return pixel(key, x, y); };
            const std::string version =
                column(row, "versionAvailable").empty() ? versionOfBundle : column(row, "versionAvailable");
            if (!writePreviewPictures(folder, std::string(type) + "+" + key + "+PreviewV" + version, kSide, kSide, draw,
                                      kPreviewMultipliers))
                return false;
        }
    }
    return true;
}

bool writeMedalPictures(const std::filesystem::path& webDir, const nlohmann::json& content)
{
    using namespace demo_previews_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains("KaloBadge"))
        return true;
    for (const nlohmann::json& row : (*tables)["KaloBadge"]) {
        const std::string name = column(row, "imageName");
        if (!name.empty() &&
            !writePreviewPictures(webDir, name + "-Medal", kSide, kSide,
                                  [&name](double x, double y) { return medalPixel(name, x, y); }, kPreviewMultipliers))
            return false;
    }
    return true;
}

bool writeRubyPackPictures(const std::filesystem::path& webDir)
{
    using namespace demo_previews_detail;
    // The names the store gives its six ruby packs, smallest first.
    const char* const piles[] = {"RubiesSmallPile", "RubiesPouch", "RubiesBag", "RubiesBoxes", "RubiesSafe", "RubiesJeep"};
    for (int pile = 0; pile < 6; ++pile)
        if (!writePreviewPictures(webDir, piles[pile], kSide, kSide,
                                  [pile](double x, double y) { return rubyPilePixel(pile, x, y); }, kPreviewMultipliers))
            return false;
    return true;
}

}  // namespace demo_content
