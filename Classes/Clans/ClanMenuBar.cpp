/*
 * Keeps one number, currentTab, that tells which tab screen lies under the bar, and turns button
 * activities into screen transitions from it. openClanArea sets the number before it brings in the
 * bar and a first tab screen; didLoadAll then colours the label and fills the badges. switchToTab
 * needs the old number to find the screen that goes out, so it stores the new one only after
 * ordering the transition. The back button and stop return it to 0. Some tab screens come through
 * the slots in links(), the chat and invitation screens are asked for directly.
 */
#include "Clans/ClanMenuBar.h"

#include "Clans/ClanChatScreen.h"
#include "Clans/ClanInviteScreen.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloStyleHelper.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPScreenManager.h"

namespace clan_menu_bar_detail {

// updateBadges reads the first four rows by index, so their order must match its counts array,
// while highlightTab finds a row by its number.
struct Tab {
    int number;
    const char* activity;
    const char* label;
    const char* badge;     // "" for none
    const char* badgeText;
};

// Tab 5 has no button and shares the clans label.
const Tab kTabs[] = {
    {1, "myClanButtonTapped", "MyClanButton_Text", "MyClanBadge", "MyClanBadgeText"},
    {2, "rewardsButtonTapped", "RewardsButton_Text", "RewardsBadge", "RewardsBadgeText"},
    {3, "ClanChatButtonTapped", "ClanChatButton_Text", "ClanChatBadge", "ClanChatBadgeText"},
    {4, "clansButtonTapped", "ClansButton_Text", "ClansBadge", "ClansBadgeText"},
    {5, "", "ClansButton_Text", "", ""},
};

// An x offset large enough to push a badge out of sight; an offset of 0 brings it back.
constexpr float kBadgeHidden = 10000.0f;

const char* const kNotMember = "You are not a member of a clan";
const char* const kNotConnected = "You are not connected to the clan server";

// The screen a link slot gives, or null with one line when the slot is empty.
ZPScreen* linkedScreen(const std::function<ZPScreen*()>& slot, const std::string& what)
{
    // The slot is asked again on every request, and a null it gives is passed on without a log
    // line.
    if (slot)
        return slot();
    ZPLogMessage("ClanMenuBar: no link is installed for " + what + "; the tab has no screen.");
    return nullptr;
}

} // namespace clan_menu_bar_detail

ClanMenuBar::ClanMenuBar()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanMenuBar");
    screenLayer = 13.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
}

ClanMenuBar* ClanMenuBar::screen()
{
    return sharedScreen<ClanMenuBar>("ClanMenuBar");
}

ClanAreaLinks& ClanMenuBar::links()
{
    // Built on the first call and kept for the whole run, so every caller fills and reads the same
    // slots.
    static ClanAreaLinks slots;
    return slots;
}

void ClanMenuBar::openClanArea(ZPScreen* from)
{
    ClanMenuBar* bar = screen();
    KaloClanManager* manager = KaloClanManager::sharedManager();
    // The search is the fallback. The connection is tested before membership, so a connected
    // player lands in the chat (3) and one with a clan but no connection on the clan page (1).
    int tab = 4;
    if (manager->isConnected)
        tab = 3;
    else if (manager->clan)
        tab = 1;
    ZPScreen* tabScreen = bar->getTabScreen(tab);
    if (!tabScreen) {
        // Opening a bar over no tab would leave every later switch without an old screen.
        report("Invalid Screen");
        return;
    }
    // Set before the transition, because didLoadAll colours the label from currentTab when the bar
    // loads.
    bar->currentTab = tab;
    ZPScreenManager* screens = ZPScreenManager::sharedManager();
    if (from)
        screens->transitionScreens(ZPTransitionType::SlideUpReplace, {bar, tabScreen}, {from});
    else
        screens->transitionScreens(ZPTransitionType::LayDown, {bar, tabScreen}, {});
}

// Null comes from a number outside 1 to 5, such as the 0 of a closed bar, or from a slot that is
// empty or gives null itself. Callers test for it before they start a transition.
ZPScreen* ClanMenuBar::getTabScreen(int tab)
{
    using clan_menu_bar_detail::linkedScreen;
    switch (tab) {
    case 1:
        return linkedScreen(links().myClanScreen, "the clan page");
    case 2:
        return linkedScreen(links().rewardsScreen, "the clan rewards screen");
    case 3:
        return ClanChatScreen::screen();
    case 4:
        return linkedScreen(links().searchScreen, "the clan search");
    case 5:
        return ClanInviteScreen::screen();
    default:
        return nullptr;
    }
}

