#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// Another player as the trading, clan and profile screens hand him to the trade flow. A value:
// copied and passed by value.
struct KaloOtherUser {
    std::string userID;
    std::string name;
    std::string avatar;  // key of a KaloCollectableAvatars package
    int points = 0;      // collection points

    KaloOtherUser() = default;
    KaloOtherUser(std::string userID, std::string name, std::string avatar, int points);

    // From an object with "userID", "name", "avatar" and "points" (a feed post, a partner
    // picker row, a friend entry with "ID" read as "userID" by the caller). The object comes
    // from other players through the server: a member of the wrong type reads as empty or 0
    // (logged under who), never an exception.
    static KaloOtherUser fromJson(const nlohmann::json& object, const std::string& who);
    // The partner in a trade record: the keys ending in 1 for a viewer on side 2, else those
    // ending in 2.
    static KaloOtherUser partnerInTrade(const nlohmann::json& trade, int mySide, const std::string& who);
};
