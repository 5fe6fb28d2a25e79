// The daily spinner: the server decides whether a spin is due (on its own clock), which slice
// wins (a seeded draw among the configuration's "Rewards") and the streak multiplier, grants the
// slice's reward times the multiplier and keeps the spin count, date and streak.
#include <random>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "SeededDraws.h"
#include "HomeCards.h"
#include "OwnedItems.h"

namespace zpgameserver {

using nlohmann::json;

namespace spinner_commands_detail {

constexpr const char* kNoSpin = "Error: No spin available";
constexpr const char* kBadContent = "Error: Bad content";
// Spin times are stored in milliseconds while the configuration counts minutes; this converts
// between them.
constexpr std::int64_t kMsPerMinute = 60 * 1000;

// One row per player, made at the first spin. The checks refuse a negative count or streak, which
// the multiplier lookup relies on.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS spinner_state (
    player_id TEXT PRIMARY KEY,
    spin_count INTEGER NOT NULL CHECK (spin_count >= 0),
    last_spin_ms INTEGER NOT NULL,
    spin_streak INTEGER NOT NULL CHECK (spin_streak >= 0));
)";

// The zero defaults stand for a player who has never spun. A count of 0 marks that case, not the
// date.
struct SpinState {
    std::int64_t count = 0;
    std::int64_t lastSpinMs = 0;
    std::int64_t streak = 0;
};

// A checked copy of the settings: configOf returns it only with at least one reward and exactly
// seven multipliers.
struct SpinnerConfig {
    double minutes = 0;
    json rewards;
    std::vector<std::int64_t> multipliers;
};

// "/DailyRewardConfig/DailySpinnerConfig" of the configuration the client reads.
SpinnerConfig configOf(const GameContent& content)
{
    const json* row = content.row("KaloConfig", "default");
    // Each member is tested before it is read, because operator[] on a const json needs the key to
    // exist.
    if (!row || !row->contains("configData") || !(*row)["configData"].is_object())
        throw CommandError(kBadContent);
    const json& data = (*row)["configData"];
    const auto section = data.find("DailyRewardConfig");
    if (section == data.end() || !section->is_object() || !section->contains("DailySpinnerConfig"))
        throw CommandError(kBadContent);
    const json& spinner = (*section)["DailySpinnerConfig"];
    SpinnerConfig config;
    if (!spinner.is_object() || !spinner.contains("MinutesBetweenRewards") || !spinner["MinutesBetweenRewards"].is_number() ||
        !spinner.contains("Rewards") || !spinner["Rewards"].is_array() || spinner["Rewards"].empty() ||
        !spinner.contains("StreakMultiplier") || !spinner["StreakMultiplier"].is_array())
        throw CommandError(kBadContent);
    config.minutes = spinner["MinutesBetweenRewards"].get<double>();
    config.rewards = spinner["Rewards"];
    // Entries that are not integers are skipped and those after the seventh are ignored, so the
    // list matches streaks 0 to 6.
    for (const json& value : spinner["StreakMultiplier"])
        if (value.is_number_integer() && config.multipliers.size() < 7)
            config.multipliers.push_back(value.get<std::int64_t>());
    if (config.multipliers.size() < 7)
        throw CommandError(kBadContent);
    return config;
}

SpinState stateOf(CommandContext& context)
{
    const json rows = context.player.store().query(
        "SELECT spin_count, last_spin_ms, spin_streak FROM spinner_state WHERE player_id = ?", {context.playerID});
    SpinState state;
    if (!rows.empty()) {
        state.count = rows[0]["spin_count"].get<std::int64_t>();
        state.lastSpinMs = rows[0]["last_spin_ms"].get<std::int64_t>();
        state.streak = rows[0]["spin_streak"].get<std::int64_t>();
    }
    return state;
}

// Texts of a list value (sticker card keys).
std::vector<std::string> textsOf(const json& value)
{
    // A single text gives a list of one; any other value that is not an array gives an empty list.
    std::vector<std::string> texts;
    if (value.is_string())
        texts.push_back(value.get<std::string>());
    if (value.is_array())
        for (const json& entry : value)
            if (entry.is_string())
                texts.push_back(entry.get<std::string>());
    return texts;
}

