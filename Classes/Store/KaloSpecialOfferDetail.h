#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"

class KaloSpecialOfferManager;

// Helpers the special offer manager's sources share.
namespace special_offer_detail {
// Logs the text and raises it as a developer alert.
void alert(const std::string& text);
double nowSeconds();
// A column the server never sent reads "".
std::string columnText(const ZPRow& row, const std::string& column);

// What the draws know of one card.
struct CardFact {
    bool exists = false;
    bool owned = false;
};
using CardFacts = std::unordered_map<std::string, CardFact>;
// Fills in the facts of every key of the map (a key of no card reads as not existing), in one
// bound query per large chunk of keys.
void readCardFacts(CardFacts& facts);
// The facts of the keys.
CardFacts cardFactsOf(const std::set<std::string>& keys);

// A list column as read from its row, before any alert: three characters or fewer hold no
// list (present false); text that is not JSON is kept as a discarded value.
struct ListColumn {
    bool present = false;
    nlohmann::json value;
};
ListColumn readListColumn(const ZPRow& row, const std::string& column);
// Adds the card keys that a cards column names, fixed or in a pool, to the facts to read.
void addCardKeys(const ListColumn& cards, CardFacts& facts);
// pickCards over a column already read, with the facts of the keys it names.
bool drawCards(const KaloSpecialOfferManager& manager, const ZPRow& row, const ListColumn& column,
               const CardFacts& facts, std::vector<std::string>& cards);
}  // namespace special_offer_detail

// The best row of a walk so far, with the lists its pools drew.
struct KaloSpecialOfferChoice {
    bool found = false;
    std::string key;
    int priority = 0;
    std::vector<std::string> cards;
    std::vector<std::string> reticles;
};
