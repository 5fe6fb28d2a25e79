// Clans: the player's invitations, member roles and removals, chat flags and the chat reward.
// Clan state is the shared table clan_members (ClanDirectory); the clan chat hears of every
// change through the handlers' pushes.
#include "ClanDirectory.h"
#include "CommandTable.h"
#include "RunSecrets.h"

namespace zpgameserver {

using nlohmann::json;

namespace clan_commands_detail {

constexpr const char* kInsufficientRank = "Error: Insufficient rank";
constexpr const char* kNotInClan = "Error: Not in a clan";
constexpr int kCoLeader = 2;
constexpr int kLeader = 3;

using clan_directory::Membership;

// The caller's membership, the content's demo members seeded first.
Membership callerMembership(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    if (!membership)
        throw CommandError(kNotInClan);
    return *membership;
}

// Another member of the caller's clan.
Membership targetMembership(CommandContext& context, const Membership& caller, const std::string& target)
{
    const auto membership = clan_directory::membershipOf(context.player.store(), target);
    if (target == context.playerID || !membership || membership->clan != caller.clan)
        throw CommandError("Error: No such member");
    return *membership;
}

json updateClan(json members)
{
    members["Type"] = "UpdateClan";
    return members;
}

// The invitations that concern the player or the player's clan; "$player" in the content's
// "userID" stands for the caller.
CommandResult getClanInvitations(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    json list = json::array();
    const json& section = clan_directory::section(context.content);
    if (const auto invitations = section.find("invitations"); invitations != section.end() && invitations->is_array())
        for (json invitation : *invitations) {
            if (!invitation.is_object())
                continue;
            if (invitation.value("userID", std::string()) == "$player")
                invitation["userID"] = context.playerID;
            const bool mine = invitation["userID"] == context.playerID;
            const bool ours = membership && invitation.value("clanID", std::string()) == membership->clan;
            if (mine || ours)
                list.push_back(std::move(invitation));
        }
    return CommandResult::reply(list);
}

// A co-leader or the leader removes a member of lower rank.
CommandResult kickClanUser(CommandContext& context)
{
    const Membership caller = callerMembership(context);
    const std::string target = command_input::text(context.command, "userID");
    const Membership removed = targetMembership(context, caller, target);
    if (caller.role < kCoLeader || removed.role >= caller.role)
        return CommandResult::failure(kInsufficientRank);
    clan_directory::setMembership(context.player.store(), target, Membership{"", 0}, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    result.pushes.push_back(
        {{"clan", caller.clan}, {"message", updateClan({{"RemoveMember", target}})}, {"detach", target}});
    return result;
}

// The role rules of the role screen, checked again here: the leader gives any role (giving
// the leadership makes the old leader co-leader); a co-leader gives member or officer to a
// member or officer; no one else gives any.
CommandResult promoteClanUser(CommandContext& context)
{
    const Membership caller = callerMembership(context);
    const std::string target = command_input::text(context.command, "userID");
    const int role = static_cast<int>(command_input::integer(context.command, "role", 0, kLeader));
    Membership changed = targetMembership(context, caller, target);
    if ((caller.role != kLeader && role >= caller.role) || changed.role >= caller.role)
        return CommandResult::failure(kInsufficientRank);
    if (role == changed.role)
        return CommandResult::failure("Error: This is their current role");
    changed.role = role;
    clan_directory::setMembership(context.player.store(), target, changed, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    // One member per push: a member list of two entries replaces the client's whole list.
    result.pushes.push_back({{"clan", caller.clan},
                             {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context.content, target, changed)}}})}});
    if (role == kLeader) {
        const Membership demoted{caller.clan, kCoLeader};
        clan_directory::setMembership(context.player.store(), context.playerID, demoted, context.nowSeconds);
        result.pushes.push_back(
            {{"clan", caller.clan},
             {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context.content, context.playerID, demoted)}},
                                     {"Clan", {{"leader", target}}}})}});
    }
    return result;
}

CommandResult flagClanChatMessage(CommandContext& context)
{
    callerMembership(context);
    const std::string otherUser = command_input::text(context.command, "otherUser");
    const auto date = context.command.find("dateModified");
    if (date == context.command.end() || !date->is_number())
        throw CommandError("Error: Invalid dateModified");
    context.player.store().execute(
        "INSERT OR IGNORE INTO clans_flags (player_id, other_user, date_modified, flagged_at) VALUES (?, ?, ?, ?)",
        {context.playerID, otherUser, date->get<double>(), context.nowSeconds});
    return CommandResult::reply(json::object());
}

// Once per week, the content's "chatReward".
CommandResult claimClanChatReward(CommandContext& context)
{
    callerMembership(context);
    const std::int64_t week = context.nowSeconds / 604800;
    if (!context.player.claimOnce("clanChatReward:" + std::to_string(week), context.nowSeconds))
        return CommandResult::failure("Error: Already claimed");
    const json& section = clan_directory::section(context.content);
    if (section.contains("chatReward"))
        context.player.credit(command_input::contentAmounts(section, "chatReward"));
    return CommandResult::reply({{"clanPayStage", 2}});
}

}  // namespace clan_commands_detail

