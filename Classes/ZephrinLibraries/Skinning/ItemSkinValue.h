#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Skinning/StickerValue.h"
#include "Skinning/ZoneSkinValue.h"

// The skin of one item: the paint of each named skin zone and the stickers on top, grouped by
// the index of the skin zone they are drawn into. See ZoneSkinValue for the JSON form.
class ItemSkinValue {
public:
    ItemSkinValue() = default;
    // Anything but an object gives the default skin; bad members are reported and skipped.
    ItemSkinValue(const nlohmann::json& value, const nlohmann::json* table);
    ItemSkinValue(const ItemSkinValue& other);
    ItemSkinValue& operator=(const ItemSkinValue& other);
    ItemSkinValue(ItemSkinValue&&) = default;
    ItemSkinValue& operator=(ItemSkinValue&&) = default;

    nlohmann::json flatten() const;
    nlohmann::json flattenAndCompress(nlohmann::json* table) const;
    nlohmann::json flattenItemWithCompress(bool compress, nlohmann::json* table) const;
    // Equal zones of a written skin become copies ("C") of the first of them.
    static void deduplicateFlattenedStructure(nlohmann::json& skin);

    ItemSkinValue deepCopy() const;
    std::shared_ptr<ItemSkinValue> deepSharedCopy() const;
    // What to draw over this skin (the one on screen) to show other.
    ItemSkinValue differenceFrom(const ItemSkinValue& other) const;
    // Whether showing other needs the sticker layer cleared and everything redrawn.
    bool needsClearedToDraw(const ItemSkinValue& other) const;

    std::vector<ZPPackageDependency> getDependenciesAtPPM(float pixelsPerMillimeter) const;
    std::unordered_set<std::string> getPatternKeys() const;
    std::unordered_set<std::string> getMaterialKeys() const;
    std::vector<std::string> getStickerKeys() const;
    std::unordered_map<std::string, int> getStickerCount() const;
    bool hasNestedPatterns() const;
    std::unordered_set<uint64_t> getActiveColors() const;
    std::vector<std::shared_ptr<ZoneSkinValue>> getAllColorZones() const;

    int32_t version = 1;
    std::unordered_map<std::string, std::shared_ptr<ZoneSkinValue>> zones;
    std::unordered_map<int32_t, std::vector<std::shared_ptr<StickerValue>>> stickers;

private:
    void read(const nlohmann::json& value, const nlohmann::json* table);
};

// The sticker groups of newGroups to draw over oldGroups: whole groups that are new, and in a
// changed group the stickers past the old list's end or differing from the old one there.
nlohmann::json getNewStickerDataToDraw(nlohmann::json& oldGroups, nlohmann::json& newGroups);
