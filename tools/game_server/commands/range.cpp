// The target range's commands: "PayForRangeRewards" buys the period's free range uses back for
// the configured rubies. The price comes from the server's own configuration, never the client.
#include <cmath>
#include <cstdint>
#include <string>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace range_commands_detail {

const char* const kTables =
    "CREATE TABLE IF NOT EXISTS range_players (player TEXT PRIMARY KEY, rangeUses INTEGER NOT NULL,"
    " lastRangeResetDate INTEGER NOT NULL);";

// "/RangeConfig/RubiesToReset" of the default configuration: a whole number >= 0, or
// "Error: Bad content".
std::int64_t refillPrice(const GameContent& content)
{
    const json* row = content.row("KaloConfig", "default");
    json data = row ? row->value("configData", json::object()) : json();
    if (data.is_string())
        data = json::parse(data.get<std::string>(), nullptr, false);
    const json::json_pointer pointer("/RangeConfig/RubiesToReset");
    if (!data.is_object() || !data.contains(pointer))
        throw CommandError("Error: Bad content");
    const json& price = data.at(pointer);
    if (!price.is_number() || price.get<double>() < 0 || std::floor(price.get<double>()) != price.get<double>())
        throw CommandError("Error: Bad content");
    return price.get<std::int64_t>();
}

CommandResult payForRangeRewards(CommandContext& context)
{
    const std::int64_t price = refillPrice(context.content);
    if (!context.player.charge({{"Rubies", price}}))
        throw CommandError("Not enough rubies");
    const std::int64_t nowMs = context.nowSeconds * 1000;
    context.player.store().execute(
        "INSERT OR REPLACE INTO range_players (player, rangeUses, lastRangeResetDate) VALUES (?, 0, ?)",
        {context.playerID, nowMs});
    CommandResult result;
    result.clientCommands.push_back({{"command", "SetUserData"},
                                     {"rubies", context.player.balance("Rubies")},
                                     {"rangeUses", 0},
                                     {"lastRangeResetDate", nowMs}});
    return result;
}

}  // namespace range_commands_detail

void registerRangeCommands(CommandTable& table)
{
    using namespace range_commands_detail;
    table.addTables(kTables, {{"range_players", "player = ?"}});
    table.add("PayForRangeRewards", payForRangeRewards);
    // A refill bought here outlasts the content's starting values.
    table.addUserData([](CommandContext& context, json& userData) {
        for (const json& row : context.player.store().query(
                 "SELECT rangeUses, lastRangeResetDate FROM range_players WHERE player = ?", {context.playerID})) {
            userData["rangeUses"] = row["rangeUses"];
            userData["lastRangeResetDate"] = row["lastRangeResetDate"];
        }
    });
}

}  // namespace zpgameserver
