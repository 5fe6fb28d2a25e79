#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zpgameserver {

class GameContent;
class PlayerStore;
struct CommandContext;

// Who is in which clan, in what role: the shared table clan_members, seeded from the content's
// "clans" section ({"newPlayerClan", "list", "members", "messages", "invitations", "online",
// "chatReward"}). The content's demo members (and a clan's "seededMembers" placeholders) get
// their rows on first use; a player without a row joins the content's clan for new players as
// a member, once. A row with an empty clan is a player who left or was removed. Every call acts inside the caller's transaction.
namespace clan_directory {

struct Membership {
    std::string clan;  // the clan's "ID"
    int role = 0;
};

const nlohmann::json& section(const GameContent& content);
// The rows of the content's demo members and of the player, when missing.
void ensureMembers(PlayerStore& store, const GameContent& content, const std::string& playerID,
                   std::int64_t nowSeconds);
// The player's clan; none without one.
std::optional<Membership> membershipOf(PlayerStore& store, const std::string& playerID);
// The time of joining (joined_at) changes when the clan does, not with the role.
void setMembership(PlayerStore& store, const std::string& playerID, const Membership& membership,
                   std::int64_t nowSeconds);
// The clan object as the client reads it: the stored record of a founded or changed clan, else
// the content's; its leader and member count from the table, "dateModified" (ms) the later of
// the last change and the last member joining. Null for a clan neither holds.
nlohmann::json clanRecord(PlayerStore& store, const GameContent& content, const std::string& clanID);
// Every clan's ID: the content's in its order, then the founded ones.
std::vector<std::string> clanIDs(PlayerStore& store, const GameContent& content);
// The clan whose record has the tag; "" for none.
std::string clanIDForTag(PlayerStore& store, const GameContent& content, const std::string& tag);
// Stores a clan's own fields (no leader, members or coins), founding or changing it.
void saveClanRecord(PlayerStore& store, const std::string& clanID, const nlohmann::json& record, double modifiedMs);
// When the player leads a clan that has other members, the most senior of them (highest role,
// then the longest in the clan) becomes its leader, for a leader who is going for good (a
// deleted account). Returns that member's ID and new membership; none when nothing changed.
std::optional<std::pair<std::string, Membership>> passLeadOn(PlayerStore& store, const std::string& playerID,
                                                             std::int64_t nowSeconds);
// One member's object, with its clan and role: the content's record for a demo member, else
// "ID" and what other players are shown of the account (commands/PlayerRecord.h), read through
// the context's store.
nlohmann::json memberRecord(CommandContext& context, const std::string& playerID, const Membership& membership);
nlohmann::json memberRecords(CommandContext& context, const std::string& clanID);
// The clan's clan coins: the table clan_coins, or the content's "coins" until the first change.
std::int64_t clanCoins(PlayerStore& store, const GameContent& content, const std::string& clanID);
void setClanCoins(PlayerStore& store, const std::string& clanID, std::int64_t coins);

}  // namespace clan_directory

}  // namespace zpgameserver
