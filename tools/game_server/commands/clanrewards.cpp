// The clan's weekly rewards: "ClaimClanRewards" takes one reward of each tier the clan unlocked
// last week, and a bonus reward when the player's own XP last week reached the threshold. The
// tiers and threshold come from the configuration the server sends ("/ClanConfig/ClanXPRewards"
// of the "default" row), the offer from last week's "KaloClanRewardStore" row, and the player's
// weekly XP from the content's "clanRewards" section; weeks are server seconds / 604800.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ClanDirectory.h"
#include "CommandTable.h"
#include "SeededDraws.h"
#include "HomeCards.h"
#include "StoreDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace clan_reward_commands_detail {

constexpr std::int64_t kWeekSeconds = 604800;
// The columns a player may choose in a tier are therefore 0 to 2.
constexpr int kRewardsPerTier = 3;
// Limits both the tiers a clan can unlock and the length of "rewardIndexes".
constexpr int kMostTiers = 6;

// The player is the primary key, so there is one row per player, and it holds only the latest week
// claimed.
const char* const kTables =
    "CREATE TABLE IF NOT EXISTS clanrewards_claims (player_id TEXT PRIMARY KEY, period INTEGER NOT NULL);";

std::int64_t weekOf(std::int64_t seconds)
{
    // Whole division, so a week begins at each multiple of 604800: second 1700000000 falls in week
    // 2810, and the week to claim then is 2809.
    return seconds / kWeekSeconds;
}

// The last week the player claimed; -1 before the first claim.
std::int64_t claimedPeriod(CommandContext& context)
{
    const json rows =
        context.player.store().query("SELECT period FROM clanrewards_claims WHERE player_id = ?", {context.playerID});
    // -1 lies below any week from 0 on, so a player without a row passes the check for an earlier
    // claim.
    return !rows.empty() && rows[0]["period"].is_number_integer() ? rows[0]["period"].get<std::int64_t>() : -1;
}

const json& section(const GameContent& content)
{
    // An empty object stands in for a missing section, so lookups in it find nothing and
    // personalXP gives 0.
    static const json none = json::object();
    const auto found = content.document().find("clanRewards");
    return found != content.document().end() && found->is_object() ? *found : none;
}

// The player's own XP this week and last week, as the content gives every player.
std::int64_t personalXP(const GameContent& content, bool lastWeek)
{
    const json& weeks = section(content);
    const auto value = weeks.find(lastWeek ? "lastWeekXP" : "thisWeekXP");
    return value != weeks.end() && value->is_number_integer() ? value->get<std::int64_t>() : 0;
}

// "/ClanConfig/ClanXPRewards" of the configuration's "default" row.
json rewardsConfiguration(const GameContent& content)
{
    // Configuration that is missing or has another shape stops the claim with an error rather than
    // passing for a week without rewards.
    const json* row = content.row("KaloConfig", "default");
    if (!row || !row->contains("configData"))
        throw CommandError("Error: Bad content");
    const json& data = (*row)["configData"];
    if (!data.is_object() || !data.contains("ClanConfig") || !data["ClanConfig"].is_object() ||
        !data["ClanConfig"].contains("ClanXPRewards") || !data["ClanConfig"]["ClanXPRewards"].is_object())
        throw CommandError("Error: Bad content");
    return data["ClanConfig"]["ClanXPRewards"];
}

// Counts the thresholds from the start of the list up to the first one above `clanXP`, so they
// have to be in ascending order. With 100, 300 and 600, a clan with 350 XP has two tiers; reaching
// a threshold exactly unlocks its tier.
int unlockedTiers(const json& configuration, std::int64_t clanXP)
{
    const auto list = configuration.find("TotalXPToLevel");
    if (list == configuration.end() || !list->is_array())
        throw CommandError("Error: Bad content");
    int tiers = 0;
    for (const json& threshold : *list) {
        if (!threshold.is_number_integer())
            throw CommandError("Error: Bad content");
        // The loop ends here, so thresholds after the stopping point are not checked for their
        // type.
        if (threshold.get<std::int64_t>() > clanXP || tiers == kMostTiers)
            break;
        ++tiers;
    }
    return tiers;
}

