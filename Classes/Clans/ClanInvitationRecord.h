#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Checked reads of the invitation records the clan lists show. The records come from the
// server; a missing key or a value of another type throws ClanInvitationRecord::ReadError,
// which the list screens turn into "Exception while populating cell" for that row only.
namespace ClanInvitationRecord {

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string text(const nlohmann::json& record, const char* key);
int32_t integer(const nlohmann::json& record, const char* key);
int64_t integer64(const nlohmann::json& record, const char* key);
double number(const nlohmann::json& record, const char* key);
// The string entries of an array member; throws when the member is missing or not an array.
std::vector<std::string> texts(const nlohmann::json& record, const char* key);
// A string member, or "" when it is absent or of another type: for texts a popup only shows.
std::string textOr(const nlohmann::json& record, const char* key);

// The whole text as a decimal integer; nothing for "", " 1", "1x", "-" or one out of range.
std::optional<int64_t> decimal(const std::string& text);
// The part after "@" of a row activity ("acceptTapped@3" gives "3"); nothing unless the
// activity splits into exactly two parts at "@".
std::optional<std::string> activitySuffix(const std::string& activity);

}  // namespace ClanInvitationRecord
