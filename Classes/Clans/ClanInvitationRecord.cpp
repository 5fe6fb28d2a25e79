/*
 * Reads typed values out of JSON invitation records and parses the small texts that go with them.
 * The strict single-value readers share one template that throws ReadError naming the key, while
 * textOr, decimal and activitySuffix give an empty result instead, so a caller chooses between
 * failing the row and carrying on.
 */
#include "Clans/ClanInvitationRecord.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPString.h"

namespace clan_invitation_record_detail {

template <typename T>
T required(const nlohmann::json& record, const char* key)
{
    // A record that is not an object takes the same path as a missing key, so a null or an array
    // gives the "no key" error.
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (it == record.end())
        throw ClanInvitationRecord::ReadError(std::string("no \"") + key + "\"");
    const std::optional<T> value = ZPJSONValue::as<T>(*it);
    if (!value)
        throw ClanInvitationRecord::ReadError(std::string("\"") + key + "\" holds " + ZPJSONValue::kindOf(*it) +
                                              ", not " + ZPJSONValue::wantedKind<T>());
    return *value;
}

}  // namespace clan_invitation_record_detail

std::string ClanInvitationRecord::text(const nlohmann::json& record, const char* key)
{
    return clan_invitation_record_detail::required<std::string>(record, key);
}

std::string ClanInvitationRecord::textOr(const nlohmann::json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int32_t ClanInvitationRecord::integer(const nlohmann::json& record, const char* key)
{
    return clan_invitation_record_detail::required<int>(record, key);
}

int64_t ClanInvitationRecord::integer64(const nlohmann::json& record, const char* key)
{
    return clan_invitation_record_detail::required<std::int64_t>(record, key);
}

double ClanInvitationRecord::number(const nlohmann::json& record, const char* key)
{
    return clan_invitation_record_detail::required<double>(record, key);
}

std::vector<std::string> ClanInvitationRecord::texts(const nlohmann::json& record, const char* key)
{
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (it == record.end() || !it->is_array())
        throw ReadError(std::string("\"") + key + "\" is not a list");
    std::vector<std::string> out;
    // Entries of other types are dropped without an error: ["a", 5, "b"] gives "a" and "b", so
    // positions in the result may differ from those in the record.
    for (const nlohmann::json& entry : *it)
        if (entry.is_string())
            out.push_back(entry.get<std::string>());
    return out;
}

std::optional<int64_t> ClanInvitationRecord::decimal(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so the end check is what rejects "1x",
    // which parses as 1 with one character left; a number out of range is caught by ec.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<std::string> ClanInvitationRecord::activitySuffix(const std::string& activity)
{
    const std::vector<std::string> parts = ZPString::splitString(activity, '@');
    if (parts.size() != 2)
        return std::nullopt;
    return parts[1];
}
