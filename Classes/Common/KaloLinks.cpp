/*
 * Hands a link to the platform and, when that fails, logs the failure and tells the player.
 */
#include "Common/KaloLinks.h"

#include "Foundation/ZPMessages.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPOverlayScreen.h"

bool KaloLinks::openForPlayer(const std::string& url)
{
    if (ZPPlatform::openURL(url))
        return true;
    ZPLogMessage("KaloLinks: the link was not opened: nothing on this system opens it.");
    ZPFadingTextPopup::showText(kLinkNotOpened);
    return false;
}
