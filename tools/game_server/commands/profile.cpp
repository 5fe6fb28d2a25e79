// Profiles: another player's profile record, following and unfollowing (the "KaloFollows" rows
// of the follower), flagging a name, clan invitations sent from a profile, the player's switch
// for clan invitations, a player's design lists and the summaries of several players. The
// content's "profile" section holds the demo players ({"players": [records with "userID",
// "profileID", "follows" (user IDs), "activeMinutesAgo", ...]}) and what a new player starts
// with ("playerFollows", "playerBlocks").
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "ClanDirectory.h"
#include "CommandTable.h"
#include "NameRule.h"
#include "PlayerRecord.h"

namespace zpgameserver {

using nlohmann::json;

// The demo players of the profile content count as players for the other areas.
bool profileDemoPlayerExists(const GameContent& content, const std::string& playerID);

namespace profile_commands_detail {

// Handlers return these texts through CommandResult::failure for refusals that depend on the
// request or the player. kBadContent is thrown as a CommandError instead, because it reports a
// fault in the content.
constexpr const char* kUserNotFound = "Error: User not found";
constexpr const char* kFollowSelf = "Error: You cannot follow yourself";
constexpr const char* kAlreadyFollowing = "Error: Already following";
constexpr const char* kFollowLimit = "Error: You can only have 50 friends";
constexpr const char* kNotFollowing = "Error: Not following";
constexpr const char* kFlagSelf = "Error: You cannot flag yourself";
constexpr const char* kNotInClan = "Error: Not in a clan";
constexpr const char* kRankTooLow = "Error: Rank too low";
constexpr const char* kAlreadyInClan = "Error: Already in your clan";
constexpr const char* kRefusesInvitations = "Error: User does not accept invitations";
constexpr const char* kMessageTooLong = "Error: Message too long";
constexpr const char* kProfanity = "Error: Profanity";
constexpr const char* kInvalidOpenness = "Error: Invalid openness";
constexpr const char* kInvalidUserList = "Error: Invalid user list";
constexpr const char* kBadContent = "Error: Bad content";
constexpr const char* kDemoSocialClaim = "profile-demo-social";
// The number also stands in the text of kFollowLimit and in the LIMIT of the query in followsOf,
// so all three change together.
constexpr std::size_t kMaxFollows = 50;
// Counted in bytes of the std::string, not in characters: 100 two-byte UTF-8 letters just fit, 101
// are refused.
constexpr std::size_t kMaxInvitationBytes = 200;
constexpr std::size_t kMaxUsersAsked = 100;

// The two-column keys carry rules: one follow per pair, one flag per flagger and target, one
// invitation per target and clan. The name in profile_follows is a copy taken when the follow was
// made. A missing row in profile_settings means the player has not chosen yet, which
// acceptsInvitations treats differently from a stored 0. Times are in seconds.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS profile_follows (
    player_id TEXT NOT NULL,
    followed_id TEXT NOT NULL,
    name TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, followed_id));
CREATE TABLE IF NOT EXISTS profile_name_flags (
    player_id TEXT NOT NULL,
    target_id TEXT NOT NULL,
    flagged_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, target_id));
CREATE TABLE IF NOT EXISTS profile_clan_invitations (
    target_id TEXT NOT NULL,
    clan_key TEXT NOT NULL,
    sent_by TEXT NOT NULL,
    message TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    PRIMARY KEY (target_id, clan_key));
CREATE TABLE IF NOT EXISTS profile_settings (
    player_id TEXT PRIMARY KEY NOT NULL,
    clan_invites INTEGER NOT NULL);
)";

// A member of the content's "profile" section; an empty array when absent.
const json& profileList(const GameContent& content, const char* member)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const json kNone = json::array();
    const json& document = content.document();
    const auto section = document.find("profile");
    if (section == document.end() || !section->is_object())
        return kNone;
    const auto found = section->find(member);
    if (found == section->end())
        return kNone;
    // A missing list is allowed, but a member of another type is a content error, so it is not
    // passed off as empty.
    if (!found->is_array())
        throw CommandError(kBadContent);
    return *found;
}

