#pragma once

// The drawing kit of make_demo_content: sprites drawn from shapes in millimetres into sprite
// sheets, clicks into wave files, and the table of package drawers each game area fills from
// its own file (guns.cpp, ...).
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace demo_content {

using RGBA = std::array<unsigned char, 4>;
// A part's colour at a point in millimetres, origin at the sprite's centre, y up.
using Shape = std::function<RGBA(double x, double y)>;

const RGBA kClear{0, 0, 0, 0};
// A normal facing the viewer, (0, 0, 1) encoded.
const RGBA kFlatNormal{128, 128, 255, 255};

struct Sprite {
    std::string name;
    double widthMM, heightMM;
    int left, top;  // place in the 1X sheet, pixels
    Shape shape;
};

inline bool inRect(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

inline RGBA shade(RGBA c, double f)
{
    auto channel = [f](unsigned char v) { return static_cast<unsigned char>(std::clamp(v * f, 0.0, 255.0)); };
    return {channel(c[0]), channel(c[1]), channel(c[2]), c[3]};
}

// A shade per key (a hash of it), so the drawings of two guns tell apart and a gun's drawings
// share theirs.
RGBA shadeForKey(const std::string& key);

// One part of a gun's side view: a rectangle in the picture's units, its tone of the gun's shade
// (steel parts are grey whatever the shade).
struct GunPart {
    double x0, y0, x1, y1;
    double tone;
    bool steel;
};

// The colour of a gun's side view at (x, y): the part's tone, its top edge lit and its other
// edges darkened over `edge` units, so the parts read apart; `ground` outside every part.
RGBA gunSideView(const std::vector<GunPart>& parts, RGBA shade, double edge, RGBA ground, double x, double y);

// Writes "<resourceID>+SpriteMap@ZP<n>X.png" for each multiplier and the frame table
// "<resourceID>+SpriteMap.json"; false when a file cannot be written.
bool writeSheets(const std::filesystem::path& outDir, const std::string& resourceID, const std::vector<Sprite>& sprites,
                 int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers);

// Writes the zone maps "<resourceID>+SpriteMap-SkinInfo@ZP<n>X.png" beside the sheets: each
// sprite's zone number in blue where zoneOf names one (above 0), fully opaque; clear elsewhere.
bool writeZoneSheets(const std::filesystem::path& outDir, const std::string& resourceID,
                     const std::vector<Sprite>& sprites, const std::function<int(const std::string& sprite, double x, double y)>& zoneOf,
                     int widthPx, int heightPx, int ppm, const std::vector<int>& multipliers);

// Writes the normal maps "<resourceID>+SpriteMap-Normal@ZP<n>X.png" beside the sheets: the flat
// normal facing the viewer wherever a sprite draws, with its alpha. The lit programs and the
// preview generator's normal pass read them; a package without them has no normal at all, and
// its stored previews are lit as if they faced away (black).
bool writeNormalSheets(const std::filesystem::path& outDir, const std::string& resourceID,
                       const std::vector<Sprite>& sprites, int widthPx, int heightPx, int ppm,
                       const std::vector<int>& multipliers);

// A mechanical click: a tone under a fast decay with a little fixed noise, optionally a second,
// softer click later (a slide that reaches its stop). 16-bit mono, 44.1 kHz.
bool writeClick(const std::filesystem::path& path, double seconds, double tone, double decay, double secondAt);

// A gun's shot: a noise crack with a falling low boom under it; a bigger calibre has a lower
// boom and a longer tail. 16-bit mono, 22.05 kHz (a shot has little above 10 kHz).
bool writeShot(const std::filesystem::path& path, double seconds, double boomHz, double tailDecay);

// Writes "<stem>@ZP<n>X.png" for each multiplier n, pixel giving the colour at a point in 1X
// pixels from the picture's centre, y up; false when a file could not be written.
bool writePreviewPictures(const std::filesystem::path& folder, const std::string& stem, int width1X, int height1X,
                          const std::function<RGBA(double x, double y)>& pixel,
                          const std::vector<int>& multipliers = {1, 2, 4});

// A gun's side view in millimetres about its middle, and the size of what it covers.
struct GunPicture {
    Shape shape;
    double widthMM = 0, heightMM = 0;
};
// The side view of a gun of guns.cpp (the demo pistol, the catalogue's pistols and long guns) as
// its parts rest in its package; false for a key it does not draw.
bool catalogueGunPicture(const std::string& key, GunPicture& picture);

// Draws one package's files into the packages folder; false when a file cannot be written.
using PackageDrawer = std::function<bool(const std::filesystem::path& outDir)>;
// Resource package name ("KaloGun+DemoPistol") to its drawer.
using PackageDrawers = std::map<std::string, PackageDrawer>;

// One line per game area (each in its own file).
void addGunPackages(PackageDrawers& drawers);
void addCatalogueGunPackages(PackageDrawers& drawers);
void addPatternPackages(PackageDrawers& drawers);
void addAttachmentPackages(PackageDrawers& drawers);
void addRangePackages(PackageDrawers& drawers);
// The drawer of a catalogue gun's package (catalogue.cpp), for a gun another area's content adds.
void addCatalogueGunPackage(PackageDrawers& drawers, const std::string& key);
void addStickerPackages(PackageDrawers& drawers);
// The sticker sheets' picker previews, loose in a folder (stickers.cpp).
bool writeStickerSheetPreviews(const std::filesystem::path& folder, const nlohmann::json& content);

// The pictures served under the web image path for the content's rows (web_images.cpp); false
// when a file cannot be written.
bool writeWebImages(const std::filesystem::path& webDir, const nlohmann::json& content);

// The pictures of the content's clan emblem components, loose in a folder (emblems.cpp);
// false when a file cannot be written.
bool writeEmblemPictures(const std::filesystem::path& bundleDir, const nlohmann::json& content,
                         const std::vector<int>& multipliers = {1, 2, 4});

// The pictures of the content's collectable cards, loose in a folder (cards.cpp); false when a
// file cannot be written.
bool writeCardPictures(const std::filesystem::path& folder, const nlohmann::json& content);

// The preview pictures of the content's patterns and metals, loose in a folder (patterns.cpp);
// false when a file cannot be written.
bool writePatternPictures(const std::filesystem::path& folder, const nlohmann::json& content);

// The home screen's pictures of the content's seasons and events, loose in a folder (seasons.cpp);
// false when a file cannot be written.
bool writeSeasonPictures(const std::filesystem::path& folder, const nlohmann::json& content);

// The pictures of the content's reticles, loose in a folder (range.cpp); false when a file
// cannot be written.
bool writeReticlePictures(const std::filesystem::path& folder, const nlohmann::json& content);

// The range levels' layout files, loose in the CDN folder, where the game server reads the
// level a match is played on (range.cpp); false when a file cannot be written.
bool writeRangeLevelFiles(const std::filesystem::path& folder);

// The previews of the content's clan levels, clan specialties, ranges and crates, loose in a
// folder (previews.cpp); false when a file cannot be written.
bool writeRowPreviews(const std::filesystem::path& folder, const nlohmann::json& content);
// The badges' medal pictures, into the web folder (previews.cpp).
bool writeMedalPictures(const std::filesystem::path& webDir, const nlohmann::json& content);
// The store's ruby pack pictures, into the web folder (previews.cpp).
bool writeRubyPackPictures(const std::filesystem::path& webDir);

// The factory pictures of the content's attachments, into the web folder (attachments.cpp);
// false when a file cannot be written.
bool writeAttachmentPreviews(const std::filesystem::path& webDir, const nlohmann::json& content);

}  // namespace demo_content
