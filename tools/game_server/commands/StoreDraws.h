#pragma once

// The store's card draw, for the other areas that sell crates of cards by the same rules.
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::store_draws {

// The cards a reward definition's "Cards" part gives: its fixed cards, the guaranteed and lucky
// variants and the rest of "Count" by the base variants' weights. "Error: Bad content" when a
// draw finds no content card.
std::vector<std::string> drawCards(CommandContext& context, const nlohmann::json& reward, std::mt19937& generator);

}  // namespace zpgameserver::store_draws
