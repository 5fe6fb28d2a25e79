#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"

// Helpers the special offer manager's sources share.
namespace special_offer_detail {
// Logs the text and raises it as a developer alert.
void alert(const std::string& text);
double nowSeconds();
// A column the server never sent reads "".
std::string columnText(const ZPRow& row, const std::string& column);
}  // namespace special_offer_detail

namespace special_offer_pools {
// What the draws know of one card.
struct CardFact {
    bool exists = false;
    bool owned = false;
};
}  // namespace special_offer_pools

// What the triggers' walks read from the store: the offer rows, the card facts and parsed card
// columns their rows ask for, and the store's share of the requirement variables. Kept across
// walks while the store's change stamp stays the same; trusted only while a walk is open.
struct KaloSpecialOfferWalkMemo {
    std::uint64_t stamp = 0;
    bool current = false;  // read under `stamp`
    bool open = false;     // a walk is under way
    std::optional<std::vector<ZPRow>> offerRows;
    std::unordered_map<std::string, special_offer_pools::CardFact> cards;
    std::unordered_map<std::string, nlohmann::json> parsedCards;  // by column text
    std::optional<double> highestRarity;
    std::optional<double> loadouts;
};

// The draws a row's lists need, in column order: the keys to pick from and how many (a fixed
// key is a pool of one). A trigger's walk plans every row's draws and picks only the winner's.
struct KaloSpecialOfferDrawPlan {
    std::vector<std::pair<std::set<std::string>, int>> steps;
};

// The best row of a walk so far, with its planned draws.
struct KaloSpecialOfferChoice {
    const ZPRow* row = nullptr;
    int priority = 0;
    KaloSpecialOfferDrawPlan cards;
    KaloSpecialOfferDrawPlan reticles;
};
