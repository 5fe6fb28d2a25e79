// The home screen's commands: the showcase charts and the free claims (coins, a card pack,
// the first reward). Every due date is the server's own, kept per player in home_rewards; the
// amounts, intervals and cards come from the content's "homeRewards".
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "HomeCards.h"

namespace zpgameserver {

using nlohmann::json;

namespace home_commands_detail {

constexpr const char* kNoSuchChart = "Error: No such chart";
constexpr const char* kNotReady = "Error: Reward not ready";
constexpr const char* kAlreadyClaimed = "Error: Already claimed";
// The content gives its intervals in hours while home_rewards keeps milliseconds; an interval of
// 24 becomes 24 * 3,600,000 = 86,400,000.
constexpr std::int64_t kMsPerHour = 3600 * 1000;

// The two tables use different units: the due dates are milliseconds, date_modified is seconds. In
// home_collectable_cards the count is held twice, in its column and as text inside row_json, so a
// write must change both together. A card whose copies are all taken keeps its row with count 0.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS home_rewards (
    player_id TEXT PRIMARY KEY NOT NULL,
    coin_due_ms INTEGER NOT NULL,
    small_coin_due_ms INTEGER NOT NULL,
    card_due_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS home_collectable_cards (
    player_id TEXT NOT NULL,
    card_key TEXT NOT NULL,
    count INTEGER NOT NULL CHECK (count >= 0),
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, card_key));
)";

// A whole number >= 0 of a content object (or its text): "Error: Bad content" otherwise.
std::int64_t wholeSetting(const json& object, const char* name)
{
    // The setting is asked for under the stand-alone name "n", so a usable one comes back as
    // exactly one entry called "n"; an empty or differently named result is refused below.
    const Amounts amounts = command_input::contentAmounts(object, name, "n");
    auto found = amounts.find("n");
    if (amounts.size() != 1 || found == amounts.end())
        throw CommandError("Error: Bad content");
    return found->second;
}

// One of the content's "homeRewards" settings.
std::int64_t rewardSetting(const GameContent& content, const char* name)
{
    const json& document = content.document();
    auto rewards = document.find("homeRewards");
    if (rewards == document.end() || !rewards->is_object())
        throw CommandError("Error: Bad content");
    return wholeSetting(*rewards, name);
}

// The card keys a reward grants: a non-empty array of "KaloCollectableCards" row keys.
std::vector<std::string> rewardCards(const GameContent& content, const char* name)
{
    const json& document = content.document();
    auto rewards = document.find("homeRewards");
    std::vector<std::string> cards;
    // Entries that are not text or name no card row are dropped, and the error comes only when
    // none is left: of ["a", 5, "b"] with just "a" in the content, "a" is granted. A key listed
    // twice stays twice and grants two copies.
    if (rewards != document.end() && rewards->is_object())
        if (auto list = rewards->find(name); list != rewards->end() && list->is_array())
            for (const json& key : *list)
                if (key.is_string() && content.row("KaloCollectableCards", key.get<std::string>()))
                    cards.push_back(key.get<std::string>());
    if (cards.empty())
        throw CommandError("Error: Bad content");
    return cards;
}

// The due dates in milliseconds, on the same clock as nowSeconds * 1000. A reward can be claimed
// once its date is at or before now.
struct RewardDates {
    std::int64_t coinMs = 0;
    std::int64_t smallCoinMs = 0;
    std::int64_t cardMs = 0;
};

// The player's dates; a player without a row gets one now: the coins due from the account's
// start, the card pack an hour ("firstCardDelaySeconds") later.
RewardDates datesOf(CommandContext& context)
{
    PlayerStore& store = context.player.store();
    const std::string& player = context.player.playerID();
    json rows = store.query("SELECT coin_due_ms, small_coin_due_ms, card_due_ms FROM home_rewards WHERE player_id = ?",
                            {player});
    if (rows.empty()) {
        // Both created_at and nowSeconds are seconds, hence the factor after the choice; now
        // stands in when the account has no row. Created at 1,000 with a delay of 3,600 seconds,
        // the coins are due at 1,000,000 and the cards at 4,600,000.
        const json created = store.query("SELECT created_at FROM accounts WHERE player_id = ?", {player});
        const std::int64_t startMs =
            (created.empty() ? context.nowSeconds : created[0]["created_at"].get<std::int64_t>()) * 1000;
        // Read before the insert, so a bad delay setting throws while the player still has no row,
        // and the next call starts over.
        const std::int64_t cardMs = startMs + rewardSetting(context.content, "firstCardDelaySeconds") * 1000;
        store.execute("INSERT INTO home_rewards (player_id, coin_due_ms, small_coin_due_ms, card_due_ms) "
                      "VALUES (?, ?, ?, ?)",
                      {player, startMs, startMs, cardMs});
        return RewardDates{startMs, startMs, cardMs};
    }
    return RewardDates{rows[0]["coin_due_ms"].get<std::int64_t>(), rows[0]["small_coin_due_ms"].get<std::int64_t>(),
                       rows[0]["card_due_ms"].get<std::int64_t>()};
}

