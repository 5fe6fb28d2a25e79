// The sticker sheets and their stickers.
//   KaloSticker+<key>+SpriteMap@ZP<n>X.png (n = 1, 2, 4), its "-Normal" channel (the footprint) and
//       SpriteMap.json: the sticker's art
//       "FullMap", 200 x 200 pixels at 1X: a disc in the sticker's own shade with a ring; its
//       Data.yaml has no cluster
//   KaloStickerSheet+<key>+Data.yaml: the sheet's layout (design height 1500): a scrolling row
//       of sticker places "Sticker_<key>" with their touch node ("StickerTouch"), count label
//       "StickerCount_<key>" and rarity bubble "Bubble_<key>", the "StickerPackCount" label, the
//       "Background" and the "BackButton" ("back")
//   KaloStickerSheet+<key>+SpriteMap: the bubbles "CommonBubble" .. "MythicalBubble" and "1x1"
//   KaloStickerSheet+Default: the stored action "PlaceSticker" (the art fades in, then
//       "shiftToNextSticker" goes to the sheet screen)
// and, into the CDN folder, each listed sheet's picker preview
//   KaloStickerSheet+<key>+PreviewV<versionAvailable>.png (and @ZP<n>X, n = 1, 2, 4, 8): the sheet's
//       stickers as dots
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_stickers_detail {

struct DemoSheet {
    const char* key;
    std::vector<const char*> stickers;
};

const std::vector<DemoSheet>& demoSheets()
{
    static const std::vector<DemoSheet> sheets = {
        {"Starter", {"Starter-Fox", "Starter-Owl", "Starter-Bear", "Starter-Wolf", "Starter-Hawk", "Starter-Lynx"}},
        {"Wildlife", {"Wildlife-Deer", "Wildlife-Elk", "Wildlife-Boar", "Wildlife-Hare", "Wildlife-Moose"}},
        // A key without a dash is its own sheet's: the welcome reward's sticker, a starting one and
        // the sticker group's cards.
        {"Skull", {"Skull"}},
        {"Eagle", {"Eagle"}},
        {"Star", {"Star"}},
        {"Flag", {"Flag"}},
        {"Retired", {}},
    };
    return sheets;
}

constexpr int kArtSide = 200;

bool drawSticker(const std::filesystem::path& outDir, const std::string& key)
{
    const std::string id = "KaloSticker+" + key;
    const RGBA fill = shadeForKey(key);
    const Shape art = [fill](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        if (r > 96.0)
            return kClear;
        return r > 84.0 ? RGBA{250, 250, 250, 255} : fill;
    };
    // The skinner takes a sticker's footprint from the sheet's "-Normal" channel (red x alpha):
    // the disc, white where the art is. The full-screen preview asks for four times the density.
    for (int n : {1, 2, 4}) {
        const int side = 256 * n;
        std::vector<unsigned char> mask(static_cast<std::size_t>(side) * side * 4, 0);
        for (int py = 0; py < kArtSide * n; ++py)
            for (int px = 0; px < kArtSide * n; ++px) {
                const double x = (px + 0.5) / n - kArtSide / 2.0;
                const double y = (py + 0.5) / n - kArtSide / 2.0;
                if (art(x, y)[3] == 0)
                    continue;
                unsigned char* at = &mask[(static_cast<std::size_t>(py) * side + px) * 4];
                at[0] = at[1] = at[2] = at[3] = 255;
            }
        std::string png;
        if (!zptool::encodePNG(mask, side, side, png) ||
            !zptool::writeFile(outDir / (id + "+SpriteMap-Normal@ZP" + std::to_string(n) + "X.png"), png))
            return false;
    }
    // Four pixels to the millimetre, as the served sticker rows and the gun art say: the art is
    // 50 mm across on a gun, and the scan's row signs the same number the server sends.
    return writeSheets(outDir, id, {{"FullMap", kArtSide, kArtSide, 0, 0, art}}, 256, 256, 1, {1, 2, 4}) &&
           zptool::writeFile(outDir / (id + "+Data.yaml"), "# The sticker's art only.\nStartupCluster: None\n") &&
           zptool::writeFile(outDir / (id + "+Package.yaml"),
                             "# Drawn by make_demo_content (stickers.cpp); the row comes from the game server.\n"
                             "Version: 1\nPixelsPerMillimeter: 4\nResolutions: [1, 2, 4]\n");
}

std::vector<Sprite> bubbleSprites()
{
    const char* names[] = {"CommonBubble", "UncommonBubble", "RareBubble", "EpicBubble", "LegendaryBubble", "MythicalBubble"};
    const RGBA colours[] = {{170, 170, 170, 255}, {80, 190, 80, 255},  {60, 120, 230, 255},
                            {160, 70, 220, 255},  {240, 170, 30, 255}, {230, 60, 60, 255}};
    std::vector<Sprite> sprites;
    for (int i = 0; i < 6; ++i) {
        const RGBA colour = colours[i];
        sprites.push_back({names[i], 16, 16, 16 * i, 0, [colour](double x, double y) {
                               return x * x + y * y <= 56.0 ? colour : kClear;
                           }});
    }
    sprites.push_back({"1x1", 16, 16, 96, 0, [](double, double) { return RGBA{255, 255, 255, 255}; }});
    return sprites;
}

std::string sheetLayout(const DemoSheet& sheet)
{
    std::string places;
    const int count = static_cast<int>(sheet.stickers.size());
    for (int i = 0; i < count; ++i) {
        const std::string key = sheet.stickers[i];
        const int x = -((count - 1) * 340) / 2 + i * 340;
        places += "    - Name: Sticker_" + key + "\n"
                  "      Type: Base\n"
                  "      Position: {X: " + std::to_string(x) + ", Y: 40, Z: 1}\n"
                  "      Children:\n"
                  "        - {Name: StickerSlot_" + key + ", Type: Base, Sprite: 1x1, ScaleForPPM: no, Color: {R: 1, G: 1, B: 1, A: 0.12}, Transformation: {Scale: {X: 260, Y: 260}}}\n"
                  "        - {Name: StickerTouch_" + key + ", Type: Touch, Width: 260, Height: 260, TouchHandler: \"Delegate('StickerTouch')\"}\n"
                  "        - {Name: StickerCount_" + key + ", Type: TextLabel, Text: \"-\", FontSize: 44, TextAlignment: 1, Position: {X: 0, Y: -190, Z: 2}}\n"
                  "        - {Name: Bubble_" + key + ", Type: Base, Sprite: CommonBubble, Transformation: {Scale: {X: 3, Y: 3}}, Position: {X: 110, Y: 110, Z: 3}}\n";
    }
    // Everything hangs under "Background", the calling node of the placing actions, so their
    // "@Full<key>" targets are found below it.
    const std::string nodes =
        "- Name: Backdrop\n"
        "  Type: Base\n"
        "  Sprite: 1x1\n"
        "  Color: {R: 0.1, G: 0.12, B: 0.18, A: 1}\n"
        "  Transformation:\n"
        "    Scale: {X: 100%SW, Y: 100%SH}\n"
        "- {Name: SheetTitle, Type: TextLabel, Text: \"" + std::string(sheet.key) + "\", FontSize: 64, TextAlignment: 1, Position: {X: 0, Y: 560, Z: 2}}\n"
        "- {Name: StickerPackCount, Type: TextLabel, Text: \"-/-\", FontSize: 48, TextAlignment: 1, Position: {X: 0, Y: 460, Z: 2}}\n"
        "- Name: ScrollContainer\n"
        "  Type: ScrollContainer\n"
        "  Dimensions: {Width: 2000, Height: 700}\n"
        "  Position: {X: 0, Y: 0, Z: 1}\n"
        "  Children:\n" +
        (places.empty() ? "    - {Name: Empty, Type: Base}\n" : places) +
        "- Name: BackButton\n"
        "  Type: Button\n"
        "  Text: \"BACK\"\n"
        "  NineSprites: [button_TL, button_TC, button_TR, button_CL, button_CC, button_CR, button_BL, button_BC, button_BR]\n"
        "  NineSpriteWidth: 300\n"
        "  NineSpriteHeight: 110\n"
        "  FontSize: 44\n"
        "  TextAlignment: 1\n"
        "  GenerateActivity: back\n"
        "  Position: {X: 0, Y: -560, Z: 2}\n";
    std::string indented;
    std::size_t from = 0;
    while (from < nodes.size()) {
        const std::size_t to = nodes.find('\n', from);
        indented += "          " + nodes.substr(from, to - from + 1);
        from = to + 1;
    }
    return "# The " + std::string(sheet.key) + " sticker sheet, drawn by make_demo_content (stickers.cpp).\n"
           "StartupCluster: Main\n\n"
           "Clusters:\n"
           "  Main:\n"
           "    Nodes:\n"
           "      - Name: Background\n"
           "        Type: Base\n"
           "        Children:\n" +
           indented;
}

const char* const kPackageYaml = "# Drawn by make_demo_content (stickers.cpp); the row comes from the game server.\n"
                                 "Version: 1\nPixelsPerMillimeter: 1\n";

bool drawSheet(const std::filesystem::path& outDir, const DemoSheet& sheet)
{
    const std::string id = std::string("KaloStickerSheet+") + sheet.key;
    return writeSheets(outDir, id, bubbleSprites(), 128, 16, 1, {1, 2}) &&
           zptool::writeFile(outDir / (id + "+Data.yaml"), sheetLayout(sheet)) &&
           zptool::writeFile(outDir / (id + "+Package.yaml"), kPackageYaml);
}

// The art fades in over half a second; then the sheet scrolls on to the next one.
bool drawDefaultSheet(const std::filesystem::path& outDir)
{
    const std::string id = "KaloStickerSheet+Default";
    return zptool::writeFile(outDir / (id + "+Data.yaml"),
                             "# What every sticker sheet shares, drawn by make_demo_content (stickers.cpp).\n"
                             "StartupCluster: None\n\n"
                             "Actions:\n"
                             "  PlaceSticker:\n"
                             "    Series:\n"
                             "      - {ActionType: AnimateProperty, Property: Color, End: {A: 1}, Duration: 0.5}\n"
                             "      - {ActionType: GenerateActivity, ActivityID: shiftToNextSticker}\n") &&
           zptool::writeFile(outDir / (id + "+Package.yaml"), kPackageYaml);
}

bool writePreview(const std::filesystem::path& path, const DemoSheet& sheet)
{
    constexpr int side = 128;
    std::vector<unsigned char> rgba(side * side * 4);
    const RGBA paper = shadeForKey(sheet.key);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            RGBA c = shade(paper, 0.6);
            for (std::size_t i = 0; i < sheet.stickers.size(); ++i) {
                const double cx = 24.0 + 40.0 * static_cast<double>(i % 3);
                const double cy = 40.0 + 48.0 * static_cast<double>(i / 3);
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 196.0)
                    c = shadeForKey(sheet.stickers[i]);
            }
            for (int k = 0; k < 4; ++k)
                rgba[(y * side + x) * 4 + k] = c[k];
        }
    std::string png;
    return zptool::encodePNG(rgba, side, side, png) && zptool::writeFile(path, png);
}

}  // namespace demo_stickers_detail

