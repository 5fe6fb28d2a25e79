/*
 * Reads a sticker's settings from skin JSON, writes them back in a fixed form and finds the
 * packages needed to draw it. Reading goes through SkinJSONRead, so bad members fall back to the
 * defaults, and equality compares the flattened forms of two stickers.
 */
#include "Skinning/StickerValue.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "Platform/ZPProductManager.h"
#include "Skinning/SkinJSONRead.h"

using nlohmann::json;

StickerValue::StickerValue(const json& value)
{
    if (!value.is_object())
        return;
    if (auto v = SkinJSONRead::text(value, "K"))
        key = *v;
    if (auto v = SkinJSONRead::number(value, "R"))
        rotation = *v;
    // The position is taken as a pair: {"X": 5} without "Y" leaves both at 0 instead of moving the
    // sticker along one axis.
    if (value.contains("X") && value.contains("Y")) {
        // Both are read before either is tested, so two bad coordinates are both reported.
        auto vx = SkinJSONRead::number(value, "X");
        auto vy = SkinJSONRead::number(value, "Y");
        if (vx && vy) {
            x = *vx;
            y = *vy;
        }
    }
}

json StickerValue::flatten() const
{
    // Written in key order, so each member goes at the end.
    json result = json::object();
    ZPJSON::appendMember(result, "K") = key;
    ZPJSON::appendMember(result, "R") = static_cast<double>(rotation);
    ZPJSON::appendMember(result, "X") = static_cast<double>(x);
    ZPJSON::appendMember(result, "Y") = static_cast<double>(y);
    return result;
}

// Compares what would be saved, so a member left out of flatten would also be ignored here.
bool StickerValue::operator==(const StickerValue& other) const { return flatten() == other.flatten(); }

std::vector<ZPPackageDependency> StickerValue::getDependenciesAtPPM(float pixelsPerMillimeter) const
{
    // A store ID is the package type, a plus sign and the sticker's key.
    const std::string resourceID = ZPProductManager::sharedManager()->stickerPackageType + "+" + key;
    auto info = std::make_shared<ZPBaseResourceInfo>(resourceID);
    if (!info->doesExist()) {
        ZPLogMessage("Failed to find resource " + resourceID + " for sticker");
        return {};
    }
    return ZPPackageDependency::dependenciesWithBaseResourceID(info, pixelsPerMillimeter, 1.0f, false);
}
