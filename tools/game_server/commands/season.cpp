// The season pass: the player's status per month (points, gold pass, claimed rewards and the
// month's task periods), finishing tasks and claiming rewards. The season rows and the task
// catalogue are the content's "KaloSeasons" and "KaloSeasonTask" tables; the task lists of
// the periods and the demo player's state come from the content's "season". Everything is
// checked against the server's own rows and clock: a client never names its points, its pass
// or a reward's contents.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace season_commands_detail {

// Some of these texts are thrown as CommandError (kBadMonth, kBadContent) and the rest are
// returned through CommandResult::failure, so a helper without a result to return throws and a
// command returns.
constexpr const char* kBadMonth = "Bad month";
constexpr const char* kTaskNotAvailable = "Task not available";
constexpr const char* kMalformed = "Error: Malformed request";
constexpr const char* kBadContent = "Error: Bad content";
constexpr const char* kNoStatus = "No season status for that month";
constexpr const char* kOtherMonth = "That season is not running";
constexpr const char* kNotReached = "That level has not been reached";
constexpr const char* kNoPass = "A gold pass is needed for that reward";
constexpr const char* kClaimed = "That reward has been claimed already";
constexpr const char* kNoReward = "There is no reward at that level";
// Period dates and modification times are in milliseconds, while context.nowSeconds is in seconds
// and has to be multiplied by 1000 before it is compared with them.
constexpr std::int64_t kDayMs = 86400LL * 1000;
constexpr int kLevels = 30;
// One standard reward for every two levels, against one gold reward per level. The sizes of the
// flag arrays in a status row and the size checks in trackOf both rest on these two counts.
constexpr int kStandardRewards = 15;

// The key of season_status has the month number but no year, so a player has at most one row per
// month number and next year's status replaces this year's. The year itself is inside row_json.
// The date_modified column repeats the row's own "dateModified" so that rowsSince can filter and
// sort in SQL.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS season_status (
    player_id TEXT NOT NULL,
    month INTEGER NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, month));
CREATE TABLE IF NOT EXISTS season_entries (
    player_id TEXT NOT NULL,
    entry_key TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, entry_key));
)";

// Gives one member of the content's "season" object. A missing section and a missing member both
// throw, so callers check only the type of what they get.
const json& seasonContent(const GameContent& content, const char* member)
{
    const json& document = content.document();
    const auto season = document.find("season");
    if (season == document.end() || !season->is_object() || !season->contains(member))
        throw CommandError(kBadContent);
    return (*season)[member];
}

// Breaks a time into UTC parts whatever the host's time zone. As in the C library, tm_mon runs
// from 0 to 11 and tm_year counts from 1900.
std::tm utcOf(std::int64_t seconds)
{
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    return parts;
}

// The month is zero-based and the day one-based. For example, year 1970 with month 1 is the first
// of February, 31 days after the epoch: 2678400000. timegm reads the parts as UTC, matching utcOf;
// mktime would shift the periods by the host's time zone.
std::int64_t monthStartMs(int year, int month, int day = 1)
{
    std::tm start{};
    start.tm_year = year - 1900;
    start.tm_mon = month;
    start.tm_mday = day;
    return static_cast<std::int64_t>(timegm(&start)) * 1000;
}

// Zero-based like the "month" of a command, so the two compare directly. The month turns over at
// midnight UTC.
int currentMonth(const CommandContext& context)
{
    return utcOf(context.nowSeconds).tm_mon;
}

// A month ahead of (or at) the server's month belongs to this year, one behind it to the next.
int yearOfMonth(const CommandContext& context, int month)
{
    // With the clock in month 10 of 2030, month 10 and month 11 give 2030, and month 1 gives 2031.
    const std::tm now = utcOf(context.nowSeconds);
    return month >= now.tm_mon ? now.tm_year + 1900 : now.tm_year + 1901;
}

// Copies a list of task keys out of the content. An empty list is accepted and gives a period
// without tasks.
std::vector<std::string> keyList(const json& list)
{
    std::vector<std::string> keys;
    if (!list.is_array())
        throw CommandError(kBadContent);
    for (const json& key : list) {
        if (!key.is_string())
            throw CommandError(kBadContent);
        keys.push_back(key.get<std::string>());
    }
    return keys;
}

