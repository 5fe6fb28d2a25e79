// The practice range's packages (content/range.json):
//   KaloRange+<key>+Package.yaml and Data.yaml for "TrainingFacility" and "EventYard": a level of
//       plates on posts around the firing point. The startup cluster holds the sky ("Sky", a
//       skybox of the package's faces), "CrossHairCenter" (the screen's middle, where the range
//       screen puts the reticle) and "RootLevelMount", whose direct children are the "Target"
//       nodes (20 and 18), each with its "Plate" sprite as its only child. The targets stand in a
//       ring at three distances and four heights; their timings, points and looks differ by
//       place, and every spread comes from the target's own seeded schedule.
//   KaloRange+<key>+SpriteMap@ZP<n>X.png (n = 1, 2, 4) and SpriteMap.json: "Plate" (a red and
//       white roundel, 160 x 160 millimetres), "GoldPlate" (the far plates' gold roundel) and
//       "Post"
//   KaloRange+<key>+Sky_<face>.png (posx, negx, posy, negy, posz, negz, 64 x 64): a sky above a
//       field, the level's own tint
//   KaloRange+TrainingFacilityDusk+Package.yaml: the proxy row's package, which has no files of
//       its own (the range loads the training facility's)
// The reticles' pictures go into the CDN folder: KaloReticle+<key>+PreviewV<version>@ZP<n>X.png,
// 64 x 64 pixels at 1X and up to 8X (a phone asks for 8X), white or coloured marks on clear; a
// row without a version is asked for with none.
// The range guns of the content are catalogue-style guns (catalogue.cpp's drawer).
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_range_detail {

const char* const kRangeGuns[] = {"RangePumpShotgun", "RangeBurstRifle", "RangeLauncher"};
constexpr int kSkySide = 64;
constexpr double kPi = 3.14159265358979;

struct Level {
    const char* key;
    const char* title;
    int targets;
    RGBA skyTop, skyHorizon, ground;
};

const Level kLevels[] = {
    {"TrainingFacility", "the training facility", 20, {70, 120, 200, 255}, {190, 210, 230, 255}, {88, 110, 64, 255}},
    {"EventYard", "the event yard", 18, {40, 40, 90, 255}, {200, 150, 120, 255}, {96, 84, 70, 255}},
};

// A roundel: rings of the two colours, a dark rim.
Shape roundel(RGBA inner, RGBA outer)
{
    return [inner, outer](double x, double y) -> RGBA {
        const double r = std::hypot(x, y);
        if (r > 80.0)
            return kClear;
        if (r > 76.0)
            return {30, 30, 30, 255};
        return static_cast<int>(r / 16.0) % 2 == 0 ? inner : outer;
    };
}

RGBA postShape(double x, double y)
{
    (void)y;
    return std::abs(x) <= 6.0 ? RGBA{110, 80, 50, 255} : RGBA{90, 64, 40, 255};
}

// A cube face's colour for a direction; y up.
RGBA skyColour(const Level& level, double dx, double dy, double dz)
{
    const double up = dy / std::sqrt(dx * dx + dy * dy + dz * dz);
    if (up < 0.0)
        return shade(level.ground, 1.0 + up * 0.4);
    RGBA c{};
    for (int k = 0; k < 3; ++k)
        c[static_cast<std::size_t>(k)] = static_cast<unsigned char>(level.skyHorizon[static_cast<std::size_t>(k)] * (1.0 - up) +
                                                                    level.skyTop[static_cast<std::size_t>(k)] * up);
    c[3] = 255;
    return c;
}

bool writeSky(const std::filesystem::path& outDir, const std::string& package, const Level& level)
{
    struct Face {
        const char* name;
        // Direction of the face's pixel (u, v in -1..1, v up).
        void (*direction)(double u, double v, double& x, double& y, double& z);
    };
    const Face faces[] = {
        {"posx", [](double u, double v, double& x, double& y, double& z) { x = 1; y = v; z = -u; }},
        {"negx", [](double u, double v, double& x, double& y, double& z) { x = -1; y = v; z = u; }},
        {"posy", [](double u, double v, double& x, double& y, double& z) { x = u; y = 1; z = -v; }},
        {"negy", [](double u, double v, double& x, double& y, double& z) { x = u; y = -1; z = v; }},
        {"posz", [](double u, double v, double& x, double& y, double& z) { x = u; y = v; z = 1; }},
        {"negz", [](double u, double v, double& x, double& y, double& z) { x = -u; y = v; z = -1; }},
    };
    for (const Face& face : faces) {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(kSkySide) * kSkySide * 4);
        for (int py = 0; py < kSkySide; ++py)
            for (int px = 0; px < kSkySide; ++px) {
                double x = 0, y = 0, z = 0;
                face.direction((px + 0.5) / kSkySide * 2.0 - 1.0, 1.0 - (py + 0.5) / kSkySide * 2.0, x, y, z);
                const RGBA c = skyColour(level, x, y, z);
                std::copy(c.begin(), c.end(), rgba.begin() + (static_cast<long>(py) * kSkySide + px) * 4);
            }
        std::string png;
        if (!zptool::encodePNG(rgba, kSkySide, kSkySide, png) ||
            !zptool::writeFile(outDir / (package + "+Sky_" + face.name + ".png"), png))
            return false;
    }
    return true;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::abs(value) < 1e-9 ? 0.0 : value);
    return text;
}