// The record keeps two totals, each labelled with its week, and last week's may be in either. For
// week 2809, a record with "period" 2810 and "lastPeriod" 2809 gives "lastPeriodXP"; one still at
// "period" 2809 gives "periodXP". If neither label matches, the clan has 0.
std::int64_t clanXPOfWeek(const json& clan, std::int64_t week)
{
    const auto number = [&](const char* member) {
        const auto value = clan.find(member);
        // -1 marks a missing number, so a missing label matches no week from 0 on; the max below
        // turns missing XP into 0.
        return value != clan.end() && value->is_number_integer() ? value->get<std::int64_t>() : std::int64_t{-1};
    };
    if (number("period") == week)
        return std::max<std::int64_t>(0, number("periodXP"));
    if (number("lastPeriod") == week)
        return std::max<std::int64_t>(0, number("lastPeriodXP"));
    return 0;
}

// The week's offer: tiers of three reward definitions.
json offerOfWeek(const GameContent& content, std::int64_t week)
{
    const auto rows = content.tables().find("KaloClanRewardStore");
    if (rows == content.tables().end())
        throw CommandError("Error: No rewards for that week");
    for (const json& row : *rows) {
        // The row holds its week as text, hence the comparison with "2809" rather than 2809. The
        // first matching row decides.
        if (row.value("period", std::string()) != std::to_string(week))
            continue;
        // The offer is JSON kept as text. Text that does not parse gives a discarded value instead
        // of an exception, and the array test refuses it.
        const json offer = json::parse(row.value("store", std::string()), nullptr, false);
        if (!offer.is_array())
            throw CommandError("Error: Bad content");
        return offer;
    }
    throw CommandError("Error: No rewards for that week");
}

const json& rewardAt(const json& offer, std::size_t tier, std::size_t column)
{
    // Indexing a const json array past its end is undefined, so both indexes are checked first.
    // The result points into `offer`, which must outlive it.
    if (tier >= offer.size() || !offer[tier].is_array() || column >= offer[tier].size() ||
        !offer[tier][column].is_object())
        throw CommandError("Error: Bad content");
    return offer[tier][column];
}

// A missing amount is 0 and credits nothing. A negative one is refused, so a reward can never take
// from a balance.
std::int64_t wholeOf(const json& reward, const char* member)
{
    const auto value = reward.find(member);
    if (value == reward.end())
        return 0;
    if (!value->is_number_integer() || value->get<std::int64_t>() < 0)
        throw CommandError("Error: Bad content");
    return value->get<std::int64_t>();
}

