#pragma once

#include "Clans/ClanManagerDelegate.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// What the two clan invitation list screens share: one collection of the clan manager's
// invitation lists on a menu layout that passes touches through and unloads when hidden; the
// lists are listened to while the screen is loaded and either change of them comes to
// invitationsChanged. Main thread only.
class ClanInvitationListScreen : public ZPScreen, public NodeCollectionViewerDelegate, public ClanManagerDelegate {
public:
    ~ClanInvitationListScreen() override;

    void clanInvitationsAdded() override;
    void clanInvitationRemoved() override;

protected:
    ClanInvitationListScreen();

    virtual void invitationsChanged() = 0;
    void startListening();
    void stopListening();
};
