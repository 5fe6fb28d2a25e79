// The collectable cards' pictures, drawn for the content's "KaloCollectableCards" rows into a
// folder (the CDN folder the game server serves): "KaloCollectableCards+<key>+PreviewV<versionAvailable>
// @ZP<n>X.png" for n = 1, 2, 4 and 8, 64 x 89 pixels at 1X (the rows' 256 x 356 at 4X). A frame in
// the rarity's colour around a panel in the item's shade with the item's mark: a gun's side
// view (a pistol's for a "Pistol" row of the catalogue), a pattern's stripes, an attachment's ring, a sticker's diamond; award cards carry a
// gold band, tier cards one bar per tier. The "KaloCollectableAvatars" rows' pictures go beside
// them, 64 x 64 at 1X ("PreviewV" + the row's version, none when it has none): a face on a disc
// in the avatar's shade; and the "KaloProfileBanner" rows', 128 x 32: a band in the banner's shade.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoDrawing.h"
#include "PackageFiles.h"

namespace demo_content {

namespace demo_cards_detail {

constexpr int kWidth = 64;
constexpr int kHeight = 89;
constexpr int kAvatarSide = 64;
constexpr int kBannerWidth = 128;
constexpr int kBannerHeight = 32;
// The six rarity colours, common to mythical.
const RGBA kRarityColours[] = {{171, 175, 173, 255}, {119, 176, 46, 255}, {54, 123, 183, 255},
                               {149, 30, 183, 255},  {228, 142, 5, 255},  {55, 251, 212, 255}};
const RGBA kGold{236, 190, 60, 255};

std::string text(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Whether the item's mark covers (x, y), in pixels from the panel's centre, y up. A pistol's
// card shows a pistol (slide and grip), any other gun's a long gun.
bool inMark(const std::string& itemType, const std::string& gunType, double x, double y)
{
    if (itemType == "KaloGun" && gunType == "Pistol")
        return inRect(x, y, -14.0, 2.0, 16.0, 9.0) || inRect(x, y, 4.0, -14.0, 12.0, 2.0) ||
               inRect(x, y, -2.0, -3.0, 4.0, 2.0);
    if (itemType == "KaloGun")
        return inRect(x, y, -24.0, 1.0, -8.0, 4.0) || inRect(x, y, -8.0, -2.0, 12.0, 6.0) ||
               inRect(x, y, 2.0, -12.0, 7.0, -2.0) || inRect(x, y, 12.0, -4.0, 24.0, 4.0);
    if (itemType == "KaloPattern")
        return std::fmod(std::abs(x + y) + 100.0, 10.0) < 4.0 && std::abs(x) < 24.0 && std::abs(y) < 24.0;
    if (itemType == "KaloAttachment") {
        const double r = std::hypot(x, y);
        return r <= 16.0 && r >= 10.0;
    }
    return std::abs(x) + std::abs(y) <= 16.0;
}

RGBA cardPixel(const nlohmann::json& row, const std::string& gunType, double x, double y)
{
    const int rarity = std::clamp(std::atoi(text(row, "rarity").c_str()), 0, 5);
    const std::string variant = text(row, "variantKey");
    const int tier = variant.rfind("Tier", 0) == 0 ? std::atoi(variant.c_str() + 4) : 0;
    const double halfWidth = kWidth / 2.0;
    const double halfHeight = kHeight / 2.0;
    if (std::abs(x) > halfWidth - 4.0 || std::abs(y) > halfHeight - 4.0)
        return kRarityColours[rarity];
    if (text(row, "isAward") == "1" && y > halfHeight - 12.0)
        return kGold;
    // Tier bars along the foot.
    if (tier > 0 && y < -halfHeight + 12.0 && y > -halfHeight + 7.0) {
        const int slot = static_cast<int>(std::floor((x + halfWidth - 6.0) / 10.0));
        if (slot >= 0 && slot < tier && std::fmod(x + halfWidth - 6.0, 10.0) < 7.0)
            return kRarityColours[rarity];
    }
    const RGBA panel = shade(shadeForKey(text(row, "itemKey")), 0.45);
    return inMark(text(row, "itemType"), gunType, x, y) ? shade(shadeForKey(text(row, "itemKey")), 1.1) : panel;
}

RGBA avatarPixel(const std::string& key, double x, double y)
{
    const double r = std::hypot(x, y);
    if (r > 31.0)
        return {0, 0, 0, 0};
    const bool face = std::hypot(x, y - 6.0) < 11.0 || (y < -6.0 && std::abs(x) < 18.0 && y > -26.0);
    return face ? shade(shadeForKey(key), 1.2) : shade(shadeForKey(key), 0.5);
}

// A band in the banner's shade, lighter along its top.
RGBA bannerPixel(const std::string& key, double, double y)
{
    return shade(shadeForKey(key), y > kBannerHeight / 2.0 - 6.0 ? 1.2 : 0.7);
}

}  // namespace demo_cards_detail

bool writeCardPictures(const std::filesystem::path& folder, const nlohmann::json& content)
{
    using namespace demo_cards_detail;
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    const auto tables = content.find("tables");
    if (tables == content.end() || !tables->is_object())
        return true;
    const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& cards = tables->contains("KaloCollectableCards") ? (*tables)["KaloCollectableCards"] : none;
    const nlohmann::json& guns = tables->contains("KaloGun") ? (*tables)["KaloGun"] : none;
    std::map<std::string, std::string> gunTypes;
    for (const nlohmann::json& gun : guns)
        if (gun.is_object())
            gunTypes[text(gun, "key")] = text(gun, "gunType");
    for (const nlohmann::json& row : cards) {
        const std::string key = text(row, "key");
        if (key.empty())
            continue;
        const auto type = gunTypes.find(text(row, "itemKey"));
        const std::string gunType = type == gunTypes.end() ? std::string() : type->second;
        const std::string version = text(row, "versionAvailable").empty() ? "1" : text(row, "versionAvailable");
        // Up to 8X: a web image without a density of its own asks for 8X on a phone.
        if (!writePreviewPictures(folder, "KaloCollectableCards+" + key + "+PreviewV" + version, kWidth, kHeight,
                                  [&row, &gunType](double x, double y) { return cardPixel(row, gunType, x, y); },
                                  {1, 2, 4, 8}))
            return false;
    }
    const nlohmann::json& avatars =
        tables->contains("KaloCollectableAvatars") ? (*tables)["KaloCollectableAvatars"] : none;
    for (const nlohmann::json& row : avatars) {
        const std::string key = text(row, "key");
        if (!key.empty() &&
            !writePreviewPictures(folder, "KaloCollectableAvatars+" + key + "+PreviewV" + text(row, "versionAvailable"),
                                  kAvatarSide, kAvatarSide,
                                  [&key](double x, double y) { return avatarPixel(key, x, y); }, {1, 2, 4, 8}))
            return false;
    }
    const nlohmann::json& banners = tables->contains("KaloProfileBanner") ? (*tables)["KaloProfileBanner"] : none;
    for (const nlohmann::json& row : banners) {
        const std::string key = text(row, "key");
        if (!key.empty() &&
            !writePreviewPictures(folder, "KaloProfileBanner+" + key + "+PreviewV" + text(row, "versionAvailable"),
                                  kBannerWidth, kBannerHeight,
                                  [&key](double x, double y) { return bannerPixel(key, x, y); }, {1, 2, 4, 8}))
            return false;
    }
    return true;
}

}  // namespace demo_content
