// The pictures of the content's seasons and events, loose in the CDN folder, which the home
// screen's season pass and event entries show:
//   KaloSeasons+<key>+PreviewV<versionAvailable>@ZP<n>X.png and
//   KaloEvent+<key>+PreviewV<versionAvailable>@ZP<n>X.png (n = 1, 2, 4, 8), 64 x 64 pixels at 1X:
//       a gold disc with a darker rim. A row that names no version takes the version the start-up
//       scan records for the bundled packages ("Version: 1"), written as a whole number as the
//       client's addresses carry it.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_seasons_detail {

constexpr int kSeasonSide = 64;
const RGBA kSeasonGold{232, 184, 48, 255};

bool writeSeasonPicture(const std::filesystem::path& folder, const std::string& stem)
{
    for (const int n : {1, 2, 4, 8}) {
        const int side = kSeasonSide * n;
        std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px) {
                const double r = std::hypot((px + 0.5) / n - kSeasonSide / 2.0, (py + 0.5) / n - kSeasonSide / 2.0);
                const RGBA c = r > 30.0 ? kClear : r > 26.0 ? shade(kSeasonGold, 0.7) : kSeasonGold;
                std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * side + px) * 4);
            }
        std::string png;
        if (!zptool::encodePNG(rgba, side, side, png) ||
            !zptool::writeFile(folder / (stem + "@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return true;
}

}  // namespace demo_seasons_detail

bool writeSeasonPictures(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_seasons_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object())
        return true;
    for (const char* table : {"KaloSeasons", "KaloEvent"}) {
        const auto rows = tables->find(table);
        if (rows == tables->end() || !rows->is_array())
            continue;
        for (const nlohmann::json& row : *rows) {
            const auto key = row.find("key");
            if (!row.is_object() || key == row.end() || !key->is_string())
                continue;
            const auto version = row.find("versionAvailable");
            const std::string versionText = version == row.end()  ? std::string("1")
                                            : version->is_string() ? version->get<std::string>()
                                                                   : version->dump();
            if (!writeSeasonPicture(folder, std::string(table) + "+" + key->get<std::string>() + "+PreviewV" + versionText))
                return false;
        }
    }
    return true;
}

}  // namespace demo_content
