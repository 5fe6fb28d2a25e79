#include "Contests/TopChartSelectionScreen.h"

#include "Clans/TopClansScreen.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPScreenManager.h"

namespace top_chart_selection_detail {

void callRanking(const std::function<void()>& link, const char* what)
{
    if (link)
        link();
    else
        ZPLogMessage(std::string("TopChartSelectionScreen: the ") + what + " is not built yet; nothing happens.");
}

} // namespace top_chart_selection_detail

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

TopChartLinks& TopChartSelectionScreen::links()
{
    static TopChartLinks slots;
    return slots;
}

bool TopChartSelectionScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                 const NodeActivityData&)
{
    using namespace top_chart_selection_detail;
    if (activity == "topClansTapped") {
        TopClansScreen::showScreen();
    } else if (activity == "topShooterTapped") {
        callRanking(links().showTopShooters, "skill ranking");
    } else if (activity == "topDesignerTapped") {
        ContestsLeaderboardsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    } else if (activity == "topCollectorTapped") {
        callRanking(links().showTopCollectors, "points ranking");
    } else if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else {
        return false;
    }
    return true;
}
