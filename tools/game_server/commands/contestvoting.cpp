// The contest teams: "JoinTeam" {"team": 1-3} puts the player in a team once. The player's
// record then carries the team and "teamPicked"; the month's "Team<n>Joined<m>" row goes to the
// client with one join more than the content's figure for each player who joined that team
// that month. The content's "ballotDesigns" (designs of the demo gun) fill the judging ballots
// after the contests' own entries.
#include <ctime>
#include <string>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace contest_voting_commands_detail {

constexpr const char* kAlreadyPicked = "Error: You are already in a team";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS contestvoting_teams (
    player_id TEXT PRIMARY KEY,
    team INTEGER NOT NULL,
    month INTEGER NOT NULL);
)";

int utcMonth(std::int64_t seconds)
{
    const std::time_t at = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&at, &fields);
    return fields.tm_mon + 1;
}

// The content's figure as a number; 0 for a row without one.
std::int64_t contentFigure(const GameContent& content, const std::string& key)
{
    const json* row = content.row("KaloTeamStats", key);
    if (!row || !row->is_object())
        return 0;
    const json value = row->value("value", json());
    try {
        return value.is_string() ? std::stoll(value.get<std::string>()) : value.is_number_integer() ? value.get<std::int64_t>() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

CommandResult joinTeam(CommandContext& context)
{
    const std::int64_t team = command_input::integer(context.command, "team", 1, 3);
    PlayerStore& store = context.player.store();
    if (!store.query("SELECT team FROM contestvoting_teams WHERE player_id = ?", {context.player.playerID()}).empty())
        throw CommandError(kAlreadyPicked);
    const int month = utcMonth(context.nowSeconds);
    store.execute("INSERT INTO contestvoting_teams (player_id, team, month) VALUES (?, ?, ?)",
                  {context.player.playerID(), team, month});
    const std::string key = "Team" + std::to_string(team) + "Joined" + std::to_string(month);
    const json joined = store.query("SELECT COUNT(*) AS joins FROM contestvoting_teams WHERE team = ? AND month = ?",
                                    {team, month});
    const std::int64_t joins = joined.empty() ? 1 : joined[0]["joins"].get<std::int64_t>();
    const json row = {{"key", key},
                      {"name", key},
                      {"dateModified", context.nowSeconds * 1000},
                      {"isActive", "1"},
                      {"productTarget", "128"},
                      {"value", std::to_string(contentFigure(context.content, key) + joins)}};
    CommandResult result = CommandResult::none();
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"team", team}, {"teamPicked", true}});
    result.clientCommands.push_back(
        json{{"command", "AddToTables"}, {"data", {{"KaloTeamStats", json::array({row})}}}});
    return result;
}

// A player who joined keeps the team across sign-ins.
void keepTeam(CommandContext& context, json& userData)
{
    const json found = context.player.store().query("SELECT team FROM contestvoting_teams WHERE player_id = ?",
                                                    {context.player.playerID()});
    if (found.empty())
        return;
    userData["team"] = found[0]["team"];
    userData["teamPicked"] = true;
}

}  // namespace contest_voting_commands_detail

void registerContestVotingCommands(CommandTable& table)
{
    using namespace contest_voting_commands_detail;
    table.addTables(kTables, {{"contestvoting_teams", "player_id = ?"}});
    table.add("JoinTeam", joinTeam);
    table.addUserData(keepTeam);
}

}  // namespace zpgameserver