// ---- the clan page: looking a clan up, joining, requests, leaving, flags, invitation codes ----
namespace clan_page_commands {

using namespace clan_commands_detail;

constexpr std::size_t kMaxMembers = 50;
constexpr std::size_t kMaxRequestBytes = 150;
constexpr std::size_t kInvitationCodeLength = 16;
constexpr int kOpen = 0;
constexpr int kByRequest = 1;
constexpr int kClosed = 2;

// The content's clan with that ID, or with that tag; null for none.
json findClan(CommandContext& context, const std::string& idOrTag)
{
    json record = clan_directory::clanRecord(context.player.store(), context.content, idOrTag);
    if (!record.is_null())
        return record;
    const std::string byTag = clan_directory::clanIDForTag(context.player.store(), context.content, idOrTag);
    return byTag.empty() ? json(nullptr) : clan_directory::clanRecord(context.player.store(), context.content, byTag);
}

// Whether the content holds an undenied invitation of the clan for the player.
bool isInvited(CommandContext& context, const std::string& clanID)
{
    const json& section = clan_directory::section(context.content);
    const auto invitations = section.find("invitations");
    if (invitations == section.end() || !invitations->is_array())
        return false;
    for (const json& invitation : *invitations) {
        if (!invitation.is_object() || !invitation.value("clanToUser", false) || invitation.value("denied", false))
            continue;
        const std::string user = invitation.value("userID", std::string());
        if ((user == "$player" || user == context.playerID) && invitation.value("clanID", std::string()) == clanID)
            return true;
    }
    return false;
}

// {"clan", "members"} of a clan, or null when there is none.
CommandResult getClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    std::string wanted;
    if (const auto id = context.command.find("clanID"); id != context.command.end() && id->is_string())
        wanted = id->get<std::string>();
    else if (const auto own = clan_directory::membershipOf(context.player.store(), context.playerID))
        wanted = own->clan;
    const json clan = wanted.empty() ? json(nullptr) : findClan(context, wanted);
    if (clan.is_null())
        return CommandResult::reply(nullptr);
    json reply = {{"clan", clan}};
    if (context.command.value("getPlayers", false))
        reply["members"] = clan_directory::memberRecords(context.player.store(), context.content, clan["ID"]);
    return CommandResult::reply(reply);
}

// Open clans take anyone; by-request clans an invited player or a code's bearer; closed clans
// only those two. A full clan takes no one, and a code lets one player in once.
CommandResult joinClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clanID");
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, clanID);
    if (clan.is_null())
        return CommandResult::failure("Error: No such clan");
    if (clan_directory::membershipOf(context.player.store(), context.playerID))
        return CommandResult::failure("Error: You must leave your current clan before joining");
    if (clan.value("members", 0u) >= kMaxMembers)
        return CommandResult::failure("Error: This clan is already full");
    std::string code;
    if (const auto given = context.command.find("inviteCode"); given != context.command.end() && given->is_string())
        code = given->get<std::string>();
    bool codeAccepted = false;
    if (!code.empty()) {
        const json rows = context.player.store().query(
            "SELECT code FROM clans_invite_codes WHERE code = ? AND clan_key = ? AND used_by IS NULL", {code, clanID});
        codeAccepted = !rows.empty();
    }
    const int openness = clan.value("openness", kOpen);
    if (openness != kOpen && !codeAccepted && !isInvited(context, clanID))
        return CommandResult::failure(openness == kByRequest ? "Error: This clan takes members by request"
                                                             : "Error: This clan is closed and is by invite only");
    if (codeAccepted)
        context.player.store().execute("UPDATE clans_invite_codes SET used_by = ?, used_at = ? WHERE code = ?",
                                       {context.playerID, context.nowSeconds, code});
    const Membership joined{clanID, 0};
    clan_directory::setMembership(context.player.store(), context.playerID, joined, context.nowSeconds);
    CommandResult result = CommandResult::reply(
        {{"clan", clan_directory::clanRecord(context.player.store(), context.content, clanID)},
         {"members", clan_directory::memberRecords(context.player.store(), context.content, clanID)}});
    result.pushes.push_back(
        {{"clan", clanID},
         {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context.content, context.playerID, joined)}}})}});
    return result;
}

