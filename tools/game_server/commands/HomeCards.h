#pragma once

// The owned collectable cards the home area keeps (home_collectable_cards), for the other
// areas that grant cards, until the cards area takes them over.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::home_cards {

// Adds one copy of each card (a repeated key counts again; each must be a content card) and
// returns the client's "KaloOwnedCollectableCards" row after each copy, in order.
nlohmann::json addCopies(CommandContext& context, const std::vector<std::string>& cards);

}  // namespace zpgameserver::home_cards
