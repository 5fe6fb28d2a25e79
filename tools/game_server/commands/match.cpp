// The range's matchmaking: "StartRangeSearch" queues the player with an owned card on an offered
// level, "GetRangeStatus" pairs them with the content's bots on the loopback match server once
// they have polled enough, "StopRangeSearch" leaves the queue (or hands over a match made in the
// meantime). When a match has ended, the user data carries the skill worked out here from the
// match server's own results, never the client's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "EventRules.h"
#include "GameServerLogic.h"
#include "HomeCards.h"
#include "MatchServer.h"
#include "OwnedItems.h"
#include "PlayerRecord.h"
#include "RangeLevel.h"

namespace zpgameserver {

using nlohmann::json;

namespace match_commands_detail {

const char* const kTables =
    "CREATE TABLE IF NOT EXISTS range_searches (player TEXT PRIMARY KEY, card TEXT NOT NULL,"
    " reticle TEXT NOT NULL, range TEXT NOT NULL, matchType TEXT NOT NULL, polls INTEGER NOT NULL,"
    " match TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS range_matches (player TEXT NOT NULL, session TEXT NOT NULL,"
    " ratings TEXT NOT NULL, settled INTEGER NOT NULL, PRIMARY KEY (player, session));"
    "CREATE TABLE IF NOT EXISTS range_skills (player TEXT PRIMARY KEY, skill INTEGER NOT NULL);";

const json& matchContent(const GameContent& content)
{
    const json& document = content.document();
    const auto it = document.find("match");
    if (it == document.end() || !it->is_object() || !it->value("bots", json()).is_array() ||
        !it->value("levels", json()).is_object())
        throw CommandError("Error: Bad content");
    return *it;
}

std::int64_t storedSkill(CommandContext& context)
{
    for (const json& row : context.player.store().query("SELECT skill FROM range_skills WHERE player = ?",
                                                         {context.playerID}))
        return row["skill"].get<std::int64_t>();
    return matchContent(context.content).value("startingSkill", 1500);
}

// The level a range row is played on: its proxy's, when it names one.
std::string levelOf(const GameContent& content, const std::string& range)
{
    const json* row = content.row("KaloRange", range);
    const json proxy = row ? row->value("proxyTo", json("")) : json("");
    return proxy.is_string() && proxy.get<std::string>().size() > 1 ? proxy.get<std::string>() : range;
}

// The level must be one the mode offers now: an active row carrying each of the mode's tags
// (standard games' "Standard", the running event's own), as the lobby lists them.
void checkRangeOffered(const GameContent& content, const std::string& range, const std::vector<std::string>& tags)
{
    const json* row = content.row("KaloRange", range);
    bool tagged = row && !tags.empty();
    for (const std::string& tag : tags)
        tagged = tagged && row->value("tags", "").find("," + tag + ",") != std::string::npos;
    if (!row || row->value("isActive", "0") != "1" || !tagged ||
        !matchContent(content)["levels"].contains(levelOf(content, range)))
        throw CommandError("That range is not offered");
}

CommandResult startRangeSearch(CommandContext& context)
{
    const std::string card = command_input::text(context.command, "card");
    const std::string reticle = command_input::text(context.command, "reticle");
    const std::string range = command_input::text(context.command, "range");
    const std::string matchType = context.command.value("matchType", json("standard")).is_string()
                                      ? context.command.value("matchType", std::string("standard"))
                                      : std::string();
    if (matchType != "standard" && matchType != "event")
        throw CommandError("Error: Invalid matchType");
    if (home_cards::ownedCount(context, card) < 1)
        throw CommandError("Illegal Card");
    // The reticle shows to the other players: a free one or one the player owns.
    const json* reticleRow = context.content.row("KaloReticle", reticle);
    if (!reticleRow || reticleRow->value("isActive", "") != "1" ||
        (reticleRow->value("isFree", "") != "1" && !owned_items::ownsReticle(context, reticle)))
        throw CommandError("Illegal Reticle");
    // An event match: the event runs, its wait is over and it allows the card's gun.
    const bool event = matchType == "event";
    checkRangeOffered(context.content, range,
                      event ? event_rules::checkRangePlay(context, card) : std::vector<std::string>{"Standard"});
    if (!context.player.store().query("SELECT player FROM range_searches WHERE player = ?", {context.playerID}).empty())
        throw CommandError("A search is already running");
    context.player.store().execute(
        "INSERT INTO range_searches (player, card, reticle, range, matchType, polls, match) VALUES (?, ?, ?, ?, ?, 0, '')",
        {context.playerID, card, reticle, range, matchType});
    CommandResult result = CommandResult::reply(json::object());
    if (event)
        result.clientCommands.push_back(event_rules::recordRangePlay(context));
    return result;
}

// The player as the match shows it to the others: its own record, the new player's stars
// (which the server does not keep).
json userEntry(CommandContext& context, const json& search)
{
    json record;
    playerRecordMembers(context, record);
    return {{"name", record["name"]},
            {"avatar", record["avatar"]},
            {"points", record["points"]},
            {"skill", record["skill"]},
            {"stars", context.content.newUserData().value("stars", 0)},
            {"card", search["card"]},
            {"range", search["range"]},
            {"reticle", search["reticle"]}};
}

// The level's layout file, which the game loads and hashes; none without the file.
std::optional<std::string> levelLayout(CommandContext& context, const std::string& level)
{
    if (context.levelFolder.empty())
        return std::nullopt;
    std::ifstream file(context.levelFolder + "/KaloRange+" + level + "+Data.yaml", std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The level's targets as the match server judges them. Without the layout no client's key can
// match (the hash below is empty) and its targets never stand; a layout the server cannot
// number as the game does is bad content.
std::vector<MatchServer::Target> levelTargets(const std::optional<std::string>& layout, int contentCount)
{
    if (!layout) {
        MatchServer::Target never;
        never.showCount = 0.0f;
        return std::vector<MatchServer::Target>(static_cast<std::size_t>(std::max(contentCount, 0)), never);
    }
    std::string problem;
    std::vector<MatchServer::Target> targets = range_level::targetsOf(*layout, problem);
    if (targets.empty())
        throw CommandError("Error: Bad content");
    return targets;
}

// Pairs the player with one to three bots; the rolled level is one of the votes.
json makeMatch(CommandContext& context, const json& search)
{
    if (!context.matchServer)
        throw CommandError("The match server is not running");
    const json& match = matchContent(context.content);
    const json& bots = match["bots"];
    const std::int64_t draw = context.matchServer->pairingDraw(context.nowSeconds);
    const std::size_t botCount = std::clamp<std::size_t>(1 + static_cast<std::size_t>(draw % 3), 1,
                                                         std::min<std::size_t>(3, bots.size()));
    json userData = json::object();
    userData[context.playerID] = userEntry(context, search);
    MatchServer::Setup setup;
    setup.playerIds = {context.playerID};
    std::vector<std::string> votes = {search["range"].get<std::string>()};
    json ratings = json::object();
    ratings[context.playerID] = userData[context.playerID]["skill"];
    for (std::size_t i = 0; i < botCount && i < bots.size(); ++i) {
        const json& bot = bots[i];
        const std::string id = bot.value("id", "");
        setup.botIds.push_back(id);
        json entry = bot;
        entry.erase("id");
        userData[id] = entry;
        ratings[id] = bot.value("skill", 1500);
        if (match["levels"].contains(levelOf(context.content, bot.value("range", ""))))
            votes.push_back(bot.value("range", ""));
    }
    const std::string rolled = votes[static_cast<std::size_t>(draw) % votes.size()];
    const json& level = match["levels"][levelOf(context.content, rolled)];
    // The hash the game presents for the level: the MD5 of its layout file and the run's salt.
    const std::optional<std::string> layout = levelLayout(context, levelOf(context.content, rolled));
    setup.levelHash = layout ? GameServerLogic::digestMD5(*layout + context.secrets.levelHashSalt) : std::string();
    setup.targets = levelTargets(layout, level.value("targets", 0));
    const range_level::Firing firing = range_level::firingOf(context.content, search["card"].get<std::string>(), rolled);
    setup.magazineRounds = firing.magazineRounds;
    setup.reloadSeconds = firing.reloadSeconds;
    const MatchServer::Started started = context.matchServer->startMatch(setup);
    context.player.store().execute(
        "INSERT OR REPLACE INTO range_matches (player, session, ratings, settled) VALUES (?, ?, ?, 0)",
        {context.playerID, started.session, ratings.dump()});
    return {{"ip", "127.0.0.1"},
            {"port", started.port},
            {"session", started.session},
            {"match", started.session},
            {"userData", userData},
            {"rangeRolled", rolled}};
}

CommandResult getRangeStatus(CommandContext& context)
{
    const json rows = context.player.store().query(
        "SELECT card, reticle, range, polls, match FROM range_searches WHERE player = ?", {context.playerID});
    if (rows.empty())
        throw CommandError("No search is running");
    const json& search = rows[0];
    if (!search["match"].get<std::string>().empty())
        return CommandResult::reply(json::parse(search["match"].get<std::string>()));
    const std::int64_t polls = search["polls"].get<std::int64_t>() + 1;
    if (polls < matchContent(context.content).value("pollsBeforePairing", 2)) {
        context.player.store().execute("UPDATE range_searches SET polls = ? WHERE player = ?", {polls, context.playerID});
        return CommandResult::reply(json::object());
    }
    const json made = makeMatch(context, search);
    context.player.store().execute("UPDATE range_searches SET polls = ?, match = ? WHERE player = ?",
                                   {polls, made.dump(), context.playerID});
    return CommandResult::reply(made);
}

CommandResult stopRangeSearch(CommandContext& context)
{
    const json rows =
        context.player.store().query("SELECT match FROM range_searches WHERE player = ?", {context.playerID});
    context.player.store().execute("DELETE FROM range_searches WHERE player = ?", {context.playerID});
    if (!rows.empty() && !rows[0]["match"].get<std::string>().empty())
        return CommandResult::reply(json::parse(rows[0]["match"].get<std::string>()));
    return CommandResult::reply(json("Cancelled"));
}

// The same rating rule the results screen shows: per opponent 32 / (N - 1), each rounded.
std::int64_t skillChange(const std::vector<MatchServer::ResultEntry>& table, const json& ratings,
                         const std::string& player)
{
    std::vector<std::pair<std::string, int>> scores;
    for (const MatchServer::ResultEntry& entry : table)
        scores.emplace_back(entry.playerId, entry.score);
    if (scores.size() < 2)
        return 0;
    const auto placeOf = [&](int score) {
        std::vector<int> distinct;
        for (const auto& [id, s] : scores)
            if (s > score && std::find(distinct.begin(), distinct.end(), s) == distinct.end())
                distinct.push_back(s);
        return static_cast<int>(distinct.size()) + 1;
    };
    const auto me = std::find_if(scores.begin(), scores.end(), [&](const auto& s) { return s.first == player; });
    if (me == scores.end())
        return 0;
    const double weight = 32.0 / static_cast<double>(scores.size() - 1);
    const double mine = ratings.value(player, 1500);
    std::int64_t change = 0;
    for (const auto& [id, score] : scores) {
        if (id == player)
            continue;
        const int a = placeOf(me->second);
        const int b = placeOf(score);
        const double actual = a < b ? 1.0 : a == b ? 0.5 : 0.0;
        const double expected = 1.0 / (1.0 + std::pow(10.0, (ratings.value(id, 1500) - mine) / 400.0));
        change += static_cast<std::int64_t>(std::round(weight * (actual - expected)));
    }
    return change;
}

// Settles every ended match of the player once: the skill moves by the server's own change.
void settleMatches(CommandContext& context)
{
    if (!context.matchServer)
        return;
    PlayerStore& store = context.player.store();
    for (const json& row : store.query("SELECT session, ratings FROM range_matches WHERE player = ? AND settled = 0",
                                       {context.playerID})) {
        const std::string session = row["session"];
        const auto table = context.matchServer->results(session);
        if (!table)
            continue;
        const json ratings = json::parse(row["ratings"].get<std::string>(), nullptr, false);
        const std::int64_t skill = storedSkill(context) + skillChange(*table, ratings, context.playerID);
        store.execute("INSERT OR REPLACE INTO range_skills (player, skill) VALUES (?, ?)", {context.playerID, skill});
        store.execute("UPDATE range_matches SET settled = 1 WHERE player = ? AND session = ?", {context.playerID, session});
        store.execute("DELETE FROM range_searches WHERE player = ?", {context.playerID});
    }
}

}  // namespace match_commands_detail

std::int64_t playerSkill(CommandContext& context) { return match_commands_detail::storedSkill(context); }

void registerMatchCommands(CommandTable& table)
{
    using namespace match_commands_detail;
    table.addTables(kTables, {{"range_searches", "player = ?"},
                              {"range_matches", "player = ?"},
                              {"range_skills", "player = ?"}});
    table.add("StartRangeSearch", startRangeSearch);
    table.add("GetRangeStatus", getRangeStatus);
    table.add("StopRangeSearch", stopRangeSearch);
    table.addUserData([](CommandContext& context, json& userData) {
        settleMatches(context);
        userData["skill"] = storedSkill(context);
    });
}

}  // namespace zpgameserver
