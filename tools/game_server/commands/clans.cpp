// Clans: the player's invitations, member roles and removals, chat flags and the chat reward.
// Clan state is the shared table clan_members (ClanDirectory); the clan chat hears of every
// change through the handlers' pushes.
#include <optional>

#include "ClanDirectory.h"
#include "CommandTable.h"
#include "PlayerStanding.h"
#include "RunSecrets.h"

namespace zpgameserver {

// Answers the clan commands of one player, from looking up and joining a clan to changing roles
// and claiming the weekly chat reward. A handler typically reads the caller's membership, checks
// the input, rank and clan state, and only then writes, so a refusal leaves clan data as it was;
// the reply and the pushes are built last. Invitations come from two places that allInvitations
// merges into one list; findInvitation searches that list, and changeInvitation writes back to the
// place the entry came from. Missing or mistyped input throws CommandError, while a broken clan
// rule returns CommandResult::failure. The tables these handlers query are declared in
// registerClanCommands, next to the command names.
std::int64_t playerCollectionPoints(CommandContext& context);

using nlohmann::json;

namespace clan_commands_detail {

constexpr const char* kInsufficientRank = "Error: Insufficient rank";
constexpr const char* kNotInClan = "Error: Not in a clan";
// Roles are ordered numbers, 0 member, 1 officer, 2 co-leader, 3 leader, and the rank checks
// compare them with < and >=. A new role must fit into that order, or those comparisons change
// their meaning.
constexpr int kCoLeader = 2;
constexpr int kLeader = 3;

using clan_directory::Membership;

// The caller's membership, the content's demo members seeded first.
Membership callerMembership(CommandContext& context)
{
    // Seeding has to come before the lookup: a caller whose membership exists only in the content
    // would otherwise be refused as having no clan.
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    // Throwing here lets callers use the result without a test; flagClanChatMessage and
    // claimClanChatReward call this for the refusal alone.
    if (!membership)
        throw CommandError(kNotInClan);
    return *membership;
}

// Another member of the caller's clan.
Membership targetMembership(CommandContext& context, const Membership& caller, const std::string& target)
{
    const auto membership = clan_directory::membershipOf(context.player.store(), target);
    // The test for no membership must stand before the comparison of clans, which dereferences it.
    // The caller's own ID is refused too, so nobody can kick or promote themselves, and all three
    // cases give the same error.
    if (target == context.playerID || !membership || membership->clan != caller.clan)
        throw CommandError("Error: No such member");
    return *membership;
}

// Turns the changed parts, such as "AddMembers" or "RemoveMember", into the message the clan's
// pushes carry. It takes its argument by value and adds the type to that copy, so the parts must
// not hold a "Type" of their own.
json updateClan(json members)
{
    members["Type"] = "UpdateClan";
    return members;
}

// ---- the invitation store ----
// An invitation is named by its player and clan. The content's invitations ("$player" in
// "userID" stands for the caller) change through clans_invitation_state (denied, or deleted:
// declined away, withdrawn or taken up); requests sent in play live in clans_join_requests.
// Every record carries the clan's keys and the player's, so both sides' lists can show it.

struct Invitation {
    json record;
    // Tells changeInvitation which table to write: true for a request made in play, false for an
    // invitation of the content, whose changes are kept apart from it.
    bool stored = false;  // a row of clans_join_requests
};

// The clan's keys the player-side rows show, added where the record lacks them.
void addClanKeys(PlayerStore& store, const GameContent& content, json& record)
{
    // A clan that can't be found leaves the record without these keys; the invitation is still
    // listed.
    const json clan = clan_directory::clanRecord(store, content, record.value("clanID", std::string()));
    if (!clan.is_object())
        return;
    // Each pair is the key in the record and the key it is read from in the clan. A clan with
    // "members" 12 gives the record "memberCount" 12.
    const std::pair<const char*, const char*> keys[] = {{"clanName", "name"},   {"memberCount", "members"},
                                                        {"CPMinimum", "minCP"}, {"openness", "openness"},
                                                        {"specialties", "specialties"}, {"emblem", "emblem"},
                                                        {"XP", "XP"}};
    // A key the record already has is kept, so an invitation in the content may carry its own clan
    // name or emblem. A key the clan lacks is left out rather than set to null.
    for (const auto& [key, from] : keys)
        if (!record.contains(key) && clan.contains(from))
            record[key] = clan[from];
}

// A request of the player to the clan, as both sides' lists show it.
json joinRequestRecord(CommandContext& context, const std::string& playerID, const std::string& clanID,
                       const json& message, double requestedAtSeconds, bool denied)
{
    // The member record supplies the player's side of the row. Its clan and role are removed
    // afterwards, because a requester is not a member of the clan the row names.
    json record = clan_directory::memberRecord(context, playerID, {"", 0});
    record.erase("clan");
    record.erase("clanRole");
    record["userID"] = playerID;
    record["clanID"] = clanID;
    // This flag gives the direction. False means the player asked the clan:
    // approveRequestToJoinClan accepts such a record, and isInvited doesn't count it, so a
    // player's own request never lets them in.
    record["clanToUser"] = false;
    record["denied"] = denied;
    record["message"] = message;
    record["sentByUserID"] = playerID;
    // Stored times are in seconds and the record's are in milliseconds: 1700000000 becomes
    // 1700000000000. The factor is a double, as is the parameter.
    record["dateModified"] = requestedAtSeconds * 1000.0;
    addClanKeys(context.player.store(), context.content, record);
    return record;
}

// Builds the merged list anew on each call: first the content's invitations with their stored
// state applied, then the requests from oldest to newest, with the player ID settling equal times.
// It covers all clans and players, so callers must filter it by user and clan.
std::vector<Invitation> allInvitations(CommandContext& context)
{
    PlayerStore& store = context.player.store();
    std::vector<Invitation> list;
    const json& section = clan_directory::section(context.content);
    if (const auto invitations = section.find("invitations"); invitations != section.end() && invitations->is_array())
        for (json invitation : *invitations) {
            // Reading with a null default makes a missing ID and one of the wrong type fail the
            // same test. Such an entry is skipped, since the query below and later comparisons
            // need both IDs as strings.
            if (!invitation.is_object() || !invitation.value("userID", json()).is_string() ||
                !invitation.value("clanID", json()).is_string())
                continue;
            // The loop works on a copy of the entry, so the placeholder is filled in for this
            // caller only and the shared content stays unchanged. It must happen before the state
            // query, which looks for the real player ID.
            for (const char* key : {"userID", "sentByUserID"})
                if (invitation.value(key, json()) == "$player")
                    invitation[key] = context.playerID;
            const json state = store.query("SELECT denied, deleted FROM clans_invitation_state WHERE user_id = ? AND "
                                           "clan_key = ?",
                                           {invitation["userID"], invitation["clanID"]});
            // No row means nobody has answered yet, and the entry keeps whatever "denied" value
            // the content gave it.
            if (!state.empty()) {
                // Deleted is tested first because changeInvitation sets denied to 1 in both cases.
                // A row with denied 1 and deleted 1 drops the entry, while denied 1 and deleted 0
                // keeps it in the list, marked as denied.
                if (state[0]["deleted"] == 1)
                    continue;
                if (state[0]["denied"] == 1)
                    invitation["denied"] = true;
            }
            addClanKeys(store, context.content, invitation);
            list.push_back({std::move(invitation), false});
        }
    for (const json& row :
         store.query("SELECT player_id, clan_key, message, requested_at, denied FROM clans_join_requests "
                     "ORDER BY requested_at, player_id"))
        list.push_back({joinRequestRecord(context, row["player_id"], row["clan_key"], row["message"],
                                          row["requested_at"].get<double>(), row["denied"] == 1),
                        true});
    return list;
}

// Returns the first entry for this user and clan, so an invitation of the content is found before
// a stored request with the same pair. Denied entries are returned as well; callers that need an
// open one must test "denied" themselves.
std::optional<Invitation> findInvitation(CommandContext& context, const std::string& userID, const std::string& clanID)
{
    // The list is a temporary that lives until the loop ends, so the match is moved out and
    // returned by value, never by reference.
    for (Invitation& invitation : allInvitations(context))
        if (invitation.record["userID"] == userID && invitation.record["clanID"] == clanID)
            return std::move(invitation);
    return std::nullopt;
}

// Denies or deletes one invitation where it is kept.
void changeInvitation(CommandContext& context, const Invitation& invitation, bool deleteIt)
{
    PlayerStore& store = context.player.store();
    const json& userID = invitation.record["userID"];
    const json& clanID = invitation.record["clanID"];
    // A deleted request leaves no row. A denied one keeps its row, which the clan's list goes on
    // showing and which requestJoinClan can open again.
    if (invitation.stored) {
        if (deleteIt)
            store.execute("DELETE FROM clans_join_requests WHERE player_id = ? AND clan_key = ?", {userID, clanID});
        else
            store.execute("UPDATE clans_join_requests SET denied = 1 WHERE player_id = ? AND clan_key = ?",
                          {userID, clanID});
        return;
    }
    // The content itself is not edited, so the answer is stored beside it under the user and clan.
    // The upsert lets a later deletion replace an earlier denial: the row goes from denied 1,
    // deleted 0 to denied 1, deleted 1.
    store.execute("INSERT INTO clans_invitation_state (user_id, clan_key, denied, deleted) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT (user_id, clan_key) DO UPDATE SET denied = excluded.denied, deleted = excluded.deleted",
                  {userID, clanID, 1, deleteIt ? 1 : 0});
}

// The invitations that concern the player or the player's clan.
CommandResult getClanInvitations(CommandContext& context)
{
    // callerMembership is not used here because it throws for a player without a clan, and such a
    // player can have invitations to read.
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    json list = json::array();
    for (Invitation& invitation : allInvitations(context)) {
        // Both tests are made before the record is moved out. They are joined in one condition, so
        // an entry that is the player's own and also belongs to their clan is listed once.
        const bool mine = invitation.record["userID"] == context.playerID;
        const bool ours = membership && invitation.record["clanID"] == membership->clan;
        if (mine || ours)
            list.push_back(std::move(invitation.record));
    }
    return CommandResult::reply(list);
}

// A co-leader or the leader removes a member of lower rank.
CommandResult kickClanUser(CommandContext& context)
{
    const Membership caller = callerMembership(context);
    const std::string target = command_input::text(context.command, "userID");
    const Membership removed = targetMembership(context, caller, target);
    // Two conditions are needed. An officer (1) outranks a member (0) but is stopped by the first;
    // a co-leader (2) passes it and is stopped by the second when the target is another co-leader
    // or the leader.
    if (caller.role < kCoLeader || removed.role >= caller.role)
        return CommandResult::failure(kInsufficientRank);
    clan_directory::setMembership(context.player.store(), target, Membership{"", 0}, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    // The push goes to the clan the target was removed from, taken from the caller's membership.
    // "detach" names the player whose connections the chat drops from that clan.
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
    // For a co-leader (2), both the new role and the target's present role must be 0 or 1. A
    // member (0) always fails the second test. An officer (1) passes only with role 0 for a target
    // who already has role 0, and the next check refuses that.
    if ((caller.role != kLeader && role >= caller.role) || changed.role >= caller.role)
        return CommandResult::failure(kInsufficientRank);
    if (role == changed.role)
        return CommandResult::failure("Error: This is their current role");
    // Only the role changes; the clan in the copied membership stays, so it can be written back
    // whole.
    changed.role = role;
    clan_directory::setMembership(context.player.store(), target, changed, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    // One member per push: a member list of two entries replaces the client's whole list.
    result.pushes.push_back({{"clan", caller.clan},
                             {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context, target, changed)}}})}});
    // Only the leader can get here with this role, since the rank check refuses a role of 3 from
    // anyone else. The caller is therefore the old leader, and the second write is what keeps the
    // clan at one leader.
    if (role == kLeader) {
        const Membership demoted{caller.clan, kCoLeader};
        clan_directory::setMembership(context.player.store(), context.playerID, demoted, context.nowSeconds);
        result.pushes.push_back(
            {{"clan", caller.clan},
             {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context, context.playerID, demoted)}},
                                     {"Clan", {{"leader", target}}}})}});
    }
    return result;
}

