#pragma once

#include <cstdint>

// Where an amount of clan XP stands in the level table.
struct ClanLevelInfo {
    int level = 1;
    int64_t xp = 0;           // the XP asked about
    int64_t levelXP = 0;      // the XP the level spans
    int64_t xpIntoLevel = 0;  // XP gained within the level
};