// A demo player of the profile content, or one of the boards' players (keyed by "ID").
const json* demoPlayer(const GameContent& content, const std::string& userID)
{
    // The null default makes a record without "userID" compare unequal to any text. The returned
    // pointer leads into the content document itself, so callers copy the record before changing
    // it. The first match wins.
    for (const json& player : profileList(content, "players"))
        if (player.is_object() && player.value("userID", json()) == userID)
            return &player;
    // Reached when the profile section has no match, so a player listed in both places is
    // described by its profile record.
    const json& document = content.document();
    const auto boards = document.find("profileBoards");
    if (boards == document.end() || !boards->is_object())
        return nullptr;
    const auto players = boards->find("players");
    if (players == boards->end() || !players->is_array())
        return nullptr;
    for (const json& player : *players)
        if (player.is_object() && player.value("ID", json()) == userID)
            return &player;
    return nullptr;
}

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The six base-36 digits a player's profile ID is made of, as the game derives them from the
// first 64 bits of the ID's MD5.
std::string profileIDFor(const std::string& userID)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(userID.data(), userID.size(), digest, &length, EVP_md5(), nullptr);
    // The first eight digest bytes are read with the most significant first: six zero bytes
    // followed by 1 and 2 give 1 * 256 + 2 = 258.
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | digest[i];
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id(6, '0');
    // Digits are filled from the right, least significant first, and what remains of the value
    // after six is dropped. So 1295 gives "0000ZZ" (35 * 36 + 35) and 1296 gives "000100". Since
    // the higher part is lost, two user IDs can share a profile ID.
    for (int i = 5; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] = kDigits[value % 36];
        value /= 36;
    }
    return id;
}

bool accountExists(PlayerStore& store, const std::string& playerID)
{
    return !store.query("SELECT player_id FROM accounts WHERE player_id = ?", {playerID}).empty();
}

// The user ID a player is named by: a user ID, or a profile ID in any case. Empty for nobody.
std::string resolveUser(CommandContext& context, const std::string& named)
{
    // An exact user ID goes first, so a user ID that looks like somebody's profile ID still means
    // its own player. This comparison keeps the case as typed.
    if (demoPlayer(context.content, named) || accountExists(context.player.store(), named))
        return named;
    const std::string profileID = upper(named);
    // Profile IDs have six characters, so a text of another length skips both searches below.
    if (profileID.size() != 6)
        return "";
    // The typed text is in capitals by now while the content's value is compared as written, so a
    // "profileID" in the content has to be in capitals to be found. The boards' players are not
    // searched here; they answer to their "ID" alone.
    for (const json& player : profileList(context.content, "players"))
        if (player.is_object() && player.value("profileID", json()) == profileID)
            return player.value("userID", std::string());
    // Accounts are matched by deriving the profile ID from each user ID, so this hashes one
    // account after another until one fits. It comes last because it is the costliest step.
    for (const json& row : context.player.store().query("SELECT player_id FROM accounts"))
        if (profileIDFor(row["player_id"].get<std::string>()) == profileID)
            return row["player_id"].get<std::string>();
    return "";
}

// A player to follow is also named by the e-mail address of its log-in (the game sends what
// the player typed in capitals); an address answers as a profile ID does, found or not.
std::string resolveFollowed(CommandContext& context, const std::string& named)
{
    // User ID and profile ID are tried first; the log-in table is asked just for a text that
    // matched neither and contains '@'.
    const std::string userID = resolveUser(context, named);
    if (!userID.empty() || named.find('@') == std::string::npos)
        return userID;
    // The lookup uses the lower-case form, since the typed address arrives in capitals.
    std::string email = named;
    for (char& c : email)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const json rows = context.player.store().query("SELECT player_id FROM account_logins WHERE email = ?", {email});
    return rows.empty() ? "" : rows[0]["player_id"].get<std::string>();
}

// The answer comes from the first source that has one: the demo record, the player's stored
// choice, then the new player's data. getUsersProfile, inviteUserToClan and the player's own user
// data share this rule, so what is shown agrees with what is enforced.
bool acceptsInvitations(CommandContext& context, const std::string& userID)
{
    if (const json* demo = demoPlayer(context.content, userID))
        return demo->value("clanInvites", true);
    const json rows =
        context.player.store().query("SELECT clan_invites FROM profile_settings WHERE player_id = ?", {userID});
    if (!rows.empty())
        return rows[0]["clan_invites"] == 1;
    // A player without a stored choice accepts invitations unless the new player's data holds a
    // boolean false; a missing or non-boolean value counts as yes.
    const json& fresh = context.content.newUserData();
    const auto given = fresh.find("clanInvites");
    return given == fresh.end() || !given->is_boolean() || given->get<bool>();
}

