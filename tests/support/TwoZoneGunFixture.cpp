/*
 * Assembles the packages of a test gun, its attachment and a sticker in a packages folder that
 * must exist already. The fixture's YAML files and sprite sheet are copied for both gun parts, and
 * a zone map is derived from the sheet's alpha. Colours and zones are then written at the further
 * densities, and last the sticker is painted from scratch. When addTwoZoneGunPackages returns an
 * error text, the files written up to then stay in place.
 */
#include "TwoZoneGunFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "Items/ZPItem.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPPNG.h"
#include "TestPaths.h"

namespace zptest {

namespace two_zone_gun_detail {

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace two_zone_gun_detail

const char* const kTwoZoneGunSticker = "Dot";

const char* const kTwoZoneGunItem = R"({"T": "KaloGun", "K": "TestGun", "A": {"TopRail": [
    {"K": "RedDot", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.5}]}]}})";

std::shared_ptr<ZPItem> twoZoneGun()
{
    return std::make_shared<ZPItem>(nlohmann::json::parse(kTwoZoneGunItem), nullptr);
}

std::string addTwoZoneGunPackages(const std::string& packagesDir)
{
    namespace fs = std::filesystem;
    const fs::path packages(packagesDir);
    const fs::path fixture = fs::path(fixturesDir()) / "item-packages" / "Packages";
    const fs::path sprites = fs::path(fixturesDir()) / "sprites";
    ZPPixelBuffer sheet;
    int w = 0, h = 0;
    // w and h come from the sheet and set the size of the zone maps and scaled copies.
    if (LoadPNG24(sheet, (sprites / "sheet@ZP1X.png").string(), &w, &h) != ZPPNGSuccess)
        return "the fixture sheet did not load";
    std::error_code error;
    struct Part {
        const char* id;
        unsigned char zone;
    };
    for (const Part& part : {Part{"KaloGun+TestGun", 1}, Part{"KaloAttachment+RedDot", 2}}) {
        const std::string name(part.id);
        for (const char* file : {"+Package.yaml", "+Data.yaml"})
            fs::copy_file(fixture / (name + file), packages / (name + file), fs::copy_options::overwrite_existing, error);
        // Both parts get the same sprite map and sheet, so only the zone number sets their
        // skin-info maps apart.
        fs::copy_file(sprites / "sheet.json", packages / (name + "+SpriteMap.json"), fs::copy_options::overwrite_existing,
                      error);
        fs::copy_file(sprites / "sheet@ZP1X.png", packages / (name + "+SpriteMap@ZP1X.png"),
                      fs::copy_options::overwrite_existing, error);
        if (error)
            return "copying " + name + ": " + error.message();
        // The skin-info sheets: the part's zone number in blue wherever the sheet is drawn.
        std::vector<unsigned char> zones(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        for (std::size_t i = 0; i < zones.size(); i += 4) {
            // Pixels are four bytes, with blue at offset 2 and alpha at offset 3. For the red dot
            // a drawn pixel becomes (0, 0, 2, 255) and a transparent one stays all zero.
            zones[i + 2] = sheet.get()[i + 3] > 0 ? part.zone : 0;
            zones[i + 3] = sheet.get()[i + 3] > 0 ? 255 : 0;
        }
        for (int n : {1, 2, 4, 8}) {
            const unsigned char* colours = sheet.get();
            for (const unsigned char* source : {colours, static_cast<const unsigned char*>(zones.data())}) {
                // The address tells the two buffers apart, which chooses the file name and whether
                // the 1X sheet can be left out.
                const bool skinInfo = source == zones.data();
                if (n == 1 && !skinInfo)
                    continue;  // copied above
                std::vector<unsigned char> scaled(static_cast<std::size_t>(w * n) * static_cast<std::size_t>(h * n) *
                                                  4);
                // Integer division repeats each source pixel n by n times: with n = 4, target (6,
                // 9) reads source (1, 2). Nothing is blended, so zone numbers stay exact.
                for (int y = 0; y < h * n; ++y)
                    for (int x = 0; x < w * n; ++x)
                        std::copy_n(source + (static_cast<std::size_t>(y / n) * w + x / n) * 4, 4,
                                    &scaled[(static_cast<std::size_t>(y) * w * n + x) * 4]);
                const fs::path file = packages / (name + (skinInfo ? "+SpriteMap-SkinInfo@ZP" : "+SpriteMap@ZP") +
                                                  std::to_string(n) + "X.png");
                if (!ZPPlatform::saveBufferToPNG(scaled.data(), file.string(), w * n, h * n))
                    return "writing " + file.string();
            }
        }
    }
    // The sticker: an opaque square of 24 mm, its alpha map white.
    const std::string sticker = "KaloSticker+" + std::string(kTwoZoneGunSticker);
    two_zone_gun_detail::writeText(packages / (sticker + "+Package.yaml"),
              "Version: 1\nPixelsPerMillimeter: 8\nRow: {name: Dot, isActive: yes, productTarget: 255}\n");
    two_zone_gun_detail::writeText(packages / (sticker + "+Data.yaml"), "PackageData: {}\n");
    for (int n : {1, 2, 4}) {
        // 24 mm at the 8 pixels per millimetre declared above is 192 pixels at 1X, and 768 at 4X.
        const int side = 192 * n;
        for (const char* part : {"+SpriteMap@ZP", "+SpriteMap-Normal@ZP"}) {
            // For the "Normal" sheet the buffer stays white; the other one loses its blue.
            const bool alpha = std::string(part).find("Normal") != std::string::npos;
            std::vector<unsigned char> square(static_cast<std::size_t>(side) * side * 4, 255);
            if (!alpha)
                for (std::size_t i = 2; i < square.size(); i += 4)
                    square[i] = 0;  // yellow
            const fs::path file = packages / (sticker + part + std::to_string(n) + "X.png");
            if (!ZPPlatform::saveBufferToPNG(square.data(), file.string(), side, side))
                return "writing " + file.string();
        }
    }
    return std::string();
}

}  // namespace zptest
