#pragma once

#include <string>

// The check on the message that goes with a request to join a clan or an invitation to one.
namespace ClanMessageCheck {
// True, with the "PROFANITY DETECTED" popup, when the message holds profanity; it is not sent.
bool refusedForProfanity(const std::string& message);
}
