// The player's gun collection: owned-card rows and the players' requests for guns.
#include <cstdio>

#include "CommandTable.h"
#include "GameServerLogic.h"
#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace collection_commands_detail {

constexpr const char* kGunNotOwned = "Error: You do not own that gun";

// A new gun card of a catalogue gun the player owns: its owned-card row, kept for the player
// and sent to the client before the command is answered. A row the player has already is
// sent as stored, never made anew, so its place and active design stay. Any other gun is
// refused.
CommandResult createGunStatusRow(CommandContext& context)
{
    auto gun = context.command.find("gun");
    if (gun == context.command.end() || !gun->is_string() ||
        !context.content.row("KaloGun", gun->get<std::string>()))
        return CommandResult::failure(GameServerLogic::kUnknownGun);
    const std::string key = gun->get<std::string>();
    if (!owned_items::ownsGun(context, key))
        return CommandResult::failure(kGunNotOwned);
    CommandResult result;
    if (const json stored = context.player.ownedCard(key); stored.is_object()) {
        result.clientCommands.push_back(
            json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCards", json::array({stored})}}}});
        return result;
    }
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
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCards", json::array({row})}}}});
    return result;
}

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS collection_gun_requests (
    player_id TEXT NOT NULL,
    gun_key TEXT NOT NULL,
    requested_at INTEGER NOT NULL);
)";

// A player asks for more of a gun, released or announced: the request is kept for the
// designers to read. A key the catalogue does not hold is refused.
CommandResult requestGun(CommandContext& context)
{
    auto gun = context.command.find("gunKey");
    if (gun == context.command.end() || !gun->is_string())
        return CommandResult::failure(GameServerLogic::kUnknownGun);
    const std::string key = gun->get<std::string>();
    if (!context.content.row("KaloGun", key) && !context.content.row("KaloUnreleasedGun", key))
        return CommandResult::failure(GameServerLogic::kUnknownGun);
    context.player.store().execute(
        "INSERT INTO collection_gun_requests (player_id, gun_key, requested_at) VALUES (?, ?, ?)",
        {context.player.playerID(), key, context.nowSeconds});
    return CommandResult::none();
}

constexpr const char* kNoSuchCard = "Error: No such card";

// The periodic sync of a gun card: its place on the gun wall and its active design, kept in
// the player's owned-card row, so a client that starts without the row (a new install,
// another device) gets the card back as it was through its start-up sync. Only a card the
// player holds a row for is taken; values that are not numbers change nothing.
CommandResult setCardConfiguration(CommandContext& context)
{
    namespace input = command_input;
    const std::string key = input::text(context.command, "card");
    json row = context.player.ownedCard(key);
    if (!row.is_object())
        return CommandResult::failure(kNoSuchCard);
    const std::int64_t loadout = input::integer(context.command, "activeLoadout", 0, 1000);
    for (const char* member : {"xLocation", "yLocation"}) {
        auto value = context.command.find(member);
        if (value == context.command.end() || !value->is_number())
            return CommandResult::failure(std::string("Error: Invalid ") + member);
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", value->get<double>());
        row[member] = text;
    }
    row["activeLoadout"] = std::to_string(loadout);
    row["needsSynced"] = "0";
    context.player.updateOwnedCard(key, row);
    return CommandResult::none();
}

}  // namespace collection_commands_detail

void registerCollectionCommands(CommandTable& table)
{
    table.addTables(collection_commands_detail::kTables, {{"collection_gun_requests", "player_id = ?"}});
    table.add("CreateGunStatusRow", collection_commands_detail::createGunStatusRow);
    table.add("RequestGun", collection_commands_detail::requestGun);
    table.add("SetCardConfiguration", collection_commands_detail::setCardConfiguration);
    // The client mirrors the owned cards: a start-up batch gets the ones it has not seen.
    table.addUserTable("KaloOwnedCards",
                       [](PlayerState& player, double since) { return player.ownedCardsSince(since); });
}

}  // namespace zpgameserver
