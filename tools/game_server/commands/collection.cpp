// The player's gun collection: owned-card rows.
#include "CommandTable.h"
#include "GameServerLogic.h"

namespace zpgameserver {

using nlohmann::json;

namespace collection_commands_detail {

// A new gun card of a catalogue gun: its owned-card row, kept for the player and sent to the
// client before the command is answered. Any other gun is refused.
CommandResult createGunStatusRow(CommandContext& context)
{
    auto gun = context.command.find("gun");
    if (gun == context.command.end() || !gun->is_string() ||
        !context.content.row("KaloGun", gun->get<std::string>()))
        return CommandResult::failure(GameServerLogic::kUnknownGun);
    const std::string key = gun->get<std::string>();
    const json row = {{"key", key},
                      {"card", key},
                      {"dateModified", std::to_string(context.nowSeconds)},
                      {"isActive", "1"},
                      {"activeLoadout", "0"},
                      {"loadoutSlots", "0"},
                      {"xLocation", "0"},
                      {"yLocation", "0"},
                      {"medal", "0"},
                      {"needsSynced", "0"},
                      {"syncRetriesRemaining", "2"}};
    context.player.putOwnedCard(key, row, context.nowSeconds);
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCards", json::array({row})}}}});
    return result;
}

}  // namespace collection_commands_detail

void registerCollectionCommands(CommandTable& table)
{
    table.add("CreateGunStatusRow", collection_commands_detail::createGunStatusRow);
    // The client mirrors the owned cards: a start-up batch gets the ones it has not seen.
    table.addUserTable("KaloOwnedCards",
                       [](PlayerState& player, double since) { return player.ownedCardsSince(since); });
}

}  // namespace zpgameserver
