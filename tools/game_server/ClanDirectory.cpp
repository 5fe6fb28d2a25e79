/*
 * Lays database rows over the content's "clans" section to tell who is in which clan and what a
 * clan holds. Memberships are read from clan_members alone, so ensureMembers has to run before any
 * read that should see the content's demo members. Clan objects and coins are not copied in: a row
 * in clan_records or clan_coins hides the content's value, which is read until such a row exists.
 * clanRecord joins all of this into one object, and saveClanRecord takes the joined-in fields off
 * again before storing.
 */
#include "ClanDirectory.h"

#include <algorithm>
#include <chrono>

#include "GameContent.h"
#include "PlayerStore.h"
#include "commands/PlayerRecord.h"

namespace zpgameserver::clan_directory {

using nlohmann::json;

namespace {

// A static, so that section can return a reference that outlives its own call when the content has
// no clans.
const json& emptyObject()
{
    static const json empty = json::object();
    return empty;
}

// A missing or malformed list reads as a shared empty array, so callers loop over it without a
// check. The reference otherwise points into the content's document and is not a copy.
const json& listOf(const GameContent& content, const char* name)
{
    static const json none = json::array();
    const json& clans = section(content);
    const auto it = clans.find(name);
    return it != clans.end() && it->is_array() ? *it : none;
}

// Roles are stored as text. std::stoi reads the leading digits and throws when there are none, so
// "3" gives 3 while an empty text gives 0, the role of a plain member.
int roleOf(const json& text)
{
    try {
        return text.is_string() ? std::stoi(text.get<std::string>()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// A content clan's week "$week" (this week) or "$week-1" (last week) reads as that week's
// number (server seconds / 604800), so its weekly XP stays current on any date.
void resolveClanWeeks(json& record)
{
    using namespace std::chrono;
    // Whole weeks since the clock's epoch, the fraction dropped: 1,300,000 seconds is week 2.
    const std::int64_t week = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 604800;
    for (const char* member : {"period", "lastPeriod"}) {
        const auto value = record.find(member);
        // A number is a week already settled, such as one in a saved record, and stays as it is.
        if (value == record.end() || !value->is_string())
            continue;
        if (*value == "$week")
            *value = week;
        else if (*value == "$week-1")
            *value = week - 1;
    }
}

}  // namespace

const json& section(const GameContent& content)
{
    const json& document = content.document();
    const auto it = document.find("clans");
    return it != document.end() && it->is_object() ? *it : emptyObject();
}

// One row per player, inserted or overwritten. In the CASE the bare clan_key is still the old
// row's value, although the statement sets that column as well. A player who joined clan A at 100
// and gets a new role there at 500 keeps 100; a move to clan B at 500 stores 500.
void setMembership(PlayerStore& store, const std::string& playerID, const Membership& membership,
                   std::int64_t nowSeconds)
{
    // A move to another clan is a new joining; a change of role in the same clan is not.
    store.execute("INSERT INTO clan_members (player_id, clan_key, role, joined_at) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT (player_id) DO UPDATE SET clan_key = excluded.clan_key, role = excluded.role, "
                  "joined_at = CASE WHEN clan_key = excluded.clan_key THEN joined_at ELSE excluded.joined_at END",
                  {playerID, membership.clan, std::to_string(membership.role), nowSeconds});
}

// Can be called again at any time, as OR IGNORE leaves existing rows alone: a player who left
// keeps the row with an empty clan and is not put back. The player's own row comes last, so a
// player the content lists as a member gets the clan stated there, not the one for new players.
// With "seededMembers" 3, clan "c" gets c-member-1 with role 3, then c-member-2 and c-member-3
// with role 0.
void ensureMembers(PlayerStore& store, const GameContent& content, const std::string& playerID,
                   std::int64_t nowSeconds)
{
    const char* const insert =
        "INSERT OR IGNORE INTO clan_members (player_id, clan_key, role, joined_at) VALUES (?, ?, ?, ?)";
    // The json() default lets the type be tested first; a std::string default would throw on a
    // member of another type.
    for (const json& member : listOf(content, "members"))
        if (member.is_object() && member.value("ID", json()).is_string() && member.value("clan", json()).is_string())
            store.execute(insert, {member["ID"], member["clan"], std::to_string(member.value("clanRole", 0)),
                                   nowSeconds});
    // A clan's "seededMembers" fills it with that many placeholder members, the first its leader
    // (the full demo clan).
    for (const json& clan : listOf(content, "list"))
        if (clan.is_object() && clan.value("ID", json()).is_string() && clan.value("seededMembers", json()).is_number_integer())
            store.execute("INSERT OR IGNORE INTO clan_members (player_id, clan_key, role, joined_at) "
                          "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) "
                          "SELECT ? || '-member-' || k, ?, CASE k WHEN 1 THEN '3' ELSE '0' END, ? FROM n",
                          {clan["seededMembers"], clan["ID"], clan["ID"], nowSeconds});
    const json& clans = section(content);
    // Without this member the player still gets a row, with an empty clan, which membershipOf
    // reads as no clan.
    const std::string newPlayerClan = clans.value("newPlayerClan", std::string());
    // "newPlayerRole" lets a content set start its new player as that clan's leader.
    const json role = clans.value("newPlayerRole", json(0));
    // Roles run from 0 to 3, so 7 becomes 3, and anything but an integer becomes 0.
    const int newPlayerRole = role.is_number_integer() ? std::clamp(role.get<int>(), 0, 3) : 0;
    store.execute(insert, {playerID, newPlayerClan, std::to_string(newPlayerRole), nowSeconds});
}

std::optional<Membership> membershipOf(PlayerStore& store, const std::string& playerID)
{
    const json rows = store.query("SELECT clan_key, role FROM clan_members WHERE player_id = ?", {playerID});
    if (rows.empty() || !rows[0]["clan_key"].is_string() || rows[0]["clan_key"].get<std::string>().empty())
        return std::nullopt;
    return Membership{rows[0]["clan_key"].get<std::string>(), roleOf(rows[0]["role"])};
}

std::optional<std::pair<std::string, Membership>> passLeadOn(PlayerStore& store, const std::string& playerID,
                                                             std::int64_t nowSeconds)
{
    const std::optional<Membership> leader = membershipOf(store, playerID);
    if (!leader || leader->role != 3)
        return std::nullopt;
    // The role is text, hence the cast to order it as a number. Members seeded together share role
    // and joined_at, so player_id decides between them, compared as text: "c-member-10" comes
    // before "c-member-2".
    const json next = store.query("SELECT player_id FROM clan_members WHERE clan_key = ? AND player_id != ? "
                                  "ORDER BY CAST(role AS INTEGER) DESC, joined_at, player_id LIMIT 1",
                                  {leader->clan, playerID});
    if (next.empty())
        return std::nullopt;
    const std::string successor = next[0]["player_id"].get<std::string>();
    const Membership lead{leader->clan, 3};
    // Neither write changes the clan, so both players keep their joined_at and clanRecord's
    // "dateModified" does not move. The two belong in one transaction, since the clan has two
    // leaders between them.
    setMembership(store, successor, lead, nowSeconds);
    setMembership(store, playerID, Membership{leader->clan, 2}, nowSeconds);
    return std::pair{successor, lead};
}

json clanRecord(PlayerStore& store, const GameContent& content, const std::string& clanID)
{
    json record;
    double modifiedMs = 0;
    const json stored = store.query("SELECT record_json, date_modified FROM clan_records WHERE clan_key = ?", {clanID});
    if (!stored.empty()) {
        // Parsing without exceptions turns unreadable text into a discarded value, which fails the
        // object test below. The clan then reads as null, with no return to the content's version.
        record = json::parse(stored[0]["record_json"].get<std::string>(), nullptr, false);
        modifiedMs = stored[0]["date_modified"].get<double>();
    } else {
        for (const json& clan : listOf(content, "list"))
            if (clan.is_object() && clan.value("ID", std::string()) == clanID)
                record = clan;
    }
    if (!record.is_object())
        return nullptr;
    resolveClanWeeks(record);
    // Replaces any "coins" in the record itself, so the total has one source.
    record["coins"] = clanCoins(store, content, clanID);
    const json members =
        store.query("SELECT player_id, role, joined_at FROM clan_members WHERE clan_key = ?", {clanID});
    record["members"] = members.size();
    for (const json& row : members) {
        if (roleOf(row["role"]) == 3)
            record["leader"] = row["player_id"];
        // joined_at is in seconds and the result in milliseconds: a record changed at 1,500,000
        // whose newest member joined at second 1,700 reports 1,700,000.
        if (row["joined_at"].is_number())
            modifiedMs = std::max(modifiedMs, row["joined_at"].get<double>() * 1000.0);
    }
    record["dateModified"] = modifiedMs;
    return record;
}

std::vector<std::string> clanIDs(PlayerStore& store, const GameContent& content)
{
    std::vector<std::string> ids;
    for (const json& clan : listOf(content, "list"))
        if (clan.is_object() && clan.value("ID", json()).is_string())
            ids.push_back(clan["ID"].get<std::string>());
    // A content clan that was changed also has a row here; the search keeps it listed once, at its
    // content position.
    for (const json& row : store.query("SELECT clan_key FROM clan_records ORDER BY clan_key")) {
        const std::string id = row["clan_key"].get<std::string>();
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

// Compares the tag exactly, in the order of clanIDs, and returns the first match. It goes through
// clanRecord, so a saved tag counts in place of the content's, at the price of several queries per
// clan.
std::string clanIDForTag(PlayerStore& store, const GameContent& content, const std::string& tag)
{
    for (const std::string& id : clanIDs(store, content)) {
        const json record = clanRecord(store, content, id);
        if (record.is_object() && record.value("tag", std::string()) == tag)
            return id;
    }
    return "";
}

// Replaces the stored record as a whole, without merging, so the caller passes all the fields the
// clan should keep. Coins in the record are dropped here; setClanCoins is the way to change them.
void saveClanRecord(PlayerStore& store, const std::string& clanID, const json& record, double modifiedMs)
{
    json own = record;
    for (const char* derived : {"leader", "members", "coins", "dateModified"})
        own.erase(derived);
    store.execute("INSERT INTO clan_records (clan_key, record_json, date_modified) VALUES (?, ?, ?) "
                  "ON CONFLICT (clan_key) DO UPDATE SET record_json = excluded.record_json, "
                  "date_modified = excluded.date_modified",
                  {clanID, own.dump(), modifiedMs});
}

std::int64_t clanCoins(PlayerStore& store, const GameContent& content, const std::string& clanID)
{
    const json rows = store.query("SELECT coins FROM clan_coins WHERE clan_key = ?", {clanID});
    // A stored 0 counts as a balance: a clan that starts with 500 in the content and spends it all
    // reads 0, not 500 again.
    if (!rows.empty() && rows[0]["coins"].is_number_integer())
        return rows[0]["coins"].get<std::int64_t>();
    for (const json& clan : listOf(content, "list"))
        if (clan.is_object() && clan.value("ID", std::string()) == clanID) {
            const auto coins = clan.find("coins");
            return coins != clan.end() && coins->is_number_integer() ? coins->get<std::int64_t>() : 0;
        }
    return 0;
}

// Takes the new total, not a difference, so a caller adding coins reads clanCoins first.
void setClanCoins(PlayerStore& store, const std::string& clanID, std::int64_t coins)
{
    store.execute("INSERT INTO clan_coins (clan_key, coins) VALUES (?, ?) "
                  "ON CONFLICT (clan_key) DO UPDATE SET coins = excluded.coins",
                  {clanID, coins});
}

json memberRecord(CommandContext& context, const std::string& playerID, const Membership& membership)
{
    json record;
    for (const json& member : listOf(context.content, "members"))
        if (member.is_object() && member.value("ID", std::string()) == playerID)
            record = member;
    // Still null means the content has no such member, so the object is built from the player's
    // account.
    if (record.is_null()) {
        record = {{"ID", playerID}};
        OtherPlayer member(context, playerID);
        playerRecordMembers(member.context, record);
    }
    // Set last, so the membership passed in overrides the clan and role a content record was
    // written with.
    record["clan"] = membership.clan;
    record["clanRole"] = membership.role;
    return record;
}

// Sorted by player ID so the order is the same on each call. A clan without members gives an empty
// array, not an error.
json memberRecords(CommandContext& context, const std::string& clanID)
{
    json records = json::array();
    for (const json& row : context.player.store().query(
             "SELECT player_id, role FROM clan_members WHERE clan_key = ? ORDER BY player_id", {clanID}))
        records.push_back(memberRecord(context, row["player_id"].get<std::string>(), {clanID, roleOf(row["role"])}));
    return records;
}

}  // namespace zpgameserver::clan_directory
