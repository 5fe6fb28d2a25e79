#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Hands the season pass manager to the screens and managers that reach it through links and
// hooks (settings, card screens, rewards, the start-up popups), with the gold pass offer and the
// crate info (details and odds) of the pass rewards, and the pass's answers the hub asks for.
// Called once at launch.
namespace SeasonPassSetup {
void install();
int currentMonth();
// Scans the contest slots (refreshing the server rows), then claims the finished tasks:
// success with the points claimed, or failure with the reply and its message.
void claimSeasonTasks(std::function<void(int points)> onClaimed,
                      std::function<void(const nlohmann::json& reply, const std::string& message)> onFailure);
// Sets (never adds to) the pass's day offset, and logs the month it now shows.
void setDebugDayOffset(int days);
}  // namespace SeasonPassSetup
