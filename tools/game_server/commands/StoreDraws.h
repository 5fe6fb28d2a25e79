#pragma once

// The store's card draw, for the other areas that sell crates of cards by the same rules, and
// the naming of a real-money purchase, for the areas that sell for money.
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

// Names what the player's next real-money payment is for ("special", "cardpack", "offer"; what
// it is as JSON text; the product's base key), in place of anything named before.
// "VerifyStorePurchase" grants it once the store's receipt of that payment checks out.
void namePurchase(CommandContext& context, const std::string& kind, const std::string& what,
                  const std::string& product);

}  // namespace zpgameserver::store_draws