// Records one flag for each caller, other user and message date. Flagging the same message again
// hits the primary key and is ignored, so the first time stays and the reply is still a success.
CommandResult flagClanChatMessage(CommandContext& context)
{
    callerMembership(context);
    const std::string otherUser = command_input::text(context.command, "otherUser");
    const auto date = context.command.find("dateModified");
    // The date is part of the flag's key, so a missing or non-numeric one is refused rather than
    // replaced by a default, under which different messages would share one flag.
    if (date == context.command.end() || !date->is_number())
        throw CommandError("Error: Invalid dateModified");
    context.player.store().execute(
        "INSERT OR IGNORE INTO clans_flags (player_id, other_user, date_modified, flagged_at) VALUES (?, ?, ?, ?)",
        {context.playerID, otherUser, date->get<double>(), context.nowSeconds});
    return CommandResult::reply(json::object());
}

// Once per week, the content's "chatReward", earned by a chat line: a muted player sends none.
CommandResult claimClanChatReward(CommandContext& context)
{
    callerMembership(context);
    // The mute check is given the time in milliseconds, hence the factor. It stands before the
    // claim, so a muted player doesn't use up the week and can still claim once the mute has
    // ended.
    const std::string muted = player_standing::muteRefusal(
        player_standing::of(context.player.store(), context.content, context.playerID), context.nowSeconds * 1000);
    if (!muted.empty())
        return CommandResult::failure(muted);
    // Integer division by the 604800 seconds of a week numbers the weeks: 1209599 gives 1 and
    // 1209600 gives 2. All players change week at the same instant, not seven days after their own
    // last claim.
    const std::int64_t week = context.nowSeconds / 604800;
    // The claim is taken before anything is credited, so a repeated command stops here and pays
    // nothing. The week is part of the key; changing the key's text would let a week that was
    // already claimed be claimed again.
    if (!context.player.claimOnce("clanChatReward:" + std::to_string(week), context.nowSeconds))
        return CommandResult::failure("Error: Already claimed");
    const json& section = clan_directory::section(context.content);
    // Without a "chatReward" in the content nothing is credited, but the week still counts as
    // claimed and the reply is the same.
    if (section.contains("chatReward"))
        context.player.credit(command_input::contentAmounts(section, "chatReward"));
    return CommandResult::reply({{"clanPayStage", 2}});
}

}  // namespace clan_commands_detail