// Gives the clan's key, or an empty text for a player in none. The directory is asked before the
// demo record, so a membership recorded there overrides the "clan" written in the content. A
// membership with an empty clan is returned as it is, without falling back to the demo record.
std::string clanOf(CommandContext& context, const std::string& userID)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), userID);
    if (membership)
        return membership->clan;
    if (const json* demo = demoPlayer(context.content, userID))
        return demo->value("clan", std::string());
    return "";
}

// A demo player without a "name" is shown by its user ID. For an account the name is worked out in
// a context opened for that other player, not in the caller's.
std::string nameOf(CommandContext& context, const std::string& userID)
{
    if (const json* demo = demoPlayer(context.content, userID))
        return demo->value("name", userID);
    OtherPlayer other(context, userID);
    return name_rule::playerName(other.context);
}

// What another player sees of one: the demo record, or an account's own name, look, team and
// collection points, with the new player's values for what the server does not keep.
json summaryOf(CommandContext& context, const std::string& userID)
{
    json record;
    if (const json* demo = demoPlayer(context.content, userID)) {
        // The record is copied, so the erasures below leave the content untouched. They remove
        // members that serve the server: getUsersProfile adds "follows" again in the client's
        // form, and "activeMinutesAgo" becomes a date.
        record = *demo;
        record.erase("follows");
        record.erase("activeMinutesAgo");
        record.erase("ID");
        if (!record.contains("profileID"))
            record["profileID"] = profileIDFor(userID);
        // Milliseconds, unlike the seconds in the follow rows. With the clock at 1000000 and
        // "activeMinutesAgo" 5, the result is (1000000 - 300) * 1000 = 999700000. The date is
        // relative to now, so a demo player keeps looking equally recent.
        record["dateModified"] = (context.nowSeconds - demo->value("activeMinutesAgo", 0) * 60) * 1000;
    } else {
        const json& fresh = context.content.newUserData();
        record = json{{"userID", userID},
                      {"profileID", profileIDFor(userID)},
                      {"dateModified", context.nowSeconds * 1000}};
        for (const char* key : {"stars", "monthStars"})
            if (fresh.contains(key))
                record[key] = fresh[key];
        OtherPlayer other(context, userID);
        playerRecordMembers(other.context, record);
    }
    // Set for both branches because a boards' player is keyed by "ID", which was erased above, and
    // may carry no "userID".
    record["userID"] = userID;
    return record;
}

// The two sources treat names differently: for a demo player each name is looked up now, for an
// account the name stored with the follow is used, even if that player has since been renamed.
json followsOf(CommandContext& context, const std::string& userID)
{
    json follows = json::array();
    if (const json* demo = demoPlayer(context.content, userID)) {
        for (const json& followed : demo->value("follows", json::array()))
            if (followed.is_string())
                follows.push_back({{"name", nameOf(context, followed.get<std::string>())}, {"userFollowed", followed}});
        return follows;
    }
    // Oldest follow first. Dates have a resolution of one second, so followed_id settles ties and
    // keeps the order stable between calls.
    for (const json& row : context.player.store().query(
             "SELECT followed_id, name FROM profile_follows WHERE player_id = ? ORDER BY date_modified, followed_id "
             "LIMIT 50",
             {userID}))
        follows.push_back({{"name", row["name"]}, {"userFollowed", row["followed_id"]}});
    return follows;
}

// The row as the client's table holds it. Its "key" is the followed player's ID, and unfollowUser
// has to send the same value as "rowKey" to remove it. Date and flags are texts, not numbers.
json followRow(const std::string& follower, const std::string& followed, const std::string& name,
               std::int64_t seconds)
{
    return json{{"key", followed},          {"name", name},           {"userID", follower},
                {"userFollowed", followed}, {"dateModified", std::to_string(seconds)},
                {"isActive", "1"},          {"productTarget", "128"}};
}

// The rows must be a JSON array, even for a single row.
json addFollowRows(const json& rows)
{
    return json{{"command", "AddToTables"}, {"data", {{"KaloFollows", rows}}}};
}

