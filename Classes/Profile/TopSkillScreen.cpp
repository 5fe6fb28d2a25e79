/*
 * Sets up the skill board on top of LeaderboardScreen, which receives the label names, the "skill"
 * key and, through requestAndShow, the server call.
 */
#include "Profile/TopSkillScreen.h"

#include "Product/KaloServerCommand.h"
#include "ObjectStore/ZPBaseResourceInfo.h"

TopSkillScreen::TopSkillScreen()
    : LeaderboardScreen(Style{{"Avatar", "UsernameLabel", "SkillLabel", "RankLabel"}, "skill", true, "", true, "ID"})
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 29.0f;
}

TopSkillScreen* TopSkillScreen::screen() { return sharedScreen<TopSkillScreen>("TopSkillScreen"); }

void TopSkillScreen::loadAndShow()
{
    TopSkillScreen* board = screen();
    board->players = nlohmann::json::array();
    // The generic lambda accepts whatever callback types requestAndShow hands it.
    requestAndShow(board, [](auto onSuccess, auto onFailure) { KaloServerCommand::getTopSkillUsers(onSuccess, onFailure); });
}
