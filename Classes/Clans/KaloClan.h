#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What the game server and the clan chat service say about one clan. Plain data, held by
// shared pointer.
class KaloClan {
public:
    // Every text and list empty, every number 0, emblem null.
    KaloClan() = default;
    // The default record, then updateFromJSON.
    explicit KaloClan(const nlohmann::json& clan);

    // Applies the keys the object holds, in a fixed order; a non-object changes nothing. A
    // value of the wrong type throws nlohmann::json::type_error: the keys read before it keep
    // their new values, the ones after it their old ones.
    void updateFromJSON(const nlohmann::json& clan);

    // The clan's name of the role; a missing or empty entry reads as the default name
    // ("Member" ... "Leader"), and a role outside 0-3 as "".
    std::string getRoleName(int role) const;
    // The emblem's layer keys: the string entries of the emblem array.
    std::vector<std::string> getEmblemLayers() const;

    std::string ID;
    std::string name;
    std::string tag;
    std::string bio;
    int64_t XP = 0;
    int64_t periodXP = 0;
    int64_t lastPeriodXP = 0;
    int64_t period = 0;      // week of periodXP (server seconds / 604800)
    int64_t lastPeriod = 0;  // week of lastPeriodXP
    int64_t coins = 0;
    std::vector<std::string> specialties;
    int minCP = 0;
    int openness = 0;  // 0 open, 1 by request, 2 closed
    std::string area;
    std::string leader;
    int members = 0;
    double dateCreated = 0;  // milliseconds since 1970
    std::vector<std::string> roleNames;
    nlohmann::json emblem;
};
