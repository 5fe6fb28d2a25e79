#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

struct ContestWinner;

// Wires the contests area into the pieces that reach it without including it (the contest
// start, voting and judging screens, the customisation's contest limits), and carries the
// recent winners to the hub's showcase as JSON. Called once by the game's start-up set-up.
namespace ContestsSetup {
void install();
// The winners as JSON, each design as its compact item JSON with skins; winnersFromJSON reads
// them back (a missing place is 1).
nlohmann::json winnersJSON(const std::vector<ContestWinner>& winners);
std::vector<ContestWinner> winnersFromJSON(const nlohmann::json& list);
}  // namespace ContestsSetup
