// Clans: the player's invitations, member roles and removals, chat flags and the chat reward.
// Clan state is the shared table clan_members (ClanDirectory); the clan chat hears of every
// change through the handlers' pushes.
#include "ClanDirectory.h"
#include "CommandTable.h"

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
}

}  // namespace zpgameserver