// The level layout: targets in a ring, nearer ones cheaper and slower to drop.
std::string layout(const Level& level)
{
    std::string out = "# The range level of " + std::string(level.title) +
                      ", drawn at build time (tools/make_demo_content).\n"
                      "# Positions in millimetres around the firing point; the range screen turns the mount.\n"
                      "StartupCluster: Main\n\nClusters:\n  Main:\n    Nodes:\n"
                      "      - {Name: Sky, Type: Skybox, SkyboxTextureName: Sky, SkyboxTextureBaseResource: KaloRange+" +
                      level.key + "}\n"
                      "      - {Name: CrossHairCenter, Type: Base, LayerField: 500, Position: {X: 0, Y: 0, Z: 0}}\n"
                      "      - Name: RootLevelMount\n        Type: Base\n        Children:\n";
    const double distances[] = {1300.0, 1700.0, 2200.0};
    const double heights[] = {-120.0, 40.0, 200.0, 360.0};
    for (int i = 0; i < level.targets; ++i) {
        const double angle = 2.0 * kPi * i / level.targets;
        const int ring = i % 3;
        const double distance = distances[ring];
        const int points = ring == 0 ? 10 : ring == 1 ? 20 : 50;
        // The first few come up at once; the rest are spread over the first half of the game.
        const double startDelay = i < 4 ? 0.2 * i : 1.0 + (i * 7 % 23) * 1.2;
        const std::string sprite = ring == 2 ? "GoldPlate" : "Plate";
        char name[24];
        std::snprintf(name, sizeof name, "Target%02d", i + 1);
        out += "          - Name: " + std::string(name) + "\n            Type: Target\n";
        out += "            Position: {X: " + number(std::round(distance * std::cos(angle))) +
               ", Y: " + number(heights[i % 4]) + ", Z: " + number(std::round(distance * std::sin(angle))) + "}\n";
        out += "            StartDelay: " + number(startDelay) + "\n            StartDelayRandom: 2\n";
        out += "            ShowCount: " + number(ring == 2 ? 3 : 4) + "\n            ShowCountRandom: 1\n";
        out += "            ShowTime: " + number(ring == 2 ? 2.5 : 3.5) + "\n            ShowTimeRandom: 1\n";
        out += "            HideTime: 2.5\n            HideTimeRandom: 2\n            TransitionTime: 0.3\n";
        out += "            RotationHide: {X: -90, Y: 0, Z: 0}\n            HitRotationHide: {X: 90, Y: 0, Z: 0}\n";
        out += "            ColorHide: {R: 0.45, G: 0.45, B: 0.45, A: 1}\n            ColorShow: {R: 1, G: 1, B: 1, A: 1}\n";
        out += "            Points: " + std::to_string(points) + "\n";
        // The screen turns each target about Y towards the firing point; the plate's face is turned
        // a quarter further so that it, not its edge, looks at the shooter.
        out += "            Children:\n              - {Name: Plate, Type: Base, Sprite: " + sprite +
               ", Rotation: {X: 0, Y: 90, Z: 0}, Children: [{Name: Post, Type: Base, Sprite: Post, LayerField: -1, Position: {X: 0, Y: -120, Z: 0}}]}\n";
    }
    return out;
}

