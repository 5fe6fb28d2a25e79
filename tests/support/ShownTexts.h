#pragma once

// What the player is shown, read back for tests: the easy popup's title, the message box's
// titles, and the commands of one name in the game server's request bodies.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"

namespace zptest {

// The title of the easy popup on screen, "" when none is shown.
std::string easyPopupTitle();
// Presses button i of the easy popup as its button does, once the popup takes input; runs
// frame (up to 60 times) until then. False when it never did or has no such button.
bool pressEasyPopupButton(int i, const std::function<void()>& frame);
// The title of every message the box showed, in order ("" for none).
std::vector<std::string> messageBoxTitles(const FakeMessageBox& box);
// The commands named name in the request bodies, in the order sent.
std::vector<nlohmann::json> commandsNamed(const std::vector<std::string>& bodies, const std::string& name);

}  // namespace zptest
