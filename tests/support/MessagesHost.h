#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zptest {

// Plays the script in the messaging app's stand-in with the built sticker plug-in; one reply
// per command. Extra arguments are shell words, quoted by the caller.
std::vector<nlohmann::json> playMessages(const std::string& script, const std::string& extraArguments = "");

// What the plug-in leaves for the loader to find that only the game's engine defines (the
// engine's own exports or any "ZP" or "Kalo" name); empty for a plug-in that stands alone.
std::vector<std::string> engineSymbolsThePlugInNeeds();

// Standard output of a shell command.
std::string shellOutputOf(const std::string& command);

}  // namespace zptest
