// The skin editor's patterns and metals.
//   KaloPattern+<key>+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and its frame table SpriteMap.json:
//       the pattern's zone map, 64 x 64 pixels at 1X, each zone's number in blue (alpha 255), as
//       the pattern skinner reads it
//   KaloPattern+<key>+Data.yaml: "PackageData" with the zones' "DefaultColors" (one pattern has
//       none), "PatternType" "Gradient" and "Loops" for the gradient
//   KaloPattern+<key>+Package.yaml: version 1 at 4 pixels per millimetre; the row's other
//       columns (and its signature) come from the game server's content (patterns.json)
// and, into the CDN folder, the browser's preview pictures of the content's patterns and metals:
//   KaloPattern+<key>+PreviewV<versionAvailable>@ZP<n>X.png: the zone map in its default colours
//   ZPMaterial+<key>+PreviewV@ZP<n>X.png: a ball in the metal's colour (the table has no version)
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_patterns_detail {

constexpr int kSide = 64;

// A zone number (1, 2, ...) at a point of the 1X picture, x and y from 0 to 64, y down.
using ZoneMap = int (*)(double x, double y);

struct DemoPattern {
    const char* key;
    ZoneMap zones;
    // zone name -> [R, G, B, A]; empty for the pattern without default colours.
    std::vector<std::pair<const char*, RGBA>> defaults;
    bool gradient;
};

int tigerStripes(double x, double y)
{
    return std::fmod(x + 0.6 * y + 8.0 * std::sin(y / 9.0) + 64.0, 16.0) < 5.0 ? 2 : 1;
}

int woodland(double x, double y)
{
    const double a = std::sin(x / 7.0) + std::cos(y / 5.0);
    const double b = std::sin((x + y) / 6.0) * std::cos((x - y) / 9.0);
    return a > 0.8 ? 3 : b > 0.2 ? 2 : 1;
}

int wholeZone(double, double) { return 1; }

int weave(double x, double y)
{
    return (static_cast<int>(x / 8.0) + static_cast<int>(y / 8.0)) % 2 == 0 ? 1 : 2;
}

// Soft sand blotches with darker flecks.
int desert(double x, double y)
{
    const double a = std::sin(x / 9.0 + 1.3) * std::cos(y / 7.0) + 0.5 * std::sin((x - y) / 5.0);
    const double fleck = std::sin(x * 0.9) * std::sin(y * 1.1);
    return fleck > 0.85 ? 3 : a > 0.35 ? 2 : 1;
}

// Wide gold bands crossed by thin dark seams, so the gilding reads as plates.
int goldPlates(double x, double y)
{
    return std::fmod(x + y + 64.0, 16.0) < 1.5 || std::fmod(x - y + 64.0, 16.0) < 1.5 ? 2 : 1;
}

// Square city blocks in three greys.
int urbanBlocks(double x, double y)
{
    const int cx = static_cast<int>(std::abs(x) / 6.0);
    const int cy = static_cast<int>(std::abs(y) / 6.0);
    return 1 + ((cx * 7 + cy * 13 + cx * cy) % 5) % 3;
}

const std::vector<DemoPattern>& demoPatterns()
{
    static const std::vector<DemoPattern> patterns = {
        {"TigerStripe", tigerStripes, {{"1", {214, 128, 38, 255}}, {"2", {28, 24, 20, 255}}}, false},
        {"Woodland", woodland, {{"1", {84, 102, 58, 255}}, {"2", {58, 46, 32, 255}}, {"3", {22, 26, 20, 255}}}, false},
        {"SunsetFade", wholeZone, {{"0", {250, 94, 60, 255}}, {"1", {96, 40, 140, 255}}}, true},
        {"PlainWeave", weave, {}, false},
        {"DesertCamo", desert, {{"1", {206, 178, 128, 255}}, {"2", {160, 122, 76, 255}}, {"3", {96, 70, 44, 255}}}, false},
        {"GoldCamo", goldPlates, {{"1", {222, 180, 62, 255}}, {"2", {92, 66, 20, 255}}}, false},
        {"UrbanCamo", urbanBlocks, {{"1", {170, 172, 176, 255}}, {"2", {112, 114, 120, 255}}, {"3", {56, 58, 64, 255}}}, false},
    };
    return patterns;
}

std::string colourList(RGBA c)
{
    return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + "]";
}

std::string dataYaml(const DemoPattern& pattern)
{
    std::string text = "# Drawn by make_demo_content (patterns.cpp).\nPackageData:\n";
    if (pattern.gradient)
        text += "  PatternType: Gradient\n  Loops: yes\n";
    else
        text += "  PatternType: Texture\n";
    if (!pattern.defaults.empty()) {
        text += "  DefaultColors:\n";
        for (const auto& [zone, colour] : pattern.defaults)
            text += "    \"" + std::string(zone) + "\": " + colourList(colour) + "\n";
    }
    return text;
}

// The preview at multiplier n: the zones in their default colours.
bool writePreview(const std::filesystem::path& path, const DemoPattern& pattern, int n)
{
    const int side = kSide * n;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            const int zone = pattern.zones((px + 0.5) / n, (py + 0.5) / n);
            RGBA c = shadeForKey(pattern.key);
            if (pattern.gradient && pattern.defaults.size() >= 2) {
                // A gradient shows its first two stops from left to right.
                const double t = (px + 0.5) / side;
                const RGBA a = pattern.defaults[0].second;
                const RGBA b = pattern.defaults[1].second;
                for (std::size_t i = 0; i < 3; ++i)
                    c[i] = static_cast<unsigned char>(a[i] + (b[i] - a[i]) * t);
            } else {
                for (const auto& [name, colour] : pattern.defaults)
                    if (std::to_string(zone) == name)
                        c = colour;
            }
            std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * side + px) * 4);
        }
    std::string png;
    return zptool::encodePNG(rgba, side, side, png) && zptool::writeFile(path, png);
}

