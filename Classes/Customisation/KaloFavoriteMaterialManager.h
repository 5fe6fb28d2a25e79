#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"

class NodeBase;
class NodePreview;
class ZoneSkinValue;

// The player's favourite colours and favourite patterned zone skins, kept on the device only in
// the checksummed dictionary "FAV_MATERIALS" ({"Color": [...], "Patterns": [...]}, oldest first,
// each entry {"E": value, "T": server time text}). The store in memory is the truth; every add
// and remove writes it whole, and nothing is written before the first change. A damaged,
// tampered or wrongly shaped file reads as no favourites. Main thread only.
class KaloFavoriteMaterialManager {
public:
    // Made and loaded on first use; never destroyed (the store lives as long as the process).
    static KaloFavoriteMaterialManager* sharedManager();

    int getFavoriteColorCount() const;
    // (r, g, b, fourth component as added); (1, 1, 1, 1) for an index that is not valid.
    zcore::Vec4 getFavoriteColorForIndex(int index) const;
    // Appends and saves; the index of the new entry.
    int addFavoriteColor(const zcore::Vec4& color);
    // Erases and saves; an index that is not valid is ignored.
    void removeFavoriteColorForIndex(int index);

    int getFavoritePatternCount() const;
    // A new zone skin at every call (the caller may change it); null for an index not valid.
    std::shared_ptr<ZoneSkinValue> getFavoritePatternForIndex(int index) const;
    // The orb preview node of the pattern under parent ("PatternPreview", type "FavoriteOrb",
    // tagged with the entry's time); null for an index that is not valid.
    std::shared_ptr<NodePreview> getFavoritePatternPreviewForIndex(int index, std::shared_ptr<NodeBase> parent) const;
    // Appends and saves; the index of the new entry.
    int addFavoritePattern(const std::shared_ptr<ZoneSkinValue>& pattern);
    // Deletes the entry's orb images, erases it and saves; an index not valid is ignored.
    void removeFavoritePatternForIndex(int index);

    // Reads the file again as the first use does, dropping the store in memory (after backed-up
    // storage was restored, and in tests).
    void loadFromFile();
    // The store as held.
    const nlohmann::json& getStore() const { return store; }

private:
    KaloFavoriteMaterialManager();
    void save() const;
    const nlohmann::json* entry(const char* list, int index) const;
    int count(const char* list) const;

    nlohmann::json store;
};
