/*
 * Works out a player's reputation and mute, and answers the gates that depend on them or on
 * configured values. A stored row is taken whole; without one, the new-user values apply, and then
 * the defaults of the struct. Configuration reads all pass through configValue, whose null for
 * anything absent becomes the caller's fallback in configThreshold.
 */
#include "PlayerStanding.h"

#include "GameContent.h"
#include "PlayerStore.h"

namespace zpgameserver::player_standing {

using nlohmann::json;

const char* const kTable = R"(
CREATE TABLE IF NOT EXISTS trading_standing (
    player_id TEXT PRIMARY KEY NOT NULL,
    fair_score REAL NOT NULL,
    polite_score REAL NOT NULL,
    mute_until_ms INTEGER NOT NULL,
    mute_reason TEXT NOT NULL);
)";

namespace {

// Only a JSON number is accepted: a value written as the text "12" gives the fallback.
double numberOr(const json& record, const char* key, double fallback)
{
    const auto found = record.find(key);
    return found != record.end() && found->is_number() ? found->get<double>() : fallback;
}

}  // namespace

Standing of(PlayerStore& store, const GameContent& content, const std::string& playerID)
{
    Standing standing;
    const json rows = store.query(
        "SELECT fair_score, polite_score, mute_until_ms, mute_reason FROM trading_standing WHERE player_id = ?",
        {playerID});
    if (!rows.empty()) {
        standing.fairScore = rows[0]["fair_score"].get<double>();
        standing.politeScore = rows[0]["polite_score"].get<double>();
        standing.muteUntilMs = rows[0]["mute_until_ms"].get<std::int64_t>();
        standing.muteReason = rows[0]["mute_reason"].get<std::string>();
        return standing;
    }
    const json& fresh = content.newUserData();
    // The standing's own initial value is the fallback, so content without this member leaves the
    // score at 10.
    standing.fairScore = numberOr(fresh, "tradeFairScore", standing.fairScore);
    standing.politeScore = numberOr(fresh, "tradePoliteScore", standing.politeScore);
    standing.muteUntilMs = static_cast<std::int64_t>(numberOr(fresh, "muteUntilDate", 0));
    standing.muteReason = fresh.value("muteReason", json()).is_string() ? fresh["muteReason"].get<std::string>() : "";
    return standing;
}

std::string muteRefusal(const Standing& standing, std::int64_t nowMs)
{
    if (standing.muteUntilMs < nowMs)
        return "";
    constexpr std::int64_t kDayMs = 86400000;
    // Rounds up to whole days: 1 ms left gives 1, exactly 86400000 ms gives 1, and 86400001 ms
    // gives 2.
    const std::int64_t days = (standing.muteUntilMs - nowMs + kDayMs - 1) / kDayMs;
    return "Error: You are muted for " + std::to_string(days) + " more days because " + standing.muteReason;
}

bool reachesStars(const GameContent& content, const char* key, double score)
{
    // A missing threshold reads as 0, which any score from 0 up reaches. A configured 4.9 is cut
    // to 4, so a score of 4.2 passes.
    return configThreshold(content, std::string("/ReputationConfig/") + key, 0) <= score;
}

bool hasGoldPassPerks(const GameContent& content, std::int64_t nowMs)
{
    return numberOr(content.newUserData(), "seasonPassPerksUntil", 0) > static_cast<double>(nowMs);
}

json configValue(const GameContent& content, const std::string& pointer)
{
    const json* row = content.row("KaloConfig", "default");
    if (!row || !row->contains("configData"))
        return nullptr;
    // Copied because the configuration may be held as JSON text and is then replaced by its parsed
    // form. Parsing is told not to throw; malformed text yields a discarded value, which the
    // object check below turns into null.
    json config = (*row)["configData"];
    if (config.is_string())
        config = json::parse(config.get<std::string>(), nullptr, false);
    const json::json_pointer at(pointer);
    if (!config.is_object() || !config.contains(at))
        return nullptr;
    return config.at(at);
}

std::int64_t configThreshold(const GameContent& content, const std::string& pointer, std::int64_t fallback)
{
    const json value = configValue(content, pointer);
    return value.is_number() ? static_cast<std::int64_t>(value.get<double>()) : fallback;
}

}  // namespace zpgameserver::player_standing
