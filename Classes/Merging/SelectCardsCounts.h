#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ZPRow;

// The count maps and lock sets the openers of the card selection pass in, from a trade
// partner's card list (JSON) or from the player's owned-card rows. Elements of a partner's list
// whose "card", "count" or "lockTime" has the wrong type are skipped: the list comes from
// another player through the server.

// Card key to count of the elements {"card": text, "count": whole number above 0}; a later
// element of the same card wins.
std::unordered_map<std::string, int> cardCountsFromJson(const nlohmann::json& list);
// As cardCountsFromJson, without the elements that are "locked": true, and without those of one
// copy whose "lockTime" (milliseconds of server time) is still ahead.
std::unordered_map<std::string, int> cardCountsFromJsonWithLocks(const nlohmann::json& list);
// Card key to "count" of the rows holding both columns (a count that is not a whole number:
// the row is skipped).
std::unordered_map<std::string, int> cardCountsFromRows(const std::vector<ZPRow>& rows);
// The "card" of every row whose "locked" is exactly "1".
std::unordered_set<std::string> lockedCardsFromRows(const std::vector<ZPRow>& rows);
