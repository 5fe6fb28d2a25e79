// The design contests: the entries of judged contests (content "contestEntries") and the
// players' marks on them, sent by the client's row sync. "SetFavorites" keeps or drops a
// player's favourite entries; "SetUpvotes" keeps one vote (-1, 0, 1) per player and entry,
// and an entry's score is its content upvotes plus every player's vote. "GetFavorites" lists
// a player's favourites as the profile shows them. "GetBallot" hands out four entries of the
// contest in judging and "Vote" takes the player's ranking of exactly that ballot, once.
// "GetTopUsers" and "GetTopMonthlyUsers" list the star charts of the content's "contestCharts".
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace contests_commands_detail {

constexpr const char* kInvalidMarks = "Error: Invalid contest marks";
constexpr const char* kUnknownEntry = "Error: No such contest entry";
constexpr const char* kInvalidVote = "Error: Votes must be -1, 0 or 1";
constexpr const char* kOwnEntry = "Error: You cannot vote on your own entry";
constexpr const char* kInvalidBallotVote = "Error: A vote gives each of the three medals to one entry";
constexpr const char* kNotJudging = "Error: That contest is not being judged";
constexpr const char* kNoBallot = "Error: No such ballot";
constexpr const char* kAlreadyVoted = "Error: This ballot was already voted on";

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS contests_favorites (
    player_id TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    PRIMARY KEY (player_id, entry_key));
CREATE TABLE IF NOT EXISTS contests_votes (
    player_id TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    vote INTEGER NOT NULL,
    PRIMARY KEY (player_id, entry_key));
CREATE TABLE IF NOT EXISTS contests_player_entries (
    player_id TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified REAL NOT NULL,
    PRIMARY KEY (player_id, entry_key));
CREATE TABLE IF NOT EXISTS contests_ballots (
    player_id TEXT NOT NULL,
    contest TEXT NOT NULL,
    entries_json TEXT NOT NULL,
    votes_json TEXT,
    round INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, contest));
)";

bool isEntryOf(const json& entry, const std::string& user, std::int64_t contest)
{
    return entry.is_object() && entry.value("userID", json()) == user &&
           entry.value("contestStartDate", json()).is_number() &&
           static_cast<std::int64_t>(entry["contestStartDate"].get<double>()) == contest;
}

// The content entry of an author and a contest start date (whole seconds): the contests' own
// entries, then those of the home screen's charts; null when none.
const json* findEntry(const GameContent& content, const std::string& user, std::int64_t contest)
{
    const json& document = content.document();
    const auto entries = document.find("contestEntries");
    if (entries != document.end() && entries->is_array())
        for (const json& entry : *entries)
            if (isEntryOf(entry, user, contest))
                return &entry;
    const auto charts = document.find("homeCharts");
    if (charts != document.end() && charts->is_object())
        for (const json& chart : *charts)
            if (chart.is_array())
                for (const json& entry : chart)
                    if (isEntryOf(entry, user, contest))
                        return &entry;
    return nullptr;
}

// The design as the client reads it: compact JSON text.
std::string designText(const json& entry)
{
    const json design = entry.value("design", json());
    return design.is_string() ? design.get<std::string>() : design.dump();
}

// One mark of a batch: {"user": text, "contest": whole seconds as a number}; the entry's key.
std::string markedEntry(const CommandContext& context, const json& mark)
{
    if (!mark.is_object() || !mark.value("user", json()).is_string() || !mark.value("contest", json()).is_number())
        throw CommandError(kInvalidMarks);
    const double contest = mark["contest"].get<double>();
    if (!std::isfinite(contest) || contest != std::floor(contest))
        throw CommandError(kInvalidMarks);
    const std::string user = mark["user"].get<std::string>();
    if (!findEntry(context.content, user, static_cast<std::int64_t>(contest)))
        throw CommandError(kUnknownEntry);
    return user + "++" + std::to_string(static_cast<std::int64_t>(contest));
}

const json& batchOf(const CommandContext& context, const char* member)
{
    const auto list = context.command.find(member);
    if (list == context.command.end() || !list->is_array() || list->empty())
        throw CommandError(kInvalidMarks);
    return *list;
}

// {"favorites": [{"user", "contest", "action": "ADD" | "DELETE"}]}
CommandResult setFavorites(CommandContext& context)
{
    for (const json& mark : batchOf(context, "favorites")) {
        const std::string key = markedEntry(context, mark);
        const json action = mark.value("action", json());
        if (action == "ADD")
            context.player.store().execute(
                "INSERT OR IGNORE INTO contests_favorites (player_id, entry_key) VALUES (?, ?)",
                {context.player.playerID(), key});
        else if (action == "DELETE")
            context.player.store().execute("DELETE FROM contests_favorites WHERE player_id = ? AND entry_key = ?",
                                           {context.player.playerID(), key});
        else
            throw CommandError(kInvalidMarks);
    }
    return CommandResult::none();
}

