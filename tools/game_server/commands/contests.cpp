// The design contests: the entries of judged contests (content "contestEntries") and the
// players' marks on them, sent by the client's row sync. "SetFavorites" keeps or drops a
// player's favourite entries; "SetUpvotes" keeps one vote (-1, 0, 1) per player and entry,
// and an entry's score is its content upvotes plus every player's vote. "GetFavorites" lists
// a player's favourites as the profile shows them.
#include <cmath>
#include <string>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace contests_commands_detail {

constexpr const char* kInvalidMarks = "Error: Invalid contest marks";
constexpr const char* kUnknownEntry = "Error: No such contest entry";
constexpr const char* kInvalidVote = "Error: Votes must be -1, 0 or 1";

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

// {"votes": [{"user", "contest", "vote"}]}: the player's vote replaces an earlier one.
CommandResult setUpvotes(CommandContext& context)
{
    for (const json& mark : batchOf(context, "votes")) {
        const std::string key = markedEntry(context, mark);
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

}  // namespace contests_commands_detail

void registerContestsCommands(CommandTable& table)
{
    using namespace contests_commands_detail;
    table.addTables(kTables);
    table.add("SetFavorites", setFavorites);
    table.add("SetUpvotes", setUpvotes);
    table.add("GetFavorites", getFavorites);
}

}  // namespace zpgameserver
