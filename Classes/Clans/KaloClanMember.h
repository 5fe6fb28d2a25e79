#pragma once

#include <string>

#include <nlohmann/json.hpp>

// One member of a clan, as the game server and the clan chat service describe it. Plain
// data, held by shared pointer.
class KaloClanMember {
public:
    static constexpr int kSecondsPerWeek = 604800;

    // The defaults, then updateFromJSON.
    explicit KaloClanMember(const nlohmann::json& member);
    // The defaults with the ID and name given and no role (ClanRole::None): the sender of a
    // chat message that is not a known member.
    KaloClanMember(std::string userID, std::string memberName);

    // Applies the keys the object holds, in a fixed order (a non-object changes nothing), then
    // derives the week XP from the server's week. A value of the wrong type throws
    // nlohmann::json::type_error after the keys before it were applied.
    void updateFromJSON(const nlohmann::json& member);

    std::string ID;
    std::string name = "Name";
    std::string avatar = "Colts";
    std::string banner = "StarterGrey";
    std::string title;
    std::string profileID = ".";
    int team = 1;
    double dateModified = 0;     // milliseconds
    double dateLastSession = 0;  // milliseconds
    std::string clan;
    int clanRole = 0;
    int stars = 0;
    int clanXP = 0;  // earned in week clanPeriod
    int clanPeriod = 0;
    int clanLastXP = 0;  // earned in week clanLastPeriod
    int clanLastPeriod = 0;
    int clanXPTotal = 0;
    int periodXP = 0;      // derived: this week's
    int lastPeriodXP = 0;  // derived: last week's
    int skill = 1000;
    int points = 0;

private:
    void deriveWeekXP();
};
