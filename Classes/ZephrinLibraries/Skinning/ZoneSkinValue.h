#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Mat4.h"

#include "ObjectStore/ZPPackageDependency.h"

// Values of ZoneSkinValue::type; other values are kept as read and refused when drawn.
namespace ZoneSkinType {
enum : int32_t { Remove = -1, Color = 0, Pattern = 1, Material = 2 };
}
// Values of ZoneSkinValue::subtype for patterns.
namespace PatternSubtype {
enum : int32_t { Texture = 0, Gradient = 1 };
}

// The paint of one skin zone: a flat colour, a material, a pattern or a gradient, with nested
// sub-zones (a pattern's own zones, a gradient's colour stops "0", "1", ...). Stored in the
// compact skin JSON: one- and two-letter keys, defaults left out, colours as integer arrays
// and, when compressed, definitions moved into a lookup table and referred to by index.
//
// Skin JSON comes from outside (stored items, the server): the readers never throw; a value
// of the wrong type is reported and its member keeps the default.
class ZoneSkinValue {
public:
    ZoneSkinValue() = default;
    // table: the lookup table the JSON was written with (null for the plain form).
    ZoneSkinValue(const nlohmann::json& value, const nlohmann::json* table);
    // Copies go through the plain JSON, so a copy shares no sub-zone with its source.
    ZoneSkinValue(const ZoneSkinValue& other);
    ZoneSkinValue& operator=(const ZoneSkinValue& other);
    ZoneSkinValue(ZoneSkinValue&&) = default;
    ZoneSkinValue& operator=(ZoneSkinValue&&) = default;

    nlohmann::json flatten() const;
    // The index of the compressed definition in table (a material zone: its object); the
    // compressed definition itself when table is null.
    nlohmann::json flattenAndCompress(nlohmann::json* table) const;
    nlohmann::json flattenStructure(bool compress, nlohmann::json* table) const;
    static int getOrAddZoneDefinitionIndex(nlohmann::json& definition, nlohmann::json* table);
    // Takes colour and shine from the "ZPMaterial" row; an unknown key is reported and
    // changes nothing.
    void setToMaterial(const std::string& materialKey);
    // Equal sub-zones of a written zone become copies ("C") of the first of them.
    static void deduplicateFlattenedStructure(nlohmann::json& zone);

    bool operator==(const ZoneSkinValue& other) const;
    bool operator!=(const ZoneSkinValue& other) const { return !(*this == other); }
    std::shared_ptr<ZoneSkinValue> deepCopy() const;
    // This zone with the sub-zones to draw over it to show other.
    std::shared_ptr<ZoneSkinValue> differenceFrom(const std::shared_ptr<ZoneSkinValue>& other) const;

    std::vector<ZPPackageDependency> getDependenciesAtPPM(float pixelsPerMillimeter) const;
    std::unordered_set<std::string> getPatternKeys() const;
    std::unordered_set<std::string> getMaterialKeys() const;
    bool hasNestedPatterns() const;
    std::unordered_set<uint64_t> getActiveColors() const;
    std::vector<std::shared_ptr<ZoneSkinValue>> getAllColorZones() const;
    void getDebugItemList(std::unordered_set<std::string>& items) const;

    // The pattern's texture-coordinate matrix: a 2D affine transform in the upper-left 3x3.
    zcore::Mat4 transform() const;
    // m with x times its first column plus y times its second added to its third.
    static zcore::Mat4 translateMatrix(zcore::Mat4 m, float x, float y);

    // Written zones only in oldZones become {"T": -1}; new or changed ones take their new form.
    static nlohmann::json zoneDifference(const nlohmann::json& oldZones, const nlohmann::json& newZones);
    // int(r x 255) + (int(g x 255) << 8) + (int(b x 255) << 16), sign-extended.
    static uint64_t packColor(float red, float green, float blue);

    int32_t type = ZoneSkinType::Pattern;
    int32_t subtype = PatternSubtype::Texture;
    float shine = 1.0f;
    float alpha = 1.0f;
    float materialFlag = 0.0f;
    std::string materialKey;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    std::string patternKey;
    std::unordered_map<std::string, std::shared_ptr<ZoneSkinValue>> subZones;
    float patternRotation = 0.0f;
    float patternScaleX = 14.0f;
    float patternScaleY = 14.0f;
    float patternOffsetX = 0.0f;
    float patternOffsetY = 0.0f;
    bool loops = false;

private:
    void readValue(const nlohmann::json& value, const nlohmann::json* table);
    void readObject(const nlohmann::json& value, const nlohmann::json* table);
};

// While one of these lives, getOrAddZoneDefinitionIndex finds the entries of its table through
// their hashes instead of comparing each entry, so writing a big item tree stays linear. Only the
// innermost scope is used, and only for its own table; the table must change only through
// getOrAddZoneDefinitionIndex while the scope lives (any other change makes it re-index).
class ZoneDefinitionIndexScope {
public:
    explicit ZoneDefinitionIndexScope(nlohmann::json* table);
    ~ZoneDefinitionIndexScope();
    ZoneDefinitionIndexScope(const ZoneDefinitionIndexScope&) = delete;
    ZoneDefinitionIndexScope& operator=(const ZoneDefinitionIndexScope&) = delete;

    // The active scope for table, or null.
    static ZoneDefinitionIndexScope* activeFor(const nlohmann::json* table);
    int getOrAdd(nlohmann::json&& definition);
    // The same for the colour definition [channels...]; its JSON is made only when it is new.
    int getOrAddColor(const int* channels, std::size_t count);

private:
    struct Slot {
        std::size_t hash = 0;
        int position = -1;  // -1: free
    };
    // Enough for a gun with a dozen skinned attachments without growing.
    static constexpr std::size_t kMinimumSlots = 256;
    // Slot storage a finished scope left to the next one on this thread: writing an item then
    // allocates no index.
    static std::vector<Slot>& spareSlots();
    void reindex();
    // The first position recorded for hash, or -1.
    int positionOfHash(std::size_t hash) const;
    // Keeps the first position of each hash.
    void rememberPosition(std::size_t hash, int position);
    int append(nlohmann::json&& definition, std::size_t hash);

    nlohmann::json* table;
    ZoneDefinitionIndexScope* previous;
    std::size_t indexedCount = 0;
    // The first position of each hash, open addressing over a power-of-two number of slots at
    // most half full; a second definition with a taken hash is found by a scan.
    std::vector<Slot> slots;
    std::size_t usedSlots = 0;
};
