#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Reading the trade records of the server (GetTrades and the negotiation screen): both are
// written by the two players through the server, so every read is checked and none throws.

// The viewer's side of a trade: 1 when "userID_1" is the user, else 2 when "userID_2" is,
// else 0 (the record is not the viewer's).
int tradeSideOfUser(const nlohmann::json& trade, const std::string& userID);

// The two card lists of an offer: element 0 what side 1 gives, element 1 what side 2 gives,
// one key per copy.
struct KaloTradeOffer {
    std::vector<std::string> side1Gives;
    std::vector<std::string> side2Gives;
};
// The offer of a record's "offer" text, or of the array itself; none unless it is exactly two
// arrays of strings.
std::optional<KaloTradeOffer> readTradeOffer(const nlohmann::json& offer);