void ClanMenuBar::switchToTab(int tab, ZPScreen* alsoHide)
{
    // Without this test the same screen would be both incoming and outgoing. alsoHide stays where
    // it is in this case.
    if (tab == currentTab)
        return;
    ZPScreen* incoming = getTabScreen(tab);
    if (!incoming) {
        report("Invalid Screen");
        return;
    }
    // Both screens are found before anything moves, so a refusal leaves the area as it was. With
    // currentTab at 0 there is no outgoing screen and the switch ends here.
    ZPScreen* outgoing = getTabScreen(currentTab);
    if (!outgoing) {
        report("Invalid Old Screen");
        return;
    }
    std::vector<ZPScreen*> out{outgoing};
    if (alsoHide)
        out.push_back(alsoHide);
    // The slide follows the order of the numbers: from tab 1 to 3 it goes left, from 3 to 1 right.
    // The bar is in neither list, so it stays up.
    ZPScreenManager::sharedManager()->transitionScreens(
        tab > currentTab ? ZPTransitionType::SlideLeftReplace : ZPTransitionType::SlideRightReplace, {incoming}, out);
    currentTab = tab;
    highlightTab(tab);
}

void ClanMenuBar::highlightTab(int tab)
{
    using namespace clan_menu_bar_detail;
    // Graying needs a pass of its own because rows 4 and 5 name the same label: in a single pass
    // tab 4 would turn it red and row 5 would gray it again.
    for (const Tab& entry : kTabs)
        if (std::shared_ptr<NodeBase> label = nodeNamed(entry.label, true, nullptr))
            label->setColor(KaloStyleHelper::DarkGrayFont);
    for (const Tab& entry : kTabs)
        if (entry.number == tab)
            if (std::shared_ptr<NodeBase> label = nodeNamed(entry.label, true, nullptr))
                label->setColor(KaloStyleHelper::RedFont);
}

void ClanMenuBar::updateBadges()
{
    using namespace clan_menu_bar_detail;
    KaloClanManager* manager = KaloClanManager::sharedManager();
    int rewards = 0;
    // Calling an empty std::function throws, so the slot is tested first. The answer is a yes or
    // no, so this badge never shows more than 1.
    if (links().hasUnclaimedReward) {
        rewards = links().hasUnclaimedReward() ? 1 : 0;
    } else {
        // Badges are refreshed on every change of the counts; the static flag keeps the message to
        // one per run.
        static bool logged = false;
        if (!logged)
            ZPLogMessage("ClanMenuBar: no link is installed for the clan rewards screen; its badge counts 0.");
        logged = true;
    }
    // In the order of the first four rows of kTabs; the loop pairs the two by index and stops
    // before row 5, which has no badge.
    const int counts[] = {manager->joinRequestCount, rewards, manager->unreadMessageCount, manager->invitationCount};
    for (int i = 0; i < 4; ++i) {
        std::shared_ptr<NodeBase> badge = nodeNamed(kTabs[i].badge, false, nullptr);
        if (!badge)
            continue;
        if (counts[i] != 0) {
            badge->getTransformation().offset.x = 0.0f;
            setTextNode(kTabs[i].badgeText, std::to_string(counts[i]), true);
        } else {
            badge->getTransformation().offset.x = kBadgeHidden;
        }
    }
}

bool ClanMenuBar::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    using namespace clan_menu_bar_detail;
    KaloClanManager* manager = KaloClanManager::sharedManager();
    if (activity == "backButtonTapped") {
        // Looked up before currentTab is cleared below, since that number is the only record of
        // which screen must leave with the bar.
        ZPScreen* tabScreen = currentTab != 0 ? getTabScreen(currentTab) : nullptr;
        if (tabScreen)
            ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::PickUp, {}, {this, tabScreen});
        else
            hideWithTransition(ZPTransitionType::PickUp);
        currentTab = 0;
        return true;
    }
    if (activity == "clansButtonTapped") {
        switchToTab(4, nullptr);
        return true;
    }
    if (activity == "myClanButtonTapped" || activity == "rewardsButtonTapped") {
        if (manager->clan)
            switchToTab(activity == "myClanButtonTapped" ? 1 : 2, nullptr);
        else
            ZPFadingTextPopup::showText(kNotMember);
        return true;
    }
    if (activity == "ClanChatButtonTapped") {
        // Membership is tested before the connection, so a player without a clan is told about the
        // clan and not about the server.
        if (!manager->clan)
            ZPFadingTextPopup::showText(kNotMember);
        else if (!manager->isConnected)
            ZPFadingTextPopup::showText(kNotConnected);
        else
            switchToTab(3, nullptr);
        return true;
    }
    return false;
}

// Covers a bar that is stopped without the back button: a leftover number would make a later
// switch take out a screen that is no longer up.
void ClanMenuBar::stop()
{
    currentTab = 0;
    ZPScreen::stop();
}

void ClanMenuBar::didLoadAll()
{
    ZPScreen::didLoadAll();
    highlightTab(currentTab);
    updateBadges();
    // From here on changes arrive through clanCountsChanged. The manager keeps this pointer until
    // unloadAll erases it.
    KaloClanManager::sharedManager()->delegates.insert(this);
}

void ClanMenuBar::unloadAll()
{
    ZPScreen::unloadAll();
    KaloClanManager::sharedManager()->delegates.erase(this);
}

void ClanMenuBar::clanCountsChanged()
{
    updateBadges();
}