// {"votes": [{"user", "contest", "vote"}]}: the player's vote replaces an earlier one; a batch
// holding a vote on the player's own entry keeps none of its votes.
CommandResult setUpvotes(CommandContext& context)
{
    for (const json& mark : batchOf(context, "votes")) {
        const std::string key = markedEntry(context, mark);
        // A player's own entry gets no vote of its own.
        if (mark["user"] == context.playerID)
            throw CommandError(kOwnEntry);
        const json vote = mark.value("vote", json());
        if (!vote.is_number_integer() || vote.get<std::int64_t>() < -1 || vote.get<std::int64_t>() > 1)
            throw CommandError(kInvalidVote);
        context.player.store().execute(
            "INSERT OR REPLACE INTO contests_votes (player_id, entry_key, vote) VALUES (?, ?, ?)",
            {context.player.playerID(), key, vote});
    }
    return CommandResult::none();
}

// The entry's score: its content upvotes plus the stored votes of every player.
std::int64_t entryScore(PlayerStore& store, const json& entry, const std::string& key)
{
    std::int64_t score = entry.value("upvotes", json()).is_number_integer() ? entry["upvotes"].get<std::int64_t>() : 0;
    for (const json& row : store.query("SELECT SUM(vote) AS total FROM contests_votes WHERE entry_key = ?", {key}))
        if (row["total"].is_number_integer())
            score += row["total"].get<std::int64_t>();
    return score;
}

// {"user"} (the caller's own favourites when absent): {"favorites": [{"entryKey", "design",
// "upvotes"}]} in the order marked, the design as compact JSON text, "upvotes" the score.
CommandResult getFavorites(CommandContext& context)
{
    const auto user = context.command.find("user");
    const std::string player =
        user != context.command.end() && user->is_string() ? user->get<std::string>() : context.player.playerID();
    json list = json::array();
    for (const json& row : context.player.store().query(
             "SELECT entry_key FROM contests_favorites WHERE player_id = ? ORDER BY rowid", {player})) {
        const std::string key = row["entry_key"].get<std::string>();
        const std::size_t split = key.find("++");
        const json* entry = findEntry(context.content, key.substr(0, split), std::stoll(key.substr(split + 2)));
        if (entry)
            list.push_back(json{{"entryKey", key},
                                {"design", designText(*entry)},
                                {"upvotes", entryScore(context.player.store(), *entry, key)}});
    }
    return CommandResult::reply(json{{"favorites", std::move(list)}});
}

// The content's contest in state "judging" (the first in table order); null when none.
const json* judgingContest(const GameContent& content)
{
    const auto table = content.tables().find("KaloActiveContests");
    if (table == content.tables().end())
        return nullptr;
    for (const json& contest : *table)
        if (contest.is_object() && contest.value("state", json()) == "judging" && contest.value("key", json()).is_string())
            return &contest;
    return nullptr;
}

// {} when nothing is judged, else {"contest": key, "entries": [4 × {"entryKey", "Body": JSON text
// {"design", "userHandle", "user"}}]}: four entries of the content's "judgingEntries" for that
// contest and its "ballotDesigns" that are not the player's own, four further on each ballot. The ballot is kept for the player's vote; a
// player asking again while it is unvoted gets the same one.
CommandResult getBallot(CommandContext& context)
{
    const json* contest = judgingContest(context.content);
    if (!contest)
        return CommandResult::none();
    const std::string key = (*contest)["key"].get<std::string>();
    PlayerStore& store = context.player.store();
    for (const json& row : store.query(
             "SELECT entries_json FROM contests_ballots WHERE player_id = ? AND contest = ? AND votes_json IS NULL",
             {context.player.playerID(), key}))
        return CommandResult::reply(json{{"contest", key}, {"entries", json::parse(row["entries_json"].get<std::string>())}});

    // The contest's own entries, then the content's ballot designs (entries of whichever
    // contest is judged); never the player's own.
    std::vector<std::pair<const json*, std::string>> pool;
    const json& document = context.content.document();
    const auto own = document.find("judgingEntries");
    if (own != document.end() && own->is_array())
        for (const json& entry : *own)
            if (entry.is_object() && entry.value("contest", json()) == key &&
                entry.value("userID", json()) != context.player.playerID())
                pool.emplace_back(&entry, entry.value("entryKey", std::string()));
    const auto extra = document.find("ballotDesigns");
    if (extra != document.end() && extra->is_array())
        for (const json& entry : *extra)
            if (entry.is_object() && entry.value("userID", json()).is_string() &&
                entry.value("userID", json()) != context.player.playerID())
                pool.emplace_back(&entry, entry["userID"].get<std::string>() + "++" +
                                              contest->value("contestStartDate", std::string()));
    if (pool.size() < 4)
        return CommandResult::none();
    // Each new ballot of the player starts four designs further on, so later votes judge others.
    std::int64_t round = 0;
    for (const json& row : store.query("SELECT round FROM contests_ballots WHERE player_id = ? AND contest = ?",
                                       {context.player.playerID(), key}))
        round = row["round"].get<std::int64_t>() + 1;
    json entries = json::array();
    for (std::size_t n = 0; n < 4; ++n) {
        const auto& [entry, entryKey] = pool[(static_cast<std::size_t>(round) * 4 + n) % pool.size()];
        // The body is JSON text itself, so the design goes in as an object.
        const json body = {{"design", json::parse(designText(*entry), nullptr, false)},
                           {"userHandle", entry->value("userHandle", std::string())},
                           {"user", entry->value("userID", std::string())}};
        entries.push_back(json{{"entryKey", entryKey}, {"Body", body.dump()}});
    }
    if (entries.size() != 4)
        return CommandResult::none();
    store.execute("INSERT OR REPLACE INTO contests_ballots (player_id, contest, entries_json, votes_json, round) "
                  "VALUES (?, ?, ?, NULL, ?)",
                  {context.player.playerID(), key, entries.dump(), round});
    return CommandResult::reply(json{{"contest", key}, {"entries", entries}});
}

