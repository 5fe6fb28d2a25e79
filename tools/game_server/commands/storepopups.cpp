// The store's popups on the server: range reticles bought for rubies, their owned rows kept
// per player and sent back through the start-up sync.
#include "CommandTable.h"
#include "GameServerLogic.h"
#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace reticle_commands_detail {

constexpr const char* kUnknownReticle = "Error: Unknown reticle";
constexpr const char* kAlreadyOwned = "Error: Reticle already owned";
constexpr const char* kNotEnoughRubies = "Error: Not enough rubies";

// The primary key allows one row per player and reticle, so a second plain insert of the same pair
// fails. row_json holds the full client row as it was at purchase, so later catalogue edits do not
// reach it.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS reticle_owned (
    player_id TEXT NOT NULL,
    reticle_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, reticle_key));
)";

// Key "dot" becomes "KaloReticle+dot". The purchase row and the ownsItem lookup both use this
// form, while the reticle_key column holds the bare "dot".
std::string ownedID(const std::string& key)
{
    return "KaloReticle+" + key;
}

// "BuyReticle" {"reticle"}: an active catalogue reticle the player does not own yet, for the
// catalogue's price in rubies (equal rubies are enough).
CommandResult buyReticle(CommandContext& context)
{
    auto member = context.command.find("reticle");
    // The type is tested before the get below, which would otherwise throw a JSON type error on a
    // number or null.
    if (member == context.command.end() || !member->is_string())
        throw CommandError(kUnknownReticle);
    const std::string key = member->get<std::string>();
    const json* reticle = context.content.row("KaloReticle", key);
    // A catalogue row without isActive counts as active.
    if (!reticle || reticle->value("isActive", "1") != "1")
        throw CommandError(kUnknownReticle);
    // Ownership is settled before the charge, so a repeated purchase is refused without costing
    // rubies.
    if (owned_items::ownsReticle(context, key))
        throw CommandError(kAlreadyOwned);
    const Amounts price = command_input::contentAmounts(*reticle, "price", "Rubies");
    if (!context.player.charge(price))
        throw CommandError(kNotEnoughRubies);

    // One object serves both the database and the reply, so the later sync repeats what the client
    // received at purchase.
    const json row = {{"key", ownedID(key)},
                      {"name", reticle->value("name", key)},
                      {"dateModified", std::to_string(context.nowSeconds)},
                      {"isActive", "1"},
                      {"productTarget", "128"},
                      {"itemType", "KaloReticle"},
                      {"itemKey", key},
                      {"isFree", "0"},
                      {"rarity", reticle->value("rarity", "0")}};
    context.player.store().execute(
        "INSERT INTO reticle_owned (player_id, reticle_key, row_json, date_modified) VALUES (?, ?, ?, ?)",
        {context.playerID, key, row.dump(), context.nowSeconds});
    CommandResult result;
    result.clientCommands.push_back(
        json{{"command", "AddToTables"}, {"data", {{"KaloOwnedItems", json::array({row})}}}});
    // Read after the charge, this is the new total and not the amount spent.
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"rubies", context.player.balance("Rubies")}});
    return result;
}

}  // namespace reticle_commands_detail

// Either source is enough: the general owned items, searched by prefixed ID, or this table,
// searched by bare key.
bool owned_items::ownsReticle(CommandContext& context, const std::string& key)
{
    if (ownsItem(context, reticle_commands_detail::ownedID(key)))
        return true;
    return !context.player.store()
                .query("SELECT 1 FROM reticle_owned WHERE player_id = ? AND reticle_key = ?", {context.playerID, key})
                .empty();
}

void registerStorePopupCommands(CommandTable& table)
{
    using namespace reticle_commands_detail;
    table.addTables(kTables, {{"reticle_owned", "player_id = ?"}});
    table.add("BuyReticle", buyReticle);
    // The bound is strict: a row dated 1000 is sent for since 999 but not for since 1000. Rows
    // from the same second are ordered by reticle_key.
    table.addUserTable("KaloOwnedItems", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM reticle_owned WHERE player_id = ? AND date_modified > ? ORDER BY date_modified, "
            "reticle_key",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
