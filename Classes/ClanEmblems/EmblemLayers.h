#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZPRow;

// Names and groups of emblem components: a component is a "KaloEmblemLayer" row per rarity,
// keyed base key + "_" + rarity (Eagle_0 ... Eagle_5).

// The key without its trailing "_" and digits (none at all also counts); only the last "_" is
// looked at, so Eagle_3b stays whole.
std::string getEmblemBaseKey(const std::string& key);

// The digits after the last "_" when they read below 6; otherwise 0 with the developer alert
// "Illegal Suffix on Emblem rarity".
int getEmblemRarity(const std::string& key);

// The first unbroken run of usable rows baseKey_0 ... baseKey_5: gaps before the first usable
// row are skipped, the first gap after it ends the list.
std::vector<std::string> getEmblemVariants(const std::string& baseKey);

// The emblem that results from putting key into keys: key first, then every entry whose row
// exists and whose layer differs from key's, in their order. Empty when key has no row.
std::vector<std::string> replaceEmblemLayer(const std::vector<std::string>& keys, const std::string& key);

// The draw-order value of a component's layer: the layer's value ("Icon" -0.01, "Effect" 0,
// "Badge" -0.02, "Border" -0.03, "Backing" -0.04, anything else 0) + layerOffset / 100. A
// layerOffset that is empty or no number counts 0 and is reported.
float getEmblemLayerField(const ZPRow& row);

// A row column read as a whole decimal integer; nothing for "", "2x", " 2" and the like.
std::optional<int32_t> readDecimalColumn(const std::string& text);
