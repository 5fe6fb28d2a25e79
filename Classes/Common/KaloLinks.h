#pragma once

#include <string>

namespace KaloLinks {

inline const std::string kLinkNotOpened = "The link could not be opened.";

// Opens a web link the player asked for; when nothing can open it (no browser on this
// machine), a fading text says so instead of the tap doing nothing. False then.
bool openForPlayer(const std::string& url);

} // namespace KaloLinks
