/*
 * Runs the bar shown with the season pass tabs, swaps the tab screens, and also holds the perks
 * tab itself. selectedTab is the shared state: 0 is rewards, 1 perks and 2 challenges, and the
 * button styles, the slide direction and the month-end reload follow it. didLoadAll looks up the
 * time labels first, then fills in the pass content, level, times and badge. advanceByTime
 * rewrites the times about once a second through those cached labels, and unloadAll lets go of
 * them. Taps arrive in handleNodeActivity, which switches tabs, opens popups or goes back to the
 * hub.
 */
#include "Season/PassMenuBarScreen.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloStyleHelper.h"
#include "Product/KaloHub.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/PassChallengesScreen.h"
#include "Season/PassRewardsScreen.h"
#include "Season/SeasonPassPopupScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace pass_menu_bar_detail {

// One for the process, and separate from the challenges screen's counter of the same name, as each
// sits in its own namespace.
float secondsSinceUpdate = 0.0f;

constexpr const char* kPerksMessage =
    "Buying a gold pass unlocked all guns and other perks for 30 days. Gold pass rewards, however, must be earned "
    "in the same month you purchased your pass. If you purchase next months pass prior to your perks expiring, 30 "
    "days will be added on to the days remaining.";

// The share of the level reached; the last level has no span (0 / 0) and reads full.
float levelFill(int inLevel, int span)
{
    // Tested before the division. With a positive span, 250 points into a level of 1000 give 0.25
    // below.
    if (span <= 0)
        return 1.0f;
    const float fill = static_cast<float>(inLevel) / static_cast<float>(span);
    return std::isfinite(fill) ? fill : 1.0f;
}

} // namespace pass_menu_bar_detail

PassMenuBarScreen::PassMenuBarScreen()
{
    screenLayer = 7.0f;
    unloadOnStop = false;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_PassMenuBar");
}

PassMenuBarScreen::~PassMenuBarScreen() = default;

PassMenuBarScreen* PassMenuBarScreen::screen()
{
    return sharedScreen<PassMenuBarScreen>("PassMenuBarScreen");
}

// Any index but 1 and 2 gives the rewards screen. switchToTab is stricter, as it also uses the
// index on tabPositions.
ZPScreen* PassMenuBarScreen::tabScreen(int tab)
{
    if (tab == 1)
        return PassPerksScreen::screen();
    if (tab == 2)
        return PassChallengesScreen::screen();
    return PassRewardsScreen::screen();
}

ZPScreen* PassMenuBarScreen::getCurrentTabScreen()
{
    return tabScreen(selectedTab);
}

// Tests each pointer that runRootAction follows, the controller before the things asked of it.
bool PassMenuBarScreen::canRunLayoutActions() const
{
    return nodeController && nodeController->getActionController() && nodeController->getRootNode() &&
           baseResourceInfo;
}

// Runs a named action on the layout's root node, under the layout's own resource ID. The request
// is dropped silently when the layout can't take it, so callers such as didLoadAll don't check
// first.
void PassMenuBarScreen::runRootAction(const std::string& name)
{
    if (!canRunLayoutActions())
        return;
    nodeController->getActionController()->runAction(nlohmann::json(name), nodeController->getRootNode(),
                                                     baseResourceInfo->getBaseResourceID(), 0.0f, false);
}

void PassMenuBarScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The season ends where the next month starts. This time and the two labels must be set before
    // applyPassContent, whose call to updateTimes uses them.
    seasonEndTime = KaloSeasonPassManager::getNextMonthStartTime();
    seasonEndsLabel = nodeNamed("SeasonEndsTime", true, nullptr);
    if (!ZPProductConfigManager::sharedManager()->doesGoldPassUnlockCards())
        setTextNode("UnlockAllGunsLabel", "Perks Enabled", true);
    // Asks for the perks, while applyPassContent asks for the pass. The two can differ: by the
    // popup text, perks run for 30 days but rewards keep to the month of purchase.
    if (ZPProductUserManager::sharedManager()->hasGoldPassPerks()) {
        perksEndLabel = nodeNamed("UnlockAllGunsTime", true, nullptr);
    } else {
        perksEndLabel = nullptr;
        // The empty parent detaches the whole perks block, and with perksEndLabel null updateTimes
        // skips its countdown.
        if (std::shared_ptr<NodeBase> perks = nodeNamed("UnlockGunsContainer", true, nullptr))
            perks->setParent(std::weak_ptr<NodeBase>());
    }
    updateTopBar();
    applyPassContent();
    if (pointsGained != 0) {
        // Fewer points into the level than were just gained means a level was passed. After a gain
        // of 120, standing at 30 means 90 went to an earlier level, so the firework plays;
        // standing at 200 plays the bar burst.
        const int inLevel = KaloSeasonPassManager::sharedManager()->getPointsIntoLevel();
        runRootAction(inLevel < pointsGained ? "BurstFirework" : "BurstBar");
        // Cleared so that a later load doesn't play the same gain again.
        pointsGained = 0;
    }
    updateRewardsBadge();
}

