// The contest teams: "JoinTeam" {"team": 1-3} puts a player who has no team in one, once: a
// player whose record says "teamPicked" (the new player's record, or a team joined before) keeps
// it, and the team most players joined this month (as the picker counts them, a tie going to the
// higher number, team 1 while a month's figure is missing) is not offered. The player's record
// then carries the team and "teamPicked"; the month's "Team<n>Joined<m>" rows go to the client
// with the content's figure plus the players who joined that team that month, at the join and
// at every start-up of the month, so every picker hides the team the server refuses. The
// content's "ballotDesigns" (designs of the demo gun) fill the judging ballots after the
// contests' own entries.
#include <array>
#include <ctime>
#include <string>

#include "CommandTable.h"
#include "ContestTeams.h"

namespace zpgameserver {

using nlohmann::json;

namespace contest_voting_commands_detail {

constexpr const char* kAlreadyPicked = "Error: You are already in a team";
constexpr const char* kMostJoined = "Error: That team is not open to new members this month";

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

std::string joinedKey(std::int64_t team, int month)
{
    return "Team" + std::to_string(team) + "Joined" + std::to_string(month);
}

// The content's figure as the game reads it: the leading whole number of "value", 0 without one.
std::int64_t contentFigure(const json& row)
{
    const json value = row.value("value", json());
    try {
        return value.is_string() ? std::stoll(value.get<std::string>()) : value.is_number_integer() ? value.get<std::int64_t>() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// One team's join figure of a month: the content's row plus the joins kept here. A team without
// a content row that nobody joined has no figure, as the client has no row for it.
struct TeamJoins {
    bool known = false;
    std::int64_t figure = 0;
    std::int64_t joins = 0;
};

std::array<TeamJoins, 3> monthJoins(CommandContext& context, int month)
{
    std::array<TeamJoins, 3> teams;
    for (std::int64_t team = 1; team <= 3; ++team) {
        TeamJoins& joins = teams[static_cast<std::size_t>(team - 1)];
        const json* row = context.content.row("KaloTeamStats", joinedKey(team, month));
        const json counted = context.player.store().query(
            "SELECT COUNT(*) AS joins FROM contestvoting_teams WHERE team = ? AND month = ?", {team, month});
        joins.joins = counted.empty() ? 0 : counted[0]["joins"].get<std::int64_t>();
        joins.known = (row && row->is_object()) || joins.joins > 0;
        joins.figure = (row && row->is_object() ? contentFigure(*row) : 0) + joins.joins;
    }
    return teams;
}

// The team the picker hides: the most joined, a tie to the higher number; team 1 when a
// figure is missing.
std::int64_t mostJoinedTeam(const std::array<TeamJoins, 3>& teams)
{
    if (!teams[0].known || !teams[1].known || !teams[2].known)
        return 1;
    const std::int64_t v1 = teams[0].figure, v2 = teams[1].figure, v3 = teams[2].figure;
    if (v1 > v2)
        return v1 > v3 ? 1 : 3;
    return v2 > v3 ? 2 : 3;
}

// The month's rows whose figure the joins here changed, as the client stores them.
json joinedRows(CommandContext& context, int month)
{
    const std::array<TeamJoins, 3> teams = monthJoins(context, month);
    json rows = json::array();
    for (std::int64_t team = 1; team <= 3; ++team) {
        const TeamJoins& joins = teams[static_cast<std::size_t>(team - 1)];
        if (joins.joins == 0)
            continue;
        const std::string key = joinedKey(team, month);
        rows.push_back({{"key", key},
                        {"name", key},
                        {"dateModified", context.nowSeconds * 1000},
                        {"isActive", "1"},
                        {"productTarget", "128"},
                        {"value", std::to_string(joins.figure)}});
    }
    return rows;
}

json joinedTeam(const CommandContext& context)
{
    return context.player.store().query("SELECT team FROM contestvoting_teams WHERE player_id = ?",
                                        {context.player.playerID()});
}

CommandResult joinTeam(CommandContext& context)
{
    const std::int64_t team = command_input::integer(context.command, "team", 1, 3);
    const auto picked = context.content.newUserData().find("teamPicked");
    const bool startsWithTeam = picked != context.content.newUserData().end() && picked->is_boolean() && picked->get<bool>();
    if (startsWithTeam || !joinedTeam(context).empty())
        throw CommandError(kAlreadyPicked);
    const int month = utcMonth(context.nowSeconds);
    if (team == mostJoinedTeam(monthJoins(context, month)))
        throw CommandError(kMostJoined);
    context.player.store().execute("INSERT INTO contestvoting_teams (player_id, team, month) VALUES (?, ?, ?)",
                                   {context.player.playerID(), team, month});
    CommandResult result = CommandResult::none();
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"team", team}, {"teamPicked", true}});
    result.clientCommands.push_back(
        json{{"command", "AddToTables"}, {"data", {{"KaloTeamStats", joinedRows(context, month)}}}});
    return result;
}

// Every start-up of the month brings the figures the joins here changed.
CommandResult sendJoinedFigures(CommandContext& context)
{
    const json rows = joinedRows(context, utcMonth(context.nowSeconds));
    CommandResult result = CommandResult::none();
    if (!rows.empty())
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloTeamStats", rows}}}});
    return result;
}

// A player who joined keeps the team across sign-ins.
void keepTeam(CommandContext& context, json& userData)
{
    const json found = joinedTeam(context);
    if (found.empty())
        return;
    userData["team"] = found[0]["team"];
    userData["teamPicked"] = true;
}

}  // namespace contest_voting_commands_detail

std::int64_t contest_teams::teamOf(const CommandContext& context)
{
    const json joined = contest_voting_commands_detail::joinedTeam(context);
    if (!joined.empty() && joined[0]["team"].is_number_integer())
        return joined[0]["team"].get<std::int64_t>();
    const json& fresh = context.content.newUserData();
    auto team = fresh.find("team");
    return team != fresh.end() && team->is_number_integer() ? team->get<std::int64_t>() : 1;
}

void registerContestVotingCommands(CommandTable& table)
{
    using namespace contest_voting_commands_detail;
    table.addTables(kTables, {{"contestvoting_teams", "player_id = ?"}});
    table.add("JoinTeam", joinTeam);
    table.addStartupGrant(sendJoinedFigures);
    table.addUserData(keepTeam);
}

}  // namespace zpgameserver
