// make_demo_content <packages folder> <content folder> [<web folder> [<cdn folder>]]
// Draws the demo content into bundled packages, as flat files named by their full resource ID:
// every package that a row of the game server's content names (a row of a package table, e.g.
// "KaloGun" row "DemoPistol" names "KaloGun+DemoPistol"), through the drawer its game area
// registers (guns.cpp, ...), and the menus' own packages:
//   KaloMenu+BackgroundScreen+SpriteMap@ZP<n>X.png (n = 1, 2, 4, 8) and SpriteMap.json: the menu
//       background "MenuBackground", 512 x 256 millimetres at one pixel per millimetre times n
// The clan emblem components' pictures go loose into the bundle, the packages folder's parent,
// and with a CDN folder also there, for the game server to serve under its CDN path
// (emblems.cpp); the collectable cards' pictures go into the CDN folder alone (cards.cpp), and so
// do the previews of the skin editor's patterns and metals (patterns.cpp), the sticker sheets'
// picker previews (stickers.cpp), the seasons' gold pass pictures (seasons.cpp) and the reticles'
// pictures (range.cpp).
// With a web folder, also the pictures the game server serves under the web image path
// (web_images.cpp).
// A row naming a package that no area draws ends the tool with exit status 1 and the package's
// name, so content never names a package the bundle lacks. The output depends only on the
// arguments and the content (no dates, fixed order).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "GameContent.h"

namespace demo_content {

namespace demo_menus_detail {

// The tables whose rows are resource packages of their own type.
const char* const kPackageTables[] = {"KaloGun",    "KaloAttachment", "KaloPattern",
                                      "KaloSticker", "KaloRange",      "KaloStickerSheet"};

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

}  // namespace demo_menus_detail

}  // namespace demo_content

int main(int argc, char** argv)
{
    using namespace demo_content;
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr,
                     "usage: make_demo_content <packages folder> <content folder> [<web folder> [<cdn folder>]]\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string contentFolder = argv[2];
    std::error_code error;
    std::filesystem::create_directories(outDir, error);

    PackageDrawers drawers;
    addGunPackages(drawers);
    addCatalogueGunPackages(drawers);
    addPatternPackages(drawers);
    addAttachmentPackages(drawers);
    addRangePackages(drawers);
    addStickerPackages(drawers);

    std::set<std::string> named;
    nlohmann::json content;
    try {
        content = zpgameserver::GameContent::loadFolder(contentFolder);
        const nlohmann::json& tables = content.contains("tables") ? content["tables"] : nlohmann::json::object();
        for (const char* table : demo_menus_detail::kPackageTables) {
            if (!tables.contains(table) || !tables[table].is_array())
                continue;
            for (const nlohmann::json& row : tables[table])
                if (row.is_object() && row.contains("key") && row["key"].is_string())
                    named.insert(std::string(table) + "+" + row["key"].get<std::string>());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_content: %s\n", e.what());
        return 1;
    }
    // Every package and picture set is a file set of its own: drawn side by side, as the big sheets
    // and pictures take most of the build's time.
    std::vector<std::pair<std::string, std::function<bool()>>> work;
    for (const std::string& package : named) {
        auto drawer = drawers.find(package);
        if (drawer == drawers.end()) {
            std::fprintf(stderr, "make_demo_content: the content names the package %s, which no area draws\n",
                         package.c_str());
            return 1;
        }
        work.emplace_back(package, [drawer = drawer->second, outDir] { return drawer(outDir); });
    }
    const std::vector<Sprite> background = {{"MenuBackground", 512, 256, 0, 0, demo_menus_detail::backgroundShape}};
    const std::filesystem::path bundleDir = outDir.parent_path();
    work.emplace_back("the menu background", [&] {
        return writeSheets(outDir, "KaloMenu+BackgroundScreen", background, 512, 256, 1, {1, 2, 4, 8});
    });
    work.emplace_back("the bundle's emblem pictures", [&] { return writeEmblemPictures(bundleDir, content); });
    if (argc >= 4) {
        const std::filesystem::path web = argv[3];
        work.emplace_back("the web images", [&content, web] { return writeWebImages(web, content); });
        work.emplace_back("the attachment previews", [&content, web] { return writeAttachmentPreviews(web, content); });
        work.emplace_back("the medals", [&content, web] { return writeMedalPictures(web, content); });
        work.emplace_back("the ruby packs", [web] { return writeRubyPackPictures(web); });
    }
    if (argc == 5) {
        const std::filesystem::path cdn = argv[4];
        using Writer = bool (*)(const std::filesystem::path&, const nlohmann::json&);
        const std::pair<const char*, Writer> writers[] = {
            {"the card pictures", writeCardPictures},        {"the row previews", writeRowPreviews},
            {"the pattern pictures", writePatternPictures},  {"the sticker sheet previews", writeStickerSheetPreviews},
            {"the season pictures", writeSeasonPictures},    {"the reticle pictures", writeReticlePictures},
        };
        for (const auto& [name, writer] : writers)
            work.emplace_back(name, [&content, cdn, writer = writer] { return writer(cdn, content); });
        work.emplace_back("the CDN's emblem pictures",
                          [&content, cdn] { return writeEmblemPictures(cdn, content, {1, 2, 4, 8}); });
        work.emplace_back("the range levels", [cdn] { return writeRangeLevelFiles(cdn); });
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto drawSome = [&] {
        for (std::size_t i = next++; i < work.size(); i = next++)
            if (!work[i].second()) {
                std::fprintf(stderr, "make_demo_content: cannot write %s\n", work[i].first.c_str());
                failed = true;
            }
    };
    std::vector<std::thread> drawersRunning;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned t = 1; t < threads; ++t)
        drawersRunning.emplace_back(drawSome);
    drawSome();
    for (std::thread& running : drawersRunning)
        running.join();
    return failed ? 1 : 0;
}
