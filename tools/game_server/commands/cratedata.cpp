// The crate data's server side: the player's bad-luck counters (`KaloBadLuckTracking`: per
// store or event pack and variant, the draws already counted against the variant's odds), which
// the odds popup turns into the draws left until the variant is guaranteed. Each player starts
// with the content's "badLuckTracking" rows (`cratedata.json`), made once at the start-up
// batch and kept in `cratedata_bad_luck`; the user table sends them with the next request, and
// what changed since after that.
#include <string>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace cratedata_commands_detail {

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS cratedata_bad_luck (
    player_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified REAL NOT NULL,
    PRIMARY KEY (player_id, row_key)
);
)";

// The starting counters, once per account.
CommandResult startingCounters(CommandContext& context)
{
    const json& document = context.content.document();
    const auto counters = document.find("badLuckTracking");
    if (counters == document.end())
        return CommandResult::none();
    if (!counters->is_array())
        throw CommandError("Error: Bad content");
    if (!context.player.claimOnce("cratedata-bad-luck", context.nowSeconds))
        return CommandResult::none();
    const double nowMs = static_cast<double>(context.nowSeconds) * 1000.0;
    for (const json& counter : *counters) {
        if (!counter.is_object() || !counter.contains("key") || !counter["key"].is_string() ||
            !counter.contains("count") || !counter["count"].is_string())
            throw CommandError("Error: Bad content");
        json row = counter;
        row["dateModified"] = nowMs;
        context.player.store().execute(
            "INSERT OR REPLACE INTO cratedata_bad_luck (player_id, row_key, row_json, date_modified) VALUES (?, ?, ?, ?)",
            {context.player.playerID(), row["key"], row.dump(), nowMs});
    }
    return CommandResult::none();
}

}  // namespace cratedata_commands_detail

void registerCrateDataCommands(CommandTable& table)
{
    using namespace cratedata_commands_detail;
    table.addTables(kTables, {{"cratedata_bad_luck", "player_id = ?"}});
    table.addStartupGrant(startingCounters);
    table.addUserTable("KaloBadLuckTracking", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM cratedata_bad_luck WHERE player_id = ? AND date_modified > ? "
            "ORDER BY date_modified, row_key",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