// Credits one reward and says so in its own "GotReward".
json grant(CommandContext& context, const std::string& clanID, const json& reward, std::mt19937& generator,
           json& clientCommands)
{
    json got = {{"command", "GotReward"}};
    // The three amounts are read before the first credit, so a bad one stops this reward before
    // any of it is paid.
    const std::int64_t coins = wholeOf(reward, "GoldCoins");
    const std::int64_t rubies = wholeOf(reward, "Rubies");
    const std::int64_t clanCoins = wholeOf(reward, "ClanCoins");
    // The totals are what this reward adds (the reward screens start their counts at the
    // balance less them and animate the rubies' total), not the balances.
    if (coins > 0) {
        context.player.credit({{"goldCoins", coins}});
        got["goldCoins"] = coins;
        got["totalGoldCoins"] = coins;
    }
    if (rubies > 0) {
        context.player.credit({{"Rubies", rubies}});
        got["totalRubies"] = rubies;
    }
    if (clanCoins > 0) {
        PlayerStore& store = context.player.store();
        // These coins belong to the clan, not the player: 120 held and 30 won are stored as 150.
        // The balance is read again for each reward, so two such rewards in one claim add up.
        const std::int64_t total = clan_directory::clanCoins(store, context.content, clanID) + clanCoins;
        clan_directory::setClanCoins(store, clanID, total);
        got["clanCoins"] = clanCoins;
        got["totalClanCoins"] = total;
    }
    if (const auto items = reward.find("ItemList"); items != reward.end() && items->is_array())
        for (const json& item : *items) {
            // An entry that is not a string becomes empty text, has no '+' and is refused with the
            // malformed ones.
            const std::string text = item.is_string() ? item.get<std::string>() : std::string();
            // The first '+' separates table from key, so "T+a+b" is key "a+b" in table "T". Both
            // sides need at least one character.
            const std::size_t plus = text.find('+');
            if (plus == std::string::npos || plus == 0 || plus + 1 == text.size())
                throw CommandError("Error: Bad content");
            const std::string table = text.substr(0, plus);
            const std::string key = text.substr(plus + 1);
            command_input::contentRow(context.content, table, key, "reward item");
            got[table][key] = 1;
        }
    // `generator` is the caller's and is shared by the rewards of a claim, so the order of the
    // grants is part of what the draws give.
    const std::vector<std::string> cards = store_draws::drawCards(context, reward, generator);
    if (!cards.empty()) {
        // This goes straight into the client's commands, while the "GotReward" is returned and
        // sent later, so the client has the cards before a reward names them.
        clientCommands.push_back(json{{"command", "AddToTables"},
                                      {"data", {{"KaloOwnedCollectableCards", home_cards::addCopies(context, cards)}}}});
        got["KaloCollectableCards"] = cards;
    }
    return got;
}