// "Done" runs parallel to "Tasks": flag i belongs to task i. finishTasks indexes both with the
// same number, so their lengths must stay equal.
json period(std::int64_t startMs, const std::vector<std::string>& keys)
{
    return json{{"Date", startMs}, {"Tasks", keys}, {"Done", std::vector<int>(keys.size(), 0)}};
}

// The month's periods: one per day with the daily tasks, four weeks of seven days.
json makePeriods(const CommandContext& context, int year, int month)
{
    const std::vector<std::string> daily = keyList(seasonContent(context.content, "dailyTasks"));
    const json& weeks = seasonContent(context.content, "weeklyTasks");
    if (!weeks.is_array() || weeks.size() != 4)
        throw CommandError(kBadContent);
    json periods = {{"Daily", json::array()}, {"Weekly", json::array()}};
    const std::int64_t start = monthStartMs(year, month);
    // The end is the first moment of the next month and is itself excluded by the loop below.
    // December has to step to month 0 of the following year.
    const std::int64_t end = month == 11 ? monthStartMs(year + 1, 0) : monthStartMs(year, month + 1);
    // UTC days have no daylight saving shifts, so adding kDayMs lands on each midnight: a 31-day
    // month gets 31 periods, all with the same daily tasks.
    for (std::int64_t day = start; day < end; day += kDayMs)
        periods["Daily"].push_back(period(day, daily));
    // The weeks start on days 1, 8, 15 and 22 of the month, not on a fixed weekday. No fifth week
    // starts on day 29.
    for (std::size_t week = 0; week < 4; ++week)
        periods["Weekly"].push_back(period(start + static_cast<std::int64_t>(week) * 7 * kDayMs, keyList(weeks[week])));
    return periods;
}

// Gives a null value when the player has no row for the month, so callers test is_object() before
// using it. The year is not looked at here; statusOf does that.
json loadStatus(CommandContext& context, int month)
{
    const json found = context.player.store().query(
        "SELECT row_json FROM season_status WHERE player_id = ? AND month = ?", {context.player.playerID(), month});
    const json rows = PlayerStore::objectsOfColumn(found, "row_json");
    return rows.empty() ? json() : rows[0];
}

// Stamps the caller's row as well as the stored one, which is why it takes a reference: a reply
// built afterwards carries the same "dateModified" as the database.
void saveStatus(CommandContext& context, int month, json& row)
{
    const std::int64_t nowMs = context.nowSeconds * 1000;
    row["dateModified"] = nowMs;
    context.player.store().execute(
        "INSERT OR REPLACE INTO season_status (player_id, month, row_json, date_modified) VALUES (?, ?, ?, ?)",
        {context.player.playerID(), month, row.dump(), nowMs});
}

// The status of the month, made afresh when there is none or it belongs to another year; the
// demo player starts the server's current month with the content's points.
json statusOf(CommandContext& context, int month)
{
    const int year = yearOfMonth(context, month);
    json row = loadStatus(context, month);
    // A row left from the same month of another year fails this test and is replaced below, with
    // its points, pass and claimed flags starting again.
    if (row.is_object() && row.value("year", std::string()) == std::to_string(year))
        return row;
    const bool running = month == currentMonth(context);
    // Checked even for a month that is not running and will start at 0 points, so faulty content
    // shows up on whichever month is asked for first.
    const json& points = seasonContent(context.content, "demoPoints");
    if (!points.is_number_integer())
        throw CommandError(kBadContent);
    // Numbers in the row are kept as text, "points" included, so they are read back through
    // integerText. The flags in "rewards" and in the periods' "Done" lists are real integers, 0 or
    // 1.
    row = json{{"key", std::to_string(month)},
               {"name", "Season " + std::to_string(month)},
               {"isActive", "1"},
               {"productTarget", "128"},
               {"year", std::to_string(year)},
               {"points", std::to_string(running ? points.get<std::int64_t>() : 0)},
               {"ownSeasonPass", "0"},
               {"rewards", {{"Standard", std::vector<int>(kStandardRewards, 0)}, {"Gold", std::vector<int>(kLevels, 0)}}},
               {"tasks", makePeriods(context, year, month)}};
    // Stored at once, even when the player merely asked for the tasks; ClaimAllSeasonRewards works
    // on a stored row and does not make one.
    saveStatus(context, month, row);
    return row;
}

