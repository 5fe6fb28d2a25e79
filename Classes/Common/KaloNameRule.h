#pragma once

#include <string>

// The rule for names a player chooses (usernames, loadout names): "" when acceptable, else
// the one text that explains the first problem found.
std::string validateName(std::string name);
