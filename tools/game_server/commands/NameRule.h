// The game's naming rule for names a player chooses (usernames, design names): 3 to 20 bytes of
// ASCII letters, digits and blanks, and no word of its profanity lists. The server holds it as the game does, against any client.
#pragma once

#include <string>

#include "CommandTable.h"

namespace zpgameserver::profile_commands_detail {
// The game's own word lists (profile.cpp, where invitation texts are checked against them).
bool hasProfanity(std::string text);
}  // namespace zpgameserver::profile_commands_detail

namespace zpgameserver::name_rule {

inline bool isValidName(const std::string& name)
{
    if (name.size() < 3 || name.size() > 20)
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!allowed)
            return false;
    }
    return !profile_commands_detail::hasProfanity(name);
}

// The name on the player's record: the username it chose, else the new player's.
std::string playerName(CommandContext& context);

}  // namespace zpgameserver::name_rule
