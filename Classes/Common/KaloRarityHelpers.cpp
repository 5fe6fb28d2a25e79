/*
 * Maps rarity numbers to names, sprites and colours, and answers sticker questions from object
 * store rows. Rarities are range-checked before they index a table, so an odd number gives a
 * default instead of a read out of bounds. Bad rows are shown and logged through one helper, after
 * which the loops go on with the next entry. The ownership check walks the pack's sticker list and
 * stops at the first sticker owned.
 */
#include "Common/KaloRarityHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProduct.h"

namespace kalo_rarity_detail {
// The six names, then the bubble sprites of rarities 1 to 5.
const char* const kRarityTexts[11] = {"Common",         "Uncommon",   "Rare",        "Epic",
                                      "Legendary",      "Mythical",   "UncommonBubble", "RareBubble",
                                      "EpicBubble",     "LegendaryBubble", "MythicalBubble"};

void alert(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

// A stored decimal integer column; false (reported) when the text is not one.
bool storedInteger(const ZPRow& row, const std::string& column, int& out)
{
    const std::string& text = row[column];
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The number must fill the whole text: "3" passes, while "3x" stops short of the end. The INT
    // bounds matter where long is wider than int.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        alert("The " + column + " of " + row.type + " row " + row.primaryKey() + " is not an integer: \"" + text +
              "\"; skipped.");
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool inScale(int rarity)
{
    // The cast turns a negative into a huge unsigned value (-1 becomes 4294967295), so one
    // comparison covers both ends of the scale.
    return static_cast<unsigned>(rarity) <= 5u;
}
} // namespace kalo_rarity_detail

int getHighestStickerRarity(const std::unordered_map<std::string, int>& stickerCounts, bool takeNegative)
{
    if (stickerCounts.empty())
        return 0;
    // Starts below the scale so that a rarity 0 sticker can still win. If nothing qualifies it
    // stays -1, which the return turns into 0.
    int best = -1;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const auto& [key, count] : stickerCounts) {
        // A count of 0 is skipped in both modes. With counts of -2 and 1, takeNegative looks only
        // at the first, otherwise only the second is looked at.
        if (takeNegative ? count >= 0 : count <= 0)
            continue;
        const ZPRow row = store->getPackageForType(ZPProduct::StickerPackageType, key);
        if (!row.exists) {
            kalo_rarity_detail::alert("Invalid Sticker " + key);
            continue;
        }
        int rarity = 0;
        if (kalo_rarity_detail::storedInteger(row, "rarity", rarity) && rarity > best)
            best = rarity;
    }
    // A rarity above 5 is not capped and hides the lower ones: 3 and 7 leave best at 7, and the
    // result is 0.
    return kalo_rarity_detail::inScale(best) ? best : 0;
}

int clampRarity(int rarity)
{
    return kalo_rarity_detail::inScale(rarity) ? rarity : 0;
}

std::vector<std::string> getSticekrsInPack(const std::string& packKey)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloStickerSheet, packKey);
    if (!row.exists) {
        kalo_rarity_detail::alert("Invalid sticker pack passed to getSticekrsInPack");
        return {};
    }
    const nlohmann::json dependencies = ZPJSON::parseOutside(row["dependencies"]);
    if (dependencies.is_discarded() || !dependencies.is_array()) {
        kalo_rarity_detail::alert("Invalid dependency JSON in getSticekrsInPack");
        return {};
    }
    std::vector<std::string> stickers;
    for (const nlohmann::json& entry : dependencies) {
        if (!entry.is_string()) {
            kalo_rarity_detail::alert("getSticekrsInPack: A dependency of sticker pack " + packKey +
                                      " is not a text; skipped.");
            continue;
        }
        // A dependency reads as type, "+", key. Other package types are expected in the list and
        // passed over without a report.
        const std::vector<std::string> parts = ZPString::splitString(entry.get<std::string>(), std::string("+"));
        if (parts.size() == 2 && parts[0] == ZPProduct::StickerPackageType)
            stickers.push_back(parts[1]);
    }
    return stickers;
}

bool doesUserOwnStickerFromPack(const std::string& packKey)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const std::string& sticker : getSticekrsInPack(packKey)) {
        // Ownership is stored per card, so sticker "abc" is looked up as "Sticker_abc".
        const ZPRow row =
            store->getPackageForType(KaloTables::KaloOwnedCollectableCards, KaloRarity::StickerCardPrefix + sticker);
        int count = 0;
        // A missing row just means not owned and raises no alert; a row whose count is 0 does not
        // count either.
        if (row.exists && kalo_rarity_detail::storedInteger(row, "count", count) && count > 0)
            return true;
    }
    return false;
}

std::string getRarityName(int rarity)
{
    return kalo_rarity_detail::inScale(rarity) ? kalo_rarity_detail::kRarityTexts[rarity] : "None";
}

std::string getRarityBubbleSprite(int rarity)
{
    // The bubbles follow the six names in the table: rarity 1 reads index 6, "UncommonBubble", and
    // rarity 5 reads index 10, the last.
    if (rarity >= 1 && rarity <= 5)
        return kalo_rarity_detail::kRarityTexts[5 + rarity];
    return "CommonBubble";
}

zcore::Vec4 getRarityColor(int rarity)
{
    return KaloRarity::RarityColors[static_cast<std::size_t>(clampRarity(rarity))];
}

int getRarityFromString(const std::string& text)
{
    // Only one-character texts are read as digits; "6" falls through to the names and ends at -1.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '5')
        return text[0] - '0';
    for (int rarity = 0; rarity <= 5; ++rarity) {
        // Case matters: "Rare" gives 2, "rare" gives -1.
        if (text == kalo_rarity_detail::kRarityTexts[rarity])
            return rarity;
    }
    // Callers must expect -1: getRarityName turns it into "None", while clampRarity and
    // getRarityColor treat it as Common.
    return -1;
}

std::string getKeyBeforeDash(const std::string& key)
{
    const std::vector<std::string> parts = ZPString::splitString(key, '-');
    return parts.empty() ? std::string() : parts.front();
}
