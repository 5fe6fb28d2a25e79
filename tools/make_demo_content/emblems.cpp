// The clan emblem components' pictures, drawn for the content's "KaloEmblemLayer" rows into a
// folder (the bundle, loose beside the packages folder, or the CDN folder): "KaloEmblemLayer+<key>+PreviewV<versionAvailable>
// @ZP<n>X.png" for each multiplier n asked for (the CDN's up to 8X, what a phone asks for), 64 x 64 pixels at 1X, the shape by the row's layer (a backing
// plate, a rim, a bar, a centre mark, scattered sparks), its colour by the component and
// lighter with each rarity, transparent around the shape so the layers stack.
#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_emblems_detail {

constexpr int kSide = 64;

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Whether the layer's shape covers (x, y), in pixels from the picture's centre, y up.
bool covers(const std::string& layer, double x, double y)
{
    const double r = std::hypot(x, y);
    if (layer == "Backing")
        return std::abs(x) <= 26.0 && y <= 26.0 && (y >= -10.0 || r <= 26.0);
    if (layer == "Border")
        return r <= 30.0 && r >= 25.0;
    if (layer == "Badge")
        return std::abs(x) <= 20.0 && y >= -26.0 && y <= -16.0;
    if (layer == "Icon")
        return std::abs(x) + std::abs(y) <= 14.0;
    // Effect: a ring of small sparks.
    const double angle = std::atan2(y, x);
    const double nearest = std::round(angle / (M_PI / 4.0)) * (M_PI / 4.0);
    return std::hypot(x - 20.0 * std::cos(nearest), y - 20.0 * std::sin(nearest)) <= 3.0;
}

}  // namespace demo_emblems_detail

bool writeEmblemPictures(const std::filesystem::path& bundleDir, const nlohmann::json& content,
                         const std::vector<int>& multipliers)
{
    using namespace demo_emblems_detail;
    std::error_code folderError;
    std::filesystem::create_directories(bundleDir, folderError);
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains("KaloEmblemLayer"))
        return true;
    for (const nlohmann::json& row : (*tables)["KaloEmblemLayer"]) {
        const std::string key = text(row, "key");
        const std::string layer = text(row, "layer");
        if (key.empty())
            continue;
        const std::string version = text(row, "versionAvailable").empty() ? "1" : text(row, "versionAvailable");
        const std::size_t underscore = key.rfind('_');
        const RGBA base = shadeForKey(underscore == std::string::npos ? key : key.substr(0, underscore));
        const int rarity = std::atoi(text(row, "rarity").c_str());
        const RGBA colour = shade(base, 0.7 + 0.1 * rarity);
        for (const int n : multipliers) {
            const int side = kSide * n;
            std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4, 0);
            for (int py = 0; py < side; ++py)
                for (int px = 0; px < side; ++px) {
                    const double x = (px + 0.5) / n - kSide / 2.0;
                    const double y = kSide / 2.0 - (py + 0.5) / n;
                    if (!covers(layer, x, y))
                        continue;
                    std::copy(colour.begin(), colour.end(), rgba.begin() + (static_cast<long>(py) * side + px) * 4);
                }
            std::string png;
            const std::string name = "KaloEmblemLayer+" + key + "+PreviewV" + version + "@ZP" + std::to_string(n) + "X.png";
            if (!zptool::encodePNG(rgba, side, side, png) || !zptool::writeFile(bundleDir / name, png))
                return false;
        }
    }
    return true;
}

}  // namespace demo_content