// ---- the clan page: looking a clan up, joining, requests, leaving, flags, invitation codes ----
namespace clan_page_commands {

using namespace clan_commands_detail;

// Compared with >=, so a clan of 49 takes one more and a clan of 50 takes none. A clan record
// without "members" counts as 0.
constexpr std::size_t kMaxMembers = 50;
// Measured with std::string::size, so in bytes and not letters: 150 plain ASCII letters just fit,
// and 75 two-byte letters also fill the limit.
constexpr std::size_t kMaxRequestBytes = 150;
constexpr std::size_t kInvitationCodeLength = 16;
// A clan record without "openness" is treated as open wherever these values are read.
constexpr int kOpen = 0;
constexpr int kByRequest = 1;
constexpr int kClosed = 2;

// The content's clan with that ID, or with that tag; null for none.
json findClan(CommandContext& context, const std::string& idOrTag)
{
    // The ID is tried before the tag, so if one text is the ID of one clan and the tag of another,
    // the clan with that ID is returned.
    json record = clan_directory::clanRecord(context.player.store(), context.content, idOrTag);
    if (!record.is_null())
        return record;
    const std::string byTag = clan_directory::clanIDForTag(context.player.store(), context.content, idOrTag);
    return byTag.empty() ? json(nullptr) : clan_directory::clanRecord(context.player.store(), context.content, byTag);
}

// The clan's "minCP" holds for the ways in the clan page leads to (its join, a code's link, a
// request), as the page tests it before any of them; an invitation is answered from its own
// row, which does not (the clan chose the player).
bool belowClanMinimum(CommandContext& context, const json& clan)
{
    // A missing or non-numeric "minCP" means no minimum, and the player's points are then not
    // computed. The comparison is strict: with a minimum of 1000, a player at 999 is below it and
    // one at 1000 is not.
    const auto minimum = clan.find("minCP");
    return minimum != clan.end() && minimum->is_number() &&
           static_cast<double>(playerCollectionPoints(context)) < minimum->get<double>();
}

constexpr const char* kCPTooLow = "Error: Your CP is too low to join this clan";

// Whether an undenied invitation of the clan waits for the player.
bool isInvited(CommandContext& context, const std::string& clanID)
{
    const auto invitation = findInvitation(context, context.playerID, clanID);
    // A record without "clanToUser" doesn't count as an invitation, and a request the player sent
    // has it set to false.
    return invitation && invitation->record.value("clanToUser", false) && !invitation->record.value("denied", false);
}

// {"clan", "members"} of a clan, or null when there is none.
CommandResult getClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    std::string wanted;
    // The player's own clan is used only when no string "clanID" was sent. An ID that matches
    // nothing gives a null reply and doesn't fall back to the own clan.
    if (const auto id = context.command.find("clanID"); id != context.command.end() && id->is_string())
        wanted = id->get<std::string>();
    else if (const auto own = clan_directory::membershipOf(context.player.store(), context.playerID))
        wanted = own->clan;
    const json clan = wanted.empty() ? json(nullptr) : findClan(context, wanted);
    if (clan.is_null())
        return CommandResult::reply(nullptr);
    json reply = {{"clan", clan}};
    // The members are looked up by the ID in the found record, not by the wanted text, which may
    // have been a tag.
    if (context.command.value("getPlayers", false))
        reply["members"] = clan_directory::memberRecords(context, clan["ID"]);
    return CommandResult::reply(reply);
}

