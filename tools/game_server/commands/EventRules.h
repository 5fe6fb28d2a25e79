#pragma once

// The running event and its games, as the game decides them on the device, for the areas that
// hold the event games' rules (the trivia game, the event range game's matches).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::event_rules {

// The one active "KaloEvent" row with startDate < now < endDate (milliseconds); none when no
// row or two or more would run.
const nlohmann::json* runningEvent(const GameContent& content, double nowMs);
// The event's "games" member of that name ("Range", "Trivia") when it is an object; null
// otherwise ("games" is the row's JSON text).
nlohmann::json gameSettings(const nlohmann::json& event, const char* game);

// A match of the event range game with the card: an event runs, its range game's wait since the
// player's last play is over, and the card's gun passes the game's "Limit". The tags a range
// must carry for it, or a CommandError with the text the player gets.
std::vector<std::string> checkRangePlay(CommandContext& context, const std::string& card);
// Records the play now ("lastEventRangeDate") and returns the "SetUserData" that tells the client.
nlohmann::json recordRangePlay(CommandContext& context);

}  // namespace zpgameserver::event_rules
