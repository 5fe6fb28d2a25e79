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

// What the gun of a card can fire on a range, as the range screen works it out. Every press of
// the trigger fires at once, in every firing mode (the rate only repeats a held trigger), so
// what bounds a player's shots is the magazine and the reload: the gun's "rounds" times the
// range row's "MagSizeAlteration", rounded up (at least one), and the quickest reload the range
// allows, the lesser of its "ReloadTimeMin" and "ReloadTimeMax" (0.4 and 5 by default; at
// least one frame).
struct Firing {
    int magazineRounds = 1;
    double reloadSeconds = 0.4;
};
Firing firingOf(const GameContent& content, const std::string& card, const std::string& range);

}  // namespace zpgameserver::range_level
