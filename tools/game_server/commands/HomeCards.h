#pragma once

// The owned collectable cards the home area keeps (home_collectable_cards), for the other
// areas that grant cards, until the cards area takes them over.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::home_cards {

// Adds one copy of each card (a repeated key counts again; each must be a content card) and
// returns the client's "KaloOwnedCollectableCards" row after each copy, in order.
nlohmann::json addCopies(CommandContext& context, const std::vector<std::string>& cards);
// The number of copies of the card the player owns; 0 for a card never owned.
std::int64_t ownedCount(CommandContext& context, const std::string& card);
// Takes copies away (card key -> copies) and returns the client's rows with the lowered counts,
// in key order; a card keeps its row (and lock) at 0. "Error: Card not owned" when the player
// has fewer copies of a card.
nlohmann::json removeCopies(CommandContext& context, const std::map<std::string, std::int64_t>& copies);
// A row's whole number, kept as decimal text (as the game's rows keep them) or as a number; 0
// when absent or not one.
std::int64_t wholeNumberOf(const nlohmann::json& row, const char* key);
// A row's number, held as a JSON number or as its whole decimal text; NaN when absent or not one.
double rowNumber(const nlohmann::json& row, const char* key);
// The reward's time lock of a stored owned-card row: milliseconds, 0 for none.
inline std::int64_t lockTimeOf(const nlohmann::json& row) { return wholeNumberOf(row, "lockTime"); }

}  // namespace zpgameserver::home_cards