// Writes all three dates, so pass the whole struct from datesOf with only the claimed date
// changed. It is a plain UPDATE and does nothing for a player without a row; calling datesOf first
// is what guarantees one.
void saveDates(CommandContext& context, const RewardDates& dates)
{
    context.player.store().execute(
        "UPDATE home_rewards SET coin_due_ms = ?, small_coin_due_ms = ?, card_due_ms = ? WHERE player_id = ?",
        {dates.coinMs, dates.smallCoinMs, dates.cardMs, context.player.playerID()});
}

// Collection points: each owned copy counts its card's "points" from the content.
std::int64_t collectionPoints(CommandContext& context)
{
    const json rows = context.player.store().query(
        "SELECT card_key, count FROM home_collectable_cards WHERE player_id = ?", {context.player.playerID()});
    // Three copies of a 10-point card and one of a 50-point card make 80. Cards that have left the
    // content or carry no "points" add nothing, as does a row with count 0, but a "points" that is
    // not a whole number throws.
    std::int64_t points = 0;
    for (const json& row : rows) {
        const json* card = context.content.row("KaloCollectableCards", row["card_key"].get<std::string>());
        if (card && card->contains("points"))
            points += row["count"].get<std::int64_t>() * wholeSetting(*card, "points");
    }
    return points;
}

// The client's "KaloOwnedCollectableCards" row of an owned card.
json ownedCardRow(CommandContext& context, const std::string& key, std::int64_t count, std::int64_t dateModified)
{
    // The key must name an existing content row, because the pointer is dereferenced without a
    // test; rewardCards filters its keys for this reason.
    const json& card = *context.content.row("KaloCollectableCards", key);
    // Numbers and flags are sent as text, as in the other owned rows. "locked" starts at "0" here,
    // and addCopies puts a kept lock back over it.
    return json{{"key", key},
                {"card", key},
                {"count", std::to_string(count)},
                {"dateModified", std::to_string(dateModified)},
                {"isActive", "1"},
                {"itemType", card.value("itemType", "")},
                {"itemKey", card.value("itemKey", "")},
                {"setKey", card.value("setKey", "")},
                {"groupKey", card.value("groupKey", "")},
                {"locked", "0"}};
}

// Adds one copy of each card: the new rows go to the client before the answer, with the
// reward to show and the record's card date and new points.
CommandResult grantCards(CommandContext& context, const std::vector<std::string>& cards, std::int64_t cardDateMs)
{
    CommandResult result;
    // The copies must be stored before collectionPoints runs below, since it sums the table; in
    // the other order the client would be sent the points without the new cards. cardDateMs is
    // only reported here, so the caller has to save it.
    const json rows = home_cards::addCopies(context, cards);
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", rows}}}});
    result.clientCommands.push_back(json{{"command", "GotReward"}, {"KaloCollectableCards", cards}, {"crate", "DailyCrate"}});
    result.clientCommands.push_back(
        json{{"command", "SetUserData"}, {"dateCardReward", cardDateMs}, {"points", collectionPoints(context)}});
    return result;
}

CommandResult getTopEntries(CommandContext& context)
{
    auto chart = context.command.find("chart");
    if (chart == context.command.end() || !chart->is_number_integer())
        return CommandResult::failure(kNoSuchChart);
    const json& document = context.content.document();
    auto charts = document.find("homeCharts");
    // The charts are keyed by the number's text: a "chart" of 3 looks up "3". A number sent as
    // text was already refused above.
    const std::string name = std::to_string(chart->get<std::int64_t>());
    if (charts == document.end() || !charts->is_object() || !charts->contains(name) || !(*charts)[name].is_array())
        return CommandResult::failure(kNoSuchChart);
    json entries = json::array();
    for (const json& entry : (*charts)[name]) {
        // A copy, because the content is read-only here and must keep its "design" as an object
        // for the next request.
        json out = entry;
        // The client reads the design as the text of an item.
        if (out.contains("design") && out["design"].is_object())
            out["design"] = out["design"].dump();
        entries.push_back(std::move(out));
    }
    return CommandResult::reply(json{{"entries", std::move(entries)}});
}