void addStickerPackages(PackageDrawers& drawers)
{
    using namespace demo_stickers_detail;
    for (const DemoSheet& sheet : demoSheets()) {
        drawers[std::string("KaloStickerSheet+") + sheet.key] = [&sheet](const std::filesystem::path& outDir) {
            return drawSheet(outDir, sheet);
        };
        for (const char* sticker : sheet.stickers)
            drawers[std::string("KaloSticker+") + sticker] = [key = std::string(sticker)](
                                                                 const std::filesystem::path& outDir) {
                return drawSticker(outDir, key);
            };
    }
    drawers["KaloStickerSheet+Default"] = drawDefaultSheet;
}

bool writeStickerSheetPreviews(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_stickers_detail;
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object() || !tables->contains("KaloStickerSheet"))
        return true;
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    for (const nlohmann::json& row : (*tables)["KaloStickerSheet"])
        for (const DemoSheet& sheet : demoSheets()) {
            if (!row.is_object() || row.value("key", std::string()) != sheet.key)
                continue;
            const std::string version = row.value("versionAvailable", std::string());
            const std::string name = std::string("KaloStickerSheet+") + sheet.key + "+PreviewV" + version;
            for (const char* suffix : {".png", "@ZP1X.png", "@ZP2X.png", "@ZP4X.png", "@ZP8X.png"})
                if (!writePreview(folder / (name + suffix), sheet))
                    return false;
        }
    return true;
}

}  // namespace demo_content
