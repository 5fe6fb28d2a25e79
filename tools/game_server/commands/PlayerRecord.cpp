/*
 * Gathers one player's public record into a JSON object the caller supplies, asking each area's
 * reader in turn with the same context. Members already there under these names are replaced and
 * the others stay.
 */
#include "PlayerRecord.h"

#include "ContestTeams.h"
#include "NameRule.h"
#include "PlayerStanding.h"

namespace zpgameserver {

void playerRecordMembers(CommandContext& context, nlohmann::json& into)
{
    into["name"] = name_rule::playerName(context);
    playerLookMembers(context, into);
    into["team"] = contest_teams::teamOf(context);
    into["points"] = playerCollectionPoints(context);
    into["skill"] = playerSkill(context);
    into["tradeCount"] = playerTradeCount(context);
    // Read once, since both trade scores come from the same standing.
    const player_standing::Standing standing =
        player_standing::of(context.player.store(), context.content, context.player.playerID());
    into["tradeFairScore"] = standing.fairScore;
    into["tradePoliteScore"] = standing.politeScore;
}

}  // namespace zpgameserver