std::string metadata(const std::string& name, const std::string& about)
{
    return "# " + about + ", drawn at build time (tools/make_demo_content).\nVersion: 1\nPixelsPerMillimeter: 1\n"
           "Resolutions: [1, 2, 4]\nRow:\n  name: \"" + name + "\"\n  isActive: yes\n  productTarget: 128\n";
}

bool drawLevel(const std::filesystem::path& outDir, const Level& level)
{
    const std::string package = std::string("KaloRange+") + level.key;
    const std::vector<Sprite> sprites = {
        {"Plate", 160, 160, 0, 0, roundel({200, 40, 40, 255}, {240, 240, 240, 255})},
        {"GoldPlate", 160, 160, 168, 0, roundel({230, 180, 40, 255}, {250, 240, 200, 255})},
        {"Post", 24, 80, 336, 0, postShape},
    };
    return zptool::writeFile(outDir / (package + "+Package.yaml"),
                             metadata(level.title, std::string("The range level of ") + level.title)) &&
           zptool::writeFile(outDir / (package + "+Data.yaml"), layout(level)) &&
           writeSheets(outDir, package, sprites, 512, 256, 1, {1, 2, 4}) && writeSky(outDir, package, level);
}

// ---- reticles ----

RGBA reticlePixel(const std::string& key, double x, double y)
{
    const double r = std::hypot(x, y);
    const RGBA white{250, 250, 250, 255};
    if (key == "CrossDot") {
        const bool arm = (std::abs(x) <= 1.5 && std::abs(y) >= 8.0 && std::abs(y) <= 28.0) ||
                         (std::abs(y) <= 1.5 && std::abs(x) >= 8.0 && std::abs(x) <= 28.0);
        return arm || r <= 3.0 ? white : kClear;
    }
    if (key == "RedRing")
        return (r >= 20.0 && r <= 24.0) || r <= 2.5 ? RGBA{230, 40, 40, 255} : kClear;
    // Any other reticle: a chevron in its own shade.
    const bool chevron = y <= 0.0 && y >= -20.0 && std::abs(std::abs(x) + y) <= 2.5;
    return chevron || r <= 2.0 ? shade(shadeForKey(key), 1.6) : kClear;
}

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace demo_range_detail

void addRangePackages(PackageDrawers& drawers)
{
    using namespace demo_range_detail;
    for (const Level& level : kLevels)
        drawers[std::string("KaloRange+") + level.key] = [&level](const std::filesystem::path& outDir) {
            return drawLevel(outDir, level);
        };
    drawers["KaloRange+TrainingFacilityDusk"] = [](const std::filesystem::path& outDir) {
        return zptool::writeFile(outDir / "KaloRange+TrainingFacilityDusk+Package.yaml",
                                 metadata("Training Facility at Dusk", "A range that loads the training facility"));
    };
    for (const char* gun : kRangeGuns)
        addCatalogueGunPackage(drawers, gun);
}

bool writeReticlePictures(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_range_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains("KaloReticle"))
        return true;
    for (const nlohmann::json& row : (*tables)["KaloReticle"]) {
        const std::string key = text(row, "key");
        if (key.empty())
            continue;
        const std::string version = text(row, "versionAvailable");
        if (!writePreviewPictures(folder, "KaloReticle+" + key + "+PreviewV" + version, 64, 64,
                                  [&key](double x, double y) { return reticlePixel(key, x, y); }, {1, 2, 4, 8}))
            return false;
    }
    return true;
}

bool writeRangeLevelFiles(const std::filesystem::path& folder)
{
    using namespace demo_range_detail;
    for (const Level& level : kLevels)
        if (!zptool::writeFile(folder / (std::string("KaloRange+") + level.key + "+Data.yaml"), layout(level)))
            return false;
    return true;
}

}  // namespace demo_content
