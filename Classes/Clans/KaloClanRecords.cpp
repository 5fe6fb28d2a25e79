/*
 * Turns the JSON of the game server and the chat service into clan, member and message records.
 * Small readers share one rule: an absent key leaves the field alone, and a value of the wrong
 * type throws before its field is touched. The update methods call these readers key by key, so a
 * partial object changes just what it names and a throw leaves the earlier keys applied. A member
 * also works out its week XP from the server clock once its keys are read.
 */
#include "Clans/ClanRole.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanMember.h"
#include "Clans/KaloClanMessage.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Networking/ZPSynchedTimeManager.h"

using nlohmann::json;

namespace clan_records_detail {

// Integer fields take any number or boolean; a floating value is cut toward zero.
template <typename Int>
void readInteger(const json& object, const char* key, Int& field)
{
    // On a value that is not an object, find returns end(), so the field keeps its value there as
    // well.
    const auto it = object.find(key);
    if (it == object.end())
        return;
    if (it->is_boolean())
        field = it->get<bool>() ? 1 : 0;
    else if (it->is_number_float()) {
        // Out of the field's range (or NaN) the cast would be undefined: clamp to the range.
        const double value = std::trunc(it->get<double>());
        // The comparison is negated so that NaN, which fails any ordering test, lands in this
        // branch and gives the minimum. For an int field, -2.9 was cut to -2 above and is stored,
        // while 3e9 becomes 2147483647.
        if (!(value > static_cast<double>(std::numeric_limits<Int>::min())))
            field = std::numeric_limits<Int>::min();
        else if (!(value < static_cast<double>(std::numeric_limits<Int>::max())))
            field = std::numeric_limits<Int>::max();
        else
            field = static_cast<Int>(value);
    }
    else if (it->is_number_unsigned()) {
        // A whole number past the field's range clamps as the decimals do rather than wrapping.
        const auto value = it->get<std::uint64_t>();
        // The parser stores whole numbers without a minus sign as unsigned, so this is the usual
        // path: 3000000000 for an int field becomes 2147483647.
        field = value > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) ? std::numeric_limits<Int>::max()
                                                                                    : static_cast<Int>(value);
    }
    else if (it->is_number()) {
        // Negative numbers from the parser arrive here, but JSON built in code can hold a positive
        // number as signed, so both ends are checked.
        const auto value = it->get<std::int64_t>();
        if (value < static_cast<std::int64_t>(std::numeric_limits<Int>::min()))
            field = std::numeric_limits<Int>::min();
        else if (value > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
            field = std::numeric_limits<Int>::max();
        else
            field = static_cast<Int>(value);
    }
    else
        throw json::type_error::create(302, std::string("type must be number, but is ") + it->type_name(), &*it);
}

void readDouble(const json& object, const char* key, double& field)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    // Stricter than readInteger: a boolean is refused here.
    if (!it->is_number())
        throw json::type_error::create(302, std::string("type must be number, but is ") + it->type_name(), &*it);
    field = it->get<double>();
}

void readText(const json& object, const char* key, std::string& field)
{
    const auto it = object.find(key);
    if (it != object.end())
        field = it->get<std::string>();
}

void readTexts(const json& object, const char* key, std::vector<std::string>& field)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    if (!it->is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + it->type_name(), &*it);
    // The whole list is converted before the assignment, so one element that is not a string
    // throws and leaves the old list in place.
    field = it->get<std::vector<std::string>>();
}

}  // namespace clan_records_detail

std::string ClanRole::defaultName(int role)
{
    switch (role) {
    case Member: return "Member";
    case Officer: return "Officer";
    case CoLeader: return "Co-Leader";
    case Leader: return "Leader";
    default: return "";
    }
}

KaloClan::KaloClan(const json& clan) { updateFromJSON(clan); }

