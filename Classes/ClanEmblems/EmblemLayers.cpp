/*
 * Takes emblem keys of the form base, "_" and digits apart, and looks up their rows to group
 * variants, swap a layer or compute a draw-order value. The key functions share
 * numericSuffixStart, so they agree on what a suffix is, and rarities run from 0 to 5 here.
 * Unreadable input yields a fallback, namely 0, the bare layer value or an empty result, and the
 * rarity and offset readers also raise an alert.
 */
#include "ClanEmblems/EmblemLayers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace emblem_layers_detail {

constexpr int kRarityCount = 6;

// The position of the last "_" when only digits (or nothing) follow it, else npos.
std::size_t numericSuffixStart(const std::string& key)
{
    const std::size_t underscore = key.rfind('_');
    if (underscore == std::string::npos)
        return std::string::npos;
    // For "Eagle_" the loop does not run and the position 5 is returned, so callers that need
    // digits must check for them. "Red_Eagle" gives npos.
    for (std::size_t i = underscore + 1; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9')
            return std::string::npos;
    return underscore;
}

ZPRow emblemRow(const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloEmblemLayer, key);
}

} // namespace emblem_layers_detail

std::string getEmblemBaseKey(const std::string& key)
{
    const std::size_t underscore = emblem_layers_detail::numericSuffixStart(key);
    // "Eagle_3" and "Eagle_" both give "Eagle", while "Red_Eagle" comes back whole.
    return underscore == std::string::npos ? key : key.substr(0, underscore);
}

int getEmblemRarity(const std::string& key)
{
    const std::size_t underscore = emblem_layers_detail::numericSuffixStart(key);
    // "Eagle_" has no digits to read; it counts as an illegal suffix like the others.
    if (underscore != std::string::npos && underscore + 1 < key.size()) {
        const std::string digits = key.substr(underscore + 1);
        // Long runs of digits are out of range however they would parse.
        if (digits.size() <= 2) {
            // At this point there are one or two digits, so atoi cannot fail or overflow. "05"
            // reads as 5, while "7" is not below 6 and falls through to the alert.
            const int rarity = std::atoi(digits.c_str());
            if (rarity < emblem_layers_detail::kRarityCount)
                return rarity;
        }
    }
    ZPAlertMessage("Illegal Suffix on Emblem rarity");
    return 0;
}

std::vector<std::string> getEmblemVariants(const std::string& baseKey)
{
    std::vector<std::string> variants;
    for (int rarity = 0; rarity < emblem_layers_detail::kRarityCount; ++rarity) {
        const ZPRow row = emblem_layers_detail::emblemRow(baseKey + "_" + std::to_string(rarity));
        // With usable rows for 1, 2 and 4, rarity 0 is skipped, 1 and 2 are collected, and the gap
        // at 3 ends the search before 4.
        if (row.exists && row.isUsable())
            variants.push_back(row.primaryKey());
        else if (!variants.empty())
            break;
    }
    return variants;
}

std::vector<std::string> replaceEmblemLayer(const std::vector<std::string>& keys, const std::string& key)
{
    const ZPRow added = emblem_layers_detail::emblemRow(key);
    if (!added.exists)
        return {};
    std::vector<std::string> emblem{key};
    for (const std::string& other : keys) {
        const ZPRow row = emblem_layers_detail::emblemRow(other);
        // An entry equal to key shares its layer and is dropped here, so key does not appear
        // twice.
        if (row.exists && row["layer"] != added["layer"])
            emblem.push_back(other);
    }
    return emblem;
}

float getEmblemLayerField(const ZPRow& row)
{
    static const std::unordered_map<std::string, float> layerValues = {
        {"Icon", -0.01f}, {"Effect", 0.0f}, {"Badge", -0.02f}, {"Border", -0.03f}, {"Backing", -0.04f}};
    const auto found = layerValues.find(row["layer"]);
    // An unknown layer gets the same value as "Effect".
    const float layerValue = found == layerValues.end() ? 0.0f : found->second;

    const std::string& text = row["layerOffset"];
    // Read without the locale: the column is written with a decimal point everywhere.
    double offset = 0.0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, offset);
    // from_chars stops at the first character it cannot use, so the end check rejects "1.5x". It
    // also accepts "inf" and "nan", which the finite check rejects.
    const bool readable = !text.empty() && error == std::errc() && end == last && std::isfinite(offset);
    if (!readable) {
        // A bad offset must not move the whole component out of its layer.
        const std::string report = "Emblem layer " + row.primaryKey() + " has no readable layerOffset (\"" + text +
                                   "\"); it counts 0";
        ZPAlertMessage(report);
        ZPLogMessage(report);
        return layerValue;
    }
    // A "Badge" row with layerOffset "0.5" gives -0.02 + 0.005 = -0.015.
    return layerValue + static_cast<float>(offset / 100.0);
}

std::optional<int32_t> readDecimalColumn(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // Negative numbers such as "-1" are accepted. A leading "+", trailing text or a value beyond
    // 32 bits gives nothing.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return value;
}
