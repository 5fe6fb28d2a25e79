#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPPackageDependency.h"

// One sticker placed on an item's texture group: a sticker package drawn with its centre at
// (x, y) in the group's texture coordinates, turned by rotation (radians) about that centre.
class StickerValue {
public:
    StickerValue() = default;
    // Anything but an object gives the default sticker; members of the wrong type are
    // reported and keep their defaults.
    explicit StickerValue(const nlohmann::json& value);

    // {"K", "R", "X", "Y"}, always all four.
    nlohmann::json flatten() const;

    bool operator==(const StickerValue& other) const;
    bool operator!=(const StickerValue& other) const { return !(*this == other); }

    // The sticker package at the resolutions for the screen density; none (and a log line)
    // when the store does not know the package.
    std::vector<ZPPackageDependency> getDependenciesAtPPM(float pixelsPerMillimeter) const;

    std::string key;
    float rotation = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};
