#pragma once

// The targets of a range level, read from the level's layout file (its "Data.yaml"), for the
// match server to judge hits with the level's own schedules and points.
#include <string>
#include <vector>

#include "GameContent.h"
#include "MatchServer.h"

namespace zpgameserver::range_level {

// The level's targets (nodes of type "Target" in its startup cluster) in the order the game
// numbers them: by world position, X first, then Y, then Z, the larger first, then by name,
// the greater first. Keys the layout leaves out keep the target node's defaults. Empty, with
// the reason in `problem`, when the layout cannot be read or places a target under a turned
// or scaled parent (whose world position is not the sum of the positions).
std::vector<MatchServer::Target> targetsOf(const std::string& layoutText, std::string& problem);

// How fast the gun of a card fires on a range, in shots a second, as the range screen works it
// out: the catalogue's "ROF" (0 or none: 300 a minute; a pump action 60) times the range row's
// "ROFAlteration", rounded up; at least one a minute.
double shotsPerSecond(const GameContent& content, const std::string& card, const std::string& range);

}  // namespace zpgameserver::range_level
