#include "Clans/ClanAreaSetup.h"

#include "Clans/ClanChatScreen.h"
#include "Clans/ClanNotificationScreen.h"
#include "Clans/KaloClanManager.h"

void ClanAreaSetup::install()
{
    KaloClanScreenLinks& links = KaloClanManager::screenLinks();
    links.showNotificationOverlay = [] {
        ClanNotificationScreen* overlay = ClanNotificationScreen::screen();
        if (!overlay->isScreenActive())
            overlay->show();
    };
    links.isChatScreenActive = [] { return ClanChatScreen::screen()->isScreenActive(); };
}