// Open clans take anyone; by-request clans an invited player or a code's bearer; closed clans
// only those two. A full clan takes no one, and a code lets one player in once.
CommandResult joinClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clanID");
    // The lookup here is by ID alone; the tag search of findClan serves only getClan.
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, clanID);
    if (clan.is_null())
        return CommandResult::failure("Error: No such clan");
    if (clan_directory::membershipOf(context.player.store(), context.playerID))
        return CommandResult::failure("Error: You must leave your current clan before joining");
    if (clan.value("members", 0u) >= kMaxMembers)
        return CommandResult::failure("Error: This clan is already full");
    // An open invitation lifts the minimum, but a code does not: a player below it with a valid
    // code and no invitation is refused here, before the code is even read.
    if (belowClanMinimum(context, clan) && !isInvited(context, clanID))
        return CommandResult::failure(kCPTooLow);
    std::string code;
    if (const auto given = context.command.find("inviteCode"); given != context.command.end() && given->is_string())
        code = given->get<std::string>();
    bool codeAccepted = false;
    if (!code.empty()) {
        // A code counts only for the clan it was made for and while nobody has used it. One that
        // fails is no error by itself: an open clan still takes the player, and the others refuse
        // for their openness.
        const json rows = context.player.store().query(
            "SELECT code FROM clans_invite_codes WHERE code = ? AND clan_key = ? AND used_by IS NULL", {code, clanID});
        codeAccepted = !rows.empty();
    }
    const int openness = clan.value("openness", kOpen);
    if (openness != kOpen && !codeAccepted && !isInvited(context, clanID))
        return CommandResult::failure(openness == kByRequest ? "Error: This clan takes members by request"
                                                             : "Error: This clan is closed and is by invite only");
    // The code is used up only after every refusal is past, so a failed attempt leaves it valid.
    // It is spent in an open clan too, where it was not needed.
    if (codeAccepted)
        context.player.store().execute("UPDATE clans_invite_codes SET used_by = ?, used_at = ? WHERE code = ?",
                                       {context.playerID, context.nowSeconds, code});
    const Membership joined{clanID, 0};
    clan_directory::setMembership(context.player.store(), context.playerID, joined, context.nowSeconds);
    // The invitation is taken up: it leaves both sides' lists.
    const bool wasInvited = isInvited(context, clanID);
    // The result can be dereferenced without a test, as isInvited has just found the same entry
    // with the same search.
    if (wasInvited)
        changeInvitation(context, *findInvitation(context, context.playerID, clanID), true);
    // The clan is read again for the reply, since the record fetched at the top dates from before
    // the player joined.
    CommandResult result = CommandResult::reply(
        {{"clan", clan_directory::clanRecord(context.player.store(), context.content, clanID)},
         {"members", clan_directory::memberRecords(context, clanID)}});
    result.pushes.push_back(
        {{"clan", clanID},
         {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context, context.playerID, joined)}}})}});
    if (wasInvited)
        result.pushes.push_back({{"clan", clanID}, {"message", {{"Type", "RemoveInvite"}, {"User", context.playerID}}}});
    return result;
}