// An integer text of a row ("240"); a fault of the content or the stored state otherwise.
std::int64_t integerText(const json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end() || !found->is_string())
        throw CommandError(kBadContent);
    try {
        std::size_t used = 0;
        const std::int64_t value = std::stoll(found->get<std::string>(), &used);
        // stoll stops at the first character it can't use, so "240x" gives 240 with three
        // characters used out of four. Comparing the lengths refuses such a text instead of taking
        // its leading digits.
        if (used == found->get<std::string>().size())
            return value;
    } catch (const std::exception&) {
    }
    // Reached when the text has trailing characters and also when stoll threw, because it is not a
    // number or does not fit; the empty handler above lets both end in the same error.
    throw CommandError(kBadContent);
}

std::int64_t pointsOf(const json& row)
{
    return integerText(row, "points");
}

// The client takes table rows as a list, so the single status row is wrapped in one.
CommandResult statusReply(const json& row)
{
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloUserSeasonStatus", {row}}}}});
    return result;
}

// Accepts 0 to 11, so December is 11 and 12 is refused. Throws instead of returning a failure,
// which lets callers use the result directly.
int monthOf(const CommandContext& context)
{
    const auto month = context.command.find("month");
    if (month == context.command.end() || !month->is_number_integer() || *month < 0 || *month > 11)
        throw CommandError(kBadMonth);
    return month->get<int>();
}

CommandResult getTasks(CommandContext& context)
{
    return statusReply(statusOf(context, monthOf(context)));
}

// Each listed task must be in a period of the running month that has begun (a day period only
// on its own day), not done yet; one that is not fails the whole batch.
CommandResult finishTasks(CommandContext& context)
{
    const auto tasks = context.command.find("tasks");
    if (tasks == context.command.end() || !tasks->is_array() || tasks->empty())
        return CommandResult::failure(kMalformed);
    const int month = currentMonth(context);
    // A working copy. Points and done flags change here and are stored after the loop, so
    // returning early on a bad task drops the credits of the tasks before it.
    json row = statusOf(context, month);
    std::int64_t points = pointsOf(row);
    const std::int64_t nowMs = context.nowSeconds * 1000;
    for (const json& task : *tasks) {
        // The types are checked before the get calls below, which would throw the JSON library's
        // own exception on a wrong one.
        if (!task.is_object() || !task.contains("key") || !task["key"].is_string() || !task.contains("startDate") ||
            !task["startDate"].is_number() || !task.contains("daily") || !task["daily"].is_boolean())
            return CommandResult::failure(kMalformed);
        const bool daily = task["daily"].get<bool>();
        const std::string key = task["key"].get<std::string>();
        // Read as a double because the client may send the date as either kind of JSON number.
        // Millisecond times of this size are far below 2^53, so the equality test with the
        // period's start is exact.
        const double startDate = task["startDate"].get<double>();
        bool credited = false;
        for (json& period : row["tasks"][daily ? "Daily" : "Weekly"]) {
            const std::int64_t start = period["Date"].get<std::int64_t>();
            // A daily period is open from its start until just before start + kDayMs. A weekly one
            // has no end here: once begun, its tasks can be finished for as long as the month is
            // running.
            if (static_cast<double>(start) != startDate || start > nowMs || (daily && nowMs >= start + kDayMs))
                continue;
            for (std::size_t i = 0; i < period["Tasks"].size() && !credited; ++i) {
                // Flags set earlier in the same batch count too. A task sent twice for one period
                // finds its flag at 1 the second time, and unless the period lists that key again
                // the batch fails.
                if (period["Tasks"][i] != key || period["Done"][i] == 1)
                    continue;
                const json& catalogue = command_input::contentRow(context.content, "KaloSeasonTask", key, "task");
                // The catalogue must agree with the list the client named, so a weekly task placed
                // among the daily ones by the content is not credited.
                if (catalogue.value("isDaily", std::string()) != (daily ? "1" : "0"))
                    continue;
                points += integerText(catalogue, "points");
                period["Done"][i] = 1;
                credited = true;
            }
        }
        if (!credited)
            return CommandResult::failure(kTaskNotAvailable);
    }
    // Goes back to text, the form pointsOf expects. Starting from "240", tasks worth 10 and 20
    // store "270".
    row["points"] = std::to_string(points);
    saveStatus(context, month, row);
    return statusReply(row);
}

// What is needed to judge and pay one track of a season, held as copies. For the gold track and
// the standard one alike, the thresholds are the full list of 30.
struct Track {
    json rewards;  // the track's reward definitions
    json thresholds;
};

