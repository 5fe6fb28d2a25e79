/*
 * Forwards each call to the screen that answers it, which keeps those screens' headers out of the
 * profile's own sources; a null or empty record is passed on to the badge screen unchecked.
 */
#include "Profile/ProfileNeighbours.h"

#include <nlohmann/json.hpp>

#include "Profile/AvatarSelectScreen.h"
#include "Profile/BadgeInfoScreen.h"
#include "Profile/BlockedUsersScreen.h"
#include "Profile/TopPointsScreen.h"

namespace profile_neighbours {

bool isAvatarSelectActive() { return AvatarSelectScreen::screen()->isScreenActive(); }

void showAvatarSelect() { AvatarSelectScreen::showScreen(); }

void showBadge(const std::string& badgeKey, const nlohmann::json& userData)
{
    BadgeInfoScreen::showForBadge(badgeKey, userData);
}

void showTopPoints() { TopPointsScreen::loadAndShow(); }

void showBlockedUsers() { BlockedUsersScreen::loadAndShow(); }

}  // namespace profile_neighbours
