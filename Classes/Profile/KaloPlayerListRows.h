#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Reading the player summaries the server sends for the lists of players (the boards, the top
// players, the blocked users), and the profile a row opens. Main thread only.
namespace KaloPlayerListRows {
// The player's profile above whatever shows.
void openProfile(const std::string& userID);
// A text member of a summary from the server; null when it is missing or of another type.
const std::string* textMember(const nlohmann::json& element, const std::string& key);
// 0 for null, the elements of an array, the members of an object, 1 for anything else.
int sizeOf(const nlohmann::json& list);
}  // namespace KaloPlayerListRows