Track trackOf(const GameContent& content, int month, bool gold)
{
    // The key uses the zero-based month, so January's season is "Season0".
    const json* season = content.row("KaloSeasons", "Season" + std::to_string(month));
    if (!season || !season->contains("rewards") || !(*season)["rewards"].is_object())
        throw CommandError(kBadContent);
    const json& rewards = (*season)["rewards"];
    const json list = rewards.value(gold ? "Gold" : "Standard", json());
    const json thresholds = rewards.value("Points", json());
    // These sizes are what keep later indexing in range: claimReward and refusal use indexes up to
    // 29 for gold and 14 for standard without checking the lists again.
    if (!list.is_array() || list.size() != static_cast<std::size_t>(gold ? kLevels : kStandardRewards) ||
        !thresholds.is_array() || thresholds.size() != static_cast<std::size_t>(kLevels))
        throw CommandError(kBadContent);
    return {list, thresholds};
}

// Why reward `index` of the track may not be claimed; "" when it may.
std::string refusal(const json& row, const Track& track, bool gold, std::size_t index)
{
    const std::int64_t points = pointsOf(row);
    // Standard reward i sits at every second level and needs the points of threshold 2 * i + 1:
    // reward 0 uses threshold 1, reward 3 uses threshold 7 and reward 14 uses the last, 29. Gold
    // reward i uses threshold i.
    const json& threshold = track.thresholds[gold ? index : 2 * index + 1];
    if (!threshold.is_number_integer())
        throw CommandError(kBadContent);
    // The order of the tests decides which reason the player sees: claimed comes before points,
    // and points before the missing pass.
    if (row["rewards"][gold ? "Gold" : "Standard"][index] == 1)
        return kClaimed;
    if (points < threshold.get<std::int64_t>())
        return kNotReached;
    if (gold && row.value("ownSeasonPass", std::string()) != "1")
        return kNoPass;
    return "";
}

// Marks the reward claimed and adds its coins, rubies and crate to what the reply grants.
void grant(CommandContext& context, json& row, const Track& track, bool gold, std::size_t index, json& gotReward)
{
    row["rewards"][gold ? "Gold" : "Standard"][index] = 1;
    const json& reward = track.rewards[index];
    const Amounts coins = reward.contains("GoldCoins") ? command_input::contentAmounts(reward, "GoldCoins", "goldCoins")
                                                       : Amounts{{"goldCoins", 0}};
    const Amounts rubies =
        reward.contains("Rubies") ? command_input::contentAmounts(reward, "Rubies", "Rubies") : Amounts{{"Rubies", 0}};
    context.player.credit(coins);
    context.player.credit(rubies);
    gotReward["goldCoins"] = gotReward.value("goldCoins", std::int64_t{0}) + coins.at("goldCoins");
    gotReward["totalGoldCoins"] = gotReward["goldCoins"];
    gotReward["totalRubies"] = gotReward.value("totalRubies", std::int64_t{0}) + rubies.at("Rubies");
    if (reward.contains("PreviewImageKey")) {
        if (!reward["PreviewImageKey"].is_string())
            throw CommandError(kBadContent);
        command_input::contentRow(context.content, "KaloCrate", reward["PreviewImageKey"].get<std::string>(), "crate");
        gotReward["crate"] = reward["PreviewImageKey"];
    }
}

CommandResult claimReply(CommandContext& context, int month, json& row, const json& gotReward)
{
    saveStatus(context, month, row);
    CommandResult result = statusReply(row);
    result.clientCommands.push_back(json{{"command", "SetUserData"},
                                         {"goldCoins", context.player.balance("goldCoins")},
                                         {"rubies", context.player.balance("Rubies")}});
    result.clientCommands.push_back(gotReward);
    return result;
}

// "level" is the gold reward's index, or twice the standard reward's index.
CommandResult claimReward(CommandContext& context)
{
    const int month = monthOf(context);
    const auto level = context.command.find("level");
    const auto gold = context.command.find("goldPass");
    if (level == context.command.end() || !level->is_number_integer() || gold == context.command.end() ||
        !gold->is_boolean())
        return CommandResult::failure(kMalformed);
    if (month != currentMonth(context))
        return CommandResult::failure(kOtherMonth);
    const bool isGold = gold->get<bool>();
    const std::int64_t number = level->get<std::int64_t>();
    if (number < 0 || (isGold ? number >= kLevels : (number % 2 != 0 || number / 2 >= kStandardRewards)))
        return CommandResult::failure(kNoReward);
    const std::size_t index = static_cast<std::size_t>(isGold ? number : number / 2);
    json row = statusOf(context, month);
    const Track track = trackOf(context.content, month, isGold);
    const std::string refused = refusal(row, track, isGold, index);
    if (!refused.empty())
        return CommandResult::failure(refused);
    json gotReward = {{"command", "GotReward"}};
    grant(context, row, track, isGold, index, gotReward);
    return claimReply(context, month, row, gotReward);
}