// The large reward when its date has come, else the small one; refused before either.
CommandResult claimGoldReward(CommandContext& context)
{
    RewardDates dates = datesOf(context);
    const std::int64_t nowMs = context.nowSeconds * 1000;
    // A date equal to now counts as due. When the large reward is due the small date is not looked
    // at, so one claim pays one reward, never both.
    const bool large = dates.coinMs <= nowMs;
    if (!large && dates.smallCoinMs > nowMs)
        return CommandResult::failure(kNotReady);
    const std::int64_t amount = rewardSetting(context.content, large ? "goldCoins" : "smallGoldCoins");
    context.player.credit({{"goldCoins", amount}});
    // A large claim moves both dates, a small one only its own. With intervals of 24 and 4 hours,
    // a large claim at hour 0 sets 24 and 4; a small claim at hour 4 then sets the small date to 8
    // and leaves the large at 24. Waits count from the claim, not from the old due date, so
    // unclaimed rewards do not pile up.
    if (large)
        dates.coinMs = nowMs + rewardSetting(context.content, "coinRewardHours") * kMsPerHour;
    dates.smallCoinMs = nowMs + rewardSetting(context.content, "smallCoinRewardHours") * kMsPerHour;
    saveDates(context, dates);
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "SetUserData"},
                                         {"goldCoins", context.player.balance("goldCoins")},
                                         {"dateCoinReward", dates.coinMs},
                                         {"dateSmallCoinReward", dates.smallCoinMs}});
    return result;
}

CommandResult claimCardReward(CommandContext& context)
{
    RewardDates dates = datesOf(context);
    const std::int64_t nowMs = context.nowSeconds * 1000;
    if (dates.cardMs > nowMs)
        return CommandResult::failure(kNotReady);
    // The card list and the interval are both read before the date is saved, so bad content throws
    // with the pack still due.
    const std::vector<std::string> cards = rewardCards(context.content, "cards");
    dates.cardMs = nowMs + rewardSetting(context.content, "cardRewardHours") * kMsPerHour;
    saveDates(context, dates);
    return grantCards(context, cards, dates.cardMs);
}

// A gift for a new collector, once per account; the pack's own timer is left as it is.
CommandResult claimFirstReward(CommandContext& context)
{
    // Checked before claimOnce, so that a bad list does not use up the player's single claim.
    const std::vector<std::string> cards = rewardCards(context.content, "firstRewardCards");
    if (!context.player.claimOnce("home-first-reward", context.nowSeconds))
        return CommandResult::failure(kAlreadyClaimed);
    // datesOf is called only to report the pack's current date, though it also creates the
    // player's dates if there are none yet.
    return grantCards(context, cards, datesOf(context).cardMs);
}

}  // namespace home_commands_detail

// The player's collection points, for the other areas' rules (founding a clan).
std::int64_t playerCollectionPoints(CommandContext& context) { return home_commands_detail::collectionPoints(context); }

// Works card by card, writing each before reading the next, so a repeated key counts up: with 2
// owned, the same key twice returns two rows with counts 3 and 4. The rows carry the new totals,
// not the number added.
json home_cards::addCopies(CommandContext& context, const std::vector<std::string>& cards)
{
    PlayerStore& store = context.player.store();
    json rows = json::array();
    for (const std::string& key : cards) {
        const json found = store.query(
            "SELECT count, row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ?",
            {context.player.playerID(), key});
        const std::int64_t count = found.empty() ? 1 : found[0]["count"].get<std::int64_t>() + 1;
        json row = home_commands_detail::ownedCardRow(context, key, count, context.nowSeconds);
        // A new copy keeps the player's lock on the ones he has.
        if (!found.empty()) {
            // Parsing without exceptions gives a non-object for unreadable text, and the fresh
            // row's unlocked default then stands. The rest of the row is rebuilt from the content.
            const json kept = json::parse(found[0]["row_json"].get<std::string>(), nullptr, false);
            if (kept.is_object())
                for (const char* member : {"locked", "lockTime"})
                    if (kept.contains(member))
                        row[member] = kept[member];
        }
        // Replaces the row by its key of player and card. The new date_modified is what makes the
        // "KaloOwnedCollectableCards" user table pick the change up.
        store.execute("INSERT OR REPLACE INTO home_collectable_cards (player_id, card_key, count, row_json, "
                      "date_modified) VALUES (?, ?, ?, ?, ?)",
                      {context.player.playerID(), key, count, row.dump(), context.nowSeconds});
        rows.push_back(row);
    }
    return rows;
}

