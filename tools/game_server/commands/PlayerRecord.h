#pragma once

// What the areas keep of a player that other players are shown (profiles, user summaries),
// each from the area that keeps it, and a context for reading another player's rows.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver {

// The player's collection points, from the cards it holds (home.cpp).
std::int64_t playerCollectionPoints(CommandContext& context);
// The player's look as its record carries it: "avatar", "banner", "leftTitle", "rightTitle"
// and "title" (profile_boards.cpp).
void playerLookMembers(CommandContext& context, nlohmann::json& into);

// A context acting on another player of the same request, for the rows kept under its ID.
struct OtherPlayer {
    PlayerState state;
    CommandContext context;
    OtherPlayer(CommandContext& of, const std::string& playerID)
        : state(of.player.store(), playerID),
          context{state.playerID(), of.command, state, of.content, of.secrets, of.nowSeconds}
    {
    }
};

}  // namespace zpgameserver
