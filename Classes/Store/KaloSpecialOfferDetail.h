#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class ZPRow;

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

// One trigger's walk: every card fact and parsed card column its rows can ask for, read in a
// few queries before the walk, inside its read snapshot.
struct KaloSpecialOfferWalkMemo {
    std::unordered_map<std::string, special_offer_pools::CardFact> cards;
    std::unordered_map<std::string, nlohmann::json> parsedCards;  // by column text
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