// An existing follow keeps its name and date, because the insert is ignored on a duplicate key.
// The limit is not checked here; followUser does that before calling.
void insertFollow(CommandContext& context, const std::string& followed, const std::string& name)
{
    context.player.store().execute(
        "INSERT OR IGNORE INTO profile_follows (player_id, followed_id, name, date_modified) VALUES (?, ?, ?, ?)",
        {context.playerID, followed, name, context.nowSeconds});
}

// ---- handlers ----

// {"otherUser"}: the profile record, with "clanData" when that player is in a clan.
CommandResult getUsersProfile(CommandContext& context)
{
    const std::string userID = resolveUser(context, command_input::text(context.command, "otherUser"));
    if (userID.empty())
        return CommandResult::failure(kUserNotFound);
    json record = summaryOf(context, userID);
    record["follows"] = followsOf(context, userID);
    // The client record gets a "badges" object and a "team" in every case, so a player lacking
    // them is sent an empty object and team 1.
    if (!record.contains("badges") || !record["badges"].is_object())
        record["badges"] = json::object();
    if (!record.contains("team"))
        record["team"] = 1;
    record["clanInvites"] = acceptsInvitations(context, userID);
    const std::string clan = clanOf(context, userID);
    // "clan" is sent even when empty. "clanData" is added just when the directory returns an
    // object for the clan.
    record["clan"] = clan;
    if (!clan.empty()) {
        const json clanRecord = clan_directory::clanRecord(context.player.store(), context.content, clan);
        if (clanRecord.is_object()) {
            json clanData = json::object();
            // Only these members are copied, so the rest of the clan record stays on the server. A
            // new clan detail for the profile has to be listed here.
            for (const char* key : {"name", "tag", "members", "emblem", "XP"})
                if (clanRecord.contains(key))
                    clanData[key] = clanRecord[key];
            record["clanData"] = std::move(clanData);
        }
    }
    return CommandResult::reply(record);
}

// {"userFollowed"}: a user ID, a profile ID in any case, or an e-mail address. A player at the
// limit is refused before the name is looked up, so a refusal never tells whether it names anyone.
CommandResult followUser(CommandContext& context)
{
    const std::string named = command_input::text(context.command, "userFollowed");
    PlayerStore& store = context.player.store();
    // COUNT gives one row even for a player who follows nobody, so count[0] exists. With 49
    // follows the request goes on and makes the fiftieth; with 50 it is refused.
    const json count = store.query("SELECT COUNT(*) AS n FROM profile_follows WHERE player_id = ?", {context.playerID});
    if (count[0]["n"].get<std::int64_t>() >= static_cast<std::int64_t>(kMaxFollows))
        return CommandResult::failure(kFollowLimit);
    const std::string userID = resolveFollowed(context, named);
    if (userID.empty())
        return CommandResult::failure(kUserNotFound);
    // Compared after the name is resolved, so a player's own profile ID or e-mail address is
    // caught as well as the user ID.
    if (userID == context.playerID)
        return CommandResult::failure(kFollowSelf);
    if (!store.query("SELECT 1 FROM profile_follows WHERE player_id = ? AND followed_id = ?", {context.playerID, userID})
             .empty())
        return CommandResult::failure(kAlreadyFollowing);
    // Read once, so the stored row and the row sent to the client carry the same name.
    const std::string name = nameOf(context, userID);
    insertFollow(context, userID, name);
    CommandResult result;
    result.clientCommands.push_back(
        addFollowRows(json::array({followRow(context.playerID, userID, name, context.nowSeconds)})));
    return result;
}

// {"userToUnfollow"}: the row goes from the table and from the client.
CommandResult unfollowUser(CommandContext& context)
{
    // The text is compared with the stored ID directly and not resolved, so a profile ID or an
    // address answers "Not following" here. In return, a follow can be removed without looking up
    // the followed player.
    const std::string userID = command_input::text(context.command, "userToUnfollow");
    PlayerStore& store = context.player.store();
    if (store.query("SELECT 1 FROM profile_follows WHERE player_id = ? AND followed_id = ?", {context.playerID, userID})
            .empty())
        return CommandResult::failure(kNotFollowing);
    store.execute("DELETE FROM profile_follows WHERE player_id = ? AND followed_id = ?", {context.playerID, userID});
    CommandResult result;
    // The client removes a row by being sent a deletion record. For the followed ID "p7" the "key"
    // is "KaloFollows+p7" and the "rowKey" is "p7", the "key" that followRow gave the row.
    const json deletion = {{"key", "KaloFollows+" + userID},
                           {"tableName", "KaloFollows"},
                           {"rowKey", userID},
                           {"dateModified", std::to_string(context.nowSeconds)}};
    result.clientCommands.push_back(
        json{{"command", "AddToTables"}, {"data", {{"ZPRowDelete", json::array({deletion})}}}});
    return result;
}

