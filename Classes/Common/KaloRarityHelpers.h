#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Vec4.h"

// The game's rarity scale (0 "Common" to 5 "Mythical") as names, colours and bubble sprites,
// and the sticker packs: their stickers, the rarest of a set of sticker counts, and whether
// the player owns any sticker of a pack. Store values that are not what they should be are
// reported and skipped; none of these stops the game.

// The rarest sticker among the entries with a positive count (or, with takeNegative, a
// negative one); 0 when there is none or the rarest lies outside 0..5.
int getHighestStickerRarity(const std::unordered_map<std::string, int>& stickerCounts, bool takeNegative);
// The rarity when 0..5, else 0.
int clampRarity(int rarity);
// The sticker keys a sticker pack depends on, in its order.
std::vector<std::string> getSticekrsInPack(const std::string& packKey);
bool doesUserOwnStickerFromPack(const std::string& packKey);
// The name for 0..5, else "None".
std::string getRarityName(int rarity);
// "UncommonBubble" .. "MythicalBubble" for 1..5, else "CommonBubble".
std::string getRarityBubbleSprite(int rarity);
// The rarity's colour for 1..5, else Common's.
zcore::Vec4 getRarityColor(int rarity);
// A single digit "0".."5" or an exact rarity name gives 0..5; anything else -1.
int getRarityFromString(const std::string& text);
// The key up to its first "-" (the whole key without one).
std::string getKeyBeforeDash(const std::string& key);
