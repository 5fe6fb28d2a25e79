// The game's naming rule for names a player chooses (usernames, design names): 3 to 20 bytes of
// ASCII letters, digits and blanks, and nothing the profanity filter finds. The server holds it
// as the game does, against any client.
#pragma once

#include <string>

#include "CommandTable.h"

namespace zpgameserver::name_rule {

// Whether the text holds language the game's word lists block (the game's own lists, read as
// its filter reads them).
bool hasProfanity(std::string text);

bool isValidName(const std::string& name);

// The name on the player's record: the username it chose, else the new player's.
std::string playerName(CommandContext& context);

}  // namespace zpgameserver::name_rule