// Gives 0 for anything it cannot read, so a caller cannot tell a missing member from a real 0. A
// JSON integer is returned as it is, even negative, while text may hold digits only: "-5" gives 0,
// and so does the number 5.5.
std::int64_t home_cards::wholeNumberOf(const json& row, const char* key)
{
    const auto found = row.is_object() ? row.find(key) : row.end();
    if (found == row.end())
        return 0;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (!found->is_string())
        return 0;
    const std::string& text = found->get_ref<const std::string&>();
    // Eighteen digits fit a 64-bit integer, whose largest value has nineteen, so stoll below
    // cannot overflow or throw.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(text);
}

// Gives NaN for what is not a number, so that every ordered comparison with it is false: an event
// without a start date is never running, and a price test written as !(price >= 0) refuses it.
double home_cards::rowNumber(const json& row, const char* key)
{
    const auto found = row.is_object() ? row.find(key) : row.end();
    if (found == row.end())
        return std::nan("");
    if (found->is_number())
        return found->get<double>();
    if (!found->is_string())
        return std::nan("");
    const std::string& text = found->get_ref<const std::string&>();
    std::size_t used = 0;
    try {
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so the whole text must have been
        // consumed: "12abc" uses 3 of 6 characters and gives NaN. Empty or out-of-range text
        // throws instead and ends in the catch.
        return used == text.size() ? value : std::nan("");
    } catch (const std::exception&) {
        return std::nan("");
    }
}

// Answers 0 both for a card never owned and for one whose copies were all removed.
std::int64_t home_cards::ownedCount(CommandContext& context, const std::string& card)
{
    const json found = context.player.store().query(
        "SELECT count FROM home_collectable_cards WHERE player_id = ? AND card_key = ?", {context.player.playerID(), card});
    return found.empty() ? 0 : found[0]["count"].get<std::int64_t>();
}

json home_cards::removeCopies(CommandContext& context, const std::map<std::string, std::int64_t>& copies)
{
    PlayerStore& store = context.player.store();
    json rows = json::array();
    for (const auto& [key, taken] : copies) {
        const json found = store.query(
            "SELECT count, row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ?",
            {context.player.playerID(), key});
        // A negative amount would add copies through the subtraction below, so it is refused like
        // a shortage. The map holds each key once, so this one comparison covers everything taken
        // of that card.
        if (found.empty() || taken < 0 || found[0]["count"].get<std::int64_t>() < taken)
            throw CommandError("Error: Card not owned");
        const std::int64_t count = found[0]["count"].get<std::int64_t>() - taken;
        // The stored row is edited, not rebuilt, so its lock and other members survive. Taking 3
        // of 3 leaves a row with count "0", which still goes to the client and tells it the card
        // is gone.
        json row = json::parse(found[0]["row_json"].get<std::string>());
        row["count"] = std::to_string(count);
        row["dateModified"] = std::to_string(context.nowSeconds);
        store.execute("UPDATE home_collectable_cards SET count = ?, row_json = ?, date_modified = ? WHERE player_id = ? "
                      "AND card_key = ?",
                      {count, row.dump(), context.nowSeconds, context.player.playerID(), key});
        rows.push_back(std::move(row));
    }
    return rows;
}

void registerHomeCommands(CommandTable& table)
{
    using namespace home_commands_detail;
    table.addTables(kTables, {{"home_rewards", "player_id = ?"}, {"home_collectable_cards", "player_id = ?"}});
    table.add("GetTopEntries", getTopEntries);
    table.add("ClaimCollectableGoldReward", claimGoldReward);
    table.add("ClaimCollectableCardReward", claimCardReward);
    table.add("ClaimFirstReward", claimFirstReward);
    // The record's reward dates, coins and points are the server's, not the content's.
    table.addUserData([](CommandContext& context, json& userData) {
        // Building the user record can be what first writes the player's dates; they start from
        // the account's creation, so it does not matter whether a record or a claim comes first.
        const RewardDates dates = datesOf(context);
        userData["dateCoinReward"] = dates.coinMs;
        userData["dateSmallCoinReward"] = dates.smallCoinMs;
        userData["dateCardReward"] = dates.cardMs;
        userData["goldCoins"] = context.player.balance("goldCoins");
        userData["points"] = collectionPoints(context);
    });
    table.addUserTable("KaloOwnedCollectableCards", [](PlayerState& player, double since) {
        // "since" is compared with seconds and strictly, so a row changed in exactly that second
        // is left out. The card key gives a fixed order to cards changed in the same second, as
        // those of one pack are.
        const json found = player.store().query(
            "SELECT row_json FROM home_collectable_cards WHERE player_id = ? AND date_modified > ? "
            "ORDER BY date_modified, card_key",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