// Stores the player's request to a clan and shows it to that clan. One row is kept for each player
// and clan, so a player may wait at several clans at once but only once at each.
CommandResult requestJoinClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clanID");
    const auto message = context.command.find("message");
    if (message == context.command.end() || !message->is_string())
        throw CommandError("Error: Invalid message");
    if (message->get<std::string>().size() > kMaxRequestBytes)
        return CommandResult::failure("Error: Your message must be under 150 characters");
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, clanID);
    if (clan.is_null())
        return CommandResult::failure("Error: No such clan");
    if (clan_directory::membershipOf(context.player.store(), context.playerID))
        return CommandResult::failure("Error: You must leave your current clan before joining");
    // The clan page asks only a clan that has room and is not closed.
    if (clan.value("members", 0u) >= kMaxMembers)
        return CommandResult::failure("Error: This clan is already full");
    if (clan.value("openness", kOpen) == kClosed)
        return CommandResult::failure("Error: This clan is closed and is by invite only");
    if (belowClanMinimum(context, clan))
        return CommandResult::failure(kCPTooLow);
    // Only an undenied request blocks a new one. After a denial the player may ask again, and the
    // insert below then finds the old row.
    if (!context.player.store()
             .query("SELECT clan_key FROM clans_join_requests WHERE player_id = ? AND clan_key = ? AND denied = 0",
                    {context.playerID, clanID})
             .empty())
        return CommandResult::failure("Error: Your request is already waiting for approval");
    // On conflict the denied row is opened again with the new message and time, so it takes its
    // new place in the list, which is ordered by request time.
    context.player.store().execute(
        "INSERT INTO clans_join_requests (player_id, clan_key, message, requested_at, denied) VALUES (?, ?, ?, ?, 0) "
        "ON CONFLICT (player_id, clan_key) DO UPDATE SET message = excluded.message, "
        "requested_at = excluded.requested_at, denied = 0",
        {context.playerID, clanID, *message, context.nowSeconds});
    // Built by the same function that allInvitations uses for stored rows, so the reply and the
    // push have the same shape as the lists fetched later.
    const json record = joinRequestRecord(context, context.playerID, clanID, *message,
                                          static_cast<double>(context.nowSeconds), false);
    CommandResult result = CommandResult::reply(record);
    result.pushes.push_back({{"clan", clanID}, {"message", {{"Type", "AddInvite"}, {"Invite", record}}}});
    return result;
}

