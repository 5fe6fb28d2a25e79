/*
 * Fills in the callbacks through which the clan screens, the clan manager and the popup manager
 * reach one another, and adds up the badge number. The screen links look their screen up when they
 * are called, so install itself does not ask for a screen. A link has its effect only after
 * install has run.
 */
#include "Clans/ClanAreaSetup.h"

#include <set>
#include <string>
#include <unordered_set>

#include "Product/KaloPopupManager.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanChatScreen.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/ClanNotificationScreen.h"
#include "Clans/ClanRequestsScreen.h"
#include "Clans/ClanSearchScreen.h"
#include "Clans/CreateClanScreen.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Clans/SpecialtySelectScreen.h"

namespace clan_area_setup_detail {

// A user update that names a clan connects its chat.
class ClanChatConnect : public KaloClanConnectHook {
public:
    void connect() override { KaloClanManager::sharedManager()->connect(); }
};

}  // namespace clan_area_setup_detail

int ClanAreaSetup::badgeCount()
{
    KaloClanManager* manager = KaloClanManager::sharedManager();
    const auto& rewards = ClanMenuBar::links().hasUnclaimedReward;
    // The reward hook counts as 0 when unset and at most 1 when set: 3 requests, a waiting reward,
    // 5 unread messages and 2 invitations give 11.
    return manager->joinRequestCount + (rewards && rewards() ? 1 : 0) + manager->unreadMessageCount +
           manager->invitationCount;
}

void ClanAreaSetup::install()
{
    KaloClanConnectHook::registerHook(std::make_shared<clan_area_setup_detail::ClanChatConnect>());
    KaloClanScreenLinks& links = KaloClanManager::screenLinks();
    links.showNotificationOverlay = [] {
        ClanNotificationScreen* overlay = ClanNotificationScreen::screen();
        // An overlay that is already up is left alone and not shown a second time.
        if (!overlay->isScreenActive())
            overlay->show();
    };
    links.isChatScreenActive = [] { return ClanChatScreen::screen()->isScreenActive(); };
    ClanMenuBar::links().myClanScreen = [] { return static_cast<ZPScreen*>(MyClanScreen::screen()); };
    ClanMenuBar::links().searchScreen = [] { return static_cast<ZPScreen*>(ClanSearchScreen::screen()); };
    MyClanScreen::links().showForModify = &CreateClanScreen::showForModify;
    MyClanScreen::links().requestsScreen = [] { return static_cast<ZPScreen*>(ClanRequestsScreen::screen()); };
    CreateClanLinks& form = CreateClanScreen::links();
    // The form hands over an ordered set and the select screen takes an unordered one, so the keys
    // are copied across.
    form.selectSpecialty = [](std::set<std::string> chosen, std::function<void(std::string)> picked) {
        SpecialtySelectScreen::showForSelection(std::move(picked),
                                                std::unordered_set<std::string>(chosen.begin(), chosen.end()));
    };
    KaloPopupManager::sharedManager()->steps.openClanPage = &MyClanScreen::startForClanTag;
}