// {"entries", "contest", "votes"}: the entries of the ballot issued to this player for that
// contest (still in judging), and one vote per entry that hands out the medals 1 to 3 once each
// (0 for the fourth entry). Each ballot takes one vote.
CommandResult vote(CommandContext& context)
{
    const std::string key = command_input::text(context.command, "contest");
    const json* contest = context.content.row("KaloActiveContests", key);
    if (!contest || contest->value("state", json()) != "judging")
        throw CommandError(kNotJudging);
    const auto votes = context.command.find("votes");
    if (votes == context.command.end() || !votes->is_array() || votes->size() != 4)
        throw CommandError(kInvalidBallotVote);
    std::vector<std::int64_t> ranks;
    for (const json& value : *votes) {
        if (!value.is_number_integer())
            throw CommandError(kInvalidBallotVote);
        ranks.push_back(value.get<std::int64_t>());
    }
    std::sort(ranks.begin(), ranks.end());
    if (ranks != std::vector<std::int64_t>{0, 1, 2, 3})
        throw CommandError(kInvalidBallotVote);

    PlayerStore& store = context.player.store();
    const json found = store.query("SELECT entries_json, votes_json FROM contests_ballots WHERE player_id = ? AND contest = ?",
                                   {context.player.playerID(), key});
    if (found.empty())
        throw CommandError(kNoBallot);
    const auto entries = context.command.find("entries");
    if (entries == context.command.end() || json::parse(found[0]["entries_json"].get<std::string>()) != *entries)
        throw CommandError(kNoBallot);
    if (!found[0]["votes_json"].is_null())
        throw CommandError(kAlreadyVoted);
    store.execute("UPDATE contests_ballots SET votes_json = ? WHERE player_id = ? AND contest = ?",
                  {votes->dump(), context.player.playerID(), key});
    return CommandResult::none();
}

// The content's chart of that name ("allTime" or "month"): its players as they are listed.
CommandResult topUsers(CommandContext& context, const char* chart)
{
    const json& document = context.content.document();
    const auto charts = document.find("contestCharts");
    json players = json::array();
    if (charts != document.end() && charts->is_object() && charts->contains(chart) && (*charts)[chart].is_array())
        players = (*charts)[chart];
    return CommandResult::reply(json{{"users", players}});
}

// Every player starts with the content's "playerEntries" (entries in contests still taking
// entries); kept once the record is first sent, dated then.
void keepPlayerEntries(CommandContext& context, json&)
{
    const json& document = context.content.document();
    const auto entries = document.find("playerEntries");
    if (entries == document.end() || !entries->is_array())
        return;
    for (json row : *entries) {
        if (!row.is_object() || !row.value("key", json()).is_string())
            continue;
        row["dateModified"] = context.nowSeconds * 1000;
        context.player.store().execute(
            "INSERT OR IGNORE INTO contests_player_entries (player_id, entry_key, row_json, date_modified) "
            "VALUES (?, ?, ?, ?)",
            {context.player.playerID(), row["key"], row.dump(), context.nowSeconds * 1000});
    }
}

}  // namespace contests_commands_detail

void registerContestsCommands(CommandTable& table)
{
    using namespace contests_commands_detail;
    table.addTables(kTables, {{"contests_favorites", "player_id = ?"},
                              {"contests_votes", "player_id = ?"},
                              {"contests_player_entries", "player_id = ?"},
                              {"contests_ballots", "player_id = ?"}});
    table.add("SetFavorites", setFavorites);
    table.add("SetUpvotes", setUpvotes);
    table.add("GetFavorites", getFavorites);
    table.addUserData(keepPlayerEntries);
    table.addUserTable("KaloEntries", [](PlayerState& player, double since) {
        const json found = player.store().query("SELECT row_json FROM contests_player_entries WHERE player_id = ? AND "
                                                "date_modified > ? ORDER BY date_modified",
                                                {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
    table.add("GetBallot", getBallot);
    table.add("Vote", vote);
    table.add("GetTopUsers", [](CommandContext& context) { return topUsers(context, "allTime"); });
    table.add("GetTopMonthlyUsers", [](CommandContext& context) { return topUsers(context, "month"); });
}

}  // namespace zpgameserver