void KaloClan::updateFromJSON(const json& clan)
{
    using namespace clan_records_detail;
    // A throw further down leaves a mixed record: a text under "minCP" comes after ID, name, tag,
    // bio and specialties were replaced. A caller that needs all or nothing reads into a fresh
    // object, as MyClanScreen::showWithClanData does.
    if (!clan.is_object())
        return;
    readText(clan, "ID", ID);
    readText(clan, "name", name);
    readText(clan, "tag", tag);
    readText(clan, "bio", bio);
    readTexts(clan, "specialties", specialties);
    readInteger(clan, "minCP", minCP);
    readInteger(clan, "openness", openness);
    readText(clan, "area", area);
    readText(clan, "leader", leader);
    readInteger(clan, "members", members);
    readDouble(clan, "dateCreated", dateCreated);
    readTexts(clan, "roleNames", roleNames);
    // Copied whatever its type; getEmblemLayers sorts out later what can be used.
    if (const auto it = clan.find("emblem"); it != clan.end())
        emblem = *it;
    readInteger(clan, "XP", XP);
    readInteger(clan, "periodXP", periodXP);
    readInteger(clan, "lastPeriodXP", lastPeriodXP);
    readInteger(clan, "period", period);
    readInteger(clan, "coins", coins);
    readInteger(clan, "lastPeriod", lastPeriod);
}

std::string KaloClan::getRoleName(int role) const
{
    // Also guards the cast below, where a negative role would turn into a huge index.
    if (role < ClanRole::Member || role > ClanRole::Leader)
        return "";
    const auto index = static_cast<std::size_t>(role);
    // The clan's own names may be fewer than the roles, or blank. With two names in the list,
    // index 2 is past the end and gets the default name.
    if (index < roleNames.size() && !roleNames[index].empty())
        return roleNames[index];
    return ClanRole::defaultName(role);
}

std::vector<std::string> KaloClan::getEmblemLayers() const
{
    std::vector<std::string> layers;
    if (emblem.is_array())
        for (const json& layer : emblem)
            if (layer.is_string())
                layers.push_back(layer.get<std::string>());
    return layers;
}

KaloClanMember::KaloClanMember(const json& member) { updateFromJSON(member); }

KaloClanMember::KaloClanMember(std::string userID, std::string memberName)
    : ID(std::move(userID)), name(std::move(memberName)), clanRole(ClanRole::None)
{
}

void KaloClanMember::updateFromJSON(const json& member)
{
    using namespace clan_records_detail;
    if (member.is_object()) {
        readText(member, "ID", ID);
        readText(member, "name", name);
        readText(member, "avatar", avatar);
        readText(member, "banner", banner);
        readText(member, "title", title);
        readText(member, "profileID", profileID);
        readInteger(member, "team", team);
        readDouble(member, "dateModified", dateModified);
        readDouble(member, "dateLastSession", dateLastSession);
        readText(member, "clan", clan);
        readInteger(member, "clanRole", clanRole);
        readInteger(member, "clanXP", clanXP);
        readInteger(member, "clanPeriod", clanPeriod);
        readInteger(member, "clanLastXP", clanLastXP);
        readInteger(member, "clanLastPeriod", clanLastPeriod);
        readInteger(member, "clanXPTotal", clanXPTotal);
        readInteger(member, "skill", skill);
        readInteger(member, "points", points);
        readInteger(member, "stars", stars);
    }
    deriveWeekXP();
}

void KaloClanMember::deriveWeekXP()
{
    // The cast drops the part week: 1500000 seconds / 604800 is 2.48, so week 2.
    const auto week =
        static_cast<int64_t>(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() / kSecondsPerWeek);
    if (clanPeriod == week)
        periodXP = clanXP;
    if (clanPeriod == week - 1)
        lastPeriodXP = clanXP;
    // Comes last so that the server's own last-week record wins over the line above. In week 2800,
    // clanPeriod 2800 with clanXP 500 and clanLastPeriod 2799 with clanLastXP 300 give 500 and
    // 300. A new record whose weeks are both older matches nothing and keeps its zeros.
    if (clanLastPeriod == week - 1)
        lastPeriodXP = clanLastXP;
}

KaloClanMessage::KaloClanMessage(const json& message)
{
    using namespace clan_records_detail;
    readText(message, "User", user);
    readText(message, "Name", name);
    if (const auto it = message.find("Data"); it != message.end())
        data = *it;
    readDouble(message, "Date", date);
    if (const auto it = message.find("ChatType"); it != message.end()) {
        // Both signed and unsigned whole numbers pass, but 1.0 or true throws, unlike in
        // readInteger.
        if (!it->is_number_integer())
            throw json::type_error::create(302, std::string("type must be an integer, but is ") + it->type_name(), &*it);
        chatType = it->get<int>();
    }
    readText(message, "Text", text);
}