// {"user"}: kept once per flagger and player, for the staff.
CommandResult flagUserName(CommandContext& context)
{
    const std::string userID = resolveUser(context, command_input::text(context.command, "user"));
    if (userID.empty())
        return CommandResult::failure(kUserNotFound);
    if (userID == context.playerID)
        return CommandResult::failure(kFlagSelf);
    // Flagging the same player again succeeds quietly and keeps the time of the first flag.
    context.player.store().execute(
        "INSERT OR IGNORE INTO profile_name_flags (player_id, target_id, flagged_at) VALUES (?, ?, ?)",
        {context.playerID, userID, context.nowSeconds});
    return CommandResult::none();
}

// {"userID", "message"}: the caller's clan invites the player, under the same gates the game
// applies before asking.
CommandResult inviteUserToClan(CommandContext& context)
{
    const std::string userID = resolveUser(context, command_input::text(context.command, "userID"));
    // The message's type is checked before the user's existence is reported. Its length and
    // wording come last, after the checks on clan, rank and the invited player.
    const auto message = context.command.find("message");
    if (message == context.command.end() || !message->is_string())
        throw CommandError("Error: Invalid message");
    if (userID.empty())
        return CommandResult::failure(kUserNotFound);
    PlayerStore& store = context.player.store();
    // The directory's members are prepared before the membership is read, the same order as in
    // clanOf.
    clan_directory::ensureMembers(store, context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(store, context.playerID);
    if (!membership || membership->clan.empty())
        return CommandResult::failure(kNotInClan);
    const json clan = clan_directory::clanRecord(store, context.content, membership->clan);
    // A clan without an integer "openness" counts as 0, the value at which a member of role 0 may
    // invite. At any other value role 0 is refused and role 1 or higher passes.
    const int openness = clan.is_object() && clan.value("openness", json()).is_number_integer()
                             ? clan["openness"].get<int>()
                             : 0;
    if (membership->role < 1 && openness != 0)
        return CommandResult::failure(kRankTooLow);
    // This also stops callers who name themselves, since their clan is the membership's clan.
    if (clanOf(context, userID) == membership->clan)
        return CommandResult::failure(kAlreadyInClan);
    if (!acceptsInvitations(context, userID))
        return CommandResult::failure(kRefusesInvitations);
    const std::string& text = message->get_ref<const std::string&>();
    if (text.size() > kMaxInvitationBytes)
        return CommandResult::failure(kMessageTooLong);
    if (name_rule::hasProfanity(text))
        return CommandResult::failure(kProfanity);
    // A second invitation from the same clan replaces the sender, message and time of the first,
    // so a target has at most one row per clan. Invitations from other clans keep their own rows.
    store.execute("INSERT INTO profile_clan_invitations (target_id, clan_key, sent_by, message, sent_at) "
                  "VALUES (?, ?, ?, ?, ?) ON CONFLICT (target_id, clan_key) DO UPDATE SET sent_by = excluded.sent_by, "
                  "message = excluded.message, sent_at = excluded.sent_at",
                  {userID, membership->clan, context.playerID, text, context.nowSeconds});
    return CommandResult::none();
}

// {"openness": bool}: whether clans may invite the player.
CommandResult setUserClanOpenness(CommandContext& context)
{
    const auto openness = context.command.find("openness");
    if (openness == context.command.end() || !openness->is_boolean())
        return CommandResult::failure(kInvalidOpenness);
    // Stored as 1 or 0, which acceptsInvitations compares with 1. From then on the new player's
    // default no longer applies to this player.
    context.player.store().execute(
        "INSERT INTO profile_settings (player_id, clan_invites) VALUES (?, ?) "
        "ON CONFLICT (player_id) DO UPDATE SET clan_invites = excluded.clan_invites",
        {context.playerID, openness->get<bool>() ? 1 : 0});
    CommandResult result;
    // The same "clanInvites" member that registerProfileCommands adds to the user data, so the
    // running client agrees with what it would load next time.
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"clanInvites", openness->get<bool>()}});
    return result;
}

