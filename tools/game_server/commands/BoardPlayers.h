#pragma once

// The leaderboards' demo players (the content's "profileBoards"/"players"), for the areas that
// show other players' records (profiles, user summaries).
#include <string>

#include <nlohmann/json.hpp>

#include "GameContent.h"

namespace zpgameserver::board_players {

// The board player of that ID ({"ID", "name", "avatar", "banner", "leftTitle", "rightTitle",
// "title", "team", "points", "skill", "stars", "monthStars"}), or null.
const nlohmann::json* find(const GameContent& content, const std::string& playerID);

}  // namespace zpgameserver::board_players
