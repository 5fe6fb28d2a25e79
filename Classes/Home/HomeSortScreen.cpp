/*
 * Shows the popup in which the player picks the chart for the home screen's showcase. A button's
 * activity is matched against a small table, its chart name goes to HomeScreenV2::showChart, and
 * the closing animation starts. The popup is hidden by a separate "removeSelf" activity, not by
 * the choice itself.
 */
#include "Home/HomeSortScreen.h"

#include "Actions/ZPActionController.h"
#include "Home/HomeScreenV2.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace home_sort_screen_detail {
// Pairs a button's activity with a chart name. The name must equal one in the home screen's chart
// table, or showChart ignores it.
struct Choice {
    const char* activity;
    const char* chart;
};
constexpr Choice kChoices[] = {
    {"hotButtonTapped", "hot"},
    {"topWeeklyButtonTapped", "weekly"},
    {"topMonthlyButtonTapped", "monthly"},
    {"topAllTimeButtonTapped", "all"},
    {"topContestButtonTapped", "contest"},
};
} // namespace home_sort_screen_detail

HomeSortScreen::HomeSortScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+HomeSortScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

HomeSortScreen* HomeSortScreen::screen()
{
    return sharedScreen<HomeSortScreen>("HomeSortScreen");
}

bool HomeSortScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    for (const auto& choice : home_sort_screen_detail::kChoices) {
        if (activity == choice.activity) {
            // The home screen changes first; the popup only animates away afterwards.
            selectChart(choice.chart);
            playClosingAnimation();
            return true;
        }
    }
    if (activity == "backTouched") {
        playClosingAnimation();
        return true;
    }
    // Starting the animation does not hide the screen; this activity does.
    if (activity == "removeSelf") {
        hide();
        return true;
    }
    return false;
}

void HomeSortScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
}

// If the home screen is not active the choice is dropped, though the popup still closes.
void HomeSortScreen::selectChart(const std::string& name)
{
    HomeScreenV2* home = HomeScreenV2::screen();
    if (home->isScreenActive())
        home->showChart(name);
}

// Does nothing until the controller, its action controller and the root node all exist.
void HomeSortScreen::playClosingAnimation()
{
    if (!nodeController)
        return;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    if (!actions || !root)
        return;
    actions->runAction(nlohmann::json("KaloMenu+HomeSortScreen+TransitionOut"), std::weak_ptr<NodeBase>(root), "",
                       0.0f, false);
}