// Finds all three buttons before styling any, so a missing one raises the alert and leaves the old
// styles as they were. Style 1 marks the selected tab, 2 the others.
void PassMenuBarScreen::updateTopBar()
{
    // In the order of the tab numbers, so that index i can be compared with selectedTab.
    const char* names[] = {"RewardsButton", "PerksButton", "ChallengesButton"};
    std::shared_ptr<NodeButton> buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = std::dynamic_pointer_cast<NodeButton>(nodeNamed(names[i], false, nullptr));
        if (!buttons[i]) {
            ZPAlertMessage("Top bar items not found");
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
        setButtonStyle(buttons[i], i == selectedTab ? 1 : 2);
}

// Picks one of four content actions: level 30 and up counts as finished, and each case has a gold
// and a free form. The level and times are written even when no action can run.
void PassMenuBarScreen::applyPassContent()
{
    if (canRunLayoutActions()) {
        const bool finished = KaloSeasonPassManager::sharedManager()->getCurrentLevel() >= 30;
        const bool gold = ZPProductUserManager::sharedManager()->hasGoldPass();
        if (finished)
            runRootAction(gold ? "AddGoldPassFinishedContent" : "AddFreePassFinishedContent");
        else
            runRootAction(gold ? "AddGoldPassContent" : "AddFreePassContent");
    }
    updateLevelDisplay();
    updateTimes();
}

// At level 7 with 250 of 1000 points the labels read 7, 8 and "250/1000" and the bar stands at
// 0.25. A span of 0 is left to levelFill, which shows a full bar.
void PassMenuBarScreen::updateLevelDisplay()
{
    KaloSeasonPassManager* manager = KaloSeasonPassManager::sharedManager();
    const int level = manager->getCurrentLevel();
    setTextNode("LevelLabel", std::to_string(level), false);
    setTextNode("NextLevelLabel", std::to_string(level + 1), false);
    const int inLevel = manager->getPointsIntoLevel();
    const int span = manager->getLevelPointSpan();
    setTextNode("XPLabel", std::to_string(inLevel) + "/" + std::to_string(span), false);
    if (auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodeNamed("XPBar", false, nullptr)))
        bar->setProgressPercent(pass_menu_bar_detail::levelFill(inLevel, span));
}

// A null label, as perksEndLabel is without perks, casts to null and is skipped.
void PassMenuBarScreen::updateTimes()
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(seasonEndsLabel))
        label->setText(ZPSynchedTimeManager::getDeltaStringForServerTime(seasonEndTime));
    // seasonPassPerksUntil is divided by 1000 to turn milliseconds into the seconds used for
    // server time: 1500000 becomes 1500.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(perksEndLabel))
        label->setText(ZPSynchedTimeManager::getDeltaStringForServerTime(
            ZPProductUserManager::sharedManager()->seasonPassPerksUntil / 1000.0));
}

// At a count of 0 all three badge nodes are hidden and the text is left alone, so no "0" is shown.
void PassMenuBarScreen::updateRewardsBadge()
{
    const int count = KaloSeasonPassManager::sharedManager()->getClaimableRewardCount();
    for (const char* name : {"RewardsBadge", "RewardsBadgeText", "RewardsBadgeShadow"})
        if (std::shared_ptr<NodeBase> node = nodeNamed(name, false, nullptr))
            node->setRenderEnabled(count != 0);
    if (count != 0)
        setTextNode("RewardsBadgeText", std::to_string(count), false);
}