// The player's row keeps an empty clan; the chat drops the player's connections from the clan.
// The leader leaves last: the lead passes only as the leader chooses, by promoting a member.
CommandResult leaveClan(CommandContext& context)
{
    const Membership left = callerMembership(context);
    // With 2 members the leader is refused; with 1, the leader alone, leaving is allowed. Other
    // roles skip the count and may leave at any time.
    if (left.role == kLeader &&
        clan_directory::clanRecord(context.player.store(), context.content, left.clan).value("members", 0) > 1)
        return CommandResult::failure("Error: Make another member the leader before you leave your clan");
    clan_directory::setMembership(context.player.store(), context.playerID, Membership{"", 0}, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    result.pushes.push_back(
        {{"clan", left.clan}, {"message", updateClan({{"RemoveMember", context.playerID}})}, {"detach", context.playerID}});
    return result;
}

// Flags a clan's own data. No membership is needed, only that the clan exists, and a second flag
// by the same player for the same clan is ignored and keeps the first time.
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
    // In an open clan a plain member (role 0) may make a code; in the others role 1 is the lowest
    // that may.
    if (clan.value("openness", kOpen) != kOpen && caller.role < 1)
        return CommandResult::failure(kInsufficientRank);
    const std::string code = randomPhrase(kInvitationCodeLength);
    // The insert leaves used_by as NULL, which is what joinClan looks for when it tests whether a
    // code is still unused.
    context.player.store().execute(
        "INSERT INTO clans_invite_codes (code, clan_key, created_by, created_at) VALUES (?, ?, ?, ?)",
        {code, caller.clan, context.playerID, context.nowSeconds});
    return CommandResult::reply(code);
}

}  // namespace clan_page_commands

