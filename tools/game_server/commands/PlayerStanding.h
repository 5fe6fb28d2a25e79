// A player's standing: the two trade reputation scores and a staff mute, as the server keeps
// them, and the gates the game builds on them. The staff's judgement of a player is a row of
// trading_standing; a player it never judged has the content's new-user values. The user
// record carries the same values, so the game's own gates and the server's agree.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace zpgameserver {

class GameContent;
class PlayerStore;

namespace player_standing {

struct Standing {
    double fairScore = 10;
    double politeScore = 10;
    std::int64_t muteUntilMs = 0;  // the mute runs while this is not before now
    std::string muteReason;
};

// trading_standing (player_id, fair_score, polite_score, mute_until_ms, mute_reason); only the
// staff writes it, no command of the game does.
extern const char* const kTable;

Standing of(PlayerStore& store, const GameContent& content, const std::string& playerID);

// "" while no mute runs; otherwise the refusal, in the words the game shows a muted player.
std::string muteRefusal(const Standing& standing, std::int64_t nowMs);

// The game's reputation gates: the configured stars ("/ReputationConfig/<key>", read as a whole
// number) are at most the score.
bool reachesStars(const GameContent& content, const char* key, double score);

// Whether the player has gold pass perks on the server's record: its "seasonPassPerksUntil"
// (milliseconds) is after now.
bool hasGoldPassPerks(const GameContent& content, std::int64_t nowMs);

// The value at the JSON pointer of the configuration the game reads (the "default"
// "KaloConfig" row); null when it is not there.
nlohmann::json configValue(const GameContent& content, const std::string& pointer);
// A configured threshold read as the game reads it: a number truncated to a whole one, the
// fallback when absent or not a number.
std::int64_t configThreshold(const GameContent& content, const std::string& pointer, std::int64_t fallback);

}  // namespace player_standing

}  // namespace zpgameserver