void PassMenuBarScreen::advanceByTime(float seconds)
{
    using namespace pass_menu_bar_detail;
    ZPScreen::advanceByTime(seconds);
    secondsSinceUpdate += seconds;
    if (secondsSinceUpdate < 1.0f)
        return;
    secondsSinceUpdate = 0.0f;
    updateTimes();
    // Leaves ten seconds after the month's end: with seasonEndTime at 5000, the reload comes once
    // server time is past 5010. When didLoadAll has run again, seasonEndTime is the following
    // month's start and the test is false.
    if (seasonEndTime + 10.0 < ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds()) {
        unloadAll();
        loadAll();
        // The visible tab is reloaded too, so that it doesn't go on showing the old month beside a
        // fresh bar.
        ZPScreen* tab = getCurrentTabScreen();
        tab->unloadAll();
        tab->loadAll();
    }
}

// Cached labels would otherwise keep nodes of the unloaded layout alive, and updateTimes would go
// on writing to them.
void PassMenuBarScreen::unloadAll()
{
    ZPScreen::unloadAll();
    seasonEndsLabel = nullptr;
    perksEndLabel = nullptr;
}

// tab must be a valid index into tabPositions. A tap on the open tab does nothing, which keeps a
// screen from being replaced by itself.
void PassMenuBarScreen::switchToTab(int tab)
{
    if (tab == selectedTab)
        return;
    const int oldPosition = tabPositions[selectedTab];
    const int newPosition = tabPositions[tab];
    // Moving to a higher position slides left, otherwise right; positions 0 to 2, for example,
    // give SlideLeftReplace.
    ZPScreenManager::sharedManager()->transitionScreens(oldPosition >= newPosition
                                                            ? ZPTransitionType::SlideRightReplace
                                                            : ZPTransitionType::SlideLeftReplace,
                                                        {tabScreen(tab)}, {tabScreen(selectedTab)});
    ZPFont::setGlobalTextAlpha(1.0f);
    // Changed only after the transition has been given the outgoing screen, which is found through
    // the old value. updateTopBar needs the new value, so it comes last.
    selectedTab = tab;
    updateTopBar();
}

// Returns true for a tap handled here; any other activity goes on to ZPScreen.
bool PassMenuBarScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                           const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        // The bar and its current tab leave in one transition, since the hub replaces both.
        ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideRightReplace,
                                                            {KaloHub::screen()}, {this, getCurrentTabScreen()});
        return true;
    }
    if (activity == "infoButtonTapped") {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("PERKS ENABLED", pass_menu_bar_detail::kPerksMessage,
                                                              {"OK"}, [](int) {});
        return true;
    }
    if (activity == "RewardsButtonTapped") {
        switchToTab(0);
        return true;
    }
    if (activity == "PerksButtonTapped") {
        switchToTab(1);
        return true;
    }
    if (activity == "ChallengesButtonTapped") {
        switchToTab(2);
        return true;
    }
    if (activity == "getGoldButtonTapped") {
        // The first callback unloads the bar and the rewards screen, so the bar's next load
        // chooses its content by hasGoldPass again. It captures nothing and fetches the screens
        // when it runs. The second callback ignores its string.
        SeasonPassPopupScreen::startScreenForMonth(
            KaloSeasonPassManager::sharedManager()->getCurrentMonth(),
            [] {
                PassMenuBarScreen::screen()->unloadAll();
                PassRewardsScreen::screen()->unloadAll();
            },
            [](std::string) {});
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

PassPerksScreen::PassPerksScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+PassPerksScreen");
    unloadOnStop = false;
    screenLayer = 5.0f;
}

PassPerksScreen::~PassPerksScreen() = default;

PassPerksScreen* PassPerksScreen::screen()
{
    return sharedScreen<PassPerksScreen>("PassPerksScreen");
}

// Replaces the resource info set in the constructor with the V11 layout's, before the base class
// loads. The screen holds it by raw pointer, so the old object is deleted first, and this happens
// again on each load.
void PassPerksScreen::loadAll()
{
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_PassPerksScreen");
    ZPScreen::loadAll();
}

// Holders of the gold pass keep the layout as loaded; for others AddLockIconCluster runs on the
// root node. The same pointers are tested as in PassMenuBarScreen::canRunLayoutActions.
void PassPerksScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    if (ZPProductUserManager::sharedManager()->hasGoldPass())
        return;
    if (nodeController && nodeController->getActionController() && nodeController->getRootNode() && baseResourceInfo)
        nodeController->getActionController()->runAction(nlohmann::json("AddLockIconCluster"),
                                                         nodeController->getRootNode(),
                                                         baseResourceInfo->getBaseResourceID(), 0.0f, false);
}
