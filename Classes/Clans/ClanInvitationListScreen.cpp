#include "Clans/ClanInvitationListScreen.h"

#include "Clans/KaloClanManager.h"

ClanInvitationListScreen::~ClanInvitationListScreen()
{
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