// Settings are checked and the wait is tested before anything is drawn or granted, so a refused
// spin changes nothing.
CommandResult spinSpinner(CommandContext& context)
{
    const SpinnerConfig config = configOf(context.content);
    SpinState state = stateOf(context);
    const std::int64_t nowMs = context.nowSeconds * 1000;
    // The division is done in double, so part minutes count: 90000 ms is 1.5 minutes.
    const double minutesSince = static_cast<double>(nowMs - state.lastSpinMs) / kMsPerMinute;
    // The first spin never waits. After that the wait must be strictly exceeded: with a period of
    // 60, exactly 60 minutes is still refused.
    if (state.count >= 1 && !(minutesSince > config.minutes))
        return CommandResult::failure(kNoSpin);
    // A spin within two periods of the last keeps the streak going; a gap starts it again.
    state.streak = state.count >= 1 && minutesSince <= 2 * config.minutes ? (state.streak + 1) % 7 : 0;
    // The streak is 0 to 6 here, so the index fits. With a period of 60, a spin after 100 minutes
    // takes streak 2 to 3 and streak 6 back to 0; after 121 minutes it is 0.
    const std::int64_t multiplier = config.multipliers[static_cast<std::size_t>(state.streak)];
    // The label uses the count before this spin, so the third spin draws with "spinner/2" and each
    // completed spin moves on to a new label.
    std::mt19937 generator = seeded_draws::generatorFor(context, "spinner/" + std::to_string(state.count));
    // Both bounds are inclusive, hence the minus one; configOf has refused an empty list, so it
    // cannot wrap.
    std::uniform_int_distribution<std::size_t> slices(0, config.rewards.size() - 1);
    const std::size_t index = slices(generator);
    const json& slice = config.rewards[index];

    CommandResult result;
    json gotReward = {{"command", "GotReward"}, {"crate", "DailyCrate"}};
    // The first matching kind wins: a slice with both integer coins and patterns pays only the
    // coins. 50 coins at multiplier 3 credit 150.
    if (slice.is_object() && slice.contains("GoldCoins") && slice["GoldCoins"].is_number_integer()) {
        const std::int64_t coins = slice["GoldCoins"].get<std::int64_t>() * multiplier;
        context.player.credit({{"goldCoins", coins}});
        gotReward["goldCoins"] = coins;
        gotReward["totalGoldCoins"] = coins;
    } else if (slice.is_object() && slice.contains("Patterns")) {
        json rows = json::array();
        json patterns = json::object();
        // Each pattern is granted once, whatever the multiplier.
        for (const std::string& key : textsOf(slice["Patterns"])) {
            rows.push_back(owned_items::grantItem(context, "KaloPattern+" + key));
            patterns[key] = 1;
        }
        gotReward["KaloPattern"] = patterns;
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedItems", rows}}}});
    } else {
        // The sticker kinds name sticker cards: the multiplier grants that many copies.
        std::vector<std::string> cards;
        // Only the first kind that yields cards is used. Cards A and B at multiplier 3 become A,
        // B, A, B, A, B.
        for (const char* kind : {"CommonStickers", "UncommonStickers", "RareStickers"})
            if (slice.is_object() && slice.contains(kind) && cards.empty())
                for (std::int64_t copy = 0; copy < multiplier; ++copy)
                    for (const std::string& card : textsOf(slice[kind]))
                        cards.push_back(card);
        if (!cards.empty()) {
            const json copies = home_cards::addCopies(context, cards);
            result.clientCommands.push_back(
                json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", copies}}}});
            gotReward["KaloCollectableCards"] = cards;
        }
    }
    // The state advances only after the grant, so an exception thrown above leaves the stored spin
    // row as it was.
    state.count += 1;
    state.lastSpinMs = nowMs;
    context.player.store().execute(
        "INSERT OR REPLACE INTO spinner_state (player_id, spin_count, last_spin_ms, spin_streak) VALUES (?, ?, ?, ?)",
        {context.playerID, state.count, state.lastSpinMs, state.streak});
    result.clientCommands.push_back(std::move(gotReward));
    // The balance is read after the credit, so it includes this spin's coins.
    result.clientCommands.push_back(json{{"command", "SetUserData"},
                                         {"goldCoins", context.player.balance("goldCoins")},
                                         {"spinCount", state.count},
                                         {"lastSpinDate", state.lastSpinMs},
                                         {"spinStreak", state.streak}});
    result.answer = CommandResult::Answer::Response;
    // The index is the slice's zero-based position in "Rewards".
    result.response = json{{"RewardIndex", index}, {"Multiplier", multiplier}};
    return result;
}

}  // namespace spinner_commands_detail

void registerSpinnerCommands(CommandTable& table)
{
    using namespace spinner_commands_detail;
    // The condition picks out the player's row when the account is deleted.
    table.addTables(kTables, {{"spinner_state", "player_id = ?"}});
    table.add("SpinSpinner", spinSpinner);
    // These names match the SetUserData command sent after a spin; a player without a row gets
    // zeros.
    table.addUserData([](CommandContext& context, json& userData) {
        const SpinState state = stateOf(context);
        userData["spinCount"] = state.count;
        userData["lastSpinDate"] = state.lastSpinMs;
        userData["spinStreak"] = state.streak;
    });
}

}  // namespace zpgameserver
