/*
 * Connects the avatar selection and the leaderboards to the home screen and contest links and to
 * the top times hook. install() stores callables, so nothing opens until one of those places uses
 * its link; it must therefore run before the first use.
 */
#include "Profile/ProfileBoardsSetup.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Contests/ContestsLinks.h"
#include "Home/HomeScreenV2.h"
#include "Profile/AvatarSelectScreen.h"
#include "Profile/TopPlayersScreen.h"
#include "Profile/TopPointsScreen.h"
#include "Profile/TopSkillScreen.h"
#include "Profile/TopTimesScreen.h"

namespace profile_boards_setup_detail {

// Adapts the hook's virtual call to the static loader of TopTimesScreen and holds no state.
class TopTimesBoard : public KaloTopTimesHook {
public:
    void loadAndShow(const std::string& chart, const std::string& title) override
    {
        TopTimesScreen::loadAndShow(chart, title);
    }
};

}  // namespace profile_boards_setup_detail

void ProfileBoardsSetup::install()
{
    HomeScreenV2::links().showAvatarSelect = [] { AvatarSelectScreen::showScreen(); };
    KaloTopTimesHook::registerHook(std::make_shared<profile_boards_setup_detail::TopTimesBoard>());
    contestsLinks().showTopSkill = &TopSkillScreen::loadAndShow;
    contestsLinks().showTopPoints = &TopPointsScreen::loadAndShow;
    // The star charts answer {"users": [...]}: the table takes the list.
    contestsLinks().showTopPlayers = [](const std::string& title, const std::string& starsKey,
                                        const nlohmann::json& reply) {
        // {"users": [a, b]} passes on [a, b]; a reply without "users", or one that is no object,
        // is passed on whole. The is_object test comes first, so the iterator is read only when it
        // points at a member.
        const auto users = reply.is_object() ? reply.find("users") : reply.end();
        TopPlayersScreen::showWithData(title, starsKey,
                                       reply.is_object() && users != reply.end() ? *users : nlohmann::json(reply));
    };
}