// ---- the clan lists: suggestions, answering invitations and requests, flags ----
namespace clan_list_commands {

using namespace clan_commands_detail;

constexpr std::size_t kMaxSuggestions = 50;
// The same limit as in clan_page_commands, held in a second constant. joinClan reads that one and
// approveRequestToJoinClan this one, so they must be changed together, or the limit will depend on
// how a player gets in.
constexpr std::size_t kMaxMembers = 50;

// "/ClanConfig/Permissions/ApproveInvite" of the configuration the client reads; the
// leader's role when it is not set, as on the client.
int approveInviteRole(const GameContent& content)
{
    // A value that is missing or not an integer gives the leader's role, so a broken setting
    // narrows who may approve instead of opening it to everyone.
    const json role = player_standing::configValue(content, "/ClanConfig/Permissions/ApproveInvite");
    return role.is_number_integer() ? role.get<int>() : kLeader;
}

// The content's clans in its order, filtered by area ("global" is every area), minimum CP
// bounds (-1 for none) and specialties (any one of them; none for every clan).
CommandResult findClan(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string area = command_input::text(context.command, "area");
    const std::int64_t belowCP = command_input::integer(context.command, "belowCP", -1, INT32_MAX);
    const std::int64_t aboveCP = command_input::integer(context.command, "aboveCP", -1, INT32_MAX);
    const auto wanted = context.command.find("specialties");
    if (wanted == context.command.end() || !wanted->is_array())
        throw CommandError("Error: Invalid specialties");
    json found = json::array();
    for (const json& listed : clan_directory::section(context.content).value("list", json::array())) {
        // The limit counts the clans found, not the entries looked at, so the search goes on past
        // entries that don't match until 50 do or the list ends.
        if (found.size() >= kMaxSuggestions)
            break;
        if (!listed.is_object() || !listed.value("ID", json()).is_string())
            continue;
        // The filters test the record clanRecord returns, not the raw content entry, and that
        // record is also what the client gets.
        const json clan = clan_directory::clanRecord(context.player.store(), context.content, listed["ID"]);
        const std::int64_t minCP = clan.value("minCP", std::int64_t{0});
        // Both bounds are inclusive: aboveCP 1000 with belowCP 5000 keeps clans whose minimum is
        // from 1000 to 5000. A clan without "minCP" counts as 0, so any aboveCP over 0 leaves it
        // out.
        if ((area != "global" && clan.value("area", std::string()) != area) || (belowCP >= 0 && minCP > belowCP) ||
            (aboveCP >= 0 && minCP < aboveCP))
            continue;
        // Starts as true when no specialties were asked for, so every clan passes. Otherwise one
        // match among all pairs turns it true, and it stays true.
        bool specialty = wanted->empty();
        for (const json& key : *wanted)
            for (const json& held : clan.value("specialties", json::array()))
                specialty = specialty || key == held;
        if (specialty)
            found.push_back(clan);
    }
    return CommandResult::reply(found);
}

// The invited or requesting player answers for themself; a member of the clan answers for
// the clan. Not deleting marks it denied (the clan's side keeps it as denied).
CommandResult denyInvite(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clanID");
    const std::string userID = command_input::text(context.command, "userID");
    const auto deleteIt = context.command.find("delete");
    // The flag has no default: denying and deleting leave different states behind, so a command
    // that doesn't say which one it wants is refused.
    if (deleteIt == context.command.end() || !deleteIt->is_boolean())
        throw CommandError("Error: Invalid delete");
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    // The right to answer is tested before the invitation is looked up, so an outsider gets this
    // error whether or not the invitation exists.
    if (userID != context.playerID && !(membership && membership->clan == clanID))
        return CommandResult::failure("Error: Not your invitation");
    const auto invitation = findInvitation(context, userID, clanID);
    if (!invitation)
        return CommandResult::failure("Error: No such invitation");
    changeInvitation(context, *invitation, deleteIt->get<bool>());
    CommandResult result = CommandResult::reply(json::object());
    // With "delete" true this is the only push. With false, the denied copy follows it as
    // "AddInvite"; the order matters, because a removal sent last would name the user whose entry
    // was just added.
    result.pushes.push_back({{"clan", clanID}, {"message", {{"Type", "RemoveInvite"}, {"User", userID}}}});
    if (!deleteIt->get<bool>()) {
        // The record was read before the change, so it still shows the old state and the copy has
        // to be marked as denied here.
        json denied = invitation->record;
        denied["denied"] = true;
        result.pushes.push_back({{"clan", clanID}, {"message", {{"Type", "AddInvite"}, {"Invite", denied}}}});
    }
    return result;
}

// The client offers approval to every member; the configured role decides here.
CommandResult approveRequestToJoinClan(CommandContext& context)
{
    const Membership caller = callerMembership(context);
    const std::string userID = command_input::text(context.command, "userID");
    // With the setting at 2, co-leaders and the leader may approve; when it isn't set, only the
    // leader may.
    if (caller.role < approveInviteRole(context.content))
        return CommandResult::failure(kInsufficientRank);
    // The lookup uses the caller's own clan and takes none from the command, so no one can approve
    // a request made to another clan.
    const auto request = findInvitation(context, userID, caller.clan);
    // The default for "clanToUser" is true here and false in isInvited. A record that lacks the
    // key is thus neither a request to approve nor an invitation to join with.
    if (!request || request->record.value("clanToUser", true) || request->record.value("denied", false))
        return CommandResult::failure("Error: No such request");
    // The player may have joined a clan since asking. Without this check the write below would
    // replace that membership.
    if (clan_directory::membershipOf(context.player.store(), userID))
        return CommandResult::failure("Error: This player is already in a clan");
    const json clan = clan_directory::clanRecord(context.player.store(), context.content, caller.clan);
    // Tested again although requestJoinClan did so, because the clan may have filled up while the
    // request was waiting.
    if (clan.value("members", 0u) >= kMaxMembers)
        return CommandResult::failure("Error: This clan is already full");
    // The request is deleted rather than denied, so the new member is no longer listed as waiting.
    changeInvitation(context, *request, true);
    const Membership joined{caller.clan, 0};
    clan_directory::setMembership(context.player.store(), userID, joined, context.nowSeconds);
    CommandResult result = CommandResult::reply(json::object());
    result.pushes.push_back({{"clan", caller.clan}, {"message", {{"Type", "RemoveInvite"}, {"User", userID}}}});
    result.pushes.push_back(
        {{"clan", caller.clan},
         {"message", updateClan({{"AddMembers", {clan_directory::memberRecord(context, userID, joined)}}})}});
    return result;
}

// Only an invitation that concerns the caller or the caller's clan can be flagged.
CommandResult flagClanInvite(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const std::string clanID = command_input::text(context.command, "clan");
    const std::string otherUser = command_input::text(context.command, "otherUser");
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    // The same right as in denyInvite: the invited or requesting player, or a member of the clan
    // concerned.
    if (otherUser != context.playerID && !(membership && membership->clan == clanID))
        return CommandResult::failure("Error: Not your invitation");
    if (!findInvitation(context, otherUser, clanID))
        return CommandResult::failure("Error: No such invitation");
    // The key holds the flagging player, the clan and the other user, so several members can each
    // flag the same invitation, and a repeat by one of them changes nothing.
    context.player.store().execute(
        "INSERT OR IGNORE INTO clans_invite_flags (player_id, clan_key, other_user, flagged_at) VALUES (?, ?, ?, ?)",
        {context.playerID, clanID, otherUser, context.nowSeconds});
    return CommandResult::reply(json::object());
}

}  // namespace clan_list_commands

