#pragma once

// Where every random draw of the server's handlers starts: the server's own seed (--seed, or
// the system's when none is given), the player's place in the order of registration and what
// the draw is for (content keys and the player's own counts). Never the wall clock and never
// the player's ID, which is random: a server started twice with one seed, and played the same
// way, draws the same. Secrets never come from here.
#include <cstdint>
#include <random>
#include <string>

#include "CommandTable.h"

namespace zpgameserver::seeded_draws {

// A seed from the system's source, for a server started without one.
std::uint64_t systemSeed();
// 1 for the first account the player store made, 2 for the next, and so on; 0 for none.
std::int64_t registrationOrder(CommandContext& context);
// The generator of one draw for the authenticated player.
std::mt19937 generatorFor(CommandContext& context, const std::string& what);

}  // namespace zpgameserver::seeded_draws