// A player's entries among the content's contest entries (Contests A's demo designs); the
// favourites are the entries a demo player lists by "favorites" ({"userID", "contestStartDate"}).
json designsOf(CommandContext& context, const std::string& userID, bool favourites)
{
    json list = json::array();
    const json& document = context.content.document();
    static const json kNoEntries = json::array();
    const auto found = document.find("contestEntries");
    // Both choices are const lvalues, so the reference binds to the content's list without copying
    // it.
    const json& entries = found != document.end() && found->is_array() ? *found : kNoEntries;
    const json* demo = demoPlayer(context.content, userID);
    // Favourites exist for demo players alone; for an account this list is empty, and so is the
    // result when favourites are asked.
    const json liked = demo ? demo->value("favorites", json::array()) : json::array();
    // A demo player's own "entries" come first, followed by the contest entries under its ID.
    // Neither group is sorted or checked for repeats.
    if (demo && !favourites)
        for (const json& entry : demo->value("entries", json::array()))
            if (entry.is_object())
                list.push_back(entry);
    for (const json& entry : entries) {
        if (!entry.is_object())
            continue;
        if (!favourites) {
            if (entry.value("userID", json()) == userID)
                list.push_back(entry);
            continue;
        }
        // A mark fits an entry when both the designer and the contest's start date agree. The
        // result follows the order of the contest entries, not that of the marks.
        for (const json& mark : liked)
            if (mark.is_object() && mark.value("userID", json()) == entry.value("userID", json()) &&
                mark.value("contestStartDate", json()) == entry.value("contestStartDate", json())) {
                // The design is sent as text: a string goes as it is, any other JSON value is
                // written out. The entry key joins designer and date, so "p7" and 1400 give
                // "p7++1400".
                const json design = entry.value("design", json());
                list.push_back({{"design", design.is_string() ? design.get<std::string>() : design.dump()},
                                {"entryKey", entry.value("userID", std::string()) + "++" +
                                                 std::to_string(entry.value("contestStartDate", 0))}});
            }
    }
    return list;
}

CommandResult designList(CommandContext& context, bool favourites)
{
    const std::string userID = resolveUser(context, command_input::text(context.command, "otherUser"));
    if (userID.empty())
        return CommandResult::failure(kUserNotFound);
    return CommandResult::reply(designsOf(context, userID, favourites));
}

// {"users": [IDs]}: the summaries of the known ones, in the order asked, with the keys the
// friends list checks ("ID", "name", "avatar", "points", "tradeFlags", "tradeActions").
CommandResult getMultipleUsers(CommandContext& context)
{
    const auto users = context.command.find("users");
    if (users == context.command.end() || !users->is_array() || users->size() > kMaxUsersAsked)
        return CommandResult::failure(kInvalidUserList);
    // The whole list is checked before any summary is built, so one entry that is not a string
    // refuses the request.
    for (const json& id : *users)
        if (!id.is_string())
            return CommandResult::failure(kInvalidUserList);
    json list = json::array();
    for (const json& id : *users) {
        // User IDs alone are accepted here, not profile IDs. Unknown ones are skipped, so the
        // reply can be shorter than the request and has to be matched by "ID", not by position. An
        // ID asked twice is answered twice.
        const std::string userID = id.get<std::string>();
        if (!demoPlayer(context.content, userID) && !accountExists(context.player.store(), userID))
            continue;
        // The friends list's keys: "ID" and the trading counters beside the profile's.
        json summary = summaryOf(context, userID);
        // summaryOf erases "ID" from demo records and sets "userID", so the friends list's key is
        // put back here.
        summary["ID"] = userID;
        // A value of the wrong type is replaced just like a missing one, so the client can rely on
        // texts here and on numbers in the loop below.
        for (const char* key : {"name", "avatar"})
            if (!summary.contains(key) || !summary[key].is_string())
                summary[key] = "";
        for (const char* key : {"points", "tradeFlags", "tradeActions"})
            if (!summary.contains(key) || !summary[key].is_number())
                summary[key] = 0;
        list.push_back(std::move(summary));
    }
    return CommandResult::reply(list);
}

