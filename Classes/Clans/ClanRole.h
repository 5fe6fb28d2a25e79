#pragma once

#include <string>

// A member's role in a clan, stored as an int in the member record and in the user record's
// "clanRole". A higher value stands above a lower one.
struct ClanRole {
    enum : int {
        None = -1,  // a member record made from an ID and a name only
        Member = 0,
        Officer = 1,
        CoLeader = 2,
        Leader = 3,
    };

    // "Member", "Officer", "Co-Leader", "Leader"; "" for any other value.
    static std::string defaultName(int role);
};
