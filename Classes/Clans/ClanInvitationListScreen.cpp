/*
 * Gives the invitation list screens their common set-up and joins them to the clan manager's
 * listener set, with both list events leading to invitationsChanged.
 */
#include "Clans/ClanInvitationListScreen.h"

#include "Clans/KaloClanManager.h"
#include "Rendering/ZPOpenGLTransformation.h"

ClanInvitationListScreen::ClanInvitationListScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    passesTouchesThrough = true;
    unloadOnStop = true;
}

ClanInvitationListScreen::~ClanInvitationListScreen()
{
    // The manager holds a bare pointer to this screen, so the entry must go before the object
    // does.
    stopListening();
}

void ClanInvitationListScreen::clanInvitationsAdded()
{
    invitationsChanged();
}

void ClanInvitationListScreen::clanInvitationRemoved()
{
    invitationsChanged();
}

void ClanInvitationListScreen::startListening()
{
    KaloClanManager::sharedManager()->delegates.insert(this);
}

void ClanInvitationListScreen::stopListening()
{
    KaloClanManager::sharedManager()->delegates.erase(this);
}
