#pragma once

// What a saved gun design may carry, held as the customise screens allow it on the device.
#include <string>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::design_rules {

// Empty when the player may keep the design (the item JSON of a gun) of the gun, else the error
// text the command fails with: at most 13 attachments (attachments on attachments counted),
// every attachment a usable catalogue attachment the player may put on (a charm through a card
// of it in hand, another through ownership or a card of the gun of at least its rarity), and
// every pattern of every skin owned.
std::string refusal(CommandContext& context, const std::string& gunKey, const nlohmann::json& design);

}  // namespace zpgameserver::design_rules