CommandResult claimAllSeasonRewards(CommandContext& context)
{
    const int month = monthOf(context);
    json row = loadStatus(context, month);
    if (!row.is_object())
        return CommandResult::failure(kNoStatus);
    json gotReward = {{"command", "GotReward"}};
    bool any = false;
    for (const bool gold : {false, true}) {
        const Track track = trackOf(context.content, month, gold);
        for (std::size_t i = 0; i < track.rewards.size(); ++i)
            if (refusal(row, track, gold, i).empty()) {
                grant(context, row, track, gold, i, gotReward);
                any = true;
            }
    }
    if (!any)
        return CommandResult::none();
    return claimReply(context, month, row, gotReward);
}

// The demo player's judged contest entry, dated at its first start so that it counts for the
// season's periods that had begun by then.
json demoEntry(CommandContext& context)
{
    const json& entry = seasonContent(context.content, "demoEntry");
    if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string() || !entry.contains("design"))
        throw CommandError(kBadContent);
    const std::string key = entry["key"].get<std::string>();
    PlayerStore& store = context.player.store();
    const json found = store.query("SELECT row_json FROM season_entries WHERE player_id = ? AND entry_key = ?",
                                   {context.player.playerID(), key});
    const json rows = PlayerStore::objectsOfColumn(found, "row_json");
    if (!rows.empty())
        return rows[0];
    const std::int64_t nowMs = context.nowSeconds * 1000;
    json row = entry;
    row.erase("contest");
    row.erase("medal");
    row["design"] = entry["design"].dump();
    row["dateModified"] = nowMs;
    row["isActive"] = "1";
    row["productTarget"] = "128";
    store.execute("INSERT INTO season_entries (player_id, entry_key, row_json, date_modified) VALUES (?, ?, ?, ?)",
                  {context.player.playerID(), key, row.dump(), nowMs});
    return row;
}

void demoCrateSlots(CommandContext& context, json& userData)
{
    const json& document = context.content.document();
    if (!document.contains("season"))
        return;  // content without a season (other areas' test sets)
    demoEntry(context);
    const json& entry = seasonContent(context.content, "demoEntry");
    if (!entry.contains("contest") || !entry["contest"].is_string() || !entry.contains("medal") ||
        !entry["medal"].is_number_integer())
        throw CommandError(kBadContent);
    if (!userData.contains("crateSlots") || !userData["crateSlots"].is_object())
        userData["crateSlots"] = {{"bonus", json::array()}, {"earned", json::array()}};
    json& earned = userData["crateSlots"]["earned"];
    if (!earned.is_array())
        earned = json::array();
    earned.push_back({{"status", "Ready"},
                      {"contest", entry["contest"].get<std::string>() + "-" + entry["key"].get<std::string>()},
                      {"new_medal", entry["medal"]}});
}

json rowsSince(PlayerState& player, const char* table, double since)
{
    const json found = player.store().query(std::string("SELECT row_json FROM ") + table +
                                                " WHERE player_id = ? AND date_modified > ? ORDER BY date_modified",
                                            {player.playerID(), since});
    return PlayerStore::objectsOfColumn(found, "row_json");
}

}  // namespace season_commands_detail

void registerSeasonCommands(CommandTable& table)
{
    using namespace season_commands_detail;
    table.addTables(kTables, {{"season_status", "player_id = ?"}, {"season_entries", "player_id = ?"}});
    table.add("GetTasks", getTasks);
    table.add("FinishTasks", finishTasks);
    table.add("ClaimReward", claimReward);
    table.add("ClaimAllSeasonRewards", claimAllSeasonRewards);
    table.addUserData(demoCrateSlots);
    table.addUserTable("KaloUserSeasonStatus",
                       [](PlayerState& player, double since) { return rowsSince(player, "season_status", since); });
    table.addUserTable("KaloEntries",
                       [](PlayerState& player, double since) { return rowsSince(player, "season_entries", since); });
}

}  // namespace zpgameserver