// {"rewardIndexes": [column per tier, from tier 1], "bonusColumn": tier index or -1,
// "bonusIndex": column or -1}. The week claimed is always last week.
CommandResult claimClanRewards(const CommandTable& table, CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    if (!membership)
        return CommandResult::failure("Error: You are not a member of a clan");
    const std::int64_t lastWeek = weekOf(context.nowSeconds) - 1;
    // With the clock in week 2810, a stored 2809 is refused, while 2808 or -1 passes.
    if (claimedPeriod(context) >= lastWeek)
        return CommandResult::failure("Error: Rewards already claimed");
    const auto indexes = context.command.find("rewardIndexes");
    if (indexes == context.command.end() || !indexes->is_array() || indexes->size() > kMostTiers)
        throw CommandError("Error: Invalid rewardIndexes");
    std::vector<int> columns;
    for (const json& index : *indexes) {
        // Checked at 64 bits before the value is narrowed to int below; a huge number could
        // otherwise wrap into the valid range.
        if (!index.is_number_integer() || index.get<std::int64_t>() < 0 || index.get<std::int64_t>() >= kRewardsPerTier)
            throw CommandError("Error: Invalid rewardIndexes");
        columns.push_back(index.get<int>());
    }
    // Counts tiers from 0, so 5 is the sixth; -1 means no bonus is asked for.
    const int bonusColumn = static_cast<int>(command_input::integer(context.command, "bonusColumn", -1, kMostTiers - 1));
    const int bonusIndex = static_cast<int>(command_input::integer(context.command, "bonusIndex", -1, kRewardsPerTier - 1));
    // Both or neither: tier 2 with column -1 is refused, and so is column 1 without a tier.
    if ((bonusColumn < 0) != (bonusIndex < 0))
        throw CommandError("Error: Invalid bonusIndex");

    const json configuration = rewardsConfiguration(context.content);
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, membership->clan);
    // A clan without a record has no tiers, which ends in the refusal below.
    const int tiers = clan.is_object() ? unlockedTiers(configuration, clanXPOfWeek(clan, lastWeek)) : 0;
    const std::int64_t ownXP = personalXP(context.content, true);
    // The clan's XP alone is not enough: a member who earned none last week gets nothing, whatever
    // the clan unlocked.
    if (tiers == 0 || ownXP <= 0)
        return CommandResult::failure("Error: No rewards to claim");
    // With the next test this leaves exactly one choice per unlocked tier. It also keeps
    // `bonusColumn` inside `columns`, which the bonus check relies on when it indexes it.
    if (static_cast<int>(columns.size()) > tiers || bonusColumn >= tiers)
        return CommandResult::failure("Error: Tier not unlocked");
    if (static_cast<int>(columns.size()) < tiers)
        return CommandResult::failure("Error: Choose a reward from each unlocked tier");
    if (bonusColumn >= 0) {
        // Read only when a bonus is asked for. A claim without one goes through even if the player
        // has reached the threshold, and it uses up the week.
        const auto threshold = configuration.find("PersonalBonusAt");
        if (threshold == configuration.end() || !threshold->is_number_integer())
            throw CommandError("Error: Bad content");
        if (ownXP < threshold->get<std::int64_t>())
            return CommandResult::failure("Error: Bonus reward not unlocked");
        // The bonus has to be another reward of its tier: with column 1 chosen there, only 0 or 2
        // can be the bonus.
        if (bonusIndex == columns[static_cast<std::size_t>(bonusColumn)])
            throw CommandError("Error: Invalid bonusIndex");
    }

    // Kept in a local for the whole claim, since rewardAt returns references into it.
    const json offer = offerOfWeek(context.content, lastWeek);
    std::mt19937 generator = seeded_draws::generatorFor(
        context, "clanrewards/" + membership->clan + "/" + std::to_string(lastWeek));
    CommandResult result = CommandResult::reply(json::object());
    // Holds the "GotReward" commands back until the player's record has been added to the result.
    json granted = json::array();
    for (std::size_t tier = 0; tier < columns.size(); ++tier)
        granted.push_back(grant(context, membership->clan, rewardAt(offer, tier, static_cast<std::size_t>(columns[tier])),
                                generator, result.clientCommands));
    // Granted last, after the tiers in ascending order, so asking for a bonus leaves the draws for
    // the tiers as they are.
    if (bonusColumn >= 0)
        granted.push_back(grant(context, membership->clan,
                                rewardAt(offer, static_cast<std::size_t>(bonusColumn), static_cast<std::size_t>(bonusIndex)),
                                generator, result.clientCommands));
    // A first claim inserts the row and later ones overwrite its week. This must come before
    // currentUserData, whose "clanRewardClaimedPeriod" is read from this row.
    context.player.store().execute("INSERT INTO clanrewards_claims (player_id, period) VALUES (?, ?) "
                                   "ON CONFLICT (player_id) DO UPDATE SET period = excluded.period",
                                   {context.playerID, lastWeek});
    // The record before the rewards: a reward screen counts up to the balance it finds when it
    // loads, which can be at once.
    json userData = table.currentUserData(context);
    // Built after the grants and the claim, so it carries the new balances; the command name makes
    // it an update of the client's record.
    userData["command"] = "SetUserData";
    result.clientCommands.push_back(std::move(userData));
    for (json& got : granted)
        result.clientCommands.push_back(std::move(got));
    return result;
}

}  // namespace clan_reward_commands_detail

void registerClanRewardCommands(CommandTable& table)
{
    using namespace clan_reward_commands_detail;
    // The condition picks out one player's rows in the table.
    table.addTables(kTables, {{"clanrewards_claims", "player_id = ?"}});
    // The table outlives its handlers: both belong to the server.
    table.add("ClaimClanRewards", [&table](CommandContext& context) { return claimClanRewards(table, context); });
    // The player's weekly clan XP, in this week and the last, and the last week claimed.
    table.addUserData([](CommandContext& context, json& userData) {
        // The same week count the claim uses, so "clanLastPeriod" is the week a claim made now
        // would be for.
        const std::int64_t week = weekOf(context.nowSeconds);
        userData["clanPeriod"] = week;
        userData["clanXP"] = personalXP(context.content, false);
        userData["clanLastPeriod"] = week - 1;
        userData["clanLastXP"] = personalXP(context.content, true);
        // Equal to "clanLastPeriod" once last week's rewards are taken, and -1 before the first
        // claim.
        userData["clanRewardClaimedPeriod"] = claimedPeriod(context);
    });
}

}  // namespace zpgameserver
