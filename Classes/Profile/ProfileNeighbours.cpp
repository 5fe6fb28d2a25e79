#include "Profile/ProfileNeighbours.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

namespace profile_neighbours {

bool isAvatarSelectActive() { return false; }

void showAvatarSelect() { ZPLogMessage("ProfileScreen: the avatar selection is not built yet; nothing happens."); }

void showBadge(const std::string& badgeKey, const nlohmann::json&)
{
    ZPLogMessage("ProfileScreen: the badge details are not built yet; nothing happens (" + badgeKey + ").");
}

void showTopPoints() { ZPLogMessage("ProfileScreen: the CP board is not built yet; nothing happens."); }

void showBlockedUsers() { ZPLogMessage("ProfileScreen: the blocked players list is not built yet; nothing happens."); }

}  // namespace profile_neighbours
