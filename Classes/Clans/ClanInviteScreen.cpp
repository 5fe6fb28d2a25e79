/*
 * Sets up a menu page and turns its two button activities into moves to other clan screens. It
 * adds no state of its own; activities arrive by name, and the return value tells whether one was
 * taken.
 */
#include "Clans/ClanInviteScreen.h"

#include "Clans/ClanMenuBar.h"
#include "Clans/CreateClanScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"

ClanInviteScreen::ClanInviteScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanInvitesScreen");
    screenLayer = 14.3f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

ClanInviteScreen* ClanInviteScreen::screen()
{
    return sharedScreen<ClanInviteScreen>("ClanInviteScreen");
}

bool ClanInviteScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "createClanButtonTapped") {
        CreateClanScreen::showForNewClan();
        return true;
    }
    if (activity == "searchButtonTapped") {
        // Tab 4 is the clan search; this page itself is tab 5.
        ClanMenuBar::screen()->switchToTab(4, nullptr);
        return true;
    }
    return false;
}
