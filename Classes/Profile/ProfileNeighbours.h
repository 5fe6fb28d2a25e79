#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// The profile's ways into the screens beside it: the avatar choice, the badge details, the CP
// board and the blocked players.
namespace profile_neighbours {
bool isAvatarSelectActive();
void showAvatarSelect();
void showBadge(const std::string& badgeKey, const nlohmann::json& userData);
void showTopPoints();
void showBlockedUsers();
}  // namespace profile_neighbours