// A new player follows the content's players and has blocked its rival, once.
CommandResult demoSocialStart(CommandContext& context)
{
    // The claim guards everything below: a later start finds it taken and returns, so follows the
    // player has since removed do not come back.
    if (!context.player.claimOnce(kDemoSocialClaim, context.nowSeconds))
        return CommandResult::none();
    json data = json::object();
    for (const json& followed : profileList(context.content, "playerFollows")) {
        // An ID that matches no demo player is a content error, which stops the start instead of
        // storing a follow of nobody.
        if (!followed.is_string() || !demoPlayer(context.content, followed.get<std::string>()))
            throw CommandError(kBadContent);
        const std::string userID = followed.get<std::string>();
        insertFollow(context, userID, nameOf(context, userID));
        // The first push_back turns the missing member into an array, so a table with no rows does
        // not appear in the command at all.
        data["KaloFollows"].push_back(followRow(context.playerID, userID, nameOf(context, userID), context.nowSeconds));
    }
    for (const json& blocked : profileList(context.content, "playerBlocks")) {
        if (!blocked.is_string() || !demoPlayer(context.content, blocked.get<std::string>()))
            throw CommandError(kBadContent);
        // trading_blocks is not among this area's kTables, so the area that creates it has to be
        // registered for this grant to work. An existing block is replaced and gets the current
        // date.
        context.player.store().execute(
            "INSERT OR REPLACE INTO trading_blocks (player_id, target_id, date_modified) VALUES (?, ?, ?)",
            {context.playerID, blocked, context.nowSeconds});
        data["KaloUserBlocking"].push_back(json{{"key", blocked},
                                                {"blockedUserID", blocked},
                                                {"dateModified", std::to_string(context.nowSeconds)},
                                                {"isActive", "1"},
                                                {"productTarget", "128"}});
    }
    CommandResult result;
    // One command for both tables.
    if (!data.empty())
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});
    return result;
}

}  // namespace profile_commands_detail

// Offers demoPlayer's lookup outside the detail namespace. It is also true for the boards'
// players, not just for those in the "profile" section.
bool profileDemoPlayerExists(const GameContent& content, const std::string& playerID)
{
    return profile_commands_detail::demoPlayer(content, playerID) != nullptr;
}

void registerProfileCommands(CommandTable& table)
{
    using namespace profile_commands_detail;
    // Each condition finds the rows that concern one player. Follows, flags and invitations name
    // two players, so their conditions cover both roles. A table added to kTables needs its own
    // condition here.
    table.addTables(kTables, {{"profile_follows", "player_id = ? OR followed_id = ?"},
                              {"profile_name_flags", "player_id = ? OR target_id = ?"},
                              {"profile_clan_invitations", "target_id = ? OR sent_by = ?"},
                              {"profile_settings", "player_id = ?"}});
    table.addStartupGrant(demoSocialStart);
    // Uses the rule that other players' requests go through, so a player without a stored choice
    // sees the default that is in force.
    table.addUserData([](CommandContext& context, json& userData) {
        userData["clanInvites"] = acceptsInvitations(context, context.playerID);
    });
    // Sends the follows changed after "since", which is compared directly with the stored seconds:
    // for 1000, a row dated 1000 is left out and one dated 1001 is sent. Removed follows do not
    // show up here; unfollowUser reports them by a deletion record.
    table.addUserTable("KaloFollows", [](PlayerState& player, double since) {
        json rows = json::array();
        for (const json& row : player.store().query("SELECT followed_id, name, date_modified FROM profile_follows "
                                                    "WHERE player_id = ? AND date_modified > ? ORDER BY date_modified",
                                                    {player.playerID(), since}))
            rows.push_back(followRow(player.playerID(), row["followed_id"], row["name"],
                                     row["date_modified"].get<std::int64_t>()));
        return rows;
    });
    table.add("GetUsersProfile", getUsersProfile);
    table.add("FollowUser", followUser);
    table.add("UnfollowUser", unfollowUser);
    table.add("FlagUserName", flagUserName);
    table.add("InviteUserToClan", inviteUserToClan);
    table.add("SetUserClanOpenness", setUserClanOpenness);
    // The top and recent commands give the same list, in the order of the content; the favourites
    // command differs by its flag.
    table.add("GetTopDesignsForUser", [](CommandContext& context) { return designList(context, false); });
    table.add("GetRecentDesignsForUser", [](CommandContext& context) { return designList(context, false); });
    table.add("GetRecentFavoritesForUser", [](CommandContext& context) { return designList(context, true); });
    table.add("GetMultipleUsers", getMultipleUsers);
}

}  // namespace zpgameserver
