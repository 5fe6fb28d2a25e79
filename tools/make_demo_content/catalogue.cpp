// The packages of the catalogue guns nothing fires (the "Default" gun of content/collection.json
// and the range's guns; the fired ones are guns.cpp's): the sort and card screens list them and
// the wall renders previews of them, so each is a package of one sprite, a side view
// "Silhouette" in the gun's own shade, and its metadata:
//   KaloGun+<key>+Package.yaml (version 1, 1 pixel per millimetre, 120 x 40 millimetres: the
//       rows' "versionAvailable", "pixelsPerMillimeter", "widthInMM" and "heightInMM" say the
//       same, since a served row lands on the bundled one and its signature covers them)
//   KaloGun+<key>+SpriteMap@ZP<n>X.png (n = 1, 2, 4, 8) and SpriteMap.json: "Silhouette",
//       120 x 40 millimetres at n pixels per millimetre, its parts in tones of the gun's shade. Every multiplier a device may ask for
//       is bundled, with its "-Normal" sheets: a preview asks for the one its size needs (4X for a wall slot on a phone),
//       and the demo server's CDN has no package archives to download it from.
#include <vector>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_catalogue_detail {

// The catalogue's gun keys guns.cpp does not draw; a key the content names but no list has fails
// the build.
const char* const kCatalogueGuns[] = {"Default"};

// A barrel to the left, a body, a grip and a stock to the right, each in its own tone of the
// gun's shade, so a preview shows a gun and not a flat outline.
Shape silhouetteOf(const std::string& key)
{
    const RGBA colour = shadeForKey(key);
    return [colour](double x, double y) {
        static const std::vector<GunPart> parts = {{-60.0, 2.0, -20.0, 8.0, 1.0, true},
                                                   {-20.0, -4.0, 30.0, 12.0, 1.15, false},
                                                   {5.0, -20.0, 15.0, -4.0, 0.6, false},
                                                   {30.0, -8.0, 60.0, 8.0, 0.85, false}};
        return gunSideView(parts, colour, 1.5, kClear, x, y);
    };
}

bool drawCatalogueGun(const std::filesystem::path& outDir, const std::string& key)
{
    const std::string package = "KaloGun+" + key;
    const std::string metadata = "# A catalogue gun of the demo content, drawn at build time (tools/make_demo_content).\n"
                                 "Version: 1\nPixelsPerMillimeter: 1\nResolutions: [1, 2, 4, 8]\nRow:\n  name: \"" +
                                 key + "\"\n  isActive: yes\n  productTarget: 128\n  widthInMM: 120\n  heightInMM: 40\n";
    const std::vector<Sprite> sprites = {{"Silhouette", 120, 40, 0, 0, silhouetteOf(key)}};
    return zptool::writeFile(outDir / (package + "+Package.yaml"), metadata) &&
           writeSheets(outDir, package, sprites, 128, 48, 1, {1, 2, 4, 8}) &&
           writeNormalSheets(outDir, package, sprites, 128, 48, 1, {1, 2, 4, 8});
}

}  // namespace demo_catalogue_detail

void addCatalogueGunPackage(PackageDrawers& drawers, const std::string& key)
{
    drawers["KaloGun+" + key] = [key](const std::filesystem::path& outDir) {
        return demo_catalogue_detail::drawCatalogueGun(outDir, key);
    };
}

void addCatalogueGunPackages(PackageDrawers& drawers)
{
    for (const char* key : demo_catalogue_detail::kCatalogueGuns)
        addCatalogueGunPackage(drawers, key);
}

}  // namespace demo_content
