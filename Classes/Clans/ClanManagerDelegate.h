#pragma once

#include <memory>

class KaloClanMessage;
class KaloClanMember;

// Listener of the clan manager. The manager calls these over a copy of its
// listener set, so a listener may add or remove listeners during a call.
// The slot order is fixed; every body is empty so a listener overrides only
// what it shows. The manager does not own listeners and never deletes
// through this type, hence the protected non-virtual destructor.
class ClanManagerDelegate {
public:
    virtual void clanMessageAdded(std::shared_ptr<KaloClanMessage>) {}
    virtual void clanMessageRemoved() {}
    virtual void clanUpdated() {}
    virtual void clanMemberOnline(std::shared_ptr<KaloClanMember>) {}
    virtual void clanConnectionClosed() {}
    virtual void clanConnected() {}
    virtual void bootedFromClan() {}
    virtual void clanInvitationsAdded() {}
    virtual void clanInvitationRemoved() {}
    virtual void clanCountsChanged() {}

protected:
    ClanManagerDelegate() = default;
    ClanManagerDelegate(const ClanManagerDelegate&) = default;
    ClanManagerDelegate& operator=(const ClanManagerDelegate&) = default;
    ~ClanManagerDelegate() = default;
};