constexpr int kPixelsPerMM = 4;

bool drawPattern(const std::filesystem::path& outDir, const DemoPattern& pattern)
{
    const std::string id = std::string("KaloPattern+") + pattern.key;
    // One sprite, the whole zone map, in millimetres from its centre with y up.
    const double sideMM = static_cast<double>(kSide) / kPixelsPerMM;
    const Shape zoneMap = [&pattern, sideMM](double x, double y) {
        const int zone = pattern.zones((x + sideMM / 2.0) * kPixelsPerMM, (sideMM / 2.0 - y) * kPixelsPerMM);
        return RGBA{0, 0, static_cast<unsigned char>(zone), 255};
    };
    return writeSheets(outDir, id, {{"Pattern", sideMM, sideMM, 0, 0, zoneMap}}, kSide, kSide, kPixelsPerMM,
                       {1, 2, 4}) &&
           zptool::writeFile(outDir / (id + "+Data.yaml"), dataYaml(pattern)) &&
           zptool::writeFile(outDir / (id + "+Package.yaml"),
                             "# Drawn by make_demo_content (patterns.cpp); the row comes from the game server.\n"
                             "Version: 1\nPixelsPerMillimeter: 4\nResolutions: [1, 2, 4]\n");
}

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end())
        return std::string();
    if (found->is_string())
        return found->get<std::string>();
    return found->is_number() ? std::to_string(found->get<long long>()) : std::string();
}

double channel(const nlohmann::json& row, const char* column)
{
    const std::string value = text(row, column);
    return value.empty() ? 0.5 : std::atof(value.c_str());
}

bool writeMetalPicture(const std::filesystem::path& folder, const nlohmann::json& row)
{
    const std::string key = text(row, "key");
    const RGBA base{static_cast<unsigned char>(std::clamp(channel(row, "R"), 0.0, 1.0) * 255.0),
                    static_cast<unsigned char>(std::clamp(channel(row, "G"), 0.0, 1.0) * 255.0),
                    static_cast<unsigned char>(std::clamp(channel(row, "B"), 0.0, 1.0) * 255.0), 255};
    for (const int n : {1, 2, 4, 8}) {
        const int side = kSide * n;
        std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px) {
                const double x = (px + 0.5) / n - kSide / 2.0;
                const double y = (py + 0.5) / n - kSide / 2.0;
                const double r = std::hypot(x, y) / 28.0;
                // Lit from the top left, so the ball reads as metal.
                const RGBA c = r > 1.0 ? kClear : shade(base, 1.25 - 0.6 * std::hypot(x + 10.0, y + 10.0) / 40.0);
                std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * side + px) * 4);
            }
        std::string png;
        if (!zptool::encodePNG(rgba, side, side, png) ||
            !zptool::writeFile(folder / ("ZPMaterial+" + key + "+PreviewV@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    return true;
}

}  // namespace demo_patterns_detail

void addPatternPackages(PackageDrawers& drawers)
{
    for (const auto& pattern : demo_patterns_detail::demoPatterns())
        drawers[std::string("KaloPattern+") + pattern.key] = [&pattern](const std::filesystem::path& outDir) {
            return demo_patterns_detail::drawPattern(outDir, pattern);
        };
}

bool writePatternPictures(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_patterns_detail;
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object())
        return true;
    if (tables->contains("KaloPattern"))
        for (const nlohmann::json& row : (*tables)["KaloPattern"])
            for (const DemoPattern& pattern : demoPatterns()) {
                if (text(row, "key") != pattern.key)
                    continue;
                const std::string version = text(row, "versionAvailable").empty() ? "1" : text(row, "versionAvailable");
                for (const int n : {1, 2, 4, 8})
                    if (!writePreview(folder / (std::string("KaloPattern+") + pattern.key + "+PreviewV" + version +
                                                "@ZP" + std::to_string(n) + "X.png"),
                                      pattern, n))
                        return false;
            }
    if (tables->contains("ZPMaterial"))
        for (const nlohmann::json& row : (*tables)["ZPMaterial"])
            if (!text(row, "key").empty() && !writeMetalPicture(folder, row))
                return false;
    return true;
}

}  // namespace demo_content