// Declares the tables and binds each command name to its handler, in three groups that follow the
// namespaces above. The SQL only creates tables that don't exist yet, so editing a column here
// does not alter a database that already has the table.
void registerClanCommands(CommandTable& table)
{
    using namespace clan_commands_detail;
    table.addTables("CREATE TABLE IF NOT EXISTS clans_flags (player_id TEXT NOT NULL, other_user TEXT NOT NULL, "
                    "date_modified REAL NOT NULL, flagged_at INTEGER NOT NULL, "
                    "PRIMARY KEY (player_id, other_user, date_modified));",
                    {{"clans_flags", "player_id = ? OR other_user = ?"}});
    table.add("GetClanInvitations", getClanInvitations);
    table.add("KickClanUser", kickClanUser);
    table.add("PromoteClanUser", promoteClanUser);
    table.add("FlagClanChatMessage", flagClanChatMessage);
    table.add("ClaimClanChatReward", claimClanChatReward);

    // Beside the SQL, each table has a condition on its player columns. A code names two players,
    // its maker and its user, so its condition matches either; a new column holding a player ID
    // belongs in the condition as well.
    table.addTables("CREATE TABLE IF NOT EXISTS clans_join_requests (player_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "message TEXT NOT NULL, requested_at INTEGER NOT NULL, denied INTEGER NOT NULL, "
                    "PRIMARY KEY (player_id, clan_key));"
                    "CREATE TABLE IF NOT EXISTS clans_invite_codes (code TEXT PRIMARY KEY, clan_key TEXT NOT NULL, "
                    "created_by TEXT NOT NULL, created_at INTEGER NOT NULL, used_by TEXT, used_at INTEGER);"
                    "CREATE TABLE IF NOT EXISTS clans_data_flags (player_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "flagged_at INTEGER NOT NULL, PRIMARY KEY (player_id, clan_key));",
                    {{"clans_join_requests", "player_id = ?"},
                     {"clans_invite_codes", "created_by = ? OR used_by = ?"},
                     {"clans_data_flags", "player_id = ?"}});
    table.add("GetClan", clan_page_commands::getClan);
    table.add("JoinClan", clan_page_commands::joinClan);
    table.add("RequestJoinClan", clan_page_commands::requestJoinClan);
    table.add("LeaveClan", clan_page_commands::leaveClan);
    table.add("FlagClanData", clan_page_commands::flagClanData);
    table.add("GetInvitationCode", clan_page_commands::getInvitationCode);

    table.addTables("CREATE TABLE IF NOT EXISTS clans_invitation_state (user_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "denied INTEGER NOT NULL, deleted INTEGER NOT NULL, PRIMARY KEY (user_id, clan_key));"
                    "CREATE TABLE IF NOT EXISTS clans_invite_flags (player_id TEXT NOT NULL, clan_key TEXT NOT NULL, "
                    "other_user TEXT NOT NULL, flagged_at INTEGER NOT NULL, PRIMARY KEY (player_id, clan_key, other_user));",
                    {{"clans_invitation_state", "user_id = ?"},
                     {"clans_invite_flags", "player_id = ? OR other_user = ?"}});
    // The namespace is needed: clan_page_commands has a findClan too, a helper that takes a text
    // and returns a record, while this one is the command.
    table.add("FindClan", clan_list_commands::findClan);
    table.add("DenyInvite", clan_list_commands::denyInvite);
    table.add("ApproveRequestToJoinClan", clan_list_commands::approveRequestToJoinClan);
    table.add("FlagClanInvite", clan_list_commands::flagClanInvite);
}

}  // namespace zpgameserver
