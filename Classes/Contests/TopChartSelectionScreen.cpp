/*
 * Turns the popup's button activities into the opening of a ranking. Clans and designers have
 * screens called directly, while shooters and collectors go through installable links. None of
 * these choices hides the popup; only the back button does.
 */
#include "Contests/TopChartSelectionScreen.h"

#include "Clans/TopClansScreen.h"
#include "Contests/ContestsLeaderboardsScreen.h"
#include "Contests/ContestsLinks.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Screens/ZPScreenManager.h"

namespace top_chart_selection_detail {

// The rankings of players belong to the profile area above this one.
void openRanking(const std::function<void()>& link, const char* what)
{
    // Calling an empty std::function throws, so contestsLinkReady is told whether the link is set,
    // and the link runs only when it answers true.
    if (contestsLinkReady(static_cast<bool>(link), "TopChartSelectionScreen", what))
        link();
}

}  // namespace top_chart_selection_detail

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
        top_chart_selection_detail::openRanking(contestsLinks().showTopSkill, "the shooters' ranking");
    } else if (activity == "topDesignerTapped") {
        ContestsLeaderboardsScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
    } else if (activity == "topCollectorTapped") {
        top_chart_selection_detail::openRanking(contestsLinks().showTopPoints, "the collectors' ranking");
    } else if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else {
        // An activity not named above is answered with false and is not passed on to ZPScreen's
        // handler.
        return false;
    }
    return true;
}
