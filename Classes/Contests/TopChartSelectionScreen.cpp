#include "Contests/TopChartSelectionScreen.h"

#include "Clans/TopClansScreen.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Profile/TopPointsScreen.h"
#include "Profile/TopSkillScreen.h"
#include "Screens/ZPScreenManager.h"

TopChartSelectionScreen::TopChartSelectionScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TopChartSelectionScreen");
    // The contest leaderboards (11.5) draw above it.
    screenLayer = 11.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

TopChartSelectionScreen::~TopChartSelectionScreen() = default;

TopChartSelectionScreen* TopChartSelectionScreen::screen()
{
    return sharedScreen<TopChartSelectionScreen>("TopChartSelectionScreen");
}

bool TopChartSelectionScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                 const NodeActivityData&)
{
    if (activity == "topClansTapped") {
        TopClansScreen::showScreen();
    } else if (activity == "topShooterTapped") {
        TopSkillScreen::loadAndShow();
    } else if (activity == "topDesignerTapped") {
        ContestsLeaderboardsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    } else if (activity == "topCollectorTapped") {
        TopPointsScreen::loadAndShow();
    } else if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else {
        return false;
    }
    return true;
}
