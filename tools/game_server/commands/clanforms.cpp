// Clans: founding a clan, its leader changing it, and the ranking. Every rule the create-clan
// form checks is checked again here: the form is the player's, the clan list everyone's.
#include <algorithm>
#include <cctype>
#include <set>

#include "ClanDirectory.h"
#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

// createClan compares this number with the points the configuration asks for.
std::int64_t playerCollectionPoints(CommandContext& context);
// An empty `clan` asks for the layers open to a clan that does not exist yet; createClan passes it
// so.
std::set<std::string> clanUsableEmblemKeys(CommandContext& context, const std::string& clan);

namespace clan_form_commands_detail {

// The role stored with a membership and sent as "clanRole". modifyClan asks for exactly this
// number, and 0 is what a player without a clan is sent.
constexpr int kLeader = 3;
// The text limits count bytes, as std::string::size does, so a letter that takes two bytes in
// UTF-8 counts twice.
constexpr std::size_t kTagBytes = 4;
constexpr std::size_t kMinNameBytes = 2;
constexpr std::size_t kMinBioBytes = 6;
constexpr std::size_t kMaxBioBytes = 300;
constexpr std::size_t kClanIDLength = 32;
constexpr std::size_t kMaxEmblemLayers = 5;
constexpr std::size_t kMaxTopClans = 100;
// In milliseconds, like the record's dates: 30 * 86400 * 1000. It is a double because it is added
// to "dateModified", which is read as one.
constexpr double kStaleClanMs = 2592000000.0;  // 30 days without a change frees the clan's tag

// A missing field comes back as null, so the type checks of the callers refuse missing and
// mistyped fields alike. The result points into `command` and must not outlive it.
const json& member(const json& command, const char* name)
{
    // Static because the function returns a reference to it.
    static const json none;
    const auto it = command.find(name);
    return it == command.end() ? none : *it;
}

std::string textOf(const json& command, const char* name)
{
    const json& value = member(command, name);
    // An empty string passes here; limits on length are left to the caller.
    if (!value.is_string())
        throw CommandError(std::string("Error: Invalid ") + name);
    return value.get<std::string>();
}

// Both counts are inclusive, so equal ones ask for an exact number: 3, 3 takes three texts and
// refuses two or four. One entry that is empty or not a string refuses the whole list.
std::vector<std::string> textsOf(const json& command, const char* name, std::size_t minCount, std::size_t maxCount)
{
    const json& value = member(command, name);
    if (!value.is_array() || value.size() < minCount || value.size() > maxCount)
        throw CommandError(std::string("Error: Invalid ") + name);
    std::vector<std::string> texts;
    for (const json& entry : value) {
        if (!entry.is_string() || entry.get<std::string>().empty())
            throw CommandError(std::string("Error: Invalid ") + name);
        texts.push_back(entry.get<std::string>());
    }
    return texts;
}

// "CPToCreateClan" of the configuration the client reads; as the client, none means anyone.
std::int64_t pointsToCreate(const GameContent& content)
{
    // Each way of finding no usable number ends in -1. createClan refuses when the player's points
    // are below the result, and 0 < -1 is false, so -1 turns nobody away.
    const json* config = content.row("KaloConfig", "default");
    if (!config)
        return -1;
    json data = config->value("configData", json::object());
    // The configuration may also be JSON kept as text. With exceptions off, text that does not
    // parse gives a discarded value, which fails the object test below.
    if (data.is_string())
        data = json::parse(data.get<std::string>(), nullptr, false);
    if (!data.is_object() || !data.contains("ClanConfig") || !data["ClanConfig"].is_object())
        return -1;
    // value() returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the function.
    const json& value = data["ClanConfig"].value("CPToCreateClan", json(-1));
    return value.is_number_integer() ? value.get<std::int64_t>() : -1;
}

// The fields "CreateClan" and "ModifyClan" share, checked as the form checks them.
json settingsOf(CommandContext& context, const json& command)
{
    // Only the fields named here are copied, so a command that also carries "XP" or "dateCreated"
    // cannot bring them into the clan's record.
    json settings;
    std::vector<std::string> specialties = textsOf(command, "specialties", 3, 3);
    // The row found is not used: the call is there to check the key, and the record stores the
    // keys themselves.
    for (const std::string& key : specialties)
        command_input::contentRow(context.content, "KaloClanSpecialties", key, "specialty");
    settings["specialties"] = specialties;
    settings["emblem"] = textsOf(command, "emblem", 1, kMaxEmblemLayers);
    settings["roleNames"] = textsOf(command, "roleNames", 4, 4);
    settings["minCP"] = command_input::integer(command, "minCP", 0, 1000000000);
    settings["openness"] = command_input::integer(command, "openness", 0, 2);
    const std::string bio = textOf(command, "bio");
    if (bio.size() < kMinBioBytes)
        throw CommandError("Error: Your clan bio must be at least 6 characters long");
    if (bio.size() > kMaxBioBytes)
        throw CommandError("Error: Your clan bio must be under 300 characters long");
    settings["bio"] = bio;
    return settings;
}

// Every layer of the emblem is one the clan may use: a new clan only free ones, a clan its own
// and free ones, and the layers its emblem already shows, which the client sends back unchanged.
void checkEmblemLayers(CommandContext& context, const json& emblem, const std::string& clan, const json& shown)
{
    const std::set<std::string> usable = clanUsableEmblemKeys(context, clan);
    for (const json& layer : emblem) {
        // On founding, `shown` is null, so no layer counts as kept. On a change, an emblem showing
        // A and B may be sent back as A and C: A passes even if it is no longer usable, C must be
        // in the set.
        const bool kept = shown.is_array() && std::find(shown.begin(), shown.end(), layer) != shown.end();
        // textsOf has already made sure that each layer is a string, so get cannot throw here.
        if (!kept && usable.count(layer.get<std::string>()) == 0)
            throw CommandError("Error: Your emblem uses a layer your clan does not own");
    }
}

// A tag of four bytes that no active clan but `ownClan` holds. A clan unchanged for 30 days
// gives its tag up to the new holder.
void claimTag(CommandContext& context, const std::string& tag, const std::string& ownClan, double nowMs)
{
    // This comes before the lookup so that an empty tag is never searched for: clans that lost
    // their tag hold an empty one.
    if (tag.size() != kTagBytes)
        throw CommandError("Error: Your clan tag must be exactly 4 characters long");
    PlayerStore& store = context.player.store();
    const std::string holder = clan_directory::clanIDForTag(store, context.content, tag);
    // The second case is a clan asking for a tag it already has. createClan passes an empty
    // `ownClan`, so for a new clan only a free tag returns here.
    if (holder.empty() || holder == ownClan)
        return;
    json stale = clan_directory::clanRecord(store, context.content, holder);
    // Exactly 30 days still counts as in use. A clan last changed at 1000000000000 keeps its tag
    // through 1002592000000 and can lose it after that. A record without the date counts as
    // changed at 0.
    if (!(nowMs > stale.value("dateModified", 0.0) + kStaleClanMs))
        throw CommandError("Error: The tag you selected is already in use");
    stale["tag"] = "";
    // The old date is handed back instead of `nowMs`, so losing the tag does not count as a change
    // made by the clan.
    clan_directory::saveClanRecord(store, holder, stale, stale.value("dateModified", 0.0));
}

bool isClanID(const std::string& id)
{
    // Digits and letters a to f in either case pass. The cast matters: isxdigit is undefined for a
    // negative char, which a byte above 127 can be.
    return id.size() == kClanIDLength &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

json updateClan(json clan) { return {{"Type", "UpdateClan"}, {"Clan", std::move(clan)}}; }

// The caller founds a clan and leads it.
CommandResult createClan(CommandContext& context)
{
    PlayerStore& store = context.player.store();
    // Run before the membership is read, here and in the other handlers of this file.
    clan_directory::ensureMembers(store, context.content, context.playerID, context.nowSeconds);
    if (clan_directory::membershipOf(store, context.playerID))
        return CommandResult::failure("Error: You must leave your clan before creating a new one.");
    if (playerCollectionPoints(context) < pointsToCreate(context.content))
        return CommandResult::failure("Error: You do not have enough CP to create a clan");
    // The server clock is in seconds, clan dates in milliseconds: 1700000000 becomes
    // 1700000000000.
    const double nowMs = static_cast<double>(context.nowSeconds) * 1000.0;
    json record = settingsOf(context, context.command);
    const std::string name = textOf(context.command, "name");
    if (name.size() < kMinNameBytes)
        throw CommandError("Error: Your clan name must be at least 2 characters long");
    const std::string clanID = textOf(context.command, "clanID");
    // The client picks the ID, so one that already has a record is refused; saving under it would
    // overwrite that clan.
    if (!isClanID(clanID) || !clan_directory::clanRecord(store, context.content, clanID).is_null())
        throw CommandError("Error: Invalid clanID");
    if (textOf(context.command, "area") != "global")
        throw CommandError("Error: Invalid area");
    checkEmblemLayers(context, record["emblem"], "", json());
    const std::string tag = textOf(context.command, "tag");
    // The last of the checks, because it can already write: a refusal after this point would come
    // when another clan had lost its tag.
    claimTag(context, tag, "", nowMs);
    // Added to the checked settings. Period 0 is the first week of the clock, so clanXPOfWeek
    // finds no XP for a present-day week until the clan's periods are set.
    record.update({{"ID", clanID}, {"name", name}, {"tag", tag}, {"area", "global"}, {"XP", 0}, {"periodXP", 0},
                   {"lastPeriodXP", 0}, {"period", 0}, {"lastPeriod", 0}, {"dateCreated", nowMs}});
    clan_directory::saveClanRecord(store, clanID, record, nowMs);
    clan_directory::setClanCoins(store, clanID, 0);
    // Saved after the record, so that the membership names a clan that is already stored.
    clan_directory::setMembership(store, context.playerID, {clanID, kLeader}, context.nowSeconds);
    // Read back from the store, since `record` has no "dateModified": that date went to the save
    // as a separate argument.
    CommandResult result = CommandResult::reply(clan_directory::clanRecord(store, context.content, clanID));
    result.clientCommands.push_back({{"command", "SetUserData"}, {"clan", clanID}, {"clanRole", kLeader}});
    return result;
}

// The leader changes the clan's settings; the name and a tag once given stay.
CommandResult modifyClan(CommandContext& context)
{
    PlayerStore& store = context.player.store();
    clan_directory::ensureMembers(store, context.content, context.playerID, context.nowSeconds);
    // Clan and role come from the stored membership and no clan ID is read from the command, so a
    // leader can change only the clan they lead.
    const auto membership = clan_directory::membershipOf(store, context.playerID);
    if (!membership)
        return CommandResult::failure("Error: Not in a clan");
    if (membership->role != kLeader)
        return CommandResult::failure("Error: Insufficient rank");
    json record = clan_directory::clanRecord(store, context.content, membership->clan);
    if (record.is_null())
        return CommandResult::failure("Error: No such clan");
    const double nowMs = static_cast<double>(context.nowSeconds) * 1000.0;
    const json settings = settingsOf(context, context.command);
    checkEmblemLayers(context, settings["emblem"], membership->clan, record.value("emblem", json()));
    const std::string tag = textOf(context.command, "tag");
    // Empty when the clan has no tag, also after claimTag gave its old one to another clan; the
    // leader may then pick a new one.
    const std::string held = record.value("tag", std::string());
    // The command must carry the tag even when it stays the same: with "ABCD" held, "ABCD" passes,
    // and another tag or none is refused.
    if (!held.empty() && tag != held)
        throw CommandError("Error: Your clan tag cannot be changed");
    if (held.empty())
        claimTag(context, tag, membership->clan, nowMs);
    // Replaces the fields settingsOf returns and leaves the others, such as the name, the XP and
    // the founding date, as they were.
    record.update(settings);
    record["tag"] = tag;
    clan_directory::saveClanRecord(store, membership->clan, record, nowMs);
    CommandResult result = CommandResult::reply(json::object());
    // The reply is empty; the new record, read after the save, travels in a push addressed to the
    // clan.
    result.pushes.push_back({{"clan", membership->clan},
                             {"message", updateClan(clan_directory::clanRecord(store, context.content, membership->clan))}});
    return result;
}

// The clans with the most XP, at most 100; equal XP in ID order.
CommandResult getTopClans(CommandContext& context)
{
    PlayerStore& store = context.player.store();
    clan_directory::ensureMembers(store, context.content, context.playerID, context.nowSeconds);
    std::vector<json> clans;
    for (const std::string& id : clan_directory::clanIDs(store, context.content)) {
        json record = clan_directory::clanRecord(store, context.content, id);
        if (record.is_object())
            clans.push_back(std::move(record));
    }
    // A record without a numeric "XP" ranks as 0 instead of failing the whole list.
    auto xpOf = [](const json& clan) {
        const auto xp = clan.find("XP");
        return xp != clan.end() && xp->is_number() ? xp->get<double>() : 0.0;
    };
    // XP 50 for "b", 50 for "a" and 70 for "c" gives c, a, b. The ID settles ties, so the ranking
    // does not depend on the order in which the store lists the clans.
    std::stable_sort(clans.begin(), clans.end(), [&](const json& a, const json& b) {
        if (xpOf(a) != xpOf(b))
            return xpOf(a) > xpOf(b);
        return a.value("ID", std::string()) < b.value("ID", std::string());
    });
    // Cut only after sorting, or high-ranking clans late in the list would be lost.
    if (clans.size() > kMaxTopClans)
        clans.resize(kMaxTopClans);
    return CommandResult::reply(json(clans));
}

}  // namespace clan_form_commands_detail

void registerClanFormCommands(CommandTable& table)
{
    using namespace clan_form_commands_detail;
    table.add("CreateClan", createClan);
    table.add("ModifyClan", modifyClan);
    table.add("GetTopClans", getTopClans);
    // The record's clan and role are the server's membership, not the content's.
    table.addUserData([](CommandContext& context, json& userData) {
        clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
        const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
        // Both fields are written without a clan too, as an empty ID and role 0, so that values
        // already in `userData` do not stay.
        userData["clan"] = membership ? membership->clan : std::string();
        userData["clanRole"] = membership ? membership->role : 0;
    });
}

}  // namespace zpgameserver
