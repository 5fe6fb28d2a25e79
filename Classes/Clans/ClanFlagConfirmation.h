#pragma once

#include <functional>
#include <string>

// The two popups before an invitation's message goes to staff: "FLAG OFFENSIVE MESSAGE" with
// the message, then "ARE YOU SURE". send runs only when both are confirmed.
namespace ClanFlagConfirmation {
void confirm(const std::string& message, std::function<void()> send);
}