CommandResult requestJoinClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clanID");
    const auto message = context.command.find("message");
    if (message == context.command.end() || !message->is_string())
        throw CommandError("Error: Invalid message");
    if (message->get<std::string>().size() > kMaxRequestBytes)
        return CommandResult::failure("Error: Your message must be under 150 characters");
    if (clan_directory::clanRecord(context.player.store(), context.content, clanID).is_null())
        return CommandResult::failure("Error: No such clan");
    if (clan_directory::membershipOf(context.player.store(), context.playerID))
        return CommandResult::failure("Error: You must leave your current clan before joining");
    if (!context.player.store()
             .query("SELECT clan_key FROM clans_join_requests WHERE player_id = ? AND clan_key = ? AND denied = 0",
                    {context.playerID, clanID})
             .empty())
        return CommandResult::failure("Error: Your request is already waiting for approval");
    context.player.store().execute(
        "INSERT INTO clans_join_requests (player_id, clan_key, message, requested_at, denied) VALUES (?, ?, ?, ?, 0) "
        "ON CONFLICT (player_id, clan_key) DO UPDATE SET message = excluded.message, "
        "requested_at = excluded.requested_at, denied = 0",
        {context.playerID, clanID, *message, context.nowSeconds});
    json record = clan_directory::memberRecord(context.content, context.playerID, {"", 0});
    record.erase("clan");
    record.erase("clanRole");
    record["userID"] = context.playerID;
    record["clanID"] = clanID;
    record["clanToUser"] = false;
    record["denied"] = false;
    record["message"] = *message;
    record["sentByUserID"] = context.playerID;
    record["dateModified"] = static_cast<double>(context.nowSeconds) * 1000.0;
    return CommandResult::reply(record);
}

// The player's row keeps an empty clan; the chat drops the player's connections from the clan.
CommandResult leaveClan(CommandContext& context)
{
    const Membership left = callerMembership(context);
    clan_directory::setMembership(context.player.store(), context.playerID, Membership{"", 0}, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    result.pushes.push_back(
        {{"clan", left.clan}, {"message", updateClan({{"RemoveMember", context.playerID}})}, {"detach", context.playerID}});
    return result;
}

CommandResult flagClanData(CommandContext& context)
{
    const std::string clanID = command_input::text(context.command, "clan");
    if (clan_directory::clanRecord(context.player.store(), context.content, clanID).is_null())
        return CommandResult::failure("Error: No such clan");
    context.player.store().execute(
        "INSERT OR IGNORE INTO clans_data_flags (player_id, clan_key, flagged_at) VALUES (?, ?, ?)",
        {context.playerID, clanID, context.nowSeconds});
    return CommandResult::reply(json::object());
}

// A code that lets one player into the caller's clan; an officer or above for a clan that is
// not open.
CommandResult getInvitationCode(CommandContext& context)
{
    const Membership caller = callerMembership(context);
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, caller.clan);
    if (clan.is_null())
        return CommandResult::failure("Error: No such clan");
    if (clan.value("openness", kOpen) != kOpen && caller.role < 1)
        return CommandResult::failure(kInsufficientRank);
    const std::string code = randomPhrase(kInvitationCodeLength);
    context.player.store().execute(
        "INSERT INTO clans_invite_codes (code, clan_key, created_by, created_at) VALUES (?, ?, ?, ?)",
        {code, caller.clan, context.playerID, context.nowSeconds});
    return CommandResult::reply(code);
}

}  // namespace clan_page_commands

void registerClanCommands(CommandTable& table)
{
    using namespace clan_commands_detail;
    table.addTables("CREATE TABLE IF NOT EXISTS clans_flags (player_id TEXT NOT NULL, other_user TEXT NOT NULL, "
                    "date_modified REAL NOT NULL, flagged_at INTEGER NOT NULL, "
                    "PRIMARY KEY (player_id, other_user, date_modified));");
    table.add("GetClanInvitations", getClanInvitations);
    table.add("KickClanUser", kickClanUser);
    table.add("PromoteClanUser", promoteClanUser);
    table.add("FlagClanChatMessage", flagClanChatMessage);
    table.add("ClaimClanChatReward", claimClanChatReward);

    table.addTables("CREATE TABLE IF NOT EXISTS clans_join_requests (player_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "message TEXT NOT NULL, requested_at INTEGER NOT NULL, denied INTEGER NOT NULL, "
                    "PRIMARY KEY (player_id, clan_key));"
                    "CREATE TABLE IF NOT EXISTS clans_invite_codes (code TEXT PRIMARY KEY, clan_key TEXT NOT NULL, "
                    "created_by TEXT NOT NULL, created_at INTEGER NOT NULL, used_by TEXT, used_at INTEGER);"
                    "CREATE TABLE IF NOT EXISTS clans_data_flags (player_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "flagged_at INTEGER NOT NULL, PRIMARY KEY (player_id, clan_key));");
    table.add("GetClan", clan_page_commands::getClan);
    table.add("JoinClan", clan_page_commands::joinClan);
    table.add("RequestJoinClan", clan_page_commands::requestJoinClan);
    table.add("LeaveClan", clan_page_commands::leaveClan);
    table.add("FlagClanData", clan_page_commands::flagClanData);
    table.add("GetInvitationCode", clan_page_commands::getInvitationCode);
}

}  // namespace zpgameserver
