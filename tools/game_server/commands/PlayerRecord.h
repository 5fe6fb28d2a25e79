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
// The player's range skill as its matches settled it (match.cpp).
std::int64_t playerSkill(CommandContext& context);
// The trades the player made: accepted ones, on either side (trading.cpp).
std::int64_t playerTradeCount(CommandContext& context);
// What other players are shown of an account, each from the area that keeps it: "name", the
// look, "team", "points", "skill", "tradeCount", "tradeFairScore" and "tradePoliteScore".
void playerRecordMembers(CommandContext& context, nlohmann::json& into);

// A context acting on another player of the same request, for the rows kept under its ID.
struct OtherPlayer {
    PlayerState state;
    CommandContext context;
    OtherPlayer(CommandContext& of, const std::string& playerID)
        : state(of.player.store(), playerID),
          context{state.playerID(), of.command, state, of.content, of.secrets, of.nowSeconds}
    {
    }
    // Outside any request (the clan chat's frames): a context with no command, inside the
    // caller's hold of the store.
    OtherPlayer(PlayerStore& store, const GameContent& content, const RunSecrets& secrets, std::int64_t nowSeconds,
                const std::string& playerID)
        : state(store, playerID), context{state.playerID(), noCommand(), state, content, secrets, nowSeconds}
    {
    }

private:
    static const nlohmann::json& noCommand()
    {
        static const nlohmann::json none = nlohmann::json::object();
        return none;
    }
};

}  // namespace zpgameserver
