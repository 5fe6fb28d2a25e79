#pragma once

// The contest teams "JoinTeam" keeps (contestvoting_teams), for the other areas that show or
// bind a player's team.
#include <cstdint>

#include "CommandTable.h"

namespace zpgameserver::contest_teams {

// The player's team: the one it joined, else the one its record starts with (1 when none).
std::int64_t teamOf(const CommandContext& context);

}  // namespace zpgameserver::contest_teams
